// nconfig-cli provision: one template, written to several devices at once,
// with the values of each device from a CSV file and a read-back to verify.
// The parent runs TProvisionRunner (src/workflows), which starts one worker per
// device: the hidden command provision-device below, which runs the steps of
// read and write -i on its own hidden pages and reports as JSON lines.

#include "Catalogue.h"
#include "Cli.h"
#include "ConfigSession.h"
#include "ConsoleControl.h"
#include "DeviceSession.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "ProvisionProtocol.h"
#include "ProvisionRunner.h"
#include "ProvisionValues.h"
#include "TextCodec.h"
#include "WriteVerification.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <set>

namespace P = ProvisionProtocol;

namespace {

using cli::ConfigSession;
using cli::ConsoleText;

// Runs the provision command in two roles. The parent parses the options and loads the template
// and the optional CSV values. It then hands the devices to TProvisionRunner, which starts the
// hidden provision-device worker once per port and reports back through DeviceChanged and
// Finished. Each worker works through a fixed order of steps: connect, report the identity, wait
// for the runner's answer on standard input, read a backup, put the template and the device's
// values on the pages, check and write, then optionally read back. It reports each step and a
// single result as JSON lines on standard output. Closing standard input interrupts the worker's
// session, and the parent prints a line per ended device and then a table or a JSON array.
QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

// The local 8-bit file name of the command line.
QString FileArgument(const std::string& name) {
    // Decodes with the local 8-bit encoding, the way the command line delivered the name, so the
    // file is found again even when its name is not ASCII.
    return QString::fromLocal8Bit(name.c_str());
}

// ================================================================ the worker

const std::string kWorkerUsage =
    std::string("usage: nconfig-cli provision-device (--port PORT | --listen [ADDR:]PORT) --code NNNN\n"
                "                                    --template FILE.nst [--yes] [--force] [--no-verify]\n"
                "                                    [--archive URL | --no-archive] [--timeout MS]\n"
                "\n"
                "One device of nconfig-cli provision, run by it: reports its steps as JSON\n"
                "lines on standard output and takes the device's values on standard input.\n"
                "Closing standard input stops it.\n"
                "\n") +
    cli::kArchiveOptionsUsage + std::string("\n") + cli::kLinkOptionsUsage;

// The worker's side of the protocol: its lines out, the runner's answer in.
class TWorkerLink {
public:
    TWorkerLink() {
        // Only the first non-empty JSON object is kept as the answer; later lines are ignored. A
        // line that is not a JSON object still ends the wait, and WaitForAnswer then returns
        // nothing.
        QObject::connect(&m_input, &TStdinLines::LineRead, [this](const QByteArray& line) {
            const QJsonObject answer = QJsonDocument::fromJson(line).object();
            if (!answer.isEmpty() && !m_answer)
                m_answer = answer;
            if (m_wait)
                m_wait->quit();
        });
        QObject::connect(&m_input, &TStdinLines::Closed, [this] {
            // Stopped is set before OnStop runs, so code woken by the interrupt already sees
            // Stopped() as true.
            m_stopped = true;
            if (OnStop)
                OnStop();
            if (m_wait)
                m_wait->quit();
        });
    }

    static void Send(const QJsonObject& message) {
        // Each message is one compact JSON line; std::endl flushes it, so the runner receives it
        // right away and not when the buffer fills.
        std::cout << QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }

    void Step(const char* step, int progress) {
        // Skips a message when neither the step nor the progress changed. The step is compared by
        // pointer, which matches because callers pass the protocol's own constants.
        if (step == m_step && progress == m_progress)
            return;
        m_step = step;
        m_progress = progress;
        Send({{QLatin1String(P::kStep), QLatin1String(step)}, {QLatin1String(P::kProgress), progress}});
    }
    const char* CurrentStep() const { return m_step; }
    int Progress() const { return m_progress; }

    // The runner's answer to the identity; nothing when it stopped the worker.
    std::optional<QJsonObject> WaitForAnswer() {
        // The nested loop keeps the standard input signals flowing while waiting. It is skipped
        // when the answer came earlier or the input is already closed.
        if (!m_answer && !m_stopped) {
            QEventLoop loop;
            m_wait = &loop;
            loop.exec();
            m_wait = nullptr;
        }
        // A stop wins over an answer that was received before it.
        return m_stopped ? std::nullopt : m_answer;
    }

