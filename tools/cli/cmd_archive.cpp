// nconfig-cli archive: what the archive keeps of every device (the entries
// the window and the device commands make), a configuration out of it, the
// differences of two entries, and settings files brought into it.

#include "Archive.h"
#include "ArchiveSettings.h"
#include "ArchiveShared.h"
#include "BoundedFile.h"
#include "Cli.h"
#include "Console.h"
#include "ConsoleArchive.h"
#include "ConsoleTexts.h"
#include "DeviceIdentity.h"
#include "DeviceSession.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "SettingsText.h"
#include "TextCodec.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <memory>

namespace {

using cli::PrintError;

// Each subcommand parses its arguments with Parse, which also takes --archive, before anything
// else is set up. Then it creates ConsoleTexts for the translator and application, and only then
// opens the archive with cli::OpenArchive. Results go out as a column table via PrintTable or as a
// JSON array via the local PrintJson. Diff alone converts entries to packet arrays and hands them
// to PrintSettingsDiff. Import builds every entry from its files before opening the archive and
// then records them in order. ArchiveCommandMain dispatches on the first argument and passes the
// rest on.
const std::string kUsage =
    std::string("usage: nconfig-cli archive devices [--search TEXT] [--json] [--archive URL]\n"
                "       nconfig-cli archive history SERIAL [--json] [--archive URL]\n"
                "       nconfig-cli archive export ID -o FILE.nst [--archive URL]\n"
                "       nconfig-cli archive diff ID_A ID_B [--raw | --json] [--show-secrets] [--archive URL]\n"
                "       nconfig-cli archive import FILE.nst... --serial S --model M [--version V]\n"
                "                                  [--imei I] [--account A] [--archive URL]\n"
                "       nconfig-cli archive init [--archive URL]\n"
                "       nconfig-cli archive sync [--archive URL]\n"
                "\n"
                "The archive keeps an entry of every successful read, write, factory restore\n"
                "and configuration backup before a firmware update, made by Nconfig and by\n"
                "nconfig-cli: the configuration (as a settings file holds it), the device's\n"
                "identity, when (UTC), how, by whom and on which computer.\n"
                "\n"
                "  devices   the devices with the identity of their latest entry, the time of\n"
                "            that entry (local time) and their number of entries; --search\n"
                "            keeps those whose serial number, account, IMEI or model holds\n"
                "            TEXT (letter case does not count)\n"
                "  history   the entries of one device, oldest first\n"
                "  export    the configuration of an entry, byte for byte, into FILE.nst\n"
                "  diff      the settings two entries hold differently, as nst diff shows\n"
                "            them (on the pages of the first entry's device); takes --raw,\n"
                "            --json and --show-secrets as nst diff does\n"
                "  import    settings files as entries (operation \"import\") of the device\n"
                "            with serial number S and model M (N20D or \"Dev: N20D\"), version\n"
                "            V (1.27 or \"Ver: 1.27\"), IMEI I and account A (else the\n"
                "            file's own account number)\n"
                "  init      makes the archive's schema, or brings it up to this version of\n"
                "            Nconfig (on a server: as the database's owner)\n"
                "  sync      delivers the entries this computer kept while the shared\n"
                "            archive could not be reached\n"
                "\n"
                "  ID                 an entry's id, or its first 8 or more characters\n"
                "  --json             one JSON array: a device has the keys serial, model,\n"
                "                     imei, account, last_taken_at, entries; an entry id,\n"
                "                     serial, model, version, imei, account, taken_at (ISO\n"
                "                     8601, UTC), operation, operator, sha256\n") +
    cli::kArchiveUrlUsage +
    std::string("\n"
                "Exit status 0 on success, 1 when the archive or a file refuses (the reason\n"
                "is printed) or entries still wait (sync), 2 for bad arguments; diff: 0 the\n"
                "same, 1 different, 2 an entry that cannot be read.\n");

constexpr const char* kModelPrefix = "Dev: ";
constexpr const char* kVersionPrefix = "Ver: ";

// The translator and the application the archive's messages and folders need.
using ArchiveCommand = cli::ConsoleTexts;

// The texts without the prefixes every device puts before them.
QString WithoutPrefix(const QString& text, const char* prefix) {
    // "Dev: N20D" with prefix "Dev: " gives "N20D". Text without the prefix is returned unchanged,
    // and the comparison is case-sensitive.
    return text.startsWith(QLatin1String(prefix)) ? text.mid(int(qstrlen(prefix))) : text;
}

// A model or version as typed: "N20D" or the device's own text "Dev: N20D".
QString WithPrefix(const QString& text, const char* prefix) {
    const QString trimmed = text.trimmed();
    // Trims first, and empty text stays empty so that Import can still see a missing --model.
    // "N20D" becomes "Dev: N20D", while "Dev: N20D" stays as it is.
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1String(prefix)) ? trimmed
                                                                          : QLatin1String(prefix) + trimmed;
}

