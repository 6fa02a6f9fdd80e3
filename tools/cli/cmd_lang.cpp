// nconfig-cli lang: builds, dumps and checks the language file.

#include "BoundedFile.h"
#include "Cli.h"
#include "ConsoleTexts.h"
#include "LanguageFile.h"
#include "LanguageSource.h"

#include <QFile>
#include <cstdio>
#include <iostream>

namespace {

// The first column gives the form and the second what it does. The exit statuses match the cli
// constants the functions return.
const char* const kUsage =
    "usage: nconfig-cli lang build SOURCE.tsv OUT.lng [--quiet]\n"
    "                                                   build the language file from its source\n"
    "                                                   and say what was written (not with --quiet)\n"
    "       nconfig-cli lang dump FILE.lng              print the file in the source format\n"
    "       nconfig-cli lang check FILE                 list missing, doubled and over-long\n"
    "                                                   texts (FILE: source or .lng)\n"
    "Exit status: 0 done / no problems, 1 failed / problems found, 2 usage error.\n";

// Reads a language file or its source: a regular file of at most the size of
// the largest language file, so that a device (/dev/zero) or a FIFO ends at
// once with a message instead of taking all memory or waiting for ever.
bool readWhole(const QString& path, QByteArray& bytes) {
    // Filled by ReadRegularFile with the detail printed for the too-large and read-failure cases.
    QString reason;
    switch (BoundedFile::ReadRegularFile(path, qint64(kMaxLanguageFileSize), bytes, &reason)) {
    case BoundedFile::TReadResult::Ok:
        return true;
    case BoundedFile::TReadResult::NotRegular:
        std::cerr << "nconfig-cli: " << path.toStdString() << ": not a regular file, not read\n";
        return false;
    case BoundedFile::TReadResult::TooLarge:
        std::cerr << "nconfig-cli: " << path.toStdString() << ": too large for a language file ("
                  << reason.toStdString() << ")\n";
        return false;
    default:
        std::cerr << "nconfig-cli: cannot read " << path.toStdString() << ": " << reason.toStdString() << '\n';
        return false;
    }
}

// The returned error tests true when the bytes are not a usable file, which is how dump and check
// use it in their if statements.
TLanguageFileError parseBinary(const QByteArray& bytes, TLanguageFile& file) {
    return ParseLanguageFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             std::size_t(bytes.size()), file);
}

// Each line goes to stderr prefixed with the path, in the form "file: message".
void printLines(const QString& prefix, const QStringList& lines) {
    for (const auto& line : lines)
        std::cerr << prefix.toStdString() << ": " << line.toStdString() << '\n';
}

// The order is read, then parse the source, then serialize, then save. Each step stops on failure,
// so nothing is written unless the source parsed and serialized cleanly.
int build(const cli::Args& args) {
    cli::Options options;
    std::string error;
    // Only the --quiet flag is accepted; any option with a value is a usage error.
    if (!cli::parseOptions(args, {}, {"quiet"}, options, error))
        return cli::usageError("lang build: " + error, kUsage);
    if (options.positional.size() != 2)
        return cli::usageError("lang build needs SOURCE and OUT", kUsage);
    const QString source = cli::ArgumentText(options.positional[0]);
    const QString target = cli::ArgumentText(options.positional[1]);
    QByteArray text;
    if (!readWhole(source, text))
        return cli::Failed;
    TLanguageSource parsed;
    QStringList errors;
    if (!ParseLanguageSource(text, parsed, errors)) {
        printLines(source, errors);
        return cli::Failed;
    }
    std::vector<std::uint8_t> bytes;
    // Serializing can still fail on a source that parsed. The reason is reported against the
    // source file.
    if (!SerializeLanguageFile(parsed.File, bytes, error)) {
        std::cerr << source.toStdString() << ": " << error << '\n';
        return cli::Failed;
    }
    // Written whole or not at all: a failed build never leaves half a file. The
    // new file is renamed over the old one, so only a regular file is replaced
    // (a FIFO or a device such as /dev/null would be destroyed).
    QString reason;
    if (!BoundedFile::SaveWholeFile(target, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                    &reason)) {
        std::cerr << "nconfig-cli: cannot write " << target.toStdString() << ": " << reason.toStdString()
                  << '\n';
        return cli::Failed;
    }
    if (!options.has("quiet")) {
        // Created only when the message is printed and kept in scope while SayWritten prints it.
        const cli::ConsoleTexts texts(true);
        cli::SayWritten(target);
    }
    return cli::Ok;
}

