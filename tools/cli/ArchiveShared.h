#pragma once
// nconfig-cli archive init and archive sync: what an administrator and a
// technician do with a shared archive on a server.
//
// init makes the archive's schema, or brings it up to the tool's version (the
// role must be allowed to create tables: the database's owner); it works on an
// SQLite file too, which it makes. sync delivers the entries this computer
// kept while the server could not be reached.

#include <QString>
#include <optional>

namespace cli {

// Both print what they did (or why not) and return the exit status: 0 done,
// 1 the archive refused (the reason printed).
int ArchiveInit(const std::optional<QString>& url);
int ArchiveSync(const std::optional<QString>& url);

} // namespace cli
