// nconfig-cli flash: loads a firmware file into a device, with the firmware
// update of the window (src/workflows) on the tool's own link and pages never
// shown (ConfigSession, shared with read and write): the same file and model
// checks, the same configuration backup, the same transfer, the same outcome
// texts.

#include "Cli.h"
#include "ConfigSession.h"
#include "Console.h"
#include "ConsoleArchive.h"
#include "FirmwareBackup.h"
#include "FirmwareUpdate.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"
#include "TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>

namespace {

using cli::ConsoleText;
using cli::PrintError;

// The usage text is joined from this command's own lines and the shared blocks for the access
// code, archive and link options. The one string is handed to every parser and usage error below.
const std::string kUsage =
    std::string("usage: nconfig-cli flash (--port PORT | --listen [ADDR:]PORT) --code NNNN FILE.prg\n"
                "                         [--backup FILE.nst | --no-backup] [--yes]\n"
                "                         [--archive URL | --no-archive] [--timeout MS] [--verbose]\n"
                "\n"
                "Loads the firmware file FILE.prg into the device, as the firmware page of\n"
                "Nconfig does. The file must be a valid firmware file whose name begins\n"
                "with the model of the device (N20D_0109.prg for an N20D); the device is\n"
                "asked for its model first.\n"
                "\n") +
    cli::kAccessCodeUsage +
    std::string("  --backup FILE.nst  where the backup goes (see below)\n"
                "  --no-backup        update without saving the configuration first\n"
                "  --yes              do not ask for confirmation\n") +
    cli::kArchiveOptionsUsage +
    std::string("\n"
                "Before the first packet is sent the device's configuration is read and\n"
                "saved as a settings file, by default MODEL_SERIAL_DATE.nst in the current\n"
                "folder (N20D_000123456_2024-05-31.nst; an existing file is not replaced:\n"
                "_2, _3 ... is added). If that backup fails, nothing is sent. The archive\n"
                "keeps an entry of the backup (and of the read), once the update is over.\n"
                "\n"
                "Shows the packets, bytes and time left while it runs: one redrawn line on a\n"
                "terminal, plain lines otherwise. Exit status 0 when every packet was\n"
                "accepted, 1 when the file, the device or the link refused, 2 for bad\n"
                "arguments.\n"
                "\n") +
    cli::kLinkOptionsUsage;

void printError(const std::string& text) {
    PrintError(text);
}

std::string consoleText(const QString& text) {
    return ConsoleText(text);
}

// The value of an item of the status reply ("000" model, "001" serial, "002"
// version), as the device sent it.
std::string StatusItem(const cli::DeviceSession& session, const std::string& id) {
    // Looks through every packet of the session's status reply in order, and the first item with a
    // matching Id wins. When no packet has the item the result is an empty string, so an absent
    // model becomes an empty text rather than a failure.
    for (const TPacket& packet : session.Packets)
        for (const TPacketData& item : packet.Items)
            if (item.Id == id)
                return item.Value;
    return {};
}

// The firmware update's host on a console: progress on stdout (one redrawn line
// on a terminal, plain lines otherwise), the outcome on stdout or stderr.
class ConsoleHost final : public IFirmwareUpdateHost {
public:
    // The model and code are what the update asks the host for. terminal chooses between the
    // redrawn bar and the plain progress lines.
    ConsoleHost(QString model, std::string code, bool terminal)
        : m_model(std::move(model)), m_code(std::move(code)), m_terminal(terminal) {}

    QString DeviceModel() const override { return m_model; }
    std::string AccessCode() const override { return m_code; }
    // The window's file label, start button and busy state have no console counterpart, so these
    // three do nothing.
    void ShowFirmwareFile(const QString&) override {}
    void SetStartEnabled(bool) override {}
    void SetBusy(bool) override {}
    // Installed only when it was asked for (the default): no question, only a
    // word of what happens before the progress starts.
    bool WantBackup(const QString&) override {
        std::cerr << "nconfig-cli: saving the device's configuration to "
                  << QDir::toNativeSeparators(BackupFile).toStdString() << '\n'
                  << std::flush;
        return true;
    }
    // Set by FlashCommand once the path is chosen. It is empty with --no-backup.
    QString BackupFile;