// The source text goes out through fwrite as raw bytes, so its encoding passes to stdout
// unchanged.
int dump(const cli::Args& args) {
    if (args.size() != 1)
        return cli::usageError("lang dump needs one FILE.lng", kUsage);
    const QString path = cli::ArgumentText(args[0]);
    QByteArray bytes;
    if (!readWhole(path, bytes))
        return cli::Failed;
    TLanguageFile file;
    if (const auto error = parseBinary(bytes, file)) {
        std::cerr << path.toStdString() << ": not a usable language file: " << error.describe() << '\n';
        return cli::Failed;
    }
    const QByteArray text = WriteLanguageSource(file);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
    // The note goes to stderr, so stdout stays a source that build can read back. Such files dump
    // fine but do not round-trip exactly.
    if (file.RawLanguageCount < 0 || file.RawEntryCount < 0 || file.TrailingBytes > 0)
        std::cerr << path.toStdString()
                  << ": note: negative counts or bytes after the last entry are not kept by the dump\n";
    return cli::Ok;
}

// The kind is chosen by the name alone. A name ending in .lng in any case ("X.LNG") is parsed as
// binary, anything else as source. Source parse errors are collected, but whatever parsed is still
// checked; a damaged binary leaves file empty and is checked too. Only a source supplies entry
// line numbers.
int check(const cli::Args& args) {
    if (args.size() != 1)
        return cli::usageError("lang check needs one FILE", kUsage);
    const QString path = cli::ArgumentText(args[0]);
    QByteArray bytes;
    if (!readWhole(path, bytes))
        return cli::Failed;
    QStringList problems;
    TLanguageFile file;
    std::vector<int> lines;
    if (path.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive)) {
        if (const auto error = parseBinary(bytes, file)) {
            problems << QStringLiteral("damaged: ") + QString::fromStdString(error.describe());
        } else {
            if (file.RawLanguageCount < 0 || file.RawEntryCount < 0)
                problems << QStringLiteral("negative count (read as no languages or no entries)");
            if (file.TrailingBytes > 0)
                problems
                    << QStringLiteral("%1 bytes after the last entry are ignored").arg(file.TrailingBytes);
        }
    } else {
        TLanguageSource source;
        ParseLanguageSource(bytes, source, problems);
        file = std::move(source.File);
        lines = std::move(source.EntryLines);
    }
    problems << CheckLanguageFile(file, lines);
    for (const auto& problem : problems)
        std::cout << path.toStdString() << ": " << problem.toStdString() << '\n';
    if (!problems.isEmpty())
        return cli::Failed;
    // The summary is printed only when the list is empty, so problems and the "no problems" line
    // never appear together.
    std::cout << path.toStdString() << ": " << file.Entries.size() << " keys in " << file.Names.size()
              << " languages, no problems\n";
    return cli::Ok;
}

int langCommand(const cli::Args& args) {
    // An empty argument list is refused before the help check, so "lang" alone is a usage error.
    if (args.empty())
        return cli::usageError("lang needs a subcommand", kUsage);
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    // The subcommand is dropped, so build, dump and check see only their own arguments.
    const cli::Args rest(args.begin() + 1, args.end());
    if (args[0] == "build")
        return build(rest);
    if (args[0] == "dump")
        return dump(rest);
    if (args[0] == "check")
        return check(rest);
    return cli::usageError("unknown lang subcommand '" + args[0] + "'", kUsage);
}

} // namespace

NCONFIG_CLI_COMMAND("lang", "build, dump and check the language file", langCommand);
