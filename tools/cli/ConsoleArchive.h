#pragma once
// The archive on the command line.
//
// The device commands that change or read a configuration (read, write,
// restore, flash) keep an entry of what they did, as the window does: the
// workflows hand the entries over while the command runs, and they are kept
// once the device command is over and its link closed, so that the archive
// never holds up the device. A failure is one line on stderr and never
// changes the command's exit status. --no-archive keeps no entry; --archive URL
// names the archive (else NCONFIG_ARCHIVE, the preference "Archive", the
// default file).

#include "ArchiveHook.h"
#include "Cli.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TArchive;

namespace cli {

// The usage lines of --archive and --no-archive.
extern const char* const kArchiveOptionsUsage;
// The usage lines of --archive alone (the archive commands).
extern const char* const kArchiveUrlUsage;

struct ArchiveOptions {
    std::optional<QString> url; // --archive
    bool off = false;           // --no-archive
};
// Takes --archive and --no-archive from parsed options: a URL that names no
// archive, an empty one or both options together are usage errors.
std::optional<int> parseArchiveOptions(const Options& options, const std::string& usage, ArchiveOptions& out);

// The archive of the options for the archive commands, opened (made, with
// create, when missing); nothing, with the reason printed, when it refuses.
std::unique_ptr<TArchive> OpenArchive(const std::optional<QString>& url, bool create);

// Prints "nconfig-cli: " and the fault's sentence.
void PrintArchiveFault(const TArchiveError& error);

class ConsoleArchive final : public IArchiveHook {
public:
    explicit ConsoleArchive(ArchiveOptions options) : m_options(std::move(options)) {}

    void Record(const TArchiveEntry& entry) override { m_entries.push_back(entry); }
    void NotKept(const QString& reason) override;

    // Keeps the entries handed over so far, in order; one line on stderr for
    // each reason one could not be kept.
    void Flush();

private:
    ArchiveOptions m_options;
    std::vector<TArchiveEntry> m_entries;
};

} // namespace cli
