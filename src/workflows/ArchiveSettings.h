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

QString ArchiveOperator();
QString ArchiveMachine();

// A new entry of the device's identity and configuration, made now, by this
// operator on this machine.
TArchiveEntry NewArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                              const QByteArray& configuration);

// The fault as a translated sentence ("The archive /x/a.sqlite is in use by
// another program; try again.").
QString ArchiveFaultText(const TArchiveError& error);
// The one line that says an entry was not kept, and why; or, for a shared
// archive that could not take it, that it was kept locally and how many
// entries wait for delivery.
QString ArchiveNotKeptText(const TArchiveError& error);
QString ArchiveNotKeptText(const QString& reason);
