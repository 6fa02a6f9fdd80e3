#pragma once
// Where the archive lives, given as a URL:
//   sqlite:PATH                  an SQLite file (PATH absolute or relative to
//                                the current folder; "~/" is the home folder)
//   postgresql://[USER@]HOST[:PORT]/DBNAME[?sslmode=MODE&...]
//                                a PostgreSQL database (a shared archive);
//                                no password: libpq finds it (PGPASSWORD, the
//                                password file ~/.pgpass or PGPASSFILE, a
//                                service file). Options: sslmode, sslrootcert,
//                                sslcert, sslkey, sslcrl, application_name
//   off                          no archive: nothing is recorded
// The URL is taken from the first source that gives one: the command line
// (--archive), the environment variable NCONFIG_ARCHIVE, the preference
// "Archive" under "Software\Nconfig"; else the default file "archive.sqlite"
// in the per-user application data folder of Nconfig.

#include "ArchiveTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

struct TArchiveLocation {
    enum class TKind { Off, Sqlite, PostgreSql };
    TKind Kind = TKind::Off;
    QString Url;  // as given, for messages
    QString Path; // the SQLite file, absolute
    // The default file: its folder is made (private to the user) when missing.
    // A folder named by a URL must exist.
    bool IsDefault = false;
    // How long a write waits for another program that holds the archive.
    int BusyTimeoutMs = 5000;

    // A PostgreSQL database: the server, the role (empty: libpq's default,
    // the login name or PGUSER), the database, and libpq's options of the URL.
    QString Host;
    int Port = 5432;
    QString User;
    QString Database;
    QList<QPair<QString, QString>> Options;
    // The longest wait for the server's answer while connecting, in seconds
    // (libpq's connect_timeout, at least 2): a device command is never held up
    // longer by a server that is away.
    int ConnectTimeoutSeconds = 5;
    // The local spool of a shared archive: an SQLite archive in the user's
    // data folder, one per server and database, where entries wait while the
    // server cannot be reached.
    QString SpoolPath;
};

// The sources of the URL, in the order they are tried. An empty text counts as
// not given.
struct TArchiveSources {
    std::optional<QString> CommandLine;
    std::optional<QString> Environment; // NCONFIG_ARCHIVE: ArchiveUrlFromEnvironment()
    std::optional<QString> Preference;
};

inline constexpr const char* kArchiveEnvironmentVariable = "NCONFIG_ARCHIVE";

// The value of NCONFIG_ARCHIVE, when it is set and not empty.
std::optional<QString> ArchiveUrlFromEnvironment();

// The URL taken apart; nothing (with the fault BadUrl) when it names no archive.
std::optional<TArchiveLocation> ParseArchiveUrl(const QString& url, TArchiveError* error = nullptr);

// The location of the first source that gives a URL, else the default file.
std::optional<TArchiveLocation> ResolveArchiveLocation(const TArchiveSources& sources,
                                                       TArchiveError* error = nullptr);

// "archive.sqlite" in Nconfig's per-user application data folder
// (QStandardPaths::AppDataLocation of the program "Nconfig", whichever program
// asks: the window and nconfig-cli share one archive).
QString DefaultArchivePath();

// The spool of a shared archive: "spool/SERVER_PORT_DATABASE.sqlite" beside
// the default archive.
QString SpoolPathFor(const QString& host, int port, const QString& database);
