/*
 * Gathers the archive's location from the command line, the environment and the stored preference,
 * and turns faults, summaries and entries into translated text through Lookup. ResolveArchive only
 * collects the sources, and ResolveArchiveLocation decides between them. ArchiveToLookInto turns
 * an Off location into no location plus the Off fault. The not-kept texts wrap the fault sentence
 * in a second sentence.
 */
#include "ArchiveSettings.h"

#include "LoginName.h"
#include "N_Language.h"
#include "SettingsStore.h"

#include <QDir>
#include <QSysInfo>

namespace {

const QString kPreferencesKey = QStringLiteral("Software\\Nconfig");

// A path such as "C:/x/a.sqlite" becomes "C:\x\a.sqlite" on Windows.
QString Native(const QString& where) {
    // A file is named as the system names files; a server's URL stays as it is.
    return where.contains(QLatin1String("://")) ? where : QDir::toNativeSeparators(where);
}

} // namespace

// All three sources are read on every call, even when a command line value is given. Which one
// wins is left to ResolveArchiveLocation.
std::optional<TArchiveLocation> ResolveArchive(const std::optional<QString>& commandLine, TArchiveError* error) {
    TArchiveSources sources;
    sources.CommandLine = commandLine;
    sources.Environment = ArchiveUrlFromEnvironment();
    sources.Preference = SettingsStore::readString(kPreferencesKey, QStringLiteral("Archive"));
    return ResolveArchiveLocation(sources, error);
}

// error may be null, in which case Off just yields nullopt. Any other failure comes through from
// ResolveArchive unchanged. For Off, Where takes the location's Url.
std::optional<TArchiveLocation> ArchiveToLookInto(const std::optional<QString>& commandLine, TArchiveError* error) {
    std::optional<TArchiveLocation> location = ResolveArchive(commandLine, error);
    if (location && location->Kind == TArchiveLocation::TKind::Off) {
        if (error) {
            error->Fault = TArchiveFault::Off;
            error->Where = location->Url;
        }
        return std::nullopt;
    }
    return location;
}

// A stored name of only blanks counts as none. A stored name is used trimmed, so "  anna " becomes
// "anna".
QString ArchiveOperator() {
    const std::optional<QString> name = SettingsStore::readString(kPreferencesKey, QStringLiteral("Operator"));
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    return LoginName();
}

QString ArchiveMachine() {
    return QSysInfo::machineHostName();
}

TArchiveEntry NewArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                              const QByteArray& configuration) {
    return MakeArchiveEntry(operation, device, configuration, ArchiveOperator(), ArchiveMachine());
}

// Most texts get the native form of Where. BadUrl and PasswordInUrl show Where as given, and
// NoFolder converts Detail instead. Failed leaves the switch and gets the generic text with where
// and Detail.
QString ArchiveFaultText(const TArchiveError& error) {
    const QString where = Native(error.Where);
    switch (error.Fault) {
    case TArchiveFault::None: return {};
    case TArchiveFault::Off: return Lookup(QStringLiteral("ArchiveOff"));
    case TArchiveFault::BadUrl: return Lookup(QStringLiteral("ArchiveBadUrl")).arg(error.Where);
    case TArchiveFault::UnsupportedScheme: return Lookup(QStringLiteral("ArchiveUnsupported")).arg(where);
    case TArchiveFault::NoFolder: return Lookup(QStringLiteral("ArchiveNoFolder")).arg(Native(error.Detail));
    case TArchiveFault::CannotCreate: return Lookup(QStringLiteral("ArchiveCannotCreate")).arg(where, error.Detail);
    case TArchiveFault::CannotOpen: return Lookup(QStringLiteral("ArchiveCannotOpen")).arg(where, error.Detail);
    case TArchiveFault::Missing: return Lookup(QStringLiteral("ArchiveMissing")).arg(where);
    case TArchiveFault::Foreign: return Lookup(QStringLiteral("ArchiveForeign")).arg(where);
    case TArchiveFault::NewerSchema: return Lookup(QStringLiteral("ArchiveNewerSchema")).arg(where, error.Detail);
    case TArchiveFault::ReadOnly: return Lookup(QStringLiteral("ArchiveReadOnly")).arg(where);
    case TArchiveFault::DiskFull: return Lookup(QStringLiteral("ArchiveDiskFull")).arg(where);
    case TArchiveFault::Locked: return Lookup(QStringLiteral("ArchiveLocked")).arg(where);
    case TArchiveFault::NoSuchEntry: return Lookup(QStringLiteral("ArchiveNoSuchEntry")).arg(error.Detail);
    case TArchiveFault::AmbiguousEntry: return Lookup(QStringLiteral("ArchiveAmbiguousEntry")).arg(error.Detail);
    case TArchiveFault::NoSerial: return Lookup(QStringLiteral("ArchiveNoSerial"));
    case TArchiveFault::Damaged: return Lookup(QStringLiteral("ArchiveDamaged")).arg(error.Detail);
    case TArchiveFault::PasswordInUrl: return Lookup(QStringLiteral("ArchivePasswordInUrl")).arg(error.Where);
    case TArchiveFault::Unreachable: return Lookup(QStringLiteral("ArchiveUnreachable")).arg(where, error.Detail);
    case TArchiveFault::UnknownHost: return Lookup(QStringLiteral("ArchiveUnknownHost")).arg(where);
    case TArchiveFault::LoginRefused: return Lookup(QStringLiteral("ArchiveLoginRefused")).arg(where);
    case TArchiveFault::NoDatabase: return Lookup(QStringLiteral("ArchiveNoDatabase")).arg(where);
    case TArchiveFault::NoRights: return Lookup(QStringLiteral("ArchiveNoRights")).arg(where, error.Detail);
    case TArchiveFault::NoSchema: return Lookup(QStringLiteral("ArchiveNoSchema")).arg(where);
    case TArchiveFault::Failed: break;
    }
    return Lookup(QStringLiteral("ArchiveFailed")).arg(where, error.Detail);
}

