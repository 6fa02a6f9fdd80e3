/*
 * Parses the archive options, opens an archive for the archive commands, and holds the entries a
 * device command hands over until Flush writes them. Record only appends to m_entries while the
 * command runs. Flush then resolves the location from the --archive URL and records each entry in
 * order. Every failure along the way is printed on stderr and is not returned to the caller.
 */
#include "ConsoleArchive.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "DeviceSession.h"

namespace cli {

const char* const kArchiveOptionsUsage =
    "  --archive URL      the archive that keeps the entry of this command: sqlite:FILE\n"
    "                     or postgresql://[USER@]HOST[:PORT]/DBNAME[?sslmode=MODE]\n"
    "                     (default: NCONFIG_ARCHIVE, the preference \"Archive\", else\n"
    "                     archive.sqlite in Nconfig's data folder); off for none\n"
    "  --no-archive       keep no entry of this command in the archive\n";

const char* const kArchiveUrlUsage =
    "  --archive URL      the archive: sqlite:FILE or\n"
    "                     postgresql://[USER@]HOST[:PORT]/DBNAME[?sslmode=MODE]\n"
    "                     (default: NCONFIG_ARCHIVE, the preference \"Archive\",\n"
    "                     else archive.sqlite in Nconfig's data folder); the\n"
    "                     password comes from ~/.pgpass, PGPASSFILE or PGPASSWORD\n";

// --no-archive is noted before anything else, so it holds even without --archive. A nullopt result
// means parsing goes on; a value is the exit status from usageError.
std::optional<int> parseArchiveOptions(const Options& options, const std::string& usage, ArchiveOptions& out) {
    out.off = options.has("no-archive");
    if (!options.has("archive"))
        return std::nullopt;
    if (out.off)
        return usageError("--archive and --no-archive exclude each other", usage);
    // The URL is kept as typed, decoded from the local 8-bit encoding; what it names is left to
    // the archive code.
    const QString url = QString::fromLocal8Bit(options.get("archive").c_str());
    // trimmed() catches a URL of blanks only, which is refused like an empty one.
    if (url.trimmed().isEmpty() || !ParseArchiveUrl(url))
        return usageError("--archive takes sqlite:FILE, postgresql://SERVER/DATABASE or off (given '" +
                              options.get("archive") + "')",
                          usage);
    out.url = url;
    return std::nullopt;
}

void PrintArchiveFault(const TArchiveError& error) {
    PrintError(ConsoleText(ArchiveFaultText(error)));
}

// An absent URL is left to ArchiveToLookInto to settle. A failed lookup and a refused Open both
// print the fault and return nullptr, so callers only test the pointer.
std::unique_ptr<TArchive> OpenArchive(const std::optional<QString>& url, bool create) {
    TArchiveError error;
    const std::optional<TArchiveLocation> location = ArchiveToLookInto(url, &error);
    if (!location) {
        PrintArchiveFault(error);
        return nullptr;
    }
    auto archive = std::make_unique<TArchive>(*location);
    if (!archive->Open(create, &error)) {
        PrintArchiveFault(error);
        return nullptr;
    }
    return archive;
}

void ConsoleArchive::NotKept(const QString& reason) {
    PrintError(ConsoleText(ArchiveNotKeptText(reason)));
}

void ConsoleArchive::Flush() {
    // Moving the entries out first leaves the member empty for later entries even when recording
    // stops early; clear() makes the moved-from vector's state certain.
    const std::vector<TArchiveEntry> entries = std::move(m_entries);
    m_entries.clear();
    if (entries.empty())
        return;
    TArchiveError error;
    const std::optional<TArchiveLocation> location = ResolveArchive(m_options.url, &error);
    if (!location) {
        PrintError(ConsoleText(ArchiveNotKeptText(error)));
        return;
    }
    // Switched off: nothing is kept, and nothing needs saying.
    if (location->Kind == TArchiveLocation::TKind::Off)
        return;
    TArchive archive(*location);
    std::optional<TArchiveError> keptLocally;
    // Entries that fall back to local keeping do not stop the loop, and only the last such error
    // is printed after it. For example, three entries all kept locally give one line.
    for (const TArchiveEntry& entry : entries) {
        if (archive.Record(entry, &error))
            continue;
        // A shared archive away: the entry waits on this computer; said once,
        // with the number of entries waiting after the last.
        if (error.KeptLocally) {
            keptLocally = error;
            continue;
        }
        PrintError(ConsoleText(ArchiveNotKeptText(error)));
        // An archive that refuses one entry refuses the next for the same
        // reason; only an entry without a serial number is refused alone.
        if (error.Fault != TArchiveFault::NoSerial)
            break;
    }
    if (keptLocally)
        PrintError(ConsoleText(ArchiveNotKeptText(*keptLocally)));
}

} // namespace cli
