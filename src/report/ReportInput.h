#pragma once
// The configurations a report is made of or compared with: a settings file or
// an entry of the archive, with the device's identity as far as it is known
// and the words the report names it with. The window and nconfig-cli read
// them alike.

#include "ArchiveTypes.h"
#include "HeadlessCatalogue.h"
#include "PacketParser.h"

#include <QString>
#include <memory>
#include <optional>

struct TReportConfiguration {
    TPacketArray Blocks;
    TDeviceIdentity Device; // the model and version the pages are made for; the rest where known
    QString Source;         // "settings file site.nst", "archive entry 1a2b3c4d (...)"
};

// A settings file. Nothing, with the translated reason, when it cannot be
// read or holds no settings.
std::optional<TReportConfiguration> ReadReportFile(const QString& fileName, QString* error);

// An entry of the archive at `archive` (--archive; else the archive in use),
// by its id or the beginning of it. Nothing, with the translated reason,
// when the archive or the entry cannot be had.
std::optional<TReportConfiguration> ReadReportArchiveEntry(const std::optional<QString>& archive,
                                                           const QString& id, QString* error);

// The version a report's pages are made for when none is known: the newest
// firmware the pages know rules for, so that every setting a file may hold
// has its place.
std::string ReportPagesVersion(const QString& version);

// Pages of their own for the configuration's device, with its blocks opened
// onto them as Open does, in the language in force.
std::unique_ptr<THeadlessCatalogue> ReportPages(const TReportConfiguration& configuration,
                                                TCatalogueServices services = {});