    bool Stopped() const { return m_stopped; }
    // Called once when standard input closes.
    std::function<void()> OnStop;

private:
    TStdinLines m_input;
    std::optional<QJsonObject> m_answer;
    bool m_stopped = false;
    // Points at the running nested loop only while WaitForAnswer waits; otherwise null, so the
    // input handlers have nothing to quit.
    QEventLoop* m_wait = nullptr;
    const char* m_step = "";
    // Starts at -1 so the first Step is sent even at progress 0.
    int m_progress = -1;
};

// The steps of one device, each as nconfig-cli read and write -i run it.
class TDeviceWorker {
public:
    // Each received packet of the session moves the progress on, and a stop from the runner
    // interrupts the exchange under way.
    TDeviceWorker(ConfigSession& config, TWorkerLink& link, bool verify, bool force)
        : m_config(config), m_link(link), m_verify(verify), m_force(force) {
        // Every message of the steps is kept: the first one of a failed step is its reason.
        cli::CollectMessages([this](const std::string& text) { m_messages.push_back(text); });
        m_config.Session.OnTraffic = [this](bool received) {
            if (received)
                Advance();
        };
        m_link.OnStop = [this] { m_config.Session.Interrupt(); };
    }
    // Unregisters the collector, whose lambda points at this object.
    ~TDeviceWorker() { cli::CollectMessages({}); }

    // Every return goes through Fail or Finish, so the runner gets exactly one result line per
    // run.
    int Run(const cli::DeviceOptions& options, const std::string& code, const TPacketArray& blocks) {
        Begin(P::kConnecting);
        // A worker stopped before it connects never opens the device.
        if (m_link.Stopped() || !m_config.Connect(options))
            return Fail();
        ReportIdentity();

        const std::optional<QJsonObject> answer = m_link.WaitForAnswer();
        if (!answer)
            return Fail();
        // A skip is checked before a refusal. Either one ends the run before any read or write,
        // with the text sent by the runner as the reason.
        if (answer->contains(QLatin1String(P::kSkip)))
            return Finish(P::kSkipped, answer->value(QLatin1String(P::kSkip)).toString());
        if (answer->contains(QLatin1String(P::kRefuse)))
            return Finish(P::kFailed, answer->value(QLatin1String(P::kRefuse)).toString());
        TPacketDataArray values;
        // Each value is a two-element array [id, value]. Both are converted through TextCodec into
        // the byte strings the pages use.
        for (const QJsonValue& pair : answer->value(QLatin1String(P::kValues)).toArray())
            values.push_back({TextCodec::fromQString(pair.toArray().at(0).toString()),
                              TextCodec::fromQString(pair.toArray().at(1).toString())});

        // The backup: the device's configuration before anything is written.
        // It is the device's `read` entry of the archive, through the same read
        // as nconfig-cli read.
        Begin(P::kReading);
        if (!m_config.Read(code, false))
            return Fail();
        // Copied before the write, so WriteChanges can compare the device's state before the write
        // with the packets that will be sent.
        const TPacketArray device = m_config.Session.Packets;
        // From now on Expected uses the real number of read packets instead of ten.
        m_readPackets = int(device.size());

        // The template onto the pages exactly as write -i opens it, then this
        // device's values through the same readers.
        if (!m_config.PutFileOnPages(blocks, m_force))
            return Fail();
        // ApplyDeviceValues returns the ids it could not place; any such id fails the device
        // before anything is written.
        if (const std::vector<std::string> notTaken = ApplyDeviceValues(m_config.Catalogue, values);
            !notTaken.empty()) {
            QStringList ids;
            for (const std::string& id : notTaken)
                ids << TextCodec::toQString(id);
            return Finish(P::kFailed, Text("ProvisionValuesNotTaken").arg(ids.join(QStringLiteral(", "))));
        }

        Begin(P::kWriting);
        // The same checks as Write: a question (without --yes) or an invalid value stops the
        // device here, with the first message as the reason.
        if (!m_config.Flow.ValidateConfiguration() || !m_config.Flow.CheckBeforeSending())
            return Fail();
        const TPacketArray sent = TConfigurationFlow::AsPackets(m_config.Flow.BuildWriteGroups());
        // Set before the write, so even a failed write reports how many items it would have
        // changed.
        m_changed = int(WriteChanges(device, sent).size());
        m_writePackets = int(sent.size());
        if (m_config.Flow.WriteConfiguration() != TFlowResult::Done)
            return Fail();

        if (m_verify) {
            Begin(P::kVerifying);
            std::vector<TSettingsDifference> differences;
            if (m_config.Flow.VerifyLastWrite(differences) != TFlowResult::Done) {
                // When the read-back failed without listing differences, the reason comes from the
                // step's messages; otherwise the differing ids are the reason.
                if (differences.empty())
                    return Fail();
                return Finish(P::kFailed, Text("ProvisionNotVerified").arg(DifferenceIds(differences)));
            }
            m_verified = true;
        }
        // Written (and verified): the device's `write` entry of the archive
        // belongs here, as after the write of nconfig-cli write.
        return Finish(P::kOk, {});
    }

private:
    // Packets of the whole run, counted as they arrive: the status reply, the
    // read (as many packets as the device has groups; ten until it said), the
    // write and the read-back.
    int Expected() const {
        // Progress estimate: before the read it assumes ten read packets and the default write
        // count. For example, after a read of 6 packets and a write of 8 with verification, the
        // total is 1+6+8+6 = 21, so 7 received packets give 7*100/21 = 33.
        const int read = m_readPackets > 0 ? m_readPackets : 10;
        return 1 + read + (m_writePackets > 0 ? m_writePackets : TConfigurationFlow::kWritePacketCount) +
               (m_verify ? read : 0);
    }
    void Advance() {
        ++m_received;
        // Integer division, capped at 99, so only Finish's result marks the end.
        m_link.Step(m_link.CurrentStep(), std::min(99, m_received * 100 / Expected()));
    }
    void Begin(const char* step) {
        // Clears the messages, so the first message a failed step leaves is its own and not one of
        // an earlier step.
        m_messages.clear();
        m_link.Step(step, std::min(99, m_received * 100 / Expected()));
    }