// A kept-locally error fills the KeptLocally text with the fault sentence and then the count
// waiting. Any other error becomes the reason inside the plain not-kept sentence.
QString ArchiveNotKeptText(const TArchiveError& error) {
    if (error.KeptLocally)
        return Lookup(QStringLiteral("ArchiveKeptLocally")).arg(ArchiveFaultText(error)).arg(error.Waiting);
    return ArchiveNotKeptText(ArchiveFaultText(error));
}

QString ArchiveNotKeptText(const QString& reason) {
    return Lookup(QStringLiteral("ArchiveNotKept")).arg(reason);
}

// The format comes from the translation, so each language orders the date its own way.
QString ArchiveLocalTime(const QDateTime& time) {
    return time.toLocalTime().toString(Lookup(QStringLiteral("ArchiveTimeFormat")));
}

// Import leaves the switch and gets its text after it.
QString ArchiveOperationText(TArchiveOperation operation) {
    switch (operation) {
    case TArchiveOperation::Read: return Lookup(QStringLiteral("ArchiveOperationRead"));
    case TArchiveOperation::Write: return Lookup(QStringLiteral("ArchiveOperationWrite"));
    case TArchiveOperation::Restore: return Lookup(QStringLiteral("ArchiveOperationRestore"));
    case TArchiveOperation::Backup: return Lookup(QStringLiteral("ArchiveOperationBackup"));
    case TArchiveOperation::Import: break;
    }
    return Lookup(QStringLiteral("ArchiveOperationImport"));
}

// No device, or a count of zero or below, reads as nothing held. One entry takes the singular
// text, while 5 fills ArchiveEntries with 5. An invalid LastWrittenAt means never written, so only
// the count is told.
QString ArchiveDeviceSummaryText(const std::optional<TArchiveDevice>& device) {
    if (!device || device->Entries <= 0)
        return Lookup(QStringLiteral("ArchiveSummaryNone"));
    const QString entries = device->Entries == 1
                                ? Lookup(QStringLiteral("ArchiveOneEntry"))
                                : Lookup(QStringLiteral("ArchiveEntries")).arg(device->Entries);
    if (!device->LastWrittenAt.isValid())
        return Lookup(QStringLiteral("ArchiveSummaryNotWritten")).arg(entries);
    return Lookup(QStringLiteral("ArchiveSummaryWritten"))
        .arg(entries, ArchiveLocalTime(device->LastWrittenAt), device->LastWrittenBy);
}

// mid(5) drops exactly the five characters of "Dev: ". Any other text comes back unchanged.
QString ArchiveModelCode(const QString& model) {
    return model.startsWith(QLatin1String("Dev: ")) ? model.mid(5) : model;
}

QString ArchiveVersionNumber(const QString& version) {
    return version.startsWith(QLatin1String("Ver: ")) ? version.mid(5) : version;
}

// The fields always come in this order: model without prefix, serial, local time, operation,
// operator.
QString ArchiveEntryText(const TArchiveEntry& entry) {
    return QStringLiteral("%1 %2, %3, %4, %5")
        .arg(ArchiveModelCode(entry.Device.Model), entry.Device.Serial, ArchiveLocalTime(entry.TakenAt),
             ArchiveOperationText(entry.Operation), entry.Operator);
}
