// nconfig-cli read, write and restore: the window's read, write and factory
// restore (src/workflows) on pages that are never shown, over the tool's own
// link (DeviceSession). The same checks, the same packets, the same texts.

#include "Catalogue.h"
#include "Cli.h"
#include "ConsoleTexts.h"
#include "Console.h"
#include "ConfigSession.h"
#include "ConfigurationFlow.h"
#include "ConsoleArchive.h"
#include "DeviceSession.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"
#include "SettingsFileFlow.h"
#include "ShownSettings.h"
#include "StatusPanel.h"
#include "TextCodec.h"
#include "WriteVerification.h"

#include <QRegularExpression>
#include <iostream>
#include <optional>
#include <string>

namespace {

using cli::ConfigSession;
using cli::ConsoleText;
using cli::PrintError;

// The read help joins its own paragraphs with the shared access-code, output, archive and link
// option texts. Every usage error of read prints it, and so does restore's counterpart when
// parseConfigOptions is called with it.
const std::string kReadUsage =
    std::string("usage: nconfig-cli read (--port PORT | --listen [ADDR:]PORT) --code NNNN\n"
                "                        [-o FILE.nst [--quiet] | --raw | --json] [--show-secrets]\n"
                "                        [--archive URL | --no-archive] [--timeout MS]\n"
                "                        [--wait SECONDS] [--verbose]\n"
                "\n"
                "Asks the device for its identity and reads its whole configuration, as\n"
                "Read in Nconfig does, then prints it as the pages show it: page by page,\n"
                "group by group, each setting with its caption and its value as displayed\n"
                "(in the language chosen in Nconfig; secrets masked). With -o it saves it\n"
                "to FILE.nst exactly as Save in Nconfig would after that read, and says\n"
                "what it wrote. The archive keeps an entry of what was read.\n"
                "\n") +
    cli::kAccessCodeUsage +
    std::string("  -o, --output FILE  the settings file to save\n"
                "  --quiet            with -o: nothing said about the file written\n") +
    cli::kOutputUsage + cli::kArchiveOptionsUsage +
    std::string("\n"
                "Exit status 0 on success, 1 when the device or the file refuses (the\n"
                "reason is printed), 2 for bad arguments. An entry the archive could not\n"
                "keep is said on stderr and does not change the exit status.\n"
                "\n") +
    cli::kLinkOptionsUsage;

// Unlike the read and restore help, this one leaves out the shared output texts: write prints only
// the changes and, with --verify, the read-back differences, never the whole configuration.
const std::string kWriteUsage =
    std::string("usage: nconfig-cli write (--port PORT | --listen [ADDR:]PORT) --code NNNN\n"
                "                         -i FILE.nst [--yes] [--force] [--dry-run] [--verify]\n"
                "                         [--archive URL | --no-archive] [--timeout MS] [--verbose]\n"
                "\n"
                "Writes the settings file FILE.nst to the device, as Open and Write in\n"
                "Nconfig do: asks the device for its identity, reads its configuration,\n"
                "opens the file onto the pages, checks the fields, prints the items that\n"
                "will change (\"GROUP<TAB>ID<TAB>OLD<TAB>NEW\") and writes the six packets.\n"
                "A refused field prints its reason and nothing is sent. The archive keeps\n"
                "an entry of what the device held before and of what it holds after.\n"
                "\n") +
    cli::kAccessCodeUsage +
    std::string("  -i, --input FILE   the settings file to write\n"
                "  --yes              write also when the APN is empty, no panel type is chosen or\n"
                "                     the settings hold what the device cannot work with (a GPRS\n"
                "                     channel without server or on port 0, primary and backup on\n"
                "                     one channel, SMS events for a telephone without a number, a\n"
                "                     period switched on with the value 0); all are listed first\n"
                "  --force            write also a file that does not fit the device (saved from\n"
                "                     another model: what does not fit is listed, and refused\n"
                "                     without this option)\n"
                "  --dry-run          stop before writing: nothing is sent to the device\n"
                "  --verify           read the device again after writing and compare what it\n"
                "                     reports with what was written; the items it reports\n"
                "                     otherwise are printed (\"GROUP<TAB>ID<TAB>WRITTEN<TAB>REPORTED\")\n"
                "                     and fail the command\n") +
    cli::kArchiveOptionsUsage +
    std::string("\n"
                "Exit status 0 on success, 1 when the device, the file, a check or the\n"
                "verification refuses (the reason is printed), 2 for bad arguments. An entry\n"
                "the archive could not keep is said on stderr and does not change the exit\n"
                "status.\n"
                "\n") +
    cli::kLinkOptionsUsage;

// The synopsis names only --port because ReadCommand rejects --listen for restore, even though the
// shared link options text appended at the end still describes both.
const std::string kRestoreUsage =
    std::string("usage: nconfig-cli restore --port PORT --code NNNN --yes\n"
                "                           [-o FILE.nst [--quiet] | --raw | --json] [--show-secrets]\n"
                "                           [--archive URL | --no-archive]\n"
                "                           [--timeout MS] [--verbose]\n"
                "\n"
                "Makes the device return to its factory settings, as Restore in Nconfig\n"
                "does, and prints the configuration it answers with (as read does) or,\n"
                "with -o, saves it to FILE.nst. Every setting of the device is lost:\n"
                "--yes is required. As in Nconfig, a restore runs over a serial port\n"
                "only, never over the remote link (--listen). The archive keeps an entry\n"
                "of the factory settings.\n"
                "\n") +
    cli::kAccessCodeUsage +
    std::string("  -o, --output FILE  the settings file to save\n"
                "  --quiet            with -o: nothing said about the file written\n") +
    cli::kOutputUsage + cli::kArchiveOptionsUsage +
    std::string("\n"
                "Exit status 0 on success, 1 when the device or the file refuses (the\n"
                "reason is printed), 2 for bad arguments. An entry the archive could not\n"
                "keep is said on stderr and does not change the exit status.\n"
                "\n") +
    cli::kLinkOptionsUsage;

// -i and -o stand for --input and --output.
cli::Args longOptions(const cli::Args& args) {
    // Only the exact arguments "-i" and "-o" are rewritten, and the order is kept, so the value
    // after them still follows. For example, {"-i", "a.nst", "--yes"} becomes {"--input", "a.nst",
    // "--yes"}, while "-ia.nst" passes through unchanged.
    cli::Args out;
    for (const std::string& arg : args)
        out.push_back(arg == "-i" ? "--input" : arg == "-o" ? "--output" : arg);
    return out;
}

// The configuration as the pages hold it: group by group as a settings file
// would hold it (raw), as the pages show it, or as one JSON document.
void PrintConfiguration(const TCatalogue& catalogue, const cli::OutputOptions& output) {
    // The packets are built once from the pages. The raw form prints them directly, and the JSON
    // form passes them to PagesJson as the stored values next to the displayed ones.
    const TPacketArray packets = BuildSettingsPackets(catalogue);
    if (output.output == cli::Output::Raw) {
        for (std::size_t group = 0; group < packets.size(); ++group) {
            const TPacketDataArray& items = packets[group].Items;
            // The group number is the packet's position in the array, counted from 0, not a value
            // taken from the item ids.
            std::cout << "# group " << group << " (" << items.size() << " items)\n";
            for (const TPacketData& item : items)
                std::cout << ConsoleDeviceText(item.Id) << '\t' << ConsoleDeviceText(item.Value) << '\n';
        }
        return;
    }
    const TCatalogueControls& panels = catalogue.Controls();
    QString imei = panels.StatusImeiPanel->text();
    // The anchored pattern removes the prefix only at the very start, so a panel text without it
    // is kept whole.
    imei.remove(QRegularExpression(QStringLiteral("^IMEI: ")));
    // The fields go in the order model, serial, version, IMEI, the same order the status command
    // fills them by name.
    const cli::Identity identity{catalogue.ModelText(), TextCodec::fromQString(panels.StatusSNPanel->text()),
                                 catalogue.VersionText(), TextCodec::fromQString(imei)};
    // The display gets showSecrets, so masking in both the JSON and the page listing follows
    // --show-secrets.
    const TSettingsDisplay display(catalogue, output.showSecrets);
    if (output.output == cli::Output::Json) {
        cli::PrintJson({{QStringLiteral("device"), cli::IdentityJson(identity)},
                        {QStringLiteral("pages"),
                         cli::PagesJson(display.Pages(), cli::Stored(packets), output.showSecrets)}});
        return;
    }
    // false asks for labelled lines rather than the texts as the device sends them; the status
    // command passes its --raw flag in this place.
    cli::PrintIdentity(std::cout, identity, false);
    std::cout << '\n';
    cli::PrintPages(std::cout, display.Pages());
}

// Saves the pages as the window's Save does; false with the reason printed: a
// text the code page cannot carry, or the file that could not be written.
bool Save(const TCatalogue& catalogue, const std::string& file, bool quiet) {
    // SaveSettingsFile fills the problem text when it has a specific reason. An empty text falls
    // back to the looked-up generic message with the file name in parentheses.
    QString problem;
    if (SaveSettingsFile(catalogue, cli::ArgumentText(file), &problem)) {
        if (!quiet)
            cli::SayWritten(cli::ArgumentText(file));
        return true;
    }
    if (!problem.isEmpty())
        PrintError(ConsoleText(problem));
    else
        PrintError(ConsoleText(Lookup(QStringLiteral("ErrorSaveSettings"))) + " (" + file + ")");
    return false;
}

// One option set serves read, restore and write. input is filled only for write, while output,
// quiet and shown are filled only for read and restore; the rest stay at their defaults when a
// command does not set them.
struct ConfigOptions {
    cli::DeviceOptions link;
    cli::ArchiveOptions archive;
    std::string code;
    std::string input;
    std::string output;
    bool yes = false;
    bool dryRun = false;
    bool verify = false;
    bool force = false;
    bool quiet = false;
    cli::OutputOptions shown;
};

// input is true for write and false for read and restore. It decides which value option (input or
// output) and which flags are accepted. A returned value is the exit status to stop with, and an
// empty result lets the command go on.
std::optional<int> parseConfigOptions(const cli::Args& args, const std::string& usage, bool input,
                                      ConfigOptions& out) {
    const std::vector<std::string> known = {"code", input ? "input" : "output", "archive"};
    // --yes and --no-archive are accepted by all three commands. For read, --yes is passed on to
    // ConfigSession just as it is for write.
    std::vector<std::string> flags = {"yes", "no-archive"};
    if (input) {
        flags.push_back("dry-run");
        flags.push_back("verify");
        flags.push_back("force");
    } else {
        flags.insert(flags.end(), {"quiet", "raw", "json", "show-secrets"});
    }
    // The short forms are expanded before parsing, so the parser only ever sees --input and
    // --output.
    if (auto exit = cli::parseDeviceOptions(longOptions(args), usage, known, flags, out.link))
        return exit;
    const cli::Options& options = out.link.options;
    if (auto exit = cli::parseAccessCode(options, usage, out.code))
        return exit;
    if (input) {
        if (!options.has("input"))
            return cli::usageError("-i FILE.nst (--input) is required", usage);
        out.input = options.get("input");
        if (out.input.empty())
            return cli::usageError("-i needs a file name", usage);
    } else {
        // The output options are parsed before -o is looked at, so the conflict check below
        // already knows whether --raw or --json was given.
        if (auto exit = cli::parseOutputOptions(options, usage, out.shown))
            return exit;
        if (options.has("output")) {
            out.output = options.get("output");
            if (out.output.empty())
                return cli::usageError("-o needs a file name", usage);
            // For example, "-o a.nst --json" is refused here: a save and a print in another form
            // cannot both happen.
            if (out.shown.output != cli::Output::Shown)
                return cli::usageError("-o saves the configuration; --raw and --json print it: give one",
                                       usage);
        } else if (options.has("quiet")) {
            return cli::usageError("--quiet goes with -o", usage);
        }
        out.quiet = options.has("quiet");
    }
    // These are read for every command. For read and restore, dry-run, verify and force are not in
    // the flag list given to parseDeviceOptions.
    out.yes = options.has("yes");
    out.dryRun = options.has("dry-run");
    out.verify = options.has("verify");
    out.force = options.has("force");
    // The archive options are the last check; their result, empty when everything is accepted, is
    // what the caller sees.
    return cli::parseArchiveOptions(options, usage, out.archive);
}

// read and restore: the same command with and without the factory restore.
int ReadCommand(const cli::Args& args, bool restore) {
    const std::string& usage = restore ? kRestoreUsage : kReadUsage;
    ConfigOptions options;
    if (auto exit = parseConfigOptions(args, usage, false, options))
        return *exit;
    // This check comes before any connection, so without --yes nothing reaches the device.
    if (restore && !options.yes)
        return cli::usageError("restore: every setting of the device is lost; --yes is required", usage);
    // The window offers Restore only on the direct link: the factory settings
    // also replace the settings the device reaches the tool with remotely.
    if (restore && options.link.listen)
        return cli::usageError("restore: only over a serial port (--port), not over the remote link", usage);

    // ConfigSession receives the verbose and yes options. The archive is set before Connect so the
    // entries of this run can be kept.
    ConfigSession config(options.link.verbose, options.yes);
    config.SetArchive(options.archive);
    if (!config.Connect(options.link))
        return cli::Failed;
    // Read and restore differ only in this flag.
    const bool read = config.Read(options.code, restore);
    // The link is closed before the result is looked at, so it is let go on failure as well as on
    // success.
    config.Close();
    if (!read)
        return cli::Failed;
    // This message goes to stderr, so stdout carries only the configuration.
    if (restore)
        std::cerr << ConsoleText(Lookup(QStringLiteral("FactorySettingsRestored"))) << '\n';
    // With -o the configuration is saved instead of printed, and the save decides the exit status.
    if (!options.output.empty())
        return Save(config.Catalogue, options.output, options.quiet) ? cli::Ok : cli::Failed;
    PrintConfiguration(config.Catalogue, options.shown);
    return cli::Ok;
}

int ReadOnlyCommand(const cli::Args& args) {
    return ReadCommand(args, false);
}

int RestoreCommand(const cli::Args& args) {
    return ReadCommand(args, true);
}

// A line per difference: group, id, the two values; "# none" when there is none.
void PrintDifferences(const std::vector<TSettingsDifference>& differences) {
    // The group is printed as it is, while the id and both values go through ConsoleDeviceText. An
    // empty list prints only the "# none" line.
    for (const TSettingsDifference& difference : differences)
        std::cout << difference.group << '\t' << ConsoleDeviceText(difference.id) << '\t'
                  << ConsoleDeviceText(difference.left) << '\t' << ConsoleDeviceText(difference.right) << '\n';
    if (differences.empty())
        std::cout << "# none\n";
}

// The groups the write sends against the values the device had: the items it
// changes or adds. Items the device has and the write does not send stay as
// they are.
void PrintChanges(const TPacketArray& device, const TConfigurationFlow& flow) {
    std::cout << "# items that change (group, id, old value, new value)\n";
    // The device packets were read before the file was put on the pages. The groups the write
    // would send are turned into packets and compared with them.
    PrintDifferences(WriteChanges(device, TConfigurationFlow::AsPackets(flow.BuildWriteGroups())));
}

// What a read-back found otherwise than written: "# none" when nothing.
void PrintVerification(const std::vector<TSettingsDifference>& differences) {
    std::cout << "# items the device reports otherwise (group, id, written, reported)\n";
    PrintDifferences(differences);
}

// The read-back after a write: the items the device reports otherwise.
int Verify(ConfigSession& config) {
    std::vector<TSettingsDifference> differences;
    // VerifyLastWrite fills the list with the items reported otherwise than written. On Done the
    // list is printed too, which for a match is just "# none".
    const TFlowResult result = config.Flow.VerifyLastWrite(differences);
    if (result == TFlowResult::Done) {
        PrintVerification(differences);
        std::cerr << ConsoleText(Lookup(QStringLiteral("SettingsVerified"))) << '\n';
        return cli::Ok;
    }
    // Differences only after a read-back; a failed read has said why.
    if (!differences.empty()) {
        PrintVerification(differences);
        // VerificationMessage gets the pages as well as the differences to form the reason printed
        // as the error.
        PrintError(ConsoleText(VerificationMessage(differences, config.Catalogue)));
    }
    return cli::Failed;
}

// The steps run in a fixed order: parse, load the file, connect, read, put the file on the pages,
// validate and check, print the changes, then either stop for a dry run or write and optionally
// verify.
int WriteCommand(const cli::Args& args) {
    ConfigOptions options;
    if (auto exit = parseConfigOptions(args, kWriteUsage, true, options))
        return *exit;

    ConfigSession config(options.link.verbose, options.yes);
    config.SetArchive(options.archive);
    // The file first: a file that cannot be read costs the device nothing.
    TPacketArray blocks;
    // LoadSettingsArgument fills blocks with the file's groups and reports its own failure.
    if (!cli::LoadSettingsArgument(options.input, blocks))
        return cli::Failed;
    if (!config.Connect(options.link))
        return cli::Failed;
    // As in the window, a write needs a read: the pages get the device's model
    // and every setting the file does not hold.
    if (!config.Read(options.code, false)) {
        config.Close();
        return cli::Failed;
    }
    // This is a copy by value taken before the file is put on the pages, so it keeps what the
    // device held for the change listing.
    const TPacketArray device = config.Session.Packets;
    // force lets in a file saved from another model. Without it, what does not fit is refused and
    // the command stops.
    if (!config.PutFileOnPages(blocks, options.force)) {
        config.Close();
        return cli::Failed;
    }

    // The exit status starts as Failed, so a refused check or a write that is not Done leaves 1.
    int exit = cli::Failed;
    // The && means CheckBeforeSending runs only after ValidateConfiguration succeeds. A dry run
    // still passes through both checks and prints the changes.
    if (config.Flow.ValidateConfiguration() && config.Flow.CheckBeforeSending()) {
        PrintChanges(device, config.Flow);
        if (options.dryRun) {
            std::cout << "# dry run: nothing was written\n";
            exit = cli::Ok;
        } else if (config.Flow.WriteConfiguration() == TFlowResult::Done) {
            std::cerr << ConsoleText(Lookup(QStringLiteral("SettingsWritten"))) << '\n';
            // Verification runs only after a write reported Done.
            exit = options.verify ? Verify(config) : cli::Ok;
        }
    }
    // Every path that got past the pages flushes posted work before closing. The earlier failure
    // returns close without flushing.
    config.Session.FlushPosted();
    config.Close();
    return exit;
}

} // namespace

// Each registration pairs a command name and its one-line description with a handler; read maps to
// the non-restore wrapper.
NCONFIG_CLI_COMMAND("read", "read the whole configuration of a device; print it or save it (.nst)",
                    ReadOnlyCommand);
NCONFIG_CLI_COMMAND("write", "write a settings file (.nst) to a device", WriteCommand);
NCONFIG_CLI_COMMAND("restore", "restore the factory settings of a device", RestoreCommand);