    void ReportIdentity() {
        QJsonObject identity;
        // Reads the identity from the F1 packets the session holds after Connect; items other than
        // 000 to 003 are ignored. A later F1 overwrites an earlier one's fields.
        for (const TPacket& packet : m_config.Session.Packets) {
            if (packet.Command != "F1")
                continue;
            for (const TPacketData& item : packet.Items) {
                const char* key = item.Id == "000"   ? P::kModel
                                  : item.Id == "001" ? P::kSerial
                                  : item.Id == "002" ? P::kVersion
                                  : item.Id == "003" ? P::kImei
                                                     : nullptr;
                if (key)
                    identity.insert(QLatin1String(key), TextCodec::toQString(item.Value));
            }
        }
        // The identity is sent even when empty; the runner answers it with skip, refuse or values.
        TWorkerLink::Send({{QLatin1String(P::kIdentity), identity}});
    }

    // The step under way failed: the first thing it said is the reason; a
    // stopped step says how far it got.
    int Fail() {
        // A stop is reported by the step it came in, which tells whether the device may have been
        // partly written.
        if (m_link.Stopped() || m_config.Session.Interrupted()) {
            const QString step = QString::fromLatin1(m_link.CurrentStep());
            if (step == QLatin1String(P::kWriting))
                return Finish(P::kFailed, Text("ProvisionInterruptedWriting"));
            if (step == QLatin1String(P::kVerifying))
                return Finish(P::kFailed, Text("ProvisionInterruptedVerifying"));
            return Finish(P::kFailed, Text(step == QLatin1String(P::kReading) ? "ProvisionInterruptedReading"
                                                                              : "ProvisionInterruptedConnecting"));
        }
        // With no message, a fixed text stands in as the reason.
        return Finish(P::kFailed, m_messages.empty() ? Text("ProvisionNoReason")
                                                     : QString::fromStdString(m_messages.front()));
    }

