// nconfig-devsim: serves an emulated device on a pseudo-terminal, or, with
// --connect, as a remote device that connects to the tool over TCP. Prints the
// path of the port to open (or the endpoint it connects to) on stdout, then
// answers requests until it is killed or its standard input is closed.

#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "NumberOption.h"
#include "PacketParser.h"
#include "TcpEmulatorClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Runs one DeviceEmulator behind a line: a pseudo-terminal server by default, or a TCP client with
// --connect. main first parses every option into the emulator or into local settings, then applies
// the identity in a fixed order and injects the faults, then builds the line, connects its signals
// to stderr messages and the optional JSON request log, and runs the Qt event loop until it quits.
// Bad arguments return 2 through usage before the application exists, and setup failures return 1.
const char* const kUsage = R"(usage: nconfig-devsim [OPTIONS]

Runs the emulated device on a pseudo-terminal, prints the port path on stdout and
serves until killed or until standard input is closed. With --connect the device
is a remote (GPRS) device instead: it connects to the tool, which waits for it
(the GPRS mode of Nconfig, or nconfig-cli --listen), prints HOST:PORT on stdout,
and connects again whenever the connection ends.

Device:
  --model M             N20, N20D (default), N20_3G, NF20, N20F, N05, N3, or a whole
                        model text such as "Dev: N20C"; none sends no model item
  --model-text T        the model item exactly as T, whatever it holds
  --version V           version text, "Ver: 1.27" or just 1.27
  --serial S            serial number
  --imei I              IMEI; --imei none sends no IMEI item
  --code NNNN           access code, four digits (default 1234)
  --firmware-answer A   answer to a firmware start: ok (default), ready, vernrok
  --value ID=VALUE      the configuration item ID holds VALUE (may be repeated)
Faults (N counts replies from 1; each option may be repeated):
  --drop N              do not send reply N
  --delay N:MS          send reply N after MS milliseconds
  --corrupt N           damage reply N (bad checksum)
  --split N[:MS]        send reply N in two pieces MS ms apart (default 50; one gap
                        for every split reply, the last MS given)
  --abort[=N]           answer "ABORT" in place of reply N (default 1)
  --silent[=N]          answer nothing from reply N on (default 1)
  --unplug N            in place of reply N the line goes away, as an unplugged
                        cable does (on a pseudo-terminal the tool's port vanishes
                        and nconfig-devsim ends)
  --keep-old ID         answer "OK" to writes but keep the old value of item ID
  --command N:CMD       reply N carries the command CMD instead of its own
  --status N            send the status reply once more just before reply N
Line:
  --connect HOST:PORT   be a remote device connecting to the tool at HOST:PORT
  --reconnect MS        pause before connecting again (default 1000 ms; after
                        attempts that carry nothing it doubles, up to 8 times)
  --reply-delay MS      the device's own time to answer each request (default 0)
  --pace[=BPS]          pace both directions at BPS bytes/s (default 960, i.e. 9600 baud)
  --log FILE            append every request as a JSON line to FILE
  --help                this text
)";

// Prints the message followed by the whole usage text to stderr. The 2 it returns is the exit
// status for bad arguments.
int usage(const std::string& message) {
    std::cerr << "nconfig-devsim: " << message << "\n\n" << kUsage;
    return 2;
}

// The ranges of the numbers the options take.
struct Range {
    long min;
    long max;
    const char* unit;
};
// Reply numbers count from 1, so 0 is refused as out of range.
constexpr Range kReplyNumber{1, 1000000, "a reply number"};
constexpr Range kMilliseconds{0, 3600000, "milliseconds"};
// Used for --reconnect, where a pause of 0 is refused; kMilliseconds allows 0 for delays.
constexpr Range kPositiveMilliseconds{1, 3600000, "milliseconds"};
constexpr Range kBytesPerSecond{1, 1000000, "bytes per second"};
constexpr Range kTcpPort{1, 65535, "a TCP port"};

// A whole decimal number in range; otherwise error says what is wrong with it.
bool parseInt(const std::string& option, const std::string& text, const Range& range, int& out,
              std::string& error) {
    long long value = 0;
    if (!ParseNumberOption(option, text, range.min, range.max, range.unit, value, error))
        return false;
    // Every Range here tops out at 3600000 or less, so the narrowing to int cannot overflow.
    out = static_cast<int>(value);
    return true;
}

