#include "HeadlessCatalogue.h"

THeadlessCatalogue::THeadlessCatalogue(const std::string& model, const std::string& version,
                                       TCatalogueServices services, bool fullAccess)
    : m_fullAccess(fullAccess), m_catalogue(m_pages.Controls(), WithAccess(std::move(services), fullAccess)) {
    Identify(model, version);
    ApplyAccessLevel();
}

THeadlessCatalogue::THeadlessCatalogue(const TCatalogue& like)
    : m_fullAccess(like.FullAccess()), m_catalogue(m_pages.Controls(), [&like] {
          // Only what shows settings: the language and the host lookup. The
          // device's version goes nowhere from these pages.
          TCatalogueServices services;
          services.Lookup = like.Services().Lookup;
          services.ResolveHost = like.Services().ResolveHost;
          return WithAccess(std::move(services), like.FullAccess());
      }()) {
    Identify(like.ModelText(), like.VersionText());
    // Groups in the order of a read: the general group, names and codes, then
    // the lists, which select the codes the general group gave them.
    for (int group = 0; group <= 8; ++group) {
        TPacketDataArray items;
        like.BuildGroup(group, items);
        like.AppendHeldItems(group, items);
        if (!items.empty())
            m_catalogue.DispatchReply("F3", items);
    }
    m_catalogue.ProtocolCmbChange();
    ApplyAccessLevel();
}

TCatalogueServices THeadlessCatalogue::WithAccess(TCatalogueServices services, bool fullAccess) {
    services.FullAccess = [fullAccess] { return fullAccess; };
    services.DeviceVersion = nullptr;
    return services;
}

void THeadlessCatalogue::Identify(const std::string& model, const std::string& version) {
    // Pages for no device stay as the window starts: nothing adapted.
    m_device = !model.empty() || !version.empty();
    if (!m_device)
        return;
    m_catalogue.DispatchReply("F1", {{"000", model}, {"002", version}});
    // The channel lists and the fields that go with them (the receiver key or
    // the SIA-IP settings) as a read of that device leaves them, also for a
    // configuration that does not name its channels.
    m_catalogue.BuildChannelLists();
}

void THeadlessCatalogue::ApplyAccessLevel() {
    if (m_device)
        m_catalogue.ApplyAccessLevel(m_fullAccess);
}

void THeadlessCatalogue::Open(const TPacketArray& blocks) {
    for (const TPacket& block : blocks)
        m_catalogue.DispatchReply("F3", block.Items);
    // The lists once more, so that the file's codes select their entries even
    // where the file carries no list (never the SMS languages).
    for (int group = 6; group <= 8; ++group) {
        TPacketDataArray entries;
        m_catalogue.BuildGroup(group, entries);
        if (!entries.empty())
            m_catalogue.DispatchReply("F3", entries);
    }
    // The user rights of the file decide what a user's login shows.
    ApplyAccessLevel();
}