    void ShowProgress(const TFirmwareProgress& p) override {
        if (!p.Accepted || p.PacketCount <= 0)
            return; // nothing to show before the device has accepted the start
        // Computed in 64 bits so that Packets * 100 cannot overflow. For 37 of 150 packets: 3700 /
        // 150 = 24 %.
        const int percent = int(qint64(p.Packets) * 100 / p.PacketCount);
        const std::string counts = std::to_string(p.Packets) + "/" + std::to_string(p.PacketCount) +
                                   " packets, " + std::to_string(p.Bytes) + "/" +
                                   std::to_string(p.TotalBytes) + " bytes";
        const std::string left =
            p.RemainingMs >= 0 ? ", " + FormatDuration(p.RemainingMs).toStdString() + " left" : std::string();
        if (m_terminal) {
            constexpr int kBarWidth = 24;
            // The bar's share uses the same rounding down. For 37 of 150 packets: 37 * 24 / 150 =
            // 5 '#' and 19 '-'.
            const int filled = int(qint64(p.Packets) * kBarWidth / p.PacketCount);
            std::string line = "\r[" + std::string(std::size_t(filled), '#') +
                               std::string(std::size_t(kBarWidth - filled), '-') + "] " +
                               std::string(percent < 10    ? 2
                                           : percent < 100 ? 1
                                                           : 0,
                                           ' ') +
                               std::to_string(percent) + "%  " + counts + left;
            // Blanks over what a longer line before left behind.
            const std::size_t length = line.size();
            // For example, a 66-character line after a 70-character one gets 4 blanks.
            // m_lineLength keeps the unpadded length, so the next line pads only as far as this
            // one reached.
            if (length < m_lineLength)
                line += std::string(m_lineLength - length, ' ');
            m_lineLength = length;
            std::cout << line << std::flush;
            // Marks that the cursor stands at the end of a bar line with no newline yet, so a
            // message must end the line first.
            m_lineOpen = true;
        } else if (m_lastPercent < 0 || percent / 5 > m_lastPercent / 5 || p.Packets == p.PacketCount) {
            // One line per 5 % step at most, and the last one.
            if (p.Packets != m_lastPackets)
                std::cout << "firmware: " << counts << ", " << percent << "%" << left << '\n' << std::flush;
            // The first call prints because m_lastPercent starts at -1; after that a line is
            // printed when percent / 5 grows (24 % then 25 % gives 4 then 5) or on the last
            // packet. The packet check above drops a repeat of the same count, such as the final
            // packet reported twice.
            m_lastPercent = percent;
            m_lastPackets = p.Packets;
        }
    }

    void ShowMessage(const QString& text) override {
        // Ends an open bar line first, so the message does not land after the progress on the same
        // line.
        EndLine();
        std::cout << consoleText(text) << '\n';
    }
    void ShowError(const QString& text) override {
        EndLine();
        printError(consoleText(text));
    }

private:
    // Only writes the newline when a bar line is open, so calling it twice, or with no progress
    // shown, adds no blank line.
    void EndLine() {
        if (m_lineOpen)
            std::cout << '\n' << std::flush;
        m_lineOpen = false;
    }