// "N" or "N:MS".
bool parsePair(const std::string& option, const std::string& text, int& n, int& ms, bool msRequired,
               std::string& error) {
    // Splits at the first colon. With no colon only n is read, and ms keeps the value the caller
    // set, which --split relies on by presetting -1. Example: 3:200 gives n=3 and ms=200, while 3:
    // fails because the empty ms is not a number.
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        if (msRequired) {
            error = option + " takes N:MS (reply number and milliseconds), not '" + text + "'";
            return false;
        }
        return parseInt(option, text, kReplyNumber, n, error);
    }
    return parseInt(option, text.substr(0, colon), kReplyNumber, n, error) &&
           parseInt(option, text.substr(colon + 1), kMilliseconds, ms, error);
}

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c); // bytes are Latin-1 here
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

// Builds one JSON log record: milliseconds since start, then the command, packet numbers, code and
// items when the request parsed, or the parse error when it did not. raw is always present as hex,
// so an unparsed request can still be inspected.
std::string jsonLine(const EmulatorRequest& r, qint64 ms) {
    std::string line = "{\"t_ms\":" + std::to_string(ms);
    line += ",\"parsed\":" + std::string(r.parsed ? "true" : "false");
    if (r.parsed) {
        line += ",\"command\":" + jsonString(r.packet.Command);
        line += ",\"packet_number\":" + std::to_string(r.packet.PacketNumber);
        line += ",\"packet_count\":" + std::to_string(r.packet.PacketCount);
        line += ",\"code\":" + jsonString(r.code);
        line += ",\"items\":[";
        for (std::size_t i = 0; i < r.packet.Items.size(); ++i) {
            if (i)
                line += ',';
            line += "{\"id\":" + jsonString(r.packet.Items[i].Id) +
                    ",\"value\":" + jsonString(r.packet.Items[i].Value) + '}';
        }
        line += ']';
    } else {
        line += ",\"error\":" + jsonString(r.error);
    }
    line += ",\"raw\":\"" + BytesToHex(r.raw) + "\"}";
    return line;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The family starts as N20D; a family name given to --model replaces it.
    DeviceEmulator device(EmulatorFamily::N20D);
    // 0 means unpaced; only a nonzero value makes the startup line say paced.
    int pace = 0;
    int splitGap = 50;
    int reconnect = TTcpEmulatorClient::kDefaultReconnectDelay;
    int replyDelay = 0;
    std::string connectHost;
    int connectPort = 0;
    std::string logFile;
    // Faults are collected during parsing and injected only after the identity is set. name is the
    // option without its dashes, n the reply number, param the delay in ms, and text the command
    // for --command.
    struct Fault {
        std::string name;
        int n;
        int param;
        std::string text;
    };
    std::vector<Fault> faults;
    std::vector<std::pair<std::string, std::string>> values;
    bool noModel = false;

    const std::map<std::string, EmulatorFamily> families = {
        {"N20", EmulatorFamily::N20},   {"N20D", EmulatorFamily::N20D}, {"N20_3G", EmulatorFamily::N20_3G},
        {"NF20", EmulatorFamily::NF20}, {"N20F", EmulatorFamily::N20F}, {"N05", EmulatorFamily::N05},
        {"N3", EmulatorFamily::N3}};

    std::string version, serial, imei, code, model;
    // Faults add up ("--drop 1 --drop 3"); any other option given twice would
    // silently lose its first value.
    static const std::set<std::string> repeatable = {"--drop",    "--delay",  "--corrupt", "--split",
                                                     "--abort",   "--silent", "--command", "--status",
                                                     "--value",   "--unplug", "--keep-old"};
    // Every option name is recorded, including the repeatable ones; only a name outside repeatable
    // is refused when seen a second time.
    std::set<std::string> seen;
    std::string error;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Help is recognised before the -- prefix check, so -h also works. Options before it are
        // still parsed, and an error in them returns first.
        if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (name.rfind("--", 0) != 0)
            return usage("unexpected argument '" + name + "'");
        // --name=value splits at the first =, so --value=001=x gives the name --value and the
        // value 001=x. This form is the only way to give a value to --abort, --silent and --pace.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const bool optionalValue = name == "--abort" || name == "--silent" || name == "--pace";
        static const std::vector<std::string> known = {
            "--model", "--version", "--serial",  "--imei",      "--code",       "--firmware-answer",
            "--drop",  "--delay",   "--corrupt", "--split",     "--abort",      "--silent",
            "--pace",  "--log",     "--connect", "--reconnect", "--reply-delay", "--value",
            "--command", "--status", "--model-text", "--unplug", "--keep-old"};
        if (std::find(known.begin(), known.end(), name) == known.end())
            return usage("unknown option " + name);
        if (!seen.insert(name).second && !repeatable.count(name))
            return usage("option " + name + " is given more than once");
        // Any other option takes the next argument as its value whatever it looks like, so
        // --serial --imei sets the serial number to --imei.
        if (!hasValue && !optionalValue) {
            if (i + 1 >= args.size())
                return usage("option " + name + " needs a value");
            value = args[++i];
            hasValue = true;
        }
        // An explicit --name= is refused even for the optional-value options.
        if (hasValue && value.empty())
            return usage("option " + name + " needs a value");
        // n defaults to 1, so --abort and --silent without a value act on reply 1.
        int n = 1, ms = 0;
        if (name == "--model") {
            // A family name sets the family now. A Dev: text is kept and applied after parsing,
            // and none is applied last of all.
            if (value == "none")
                noModel = true;
            else if (auto it = families.find(value); it != families.end())
                device.setFamily(it->second);
            else if (value.rfind("Dev: ", 0) == 0)
                model = value;
            else
                return usage("unknown model '" + value + "'");
        } else if (name == "--model-text") {
            model = value;
        } else if (name == "--value") {
            // The id must be exactly the three characters before the first = and start with a
            // digit. The value is everything after that = and may be empty or contain =. Example:
            // 0A1=on gives id 0A1 and value on.
            const auto eq = value.find('=');
            if (eq != 3 || value[0] < '0' || value[0] > '9')
                return usage("--value takes ID=VALUE with a three-character item id, not '" + value + "'");
            values.emplace_back(value.substr(0, 3), value.substr(4));
        } else if (name == "--command") {
            const auto colon = value.find(':');
            // CMD is everything after the first colon and must not be empty; 2:X gives reply 2 the
            // command X.
            if (colon == std::string::npos || colon + 1 >= value.size())
                return usage("--command takes N:CMD (reply number and command), not '" + value + "'");
            if (!parseInt(name, value.substr(0, colon), kReplyNumber, n, error))
                return usage(error);
            faults.push_back({"command", n, 0, value.substr(colon + 1)});
        } else if (name == "--status") {
            if (!parseInt(name, value, kReplyNumber, n, error))
                return usage(error);
            faults.push_back({"status", n, 0, {}});
        } else if (name == "--version") {
            version = value.rfind("Ver: ", 0) == 0 ? value : "Ver: " + value;
        } else if (name == "--serial") {
            serial = value;
        } else if (name == "--imei") {
            imei = value;
        } else if (name == "--code") {
            if (value.size() != 4 || value.find_first_not_of("0123456789") != std::string::npos)
                return usage("--code takes four digits");
            // Two zeros are appended before the code reaches the emulator, so 1234 is stored as
            // 123400.
            code = value + "00";
        } else if (name == "--firmware-answer") {
            if (value == "ok")
                device.setFirmwareAnswer(FirmwareAnswer::Ok);
            else if (value == "ready")
                device.setFirmwareAnswer(FirmwareAnswer::Ready);
            else if (value == "vernrok")
                device.setFirmwareAnswer(FirmwareAnswer::VersionNotOk);
            else
                return usage("--firmware-answer takes ok, ready or vernrok");
        } else if (name == "--keep-old") {
            if (value.size() != 3)
                return usage("--keep-old takes an item id of three characters, not '" + value + "'");
            // Unlike faults, this is applied to the emulator at once during parsing.
            device.keepOldValue(value);
        } else if (name == "--drop" || name == "--corrupt" || name == "--unplug") {
            if (!parseInt(name, value, kReplyNumber, n, error))
                return usage(error);
            // --drop 2 becomes the fault drop on reply 2.
            faults.push_back({name.substr(2), n, 0, {}});
        } else if (name == "--delay") {
            if (!parsePair(name, value, n, ms, true, error))
                return usage(error);
            faults.push_back({"delay", n, ms, {}});
        } else if (name == "--split") {
            // -1 marks that no gap was given. All split replies share a single gap, so the last
            // gap given applies to every one of them.
            ms = -1;
            if (!parsePair(name, value, n, ms, false, error))
                return usage(error);
            if (ms >= 0) // a plain "--split N" keeps a gap given before
                splitGap = ms;
            faults.push_back({"split", n, 0, {}});
        } else if (name == "--abort" || name == "--silent") {
            if (hasValue && !parseInt(name, value, kReplyNumber, n, error))
                return usage(error);
            faults.push_back({name.substr(2), n, 0, {}});
        } else if (name == "--pace") {
            // --pace alone uses the 9600-baud rate; a given value replaces it.
            pace = TPtyEmulatorServer::kBytesPerSecond9600;
            if (hasValue && !parseInt(name, value, kBytesPerSecond, pace, error))
                return usage(error);
        } else if (name == "--log") {
            logFile = value;
        } else if (name == "--connect") {
            // Splits at the last colon so the port is the text after it. A bracketed host loses
            // its brackets: [::1]:5000 gives the host ::1 and the port 5000.
            const auto colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0)
                return usage("--connect takes HOST:PORT, not '" + value + "'");
            if (!parseInt(name, value.substr(colon + 1), kTcpPort, connectPort, error))
                return usage(error);
            connectHost = value.substr(0, colon);
            if (connectHost.size() > 2 && connectHost.front() == '[' && connectHost.back() == ']')
                connectHost = connectHost.substr(1, connectHost.size() - 2);
        } else if (name == "--reconnect") {
            if (!parseInt(name, value, kPositiveMilliseconds, reconnect, error))
                return usage(error);
        } else if (name == "--reply-delay") {
            if (!parseInt(name, value, kMilliseconds, replyDelay, error))
                return usage(error);
        }
    }
    // Identity after the family, which resets model and version.
    if (!model.empty())
        device.setModelText(model);
    // Applied after the model text, so --model none wins over --model-text when both are given.
    if (noModel)
        device.setModelText({});
    if (!version.empty()) {
        device.setVersion(version);
        // The stored configuration follows the firmware: an older version has fewer names.
        device.restoreFactory();
    }
    if (!serial.empty())
        device.setSerial(serial);
    // none turns the IMEI item off; any other text becomes the IMEI.
    if (imei == "none")
        device.setSendsImei(false);
    else if (!imei.empty())
        device.setImei(imei);
    if (!code.empty())
        device.setAccessCode(code);
    // Set after any restoreFactory above, so the values land on the configuration of the chosen
    // version.
    for (const auto& [id, value] : values)
        device.setValue(id, value);
    // Injected in command-line order.
    for (const Fault& f : faults)
        device.injectFault(f.name, f.n, f.param, f.text);

    // Checked before the application or log file is made; with --connect no pseudo-terminal is
    // needed.
    if (connectHost.empty() && !TPtyEmulatorServer::Supported()) {
        std::cerr << "nconfig-devsim: pseudo-terminals are not available on this system; use the demo device "
                     "(port \"Demo device\") instead\n";
        return 1;
    }

    QCoreApplication app(argc, argv);
    std::ofstream log;
    if (!logFile.empty()) {
        // Opened for appending, so runs add to an existing log.
        log.open(logFile, std::ios::app);
        if (!log) {
            std::cerr << "nconfig-devsim: cannot write the log file " << logFile << '\n';
            return 1;
        }
    }
    std::unique_ptr<TEmulatorLine> line;
    TPtyEmulatorServer* pty = nullptr;
    TTcpEmulatorClient* remote = nullptr;
    // line owns the single line object; pty or remote keeps a typed pointer to it for the calls
    // only that kind offers.
    if (connectHost.empty())
        line.reset(pty = new TPtyEmulatorServer(device));
    else
        line.reset(remote = new TTcpEmulatorClient(device));
    // Pace, split gap and reply delay are set before Open or Start, so they hold from the first
    // request.
    line->SetPace(pace);
    line->SetSplitGap(splitGap);
    line->SetReplyDelay(replyDelay);
    QElapsedTimer clock;
    clock.start();
    // Runs for each request and writes only when the log opened. Each line is flushed, so the file
    // stays whole if the process is killed.
    line->OnRequest = [&](const EmulatorRequest& r) {
        if (log) {
            log << jsonLine(r, clock.elapsed()) << '\n';
            log.flush();
        }
    };
    const std::string described = device.modelText() + ", " + device.version();
    if (pty) {
        QString error;
        if (!pty->Open(&error)) {
            std::cerr << "nconfig-devsim: cannot create a pseudo-terminal: " << error.toStdString() << '\n';
            return 1;
        }
        // Only the port path goes to stdout, flushed by endl, so a script that reads the first
        // line gets it at once; the description goes to stderr.
        std::cout << pty->PortPath().toStdString() << std::endl;
        std::cerr << "nconfig-devsim: " << described << " on " << pty->PortPath().toStdString()
                  << (pace ? " (paced)" : "") << '\n';
        // A hangup is only reported; the loop keeps running.
        QObject::connect(pty, &TPtyEmulatorServer::Hangup, &app,
                         [] { std::cerr << "nconfig-devsim: the line failed\n"; });
        // The device is gone with its line.
        QObject::connect(pty, &TPtyEmulatorServer::FaultUnplugged, &app, [&app] {
            std::cerr << "nconfig-devsim: unplugged\n";
            app.quit();
        });
    } else {
        const std::string target = connectHost + ':' + std::to_string(connectPort);
        std::cout << target << std::endl;
        std::cerr << "nconfig-devsim: " << described << ", connecting to " << target
                  << (pace ? " (paced)" : "") << '\n';
        remote->SetReconnectDelay(reconnect);
        // Say what happens, once per change: a tool that is not listening yet
        // is not reported again on every attempt.
        auto lastFailure = std::make_shared<std::string>();
        QObject::connect(remote, &TTcpEmulatorClient::Connected, &app,
                         [lastFailure](const QString& endpoint) {
                             // A successful connection clears the last failure, so the next
                             // failure is reported even if its text repeats an earlier one.
                             lastFailure->clear();
                             std::cerr << "nconfig-devsim: connected to " << endpoint.toStdString() << '\n';
                         });
        // Only reports the end; the client itself reconnects after its delay.
        QObject::connect(remote, &TTcpEmulatorClient::ConnectionEnded, &app, [remote](const QString& reason) {
            std::cerr << "nconfig-devsim: " << reason.toStdString() << "; connecting again in "
                      << remote->ReconnectDelay() << " ms or later\n";
        });
        QObject::connect(remote, &TTcpEmulatorClient::AttemptFailed, &app,
                         [lastFailure](const QString& error, int retryMs) {
                             // The same error text as the last one reported is skipped until a
                             // connection or a different error resets it.
                             if (*lastFailure == error.toStdString())
                                 return;
                             *lastFailure = error.toStdString();
                             std::cerr << "nconfig-devsim: cannot connect (" << *lastFailure
                                       << "); trying again every " << retryMs << " ms or so\n";
                         });
        // The port was checked to lie within 1 to 65535, so the cast to quint16 keeps its value.
        remote->Start(QString::fromStdString(connectHost), static_cast<quint16>(connectPort));
    }

#if defined(Q_OS_UNIX)
    // Stop when standard input closes (a pipe or a terminal); with stdin from
    // /dev/null or a file, run until killed.
    struct stat st {};
    std::unique_ptr<QSocketNotifier> stdinWatch;
    // Regular files and /dev/null are left unwatched, so the program then runs until it is killed.
    if (fstat(STDIN_FILENO, &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || isatty(STDIN_FILENO))) {
        stdinWatch = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        // Input is read and thrown away. Only end of file or a read error ends the program, and
        // the notifier is disabled first so it does not fire again on the closed descriptor.
        QObject::connect(stdinWatch.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinWatch->setEnabled(false);
                app.quit();
            }
        });
    }
#endif
    // Returns when app.quit is called, by an unplug fault or by standard input closing.
    return app.exec();
}
