#pragma once
// Where the archive lives, given as a URL:
//   sqlite:PATH                  an SQLite file (PATH absolute or relative to
//                                the current folder; "~/" is the home folder)
//   postgresql://[USER@]HOST[:PORT]/DBNAME[?...]   a PostgreSQL database
//   off                          no archive: nothing is recorded
// The URL is taken from the first source that gives one: the command line
// (--archive), the environment variable NCONFIG_ARCHIVE, the preference
// "Archive" under "Software\Nconfig"; else the default file "archive.sqlite"
// in the per-user application data folder of Nconfig.

#include "ArchiveTypes.h"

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
