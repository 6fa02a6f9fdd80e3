// nconfig-cli nst: look into settings files (.nst) and compare two of them,
// read exactly as the tool opens them, and shown as the pages show them.

#include "Cli.h"
#include "Console.h"
#include "ConsoleTexts.h"
#include "DeviceIdentity.h"
#include "HeadlessCatalogue.h"
#include "N_SettingsFile.h"
#include "SettingsFileFlow.h"
#include "SettingsDisplay.h"
#include "SettingsText.h"
#include "ShownSettings.h"
#include "TextCodec.h"

#include <QApplication>
#include <iostream>
#include <set>

namespace {

// The output options block is shared with other commands. The exit statuses differ between dump
// and diff, as diff uses 1 for "different".
const std::string kUsage =
    std::string("usage: nconfig-cli nst dump FILE.nst [OPTIONS]      the settings a file holds\n"
                "       nconfig-cli nst diff A.nst B.nst [OPTIONS]   the settings A and B hold\n"
                "                                                    differently\n"
                "\n"
                "Files are read as the tool opens them (lines trimmed, blocks at empty lines)\n"
                "and shown as Nconfig's pages show them once the file is opened: page by\n"
                "page and group by group, each setting with its caption and its value as\n"
                "displayed (in the language chosen in Nconfig; secrets masked). dump ends\n"
                "with the file's items that no page shows (the device's lists, another\n"
                "model's settings). A settings file does not say which device it is for:\n"
                "--model gives the pages one, so that its own settings are shown (the SIA-IP\n"
                "settings of N05, the second SIM card of N20D); without it the pages are\n"
                "those of no device, as Nconfig starts.\n"
                "A file without settings, or with lines that are not settings, is refused.\n"
                "\n"
                "  --model MODEL      the device model: N20, W20, N20C, N20D, N20F, NF20,\n"
                "                     N20_3G, N05, N3, W3, N32 or W32\n"
                "  --version V        its firmware version (default 1.27, the newest the\n"
                "                     pages know)\n") +
    cli::kOutputUsage +
    std::string("\n"
                "With --raw: dump prints the blocks and their items, diff the items added,\n"
                "removed and changed from A to B group by group; values in the device's code\n"
                "page, control bytes, bytes without a character and the backslash as \\xNN.\n"
                "Exit status: dump 0 done, 1 file unreadable; diff 0 equal, 1 different,\n"
                "2 file unreadable; both 2 on a usage error.\n");

// On failure the reason from ReadSettingsFile is printed and packets is left as it was.
bool load(const std::string& path, TPacketArray& packets) {
    TSettingsFileRead read = ReadSettingsFile(cli::ArgumentText(path));
    if (read.Ok()) {
        packets = std::move(read.Blocks);
        return true;
    }
    std::cerr << "nconfig-cli: cannot read " << path << ": " << read.Reason.toStdString() << '\n';
    return false;
}

// Blocks are numbered from 1. Each is named by the group of its first item's first character, and
// an empty block is listed as "no items".
void dumpRaw(const TPacketArray& packets) {
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const TPacketDataArray& items = packets[i].Items;
        std::cout << "# block " << i + 1 << ": ";
        if (items.empty()) {
            std::cout << "no items\n";
            continue;
        }
        const std::string& firstId = items.front().Id;
        std::cout << cli::SettingsGroupName(firstId[0]) << ", " << items.size()
                  << (items.size() == 1 ? " item\n" : " items\n");
        for (const TPacketData& item : items)
            std::cout << ConsoleDeviceText(item.Id, false) << '\t' << ConsoleDeviceText(item.Value, false) << '\n';
    }
}

struct NstOptions {
    cli::OutputOptions shown;
    std::string model;   // "Dev: N20D"; empty: pages of no device
    std::string version; // "Ver: 1.27"
    std::vector<std::string> files;
};

// files is the exact number of positional files required, and what is the usage message when the
// count differs. --version is accepted only with --model. An unknown model gives an empty
// KnownModelText and is refused, and the version defaults to that of kVersion127.
std::optional<int> parseNst(const cli::Args& args, std::size_t files, const std::string& what,
                            NstOptions& out) {
    cli::Options options;
    std::string error;
    if (!cli::parseOptions(args, {"model", "version"}, {"raw", "json", "show-secrets"}, options, error))
        return cli::usageError(error, kUsage);
    if (options.positional.size() != files)
        return cli::usageError(what, kUsage);
    out.files = options.positional;
    if (auto exit = cli::parseOutputOptions(options, kUsage, out.shown))
        return exit;
    if (options.has("version") && !options.has("model"))
        return cli::usageError("--version goes with --model", kUsage);
    if (options.has("model")) {
        out.model = KnownModelText(options.get("model"));
        if (out.model.empty())
            return cli::usageError("--model: '" + options.get("model") + "' is no model Nconfig knows",
                                   kUsage);
        const std::string version = options.get("version", VersionNumber(kVersion127));
        // VersionNumber returns empty for text it cannot read, which is taken as a malformed
        // --version.
        if (VersionNumber(version).empty())
            return cli::usageError("--version needs a version such as 1.27", kUsage);
        out.version = VersionText(version);
    }
    return std::nullopt;
}