    int Finish(const char* result, const QString& reason) {
        QJsonObject message{{QLatin1String(P::kResult), QLatin1String(result)},
                            {QLatin1String(P::kReason), reason},
                            {QLatin1String(P::kVerified), m_verified}};
        // changed is left out until the write counted its changes (m_changed stays -1 until then).
        if (m_changed >= 0)
            message.insert(QLatin1String(P::kChanged), m_changed);
        TWorkerLink::Send(message);
        m_config.Close();
        // Compares the text and not the pointer; only an ok result gives exit status 0.
        return std::string(result) == P::kOk ? cli::Ok : cli::Failed;
    }

    ConfigSession& m_config;
    TWorkerLink& m_link;
    // Whether the read-back runs; it also adds a second read to Expected.
    bool m_verify;
    bool m_force;
    std::vector<std::string> m_messages;
    int m_received = 0;
    int m_readPackets = 0;
    int m_writePackets = 0;
    // -1 means no write was prepared, which Finish takes as leaving changed out.
    int m_changed = -1;
    bool m_verified = false;
};

int ProvisionDeviceCommand(const cli::Args& args) {
    // Ctrl+C reaches every process on the console: the parent stops its
    // workers in order, through their standard input.
    IgnoreConsoleInterrupts();
    cli::DeviceOptions link;
    // The extra lists add the worker's own value options and flags to the link options
    // parseDeviceOptions already knows.
    if (auto exit = cli::parseDeviceOptions(args, kWorkerUsage, {"code", "template", "archive"},
                                              {"yes", "force", "no-verify", "no-archive"}, link))
        return *exit;
    cli::ArchiveOptions archive;
    if (auto exit = cli::parseArchiveOptions(link.options, kWorkerUsage, archive))
        return *exit;
    std::string code;
    if (auto exit = cli::parseAccessCode(link.options, kWorkerUsage, code))
        return *exit;
    const std::string templateFile = link.options.get("template");
    if (templateFile.empty())
        return cli::usageError("--template FILE.nst is missing", kWorkerUsage);

    // The first argument is passed as false; the second answers Yes to Write's questions when
    // --yes was given.
    ConfigSession config(false, link.options.has("yes"));
    // The backup read and the write keep their entries through the workflows,
    // as nconfig-cli read and write keep theirs.
    config.SetArchive(archive);
    // Declared before the device worker, which keeps a reference to it; the worker is destroyed
    // first and unregisters its handlers before the link goes away.
    TWorkerLink worker;
    TDeviceWorker device(config, worker, !link.options.has("no-verify"), link.options.has("force"));
    TPacketArray blocks;
    // The template is loaded before Run, so a bad file fails the worker before it connects, with a
    // result line but no identity.
    if (!cli::LoadSettingsArgument(templateFile, blocks)) {
        TWorkerLink::Send({{QLatin1String(P::kResult), QLatin1String(P::kFailed)},
                           {QLatin1String(P::kReason), Text("ErrorLoadSettings")}});
        return cli::Failed;
    }
    return device.Run(link, code, blocks);
}

// ================================================================ the parent

const std::string kProvisionUsage =
    std::string(
        "usage: nconfig-cli provision --template FILE.nst --code NNNN\n"
        "                             (--port PORT | --listen [ADDR:]PORT)...\n"
        "                             [--vars FILE.csv] [--yes] [--force] [--no-verify] [--json]\n"
        "                             [--archive URL | --no-archive] [--timeout MS]\n"
        "\n"
        "Writes one settings file to several devices at once, each on its own port:\n"
        "for each device the identity, a read of its configuration, the template\n"
        "opened onto the pages as write -i opens it, the device's own values, the\n"
        "checks of Write, the write, and a read-back that compares what the device\n"
        "reports with what was written. One device failing never stops the others;\n"
        "Ctrl+C stops them all, each at the end of the exchange under way.\n"
        "\n") +
    cli::kAccessCodeUsage +
    std::string(
        "  --template FILE    the settings file (.nst) every device gets\n"
        "  --port PORT        a device on a serial port (or \"demo\"); repeat for each device\n"
        "  --listen [ADDR:]PORT  a remote device connecting on that port; repeatable\n"
        "  --vars FILE.csv    per-device values: a header \"serial,ID,ID...\" (item ids\n"
        "                     of groups 0 to 5) and a row per device, found by the\n"
        "                     serial number it reports; an empty cell keeps the\n"
        "                     template's value. A device without a row is skipped\n"
        "                     and not written. A malformed file is refused before any\n"
        "                     device is touched.\n"
        "  --yes              answer Yes to the questions of Write (the empty APN);\n"
        "                     without it such a device fails with the question\n"
        "  --force            write the template also to a device it does not fit\n"
        "                     (saved from another model); without it such a device\n"
        "                     fails with the list of what does not fit\n"
        "  --no-verify        skip the read-back after the write\n"
        "  --json             print one JSON array at the end instead of lines and a table\n") +
    cli::kArchiveOptionsUsage +
    std::string(
        "\n"
        "Prints a line per device as it ends, then a table (port, model, serial,\n"
        "result, items changed, verified, seconds). Exit status 0 when every device\n"
        "ended ok, 1 when any did not (failed or skipped), 2 for bad arguments.\n");

struct TParentOptions {
    // Each entry pairs the name shown for a device with its own --port or --listen argument for
    // the worker.
    std::vector<TProvisionLink> links;
    // The arguments every worker shares, in addition to its own link.
    QStringList workerArgs;
    std::string templateFile;
    // The path of the CSV file; empty when --vars was not given.
    std::string values;
    bool json = false;
};

// Returns an exit status when the command should end (help, bad arguments) and nothing when
// provisioning should go on.
std::optional<int> ParseParentOptions(const cli::Args& args, TParentOptions& out) {
    if (cli::wantsHelp(args)) {
        std::cout << kProvisionUsage;
        return cli::Ok;
    }
    cli::Options options;
    std::string error;
    // port and listen are repeatable, so every device given is kept in order.
    if (!cli::parseOptions(args, {"template", "code", "port", "listen", "vars", "timeout", "archive"},
                           {"yes", "force", "no-verify", "json", "no-archive"}, options, error, {"port", "listen"}))
        return cli::usageError(error, kProvisionUsage);
    if (!options.positional.empty())
        return cli::usageError("unexpected argument '" + options.positional.front() + "'", kProvisionUsage);
    std::string code;
    if (auto exit = cli::parseAccessCode(options, kProvisionUsage, code))
        return exit;
    out.templateFile = options.get("template");
    if (out.templateFile.empty())
        return cli::usageError("--template FILE.nst is missing", kProvisionUsage);
    // An explicit empty --vars is refused, while a missing one just means no per-device values.
    if (options.has("vars") && options.get("vars").empty())
        return cli::usageError("--vars needs a file name", kProvisionUsage);
    out.values = options.get("vars");
    // The timeout is only checked here; its text is passed on to the workers as given.
    if (auto exit = cli::parseTimeoutOption(options, kProvisionUsage))
        return exit;
    cli::ArchiveOptions archive;
    if (auto exit = cli::parseArchiveOptions(options, kProvisionUsage, archive))
        return exit;

    std::set<std::string> seen;
    // Walks every option in order, so the devices keep the order of the command line.
    for (const auto& [name, value] : options.values) {
        if (name != "port" && name != "listen")
            continue;
        QString shown = QString::fromStdString(value);
        if (name == "port") {
            if (value.empty())
                return cli::usageError("--port needs a port name", kProvisionUsage);
            // Any spelling of demo is shown as "demo", so DEMO and demo count as the same device.
            if (shown.compare(QLatin1String("demo"), Qt::CaseInsensitive) == 0)
                shown = QStringLiteral("demo");
        } else {
            QString address;
            quint16 port = 0;
            if (!cli::ParseListenOption(value, address, port))
                return cli::usageError(cli::kListenOptionError, kProvisionUsage);
            // For example, --listen 5000 is shown as "listen 5000" and --listen ADDR:5000 as
            // "listen ADDR:5000". The two names differ, so the duplicate check treats them as
            // separate devices.
            shown = QStringLiteral("listen ") + (address.isEmpty() ? QString() : address + QLatin1Char(':')) +
                    QString::number(port);
        }
        // Duplicates are found by the shown name, so the same port given twice is refused before
        // any worker starts.
        if (!seen.insert(shown.toStdString()).second)
            return cli::usageError("the device " + shown.toStdString() + " is given twice", kProvisionUsage);
        out.links.push_back({shown, {QStringLiteral("--") + QString::fromStdString(name), QString::fromStdString(value)}});
    }
    if (out.links.empty())
        return cli::usageError("give at least one device: --port PORT or --listen [ADDR:]PORT", kProvisionUsage);

    out.json = options.has("json");
    // --vars is not forwarded: each worker gets its values from the runner as its answer on
    // standard input.
    out.workerArgs = {QStringLiteral("--code"), QString::fromStdString(options.get("code")),
                      QStringLiteral("--template"), FileArgument(out.templateFile)};
    if (options.has("timeout"))
        out.workerArgs << QStringLiteral("--timeout") << QString::fromStdString(options.get("timeout"));
    for (const char* flag : {"yes", "force", "no-verify", "no-archive"})
        if (options.has(flag))
            out.workerArgs << QStringLiteral("--") + QLatin1String(flag);
    if (archive.url)
        out.workerArgs << QStringLiteral("--archive") << *archive.url;
    return std::nullopt;
}

QString Seconds(double seconds) {
    // One decimal, for example 12.34 seconds prints as 12.3.
    return QString::number(seconds, 'f', 1);
}

// The line of a device that has ended: "PORT (MODEL SERIAL): OUTCOME".
void PrintDeviceLine(const TProvisionDevice& device) {
    QString line = device.port;
    // Model and serial are added only when the device reported a serial, so a device that never
    // connected shows its port alone.
    if (!device.serial.isEmpty())
        line += QStringLiteral(" (") + ProvisionModel(device.model) + QLatin1Char(' ') + device.serial +
                QLatin1Char(')');
    std::cout << ConsoleText(line + QStringLiteral(": ") + ProvisionOutcome(device)) << std::endl;
}

void PrintTable(const TProvisionRunner& runner) {
    // The first row holds the translated column headings, and it is measured with the data rows.
    std::vector<QStringList> rows{{Text("ProvisionColumnPort"), Text("ProvisionColumnModel"),
                                   Text("ProvisionColumnSerial"), Text("ProvisionColumnResult"),
                                   Text("ProvisionColumnChanged"), Text("ProvisionColumnVerified"),
                                   Text("ProvisionColumnSeconds")}};
    for (const TProvisionDevice& d : runner.Devices())
        rows.push_back({d.port, ProvisionModel(d.model), d.serial, ProvisionResultText(d.result), ProvisionChanged(d),
                        d.verified ? Text("ProvisionYes") : Text("ProvisionNo"), Seconds(d.seconds)});
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
    std::cout << '\n';
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[std::size_t(c)] + 2) : row[c];
        std::cout << line.toStdString() << '\n';
    }
}

