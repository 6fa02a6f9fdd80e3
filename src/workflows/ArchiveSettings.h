#pragma once
// What the archive takes from the tool's settings and the system, and how its
// failures are told, the same for the window and nconfig-cli:
// - the archive's location: --archive (given by the caller), else the
//   environment variable NCONFIG_ARCHIVE, else the preference "Archive" under
//   "Software\Nconfig", else the default file;
// - the operator named in entries: the preference "Operator", else the login name;
// - the machine: its host name;
// - every fault of the archive as a translated sentence.

#include "ArchiveLocation.h"
#include "ArchiveTypes.h"

#include <QString>
#include <optional>

// The location of the archive; commandLine is the --archive of nconfig-cli.
std::optional<TArchiveLocation> ResolveArchive(const std::optional<QString>& commandLine, TArchiveError* error);

// The same, for looking into the archive: nothing (with the fault Off) when
// it is switched off.
std::optional<TArchiveLocation> ArchiveToLookInto(const std::optional<QString>& commandLine, TArchiveError* error);

QString ArchiveOperator();
QString ArchiveMachine();

// A new entry of the device's identity and configuration, made now, by this
// operator on this machine.
TArchiveEntry NewArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                              const QByteArray& configuration);

// The fault as a translated sentence ("The archive /x/a.sqlite is in use by
// another program; try again.").
QString ArchiveFaultText(const TArchiveError& error);
// A time of the archive in local time, as the language writes times
// ("2026-03-04 15:22:05", "04.03.2026 15:22:05").
QString ArchiveLocalTime(const QDateTime& time);
// An operation as the window names it ("Write", "Schreiben").
QString ArchiveOperationText(TArchiveOperation operation);
// What the archive holds of a device, for the status bar: how many entries,
// and when it was last written and by whom; nothing held: says so.
QString ArchiveDeviceSummaryText(const std::optional<TArchiveDevice>& device);
// An entry in a few words: "N20D 000123456, 2026-03-04 15:22:05, Write, anna".
QString ArchiveEntryText(const TArchiveEntry& entry);
// A model or version text without the prefix the device puts before it
// ("Dev: N20D" as "N20D", "Ver: 1.27" as "1.27").
QString ArchiveModelCode(const QString& model);
QString ArchiveVersionNumber(const QString& version);

// The one line that says an entry was not kept, and why; or, for a shared
// archive that could not take it, that it was kept locally and how many
// entries wait for delivery.
QString ArchiveNotKeptText(const TArchiveError& error);
QString ArchiveNotKeptText(const QString& reason);