QString LocalTime(const QDateTime& time) {
    // Archive times are turned into the computer's local time for the tables, while JSON output
    // keeps them as ArchiveTimestamp gives them.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Rows of text under a header, each column as wide as its widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    // The first row is the header and is measured like any other. Rows may differ in length.
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Widths count QString characters of the UTF-8 text, not bytes, so text with
            // multi-byte characters still lines up.
            const std::size_t width = QString::fromStdString(row[i]).size();
            if (widths.size() <= i)
                widths.push_back(0);
            widths[i] = std::max(widths[i], width);
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(widths[i] - QString::fromStdString(row[i]).size() + 2, ' ');
        }
        std::cout << line << '\n';
    }
}

void PrintJson(const QJsonArray& array) {
    // Distinct from cli::PrintJson, which takes one object: this prints an array through
    // std::cout.
    std::cout << QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

struct Parsed {
    // The command line's options, including the positional arguments.
    cli::Options options;
    // What parseArchiveOptions made of --archive.
    cli::ArchiveOptions archive;
};

// The IDs of the command line: each an entry's id or its first 8 characters or more.
std::optional<int> CheckIds(const std::vector<std::string>& ids) {
    // An empty list passes. The first id IsEntryId refuses is reported and stops the check.
    for (const std::string& id : ids)
        if (!TArchive::IsEntryId(cli::ArgumentText(id)))
            return cli::usageError("'" + id + "' is no entry id: give an id or its first " +
                                       std::to_string(TArchive::kMinIdPrefix) + " characters or more",
                                   kUsage);
    return std::nullopt;
}

// With ids > 0, the arguments are exactly that many entry IDs (else `wrongCount`).
std::optional<int> Parse(const cli::Args& args, const std::vector<std::string>& known,
                         const std::vector<std::string>& flags, Parsed& out, std::size_t ids = 0,
                         const char* wrongCount = nullptr) {
    // --archive URL is accepted by every subcommand without each listing it.
    std::vector<std::string> allKnown = known;
    allKnown.push_back("archive");
    cli::Args expanded;
    for (const std::string& arg : args)
        expanded.push_back(arg == "-o" ? "--output" : arg);
    std::string error;
    if (!cli::parseOptions(expanded, allKnown, flags, out.options, error))
        return cli::usageError(error, kUsage);
    if (auto exit = cli::parseArchiveOptions(out.options, kUsage, out.archive))
        return exit;
    // "off" is refused whatever its letter case or surrounding blanks, since every subcommand
    // needs an archive to read or write.
    if (out.archive.url && out.archive.url->trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return cli::usageError("--archive off names no archive to look into", kUsage);
    if (ids == 0)
        return std::nullopt;
    // When ids is above zero, wrongCount must be a message; it is only used here.
    if (out.options.positional.size() != ids)
        return cli::usageError(wrongCount, kUsage);
    return CheckIds(out.options.positional);
}

int Refused(const TArchiveError& error) {
    // Prints the archive's reason and gives exit status 1.
    cli::PrintArchiveFault(error);
    return cli::Failed;
}

// ---------------------------------------------------------------- devices

int Devices(const cli::Args& args) {
    Parsed parsed;
    if (auto exit = Parse(args, {"search"}, {"json"}, parsed))
        return *exit;
    // Devices takes no positional argument, only --search, --json and --archive.
    if (!parsed.options.positional.empty())
        return cli::usageError("archive devices: unexpected argument '" + parsed.options.positional.front() + "'",
                               kUsage);
    ArchiveCommand command;
    // Every subcommand but import opens the archive with false; import alone passes true.
    std::unique_ptr<TArchive> archive = cli::OpenArchive(parsed.archive.url, false);
    if (!archive)
        return cli::Failed;
    TArchiveError error;
    const std::vector<TArchiveDevice> devices =
        archive->Devices(cli::ArgumentText(parsed.options.get("search")), -1, 0, &error);
    // The error is checked even when devices came back, and a set error wins over the list.
    if (error.IsSet())
        return Refused(error);
    if (parsed.options.has("json")) {
        QJsonArray array;
        for (const TArchiveDevice& d : devices)
            array.append(QJsonObject{{"serial", d.Device.Serial},
                                     {"model", d.Device.Model},
                                     {"imei", d.Device.Imei},
                                     {"account", d.Device.Account},
                                     {"last_taken_at", ArchiveTimestamp(d.LastTakenAt)},
                                     {"entries", double(d.Entries)}});
        PrintJson(array);
        return cli::Ok;
    }
    std::vector<std::vector<std::string>> rows{{"SERIAL", "MODEL", "IMEI", "ACCOUNT", "LAST ENTRY", "ENTRIES"}};
    for (const TArchiveDevice& d : devices)
        rows.push_back({ConsoleShownText(d.Device.Serial), ConsoleShownText(WithoutPrefix(d.Device.Model, kModelPrefix)),
                        ConsoleShownText(d.Device.Imei), ConsoleShownText(d.Device.Account), LocalTime(d.LastTakenAt).toStdString(),
                        std::to_string(d.Entries)});
    // No device found is reported on stderr but still exits 0. JSON output prints an empty array
    // instead of this message.
    if (devices.empty())
        std::cerr << "nconfig-cli: no device in the archive"
                  << (parsed.options.has("search") ? " matches '" + parsed.options.get("search") + "'" : std::string())
                  << '\n';
    else
        PrintTable(rows);
    return cli::Ok;
}

// ---------------------------------------------------------------- history

QJsonObject EntryJson(const TArchiveEntry& e) {
    return QJsonObject{{"id", e.Id},
                       {"serial", e.Device.Serial},
                       {"model", e.Device.Model},
                       {"version", e.Device.Version},
                       {"imei", e.Device.Imei},
                       {"account", e.Device.Account},
                       {"taken_at", ArchiveTimestamp(e.TakenAt)},
                       {"operation", ArchiveOperationName(e.Operation)},
                       {"operator", e.Operator},
                       {"sha256", e.Sha256}};
}

int History(const cli::Args& args) {
    Parsed parsed;
    if (auto exit = Parse(args, {}, {"json"}, parsed))
        return *exit;
    if (parsed.options.positional.size() != 1)
        return cli::usageError("archive history needs one SERIAL", kUsage);
    ArchiveCommand command;
    std::unique_ptr<TArchive> archive = cli::OpenArchive(parsed.archive.url, false);
    if (!archive)
        return cli::Failed;
    const QString serial = cli::ArgumentText(parsed.options.positional.front());
    TArchiveError error;
    const std::vector<TArchiveEntry> entries = archive->History(serial, &error);
    // A refusal by the archive exits 1 with its reason, before the empty case is looked at.
    if (error.IsSet())
        return Refused(error);
    // A serial with no entries counts as a failure (exit 1), unlike an empty device list.
    if (entries.empty()) {
        PrintError(cli::ConsoleText(Lookup(QStringLiteral("ArchiveNoDevice")).arg(serial)));
        return cli::Failed;
    }
    if (parsed.options.has("json")) {
        QJsonArray array;
        for (const TArchiveEntry& e : entries)
            array.append(EntryJson(e));
        PrintJson(array);
        return cli::Ok;
    }
    std::vector<std::vector<std::string>> rows{{"ID", "TAKEN AT", "OPERATION", "OPERATOR", "ACCOUNT", "VERSION"}};
    for (const TArchiveEntry& e : entries)
        rows.push_back({e.Id.toStdString(), LocalTime(e.TakenAt).toStdString(),
                        ArchiveOperationName(e.Operation).toStdString(), ConsoleShownText(e.Operator), ConsoleShownText(e.Device.Account),
                        ConsoleShownText(WithoutPrefix(e.Device.Version, kVersionPrefix))});
    PrintTable(rows);
    return cli::Ok;
}

// ---------------------------------------------------------------- export and diff

int Export(const cli::Args& args) {
    Parsed parsed;
    // -o is rewritten to --output by Parse, so "output" is the option name looked up here.
    if (auto exit = Parse(args, {"output"}, {}, parsed, 1, "archive export needs one ID"))
        return *exit;
    const std::string output = parsed.options.get("output");
    if (output.empty())
        return cli::usageError("archive export: -o FILE.nst is missing", kUsage);
    ArchiveCommand command;
    std::unique_ptr<TArchive> archive = cli::OpenArchive(parsed.archive.url, false);
    if (!archive)
        return cli::Failed;
    TArchiveError error;
    // The id may be a prefix, which Entry resolves. When no entry comes back, the error it set is
    // printed and the exit is 1.
    const std::optional<TArchiveEntry> entry = archive->Entry(cli::ArgumentText(parsed.options.positional.front()), &error);
    if (!entry)
        return Refused(error);
    // The entry's configuration is written with SaveBytes as the UTF-8 of its QString.
    if (!TSettingsFile::SaveBytes(cli::ArgumentText(output), entry->Configuration.toStdString())) {
        PrintError(cli::ConsoleText(Lookup(QStringLiteral("ErrorSaveSettings"))) + " (" + output + ")");
        return cli::Failed;
    }
    return cli::Ok;
}

int Diff(const cli::Args& args) {
    Parsed parsed;
    // Exactly two ids, each checked by CheckIds.
    if (auto exit = Parse(args, {}, {"raw", "json", "show-secrets"}, parsed, 2, "archive diff needs two IDs"))
        return *exit;
    cli::OutputOptions output;
    if (auto exit = cli::parseOutputOptions(parsed.options, kUsage, output))
        return *exit;
    // The pages that show the differences are widgets never shown.
    std::unique_ptr<QApplication> app;
    // Raw output needs no pages, so only shown and JSON output create the headless application. It
    // is made before ConsoleTexts and lives until Diff returns.
    if (output.output != cli::Output::Raw)
        app = cli::MakeHeadlessApplication();
    ArchiveCommand command;
    std::unique_ptr<TArchive> archive = cli::OpenArchive(parsed.archive.url, false);
    // An archive that cannot be opened, like an entry that cannot be read, exits 2 here, which
    // sets these failures apart from the 1 that means "different".
    if (!archive)
        return cli::Usage;
    TPacketArray sides[2];
    std::optional<TArchiveEntry> entries[2];
    for (int i = 0; i < 2; ++i) {
        TArchiveError error;
        entries[i] = archive->Entry(cli::ArgumentText(parsed.options.positional[std::size_t(i)]), &error);
        if (!entries[i]) {
            cli::PrintArchiveFault(error);
            return cli::Usage;
        }
        // Each side is the entry's configuration parsed as a settings file.
        sides[i] = TSettingsFile::Parse(entries[i]->Configuration.toStdString());
    }
    // Shown on the pages of the first entry's device, as the window would show
    // it; an entry without a version (an import) as nst diff --model shows it.
    const TDeviceIdentity& device = entries[0]->Device;
    // An unknown model gives an empty text, and then the version is left empty too, so the diff is
    // shown on pages of no device.
    const std::string model = KnownModelText(TextCodec::fromQString(device.Model));
    const std::string version =
        model.empty() ? std::string()
                      : VersionText(device.Version.isEmpty() ? VersionNumber(kVersion127)
                                                             : TextCodec::fromQString(device.Version));
    // The sides are labelled with the entries' full ids as the archive gives them, even when a
    // prefix was typed.
    return cli::PrintSettingsDiff(sides[0], sides[1], {output, model, version, entries[0]->Id, entries[1]->Id});
}

// ---------------------------------------------------------------- import

int Import(const cli::Args& args) {
    Parsed parsed;
    if (auto exit = Parse(args, {"serial", "model", "version", "imei", "account"}, {}, parsed))
        return *exit;
    const cli::Options& options = parsed.options;
    if (options.positional.empty())
        return cli::usageError("archive import needs at least one FILE.nst", kUsage);
    TDeviceIdentity device;
    // Serial and IMEI are trimmed, and the model and version are trimmed inside WithPrefix.
    device.Serial = cli::ArgumentText(options.get("serial")).trimmed();
    device.Model = WithPrefix(cli::ArgumentText(options.get("model")), kModelPrefix);
    if (device.Serial.isEmpty())
        return cli::usageError("archive import: --serial S is missing", kUsage);
    if (device.Model.isEmpty())
        return cli::usageError("archive import: --model M is missing", kUsage);
    // An empty --version stays empty and is not required.
    device.Version = WithPrefix(cli::ArgumentText(options.get("version")), kVersionPrefix);
    device.Imei = cli::ArgumentText(options.get("imei")).trimmed();

    ArchiveCommand command;
    // Every file first: one that is no settings file brings nothing in.
    std::vector<TArchiveEntry> entries;
    for (const std::string& name : options.positional) {
        QByteArray bytes;
        QString reason;
        // Each file must be a regular file of at most kMaxSettingsFileSize bytes. Any other read
        // result stops the import before the archive is opened.
        if (BoundedFile::ReadRegularFile(cli::ArgumentText(name), kMaxSettingsFileSize, bytes, &reason) !=
            BoundedFile::TReadResult::Ok) {
            PrintError(cli::ConsoleText(Lookup(QStringLiteral("ErrorLoadSettings"))) + " (" + name + ": " +
                       reason.toStdString() + ")");
            return cli::Failed;
        }
        bool items = false;
        // A file counts as settings only when at least one of its parsed blocks holds an item.
        // Empty input, or text that yields no items, is refused.
        for (const TPacket& block : TSettingsFile::Parse(bytes.toStdString()))
            items = items || !block.Items.empty();
        if (!items) {
            PrintError(cli::ConsoleText(Lookup(QStringLiteral("ArchiveNotSettingsFile")).arg(cli::ArgumentText(name))));
            return cli::Failed;
        }
        TDeviceIdentity identity = device;
        // --account, when given, applies to every file. Otherwise each file's own account is read
        // from its bytes.
        identity.Account = options.has("account") ? cli::ArgumentText(options.get("account")).trimmed()
                                                  : ConfigurationAccount(bytes.toStdString());
        entries.push_back(NewArchiveEntry(TArchiveOperation::Import, identity, bytes));
    }
    // Opened only after every file passed, and with true as its second argument, unlike the other
    // subcommands.
    std::unique_ptr<TArchive> archive = cli::OpenArchive(parsed.archive.url, true);
    if (!archive)
        return cli::Failed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TArchiveError error;
        // The first refusal stops the loop with exit 1. Entries before it were already passed to
        // Record, and later ones are not tried.
        if (!archive->Record(entries[i], &error))
            return Refused(error);
        // One line per recorded entry: its new id, a tab, and the file name as typed.
        std::cout << entries[i].Id.toStdString() << '\t' << options.positional[i] << '\n';
    }
    return cli::Ok;
}

// ---------------------------------------------------------------- init and sync

int Administer(const cli::Args& args, int (*command)(const std::optional<QString>&), const std::string& name) {
    Parsed parsed;
    if (auto exit = Parse(args, {}, {}, parsed))
        return *exit;
    // Init and sync take no positional argument.
    if (!parsed.options.positional.empty())
        return cli::usageError("archive " + name + ": unexpected argument '" + parsed.options.positional.front() +
                                   "'",
                               kUsage);
    ArchiveCommand app;
    // The command's own result is the exit status, including sync's 1 while entries still wait.
    return command(parsed.archive.url);
}

int ArchiveCommandMain(const cli::Args& args) {
    if (args.empty())
        return cli::usageError("archive needs a subcommand", kUsage);
    // Help is looked for across all the arguments before the subcommand is dispatched.
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    // The subcommand's name is dropped, so each handler sees only its own arguments.
    const cli::Args rest(args.begin() + 1, args.end());
    if (args[0] == "devices")
        return Devices(rest);
    if (args[0] == "history")
        return History(rest);
    if (args[0] == "export")
        return Export(rest);
    if (args[0] == "diff")
        return Diff(rest);
    if (args[0] == "import")
        return Import(rest);
    if (args[0] == "init")
        return Administer(rest, cli::ArchiveInit, args[0]);
    if (args[0] == "sync")
        return Administer(rest, cli::ArchiveSync, args[0]);
    return cli::usageError("unknown archive subcommand '" + args[0] + "'", kUsage);
}

} // namespace

// Registers "archive" with its one-line summary and ArchiveCommandMain as the function that runs
// it.
NCONFIG_CLI_COMMAND("archive", "the devices' history kept in the archive: devices, history, export, diff, import, init, sync",
                    ArchiveCommandMain);