// One JSON array, a device an object, its members in the order of the table.
std::string JsonResults(const TProvisionRunner& runner) {
    const auto value = [](const QJsonValue& v) {
        // QJsonDocument writes only arrays and objects, so a single value is wrapped in an array
        // and the brackets are cut off again.
        const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2).toStdString();
    };
    std::string out = "[";
    const std::vector<TProvisionDevice>& devices = runner.Devices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const TProvisionDevice& d = devices[i];
        const char* result = d.result == TProvisionResult::Ok        ? P::kOk
                             : d.result == TProvisionResult::Skipped ? P::kSkipped
                                                                     : P::kFailed;
        const std::pair<const char*, QJsonValue> members[] = {
            {"port", d.port},
            {"serial", d.serial},
            {"model", ProvisionModel(d.model)},
            {"version", ProvisionVersion(d.version)},
            {"result", QLatin1String(result)},
            {"reason", d.reason},
            {"changed", d.changed >= 0 ? QJsonValue(d.changed) : QJsonValue()},
            {"verified", d.verified},
            {"seconds", std::round(d.seconds * 10) / 10}};
        out += i ? ",\n  {" : "\n  {";
        for (std::size_t m = 0; m < std::size(members); ++m)
            out += std::string(m ? ", \"" : "\"") + members[m].first + "\": " + value(members[m].second);
        out += "}";
    }
    // No devices gives "[]" on one line; otherwise the closing bracket gets its own line.
    return out + (devices.empty() ? "]\n" : "\n]\n");
}