// Pages for the model of the options, the file opened onto them.
struct FilePages {
    std::unique_ptr<QApplication> app = cli::MakeHeadlessApplication();
    cli::ConsoleTexts texts;
};

// The value is masked only when it is secret and --show-secrets was not given.
QString storedText(const std::string& value, bool secret, bool showSecrets) {
    const QString text = TextCodec::toQString(value);
    return secret && !showSecrets ? MaskedText(text) : text;
}

// Items are ordered by their first appearance in the file, and an id found in several blocks is
// kept once. The pages are cut down to the file's own ids. Whatever no page shows is listed after
// them, as JSON or as text.
int dumpShown(const NstOptions& options, const TPacketArray& packets) {
    FilePages console;
    THeadlessCatalogue pages(options.model, options.version);
    pages.Open(packets);
    const TSettingsDisplay display(pages.Catalogue(), options.shown.showSecrets);
    const cli::StoredValues stored = cli::Stored(packets);
    std::vector<std::string> order;
    for (const TPacket& packet : packets)
        for (const TPacketData& item : packet.Items)
            if (std::find(order.begin(), order.end(), item.Id) == order.end())
                order.push_back(item.Id);
    const auto shown = cli::OnlyItems(display.Pages(), std::set<std::string>(order.begin(), order.end()));

    // The file's items no page shows: by their caption where the pages know them.
    QJsonArray otherJson;
    std::vector<QStringList> otherLines;
    for (const std::string& id : order) {
        if (cli::Shows(shown, id))
            continue;
        const TShownItem item = display.Item(id);
        const QString raw = storedText(stored.at(id), item.Secret, options.shown.showSecrets);
        // The pages' display value is used only when they both know and show the item; otherwise
        // the stored text (masked when secret) stands in.
        const QString value = item.Known && item.Shown ? item.Value : raw;
        otherJson.append(QJsonObject{{QStringLiteral("id"), TextCodec::toQString(id)},
                                     {QStringLiteral("caption"), item.Caption},
                                     {QStringLiteral("value"), value},
                                     {QStringLiteral("raw"), raw},
                                     {QStringLiteral("secret"), item.Secret}});
        otherLines.push_back({TextCodec::toQString(id), item.Caption, value});
    }

    if (options.shown.output == cli::Output::Json) {
        cli::PrintJson({{QStringLiteral("file"), QString::fromLocal8Bit(options.files.front().c_str())},
                        {QStringLiteral("model"), TextCodec::toQString(ModelName(options.model))},
                        {QStringLiteral("version"), TextCodec::toQString(VersionNumber(options.version))},
                        {QStringLiteral("pages"), cli::PagesJson(shown, stored, options.shown.showSecrets)},
                        {QStringLiteral("other"), otherJson}});
        return cli::Ok;
    }
    cli::PrintPages(std::cout, shown);
    if (!otherLines.empty()) {
        if (!shown.empty())
            std::cout << '\n';
        std::cout << cli::MessageText(QStringLiteral("OtherItems")) << '\n';
        for (const QStringList& line : otherLines) {
            // Printed as "id  caption: value", or "id: value" when the item has no caption.
            const QString text = (line[1].isEmpty() ? line[0] : line[0] + QStringLiteral("  ") + line[1]) +
                                 QStringLiteral(": ") + line[2];
            std::cout << "  " << cli::ShownText(text.trimmed()) << '\n';
        }
    }
    return cli::Ok;
}

int dump(const cli::Args& args) {
    NstOptions options;
    if (auto exit = parseNst(args, 1, "nst dump needs one FILE", options))
        return *exit;
    TPacketArray packets;
    if (!load(options.files[0], packets))
        return cli::Failed;
    if (options.shown.output == cli::Output::Raw) {
        dumpRaw(packets);
        return cli::Ok;
    }
    return dumpShown(options, packets);
}

int diff(const cli::Args& args) {
    NstOptions options;
    if (auto exit = parseNst(args, 2, "nst diff needs two FILES", options))
        return *exit;
    TPacketArray a, b;
    // An unreadable file gives status 2 through cli::Usage, as the help text says for diff, while
    // dump gives 1 for the same case.
    if (!load(options.files[0], a) || !load(options.files[1], b))
        return cli::Usage;
    // The pages and texts are built only for shown output; --raw compares the stored items without
    // them.
    std::optional<FilePages> console;
    if (options.shown.output != cli::Output::Raw)
        console.emplace();
    return cli::PrintSettingsDiff(a, b, {options.shown, options.model, options.version, cli::ArgumentText(options.files[0]),
                                         cli::ArgumentText(options.files[1])});
}

int nstCommand(const cli::Args& args) {
    if (args.empty())
        return cli::usageError("nst needs a subcommand", kUsage);
    // As with lang, an empty argument list is refused before any help check.
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    const cli::Args rest(args.begin() + 1, args.end());
    if (args[0] == "dump")
        return dump(rest);
    if (args[0] == "diff")
        return diff(rest);
    return cli::usageError("unknown nst subcommand '" + args[0] + "'", kUsage);
}

} // namespace

NCONFIG_CLI_COMMAND("nst", "show and compare settings files (.nst)", nstCommand);
