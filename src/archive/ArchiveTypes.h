#pragma once
// What the archive keeps: entries (one configuration of one device at one
// moment, with who took it, where and how) and what it tells about a device,
// derived from its entries. And how it says that it could not do something.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// How an entry came about: after a read, a write (what the device holds after
// it), a factory restore, the backup before a firmware update, or a settings
// file brought in by hand.
enum class TArchiveOperation { Read, Write, Restore, Backup, Import };

// "read", "write", "restore", "backup", "import": the names the archive stores
// and the command line prints.
QString ArchiveOperationName(TArchiveOperation operation);
std::optional<TArchiveOperation> ArchiveOperationFromName(const QString& name);
// Operations that changed what the device holds: the "last written" of a device.
bool ArchiveOperationWrites(TArchiveOperation operation);

// A device as it named itself, with the texts as it sent them: model "Dev: N20D"
// (item "000"), serial number ("001"), version "Ver: 1.27" ("002"), IMEI ("003",
// empty when the device sent none). The account number is the one the
// configuration holds, as the main page shows it (hexadecimal).
struct TDeviceIdentity {
    QString Serial;
    QString Model;
    QString Version;
    QString Imei;
    QString Account;
};

// One entry. The id is a UUID made when the entry is made, so that an entry
// delivered twice is stored once. The configuration is the settings file's
// bytes, exactly as a Save writes them; lists of entries leave it empty.
struct TArchiveEntry {
    QString Id;
    TDeviceIdentity Device;
    QDateTime TakenAt; // UTC
    TArchiveOperation Operation = TArchiveOperation::Read;
    QString Operator;
    QString Machine;
    QString ToolVersion;
    QString Sha256; // of the configuration, lower-case hexadecimal
    QByteArray Configuration;
};

// A new entry of now, with a fresh id and the hash of its configuration.
TArchiveEntry MakeArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                               const QByteArray& configuration, const QString& operatorName,
                               const QString& machine);
QString ArchiveSha256(const QByteArray& bytes);

// Timestamps as the archive stores and the command line's JSON prints them:
// ISO 8601 in UTC with milliseconds, "2026-03-04T14:22:05.123Z". The fixed
// form sorts as the times do.
QString ArchiveTimestamp(const QDateTime& time);
QDateTime ArchiveTimeFromText(const QString& text);
// A time as a database answers it: a text of the form above (SQLite), or a
// time of its own (PostgreSQL's timestamptz).
QDateTime ArchiveTimeFromValue(const QVariant& value);

// A device in the archive: its identity as its latest entry gives it, and what
// its entries tell.
struct TArchiveDevice {
    TDeviceIdentity Device;
    QDateTime FirstTakenAt;
    QDateTime LastTakenAt;
    qint64 Entries = 0;
    QDateTime LastWrittenAt; // invalid when nothing was ever written to it
    QString LastWrittenBy;
};

// Why the archive could not do what was asked. The caller turns it into a
// translated message (ArchiveFaultText in the workflows).
enum class TArchiveFault {
    None,
    Off,               // the archive is switched off ("off")
    BadUrl,            // the URL names no archive the tool knows
    PasswordInUrl,     // a server's URL with a password, which is never taken from there
    UnsupportedScheme, // a kind of archive this build cannot reach
    NoFolder,          // the archive's folder does not exist
    CannotCreate,      // a new archive could not be made there
    CannotOpen,        // the archive exists but could not be opened
    Missing,           // there is no archive yet (nothing has been recorded)
    Foreign,           // something else is at that place: left as it is
    NewerSchema,       // made by a newer Nconfig: left as it is
    ReadOnly,          // the archive (or its disk) cannot be written
    DiskFull,          // no room left
    Locked,            // another program held the archive too long
    NoSuchEntry,       // no entry has that id
    AmbiguousEntry,    // several entries begin with that id
    NoSerial,          // the device named no serial number: nothing to file it under
    Damaged,           // stored bytes that do not match their hash
    // A shared archive on a server:
    Unreachable,       // the server did not answer (refused, time-out, restarting, no network)
    UnknownHost,       // the server's name is not known
    LoginRefused,      // the server refused the user (wrong or missing password, unknown role)
    NoDatabase,        // the server has no database of that name
    NoRights,          // the role may not do what was asked (connect, read, add)
    NoSchema,          // the database holds no archive and the role may not make one
    Failed,            // anything else the database reported
};

struct TArchiveError {
    TArchiveFault Fault = TArchiveFault::None;
    QString Where;  // the file, or the server and database, for the message
    QString Detail; // the database's own words, or the version, untranslated
    // A shared archive that could not take an entry: the entry was kept in the
    // local spool instead, where Waiting entries (this one included) now wait
    // for delivery. Not kept locally either when false.
    bool KeptLocally = false;
    qint64 Waiting = 0;
    bool IsSet() const { return Fault != TArchiveFault::None; }
};