int ProvisionCommand(const cli::Args& args) {
    TParentOptions options;
    if (auto exit = ParseParentOptions(args, options))
        return *exit;
    // QCoreApplication keeps the argc and argv it was given, so they must live as long as it does;
    // static storage keeps them alive.
    static int argc = 1;
    static char name[] = "nconfig-cli";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CreateTranslator();

    // Both files whole before any device is touched.
    TPacketArray blocks;
    if (!cli::LoadSettingsArgument(options.templateFile, blocks))
        return cli::Failed;
    TProvisionSettings settings;
    // The workers run this same program, started with the hidden worker command and the shared
    // arguments.
    settings.program = QCoreApplication::applicationFilePath();
    settings.arguments = options.workerArgs;
    if (!options.values.empty()) {
        // Loaded once in the parent and shared with the runner, so a malformed file is refused
        // before any worker starts.
        auto values = std::make_shared<TValuesFile>();
        QString error;
        if (!values->Load(FileArgument(options.values), &error)) {
            cli::PrintError(ConsoleText(error));
            return cli::Failed;
        }
        settings.values = std::move(values);
    }

    TProvisionRunner runner(settings, options.links);
    // One flag per device, so each device's line is printed only once.
    std::vector<bool> printed(options.links.size(), false);
    QObject::connect(&runner, &TProvisionRunner::DeviceChanged, [&](int index) {
        const TProvisionDevice& device = runner.Devices()[std::size_t(index)];
        const bool ended = device.result != TProvisionResult::Waiting && device.result != TProvisionResult::Running;
        // With --json no lines are printed while running, so standard output holds only the final
        // array.
        if (!ended || printed[std::size_t(index)] || options.json)
            return;
        // A result may come before its worker has ended: printed once, at the result.
        printed[std::size_t(index)] = true;
        PrintDeviceLine(device);
    });
    QObject::connect(&runner, &TProvisionRunner::Finished, &app, &QCoreApplication::quit);
    TConsoleInterrupt interrupt;
    QObject::connect(&interrupt, &TConsoleInterrupt::Interrupted, [&runner] {
        // The notice is printed only for the first Ctrl+C; every Ctrl+C still calls Stop.
        if (!runner.Stopping())
            cli::PrintError(ConsoleText(Text("ProvisionStopping")));
        runner.Stop();
    });
    runner.Start();
    // The loop runs only while the runner has devices under way, since Finished is what ends it.
    if (runner.Running())
        app.exec();

    // Serials from the values file that no device reported.
    const QStringList unused = runner.UnusedSerials();
    if (options.json) {
        std::cout << JsonResults(runner);
    } else {
        PrintTable(runner);
    }
    if (!unused.isEmpty()) {
        const std::string line = ConsoleText(Text("ProvisionUnusedRows").arg(unused.join(QStringLiteral(", "))));
        (options.json ? std::cerr : std::cout) << line << '\n';
    }
    // A skipped device counts against the exit status as well: the result is Ok only when every
    // device ended ok.
    return runner.Count(TProvisionResult::Ok) == int(runner.Devices().size()) ? cli::Ok : cli::Failed;
}

} // namespace

// Registers the visible command; the worker command below has no description, which keeps it out
// of the list.
NCONFIG_CLI_COMMAND("provision", "write one settings file to several devices at once, with per-device values",
                    ProvisionCommand);
// The worker of provision: hidden from the list of commands.
NCONFIG_CLI_COMMAND(ProvisionProtocol::kWorkerCommand, nullptr, ProvisionDeviceCommand);
