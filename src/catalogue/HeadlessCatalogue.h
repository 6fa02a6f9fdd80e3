#pragma once
// A catalogue on pages of its own, never shown: a configuration other than the
// one on the window's pages (a settings file, the values of a compare) shown
// exactly as the window's pages would show it, through the same readers,
// model adaptation and access level.

#include "Catalogue.h"

#include <string>

class THeadlessCatalogue {
public:
    // Pages for a device of this model and version ("Dev: N20D", "Ver: 1.27"),
    // adapted as a status query and a read with the given access level leave
    // them; with both texts empty, pages for no device, as the window starts.
    THeadlessCatalogue(const std::string& model, const std::string& version, TCatalogueServices services = {},
                       bool fullAccess = true);
    // Pages like those of `like`: the same device, access level, language and
    // host lookup, and the settings and lists it shows now.
    explicit THeadlessCatalogue(const TCatalogue& like);

    THeadlessCatalogue(const THeadlessCatalogue&) = delete;
    THeadlessCatalogue& operator=(const THeadlessCatalogue&) = delete;

    // Reads the blocks of a settings file as Open does. The lists of the pages
    // (panel types, protocols, SMS languages) are then read again, so that the
    // file's codes select their entries as a read of the device would, also
    // where the file carries no list (it never carries the SMS languages).
    void Open(const TPacketArray& blocks);

    TCatalogue& Catalogue() { return m_catalogue; }
    const TCatalogue& Catalogue() const { return m_catalogue; }

private:
    static TCatalogueServices WithAccess(TCatalogueServices services, bool fullAccess);
    void Identify(const std::string& model, const std::string& version);
    void ApplyAccessLevel();

    THeadlessPages m_pages;
    bool m_fullAccess;
    bool m_device = false;
    TCatalogue m_catalogue;
};