    QString m_model;
    std::string m_code;
    bool m_terminal;
    bool m_lineOpen = false;
    std::size_t m_lineLength = 0;
    int m_lastPercent = -1;
    // m_lastPercent and m_lastPackets are -1 until the first plain line, so the first accepted
    // progress always prints.
    int m_lastPackets = -1;
};

struct FlashOptions {
    cli::DeviceOptions link;
    cli::ArchiveOptions archive;
    std::string code;
    std::string file;
    // An empty optional means the default name MODEL_SERIAL_DATE.nst is built in FlashCommand.
    std::optional<std::string> backup; // the file asked for with --backup
    bool noBackup = false;
    bool yes = false;
};

// Returns an exit status when the command must stop, or nullopt to go on. Exactly one positional
// FILE is required; the access code is parsed before the backup options, and --backup and
// --no-backup together are refused.
std::optional<int> parseFlashOptions(const cli::Args& args, FlashOptions& out) {
    if (auto exit =
            cli::parseDeviceOptions(args, kUsage, {"code", "backup", "archive"}, {"no-backup", "yes", "no-archive"},
                                    out.link, true))
        return exit;
    const cli::Options& options = out.link.options;
    if (options.positional.size() != 1)
        return cli::usageError(options.positional.empty() ? "flash: FILE.prg is missing"
                                                          : "flash: expected exactly one FILE.prg",
                               kUsage);
    out.file = options.positional.front();
    if (auto exit = cli::parseAccessCode(options, kUsage, out.code))
        return exit;
    out.noBackup = options.has("no-backup");
    if (options.has("backup")) {
        if (out.noBackup)
            return cli::usageError("--backup and --no-backup exclude each other", kUsage);
        out.backup = options.get("backup");
        // An empty value (--backup= with nothing after it) is refused here instead of being turned
        // into a path.
        if (out.backup->empty())
            return cli::usageError("--backup needs a file name", kUsage);
    }
    out.yes = options.has("yes");
    return cli::parseArchiveOptions(options, kUsage, out.archive);
}

// The summary and question go to stderr, so stdout stays for the progress and outcome. End of
// input counts as no. The answer is lowered first, so "Y" and "YES" are accepted, while "yep" is
// not.
bool confirmed(const std::string& model, const std::string& serial, const std::string& version,
               const QString& path, const TFirmware& firmware, const QString& backup) {
    std::cerr << "Device:   " << ConsoleDeviceText(model) << ", serial " << ConsoleDeviceText(serial) << ", "
              << ConsoleDeviceText(version) << '\n'
              << "Firmware: " << QDir::toNativeSeparators(path).toStdString() << " (version code "
              << firmware.VersionCode() << ", " << firmware.PacketCount() << " packets)\n"
              << "Backup:   "
              << (backup.isEmpty() ? std::string("none (--no-backup)")
                                   : QDir::toNativeSeparators(backup).toStdString() +
                                         " (the configuration is read from the device first)")
              << '\n'
              << "Load this firmware into the device? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        answer.clear();
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

// Order matters here. The file is checked offline first, then the link is opened and the status
// read, then the model is checked and the backup path chosen. The question is asked only after
// these steps, and nothing is sent before the answer. Every failure after Connect closes the
// session before returning.
int FlashCommand(const cli::Args& args) {
    FlashOptions options;
    if (auto exit = parseFlashOptions(args, options))
        return *exit;
    // The command line comes in the local 8-bit encoding (the ANSI code page on Windows).
    const QString path = QString::fromLocal8Bit(options.file.c_str());

    // The file first: nothing needs the device to refuse it.
    {
        // A throwaway TFirmware, scoped to this block, so a bad file fails before any link is
        // opened.
        TFirmware probe;
        if (!probe.LoadFirmware(path.toStdString())) {
            printError(options.file + ": not a valid firmware file: " + FirmwareFaultText(probe.LastFault()));
            return cli::Failed;
        }
    }

    cli::ConfigSession config(options.link.verbose, options.yes);
    config.SetArchive(options.archive);
    if (!config.Connect(options.link))
        return cli::Failed;
    // Read from the status reply that Connect left in the session: "000" is the model, "001" the
    // serial and "002" the version.
    const std::string modelText = StatusItem(config.Session, "000");
    const std::string serialText = StatusItem(config.Session, "001");
    const std::string versionText = StatusItem(config.Session, "002");
    const QString model = TextCodec::toQString(modelText);
    const QString serial = TextCodec::toQString(serialText);
    // The code of the command line, as remembered: the backup's read uses it
    // without asking.
    config.Login.SetAccessCode(options.code);
    // Remembered, so the configuration read behind the backup takes this code instead of
    // prompting.
    config.Login.SetRememberAccessCode(true);

    TFirmware firmware;
    ConsoleHost host(model, options.code, StdoutIsTerminal());
    // firmware and host are locals declared before update, so both outlive it. SelectFirmwareFile
    // fills firmware.
    TFirmwareUpdate update(&config.Session.Comm(), &firmware, &host);
    // The file is loaded a second time, now against the device's model. A name such as
    // N20D_0109.prg passes only for an N20D.
    switch (update.SelectFirmwareFile(path)) {
    case TFirmwareUpdate::TChoice::Accepted:
        break;
    case TFirmwareUpdate::TChoice::WrongModel:
        printError(options.file + ": the file name must begin with the model of the device (" +
                   ConsoleDeviceText(TextCodec::fromQString(TFirmwareUpdate::ModelCode(model))) + ")");
        config.Close();
        return cli::Failed;
    // Every other choice is reported through the fault the firmware object recorded while loading.
    default:
        printError(options.file + ": " + FirmwareFaultText(firmware.LastFault()));
        config.Close();
        return cli::Failed;
    }

    QString backupFile;
    // A --backup name is made absolute against the current folder. The default name is passed to
    // FreePath, which adds _2, _3 ... when the name is taken.
    if (!options.noBackup)
        backupFile = options.backup ? QFileInfo(QString::fromLocal8Bit(options.backup->c_str())).absoluteFilePath()
                                    : TFirmwareBackup::FreePath(QDir::currentPath(),
                                                                BackupFileName(model, serial, QDate::currentDate()));
    host.BackupFile = backupFile;
    // The lambda captures backupFile by reference, so the path is read when the backup runs.
    // backup lives in this scope until after Start.
    TFirmwareBackup backup(config.Flow, [&backupFile] { return backupFile; });
    // With --no-backup the path is empty and no backup is installed, so the update goes straight
    // to the transfer.
    if (!backupFile.isEmpty())
        update.SetConfigurationBackup(&backup);
    // Asked after the model check and the backup choice, so the prompt shows the real backup path.
    // --yes skips the question.
    if (!options.yes && !confirmed(modelText, serialText, versionText, path, firmware, backupFile)) {
        printError("firmware update cancelled; nothing was sent");
        config.Close();
        return cli::Failed;
    }

    const TFirmwareUpdate::TOutcome outcome = update.Start();
    config.Session.FlushPosted();
    // Over the remote link the device is restarted as the window's Disconnect does.
    config.Close();
    // Only the Written outcome gives exit status 0; every other outcome gives 1.
    return outcome == TFirmwareUpdate::TOutcome::Written ? cli::Ok : cli::Failed;
}

} // namespace

NCONFIG_CLI_COMMAND("flash", "load a firmware file (.prg) into a device", FlashCommand);
