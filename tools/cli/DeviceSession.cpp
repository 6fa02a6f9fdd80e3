/*
 * Parses the link, time-out and access-code options, routes messages to stderr or to a collector,
 * and runs DeviceSession, the console's window services. Open either opens the serial port or, for
 * --listen, starts the TCP server, waits in a local event loop for the device and wakes it. Close
 * restarts a woken remote device when given a code, then closes the link. While a command runs,
 * delivered packets land in Packets and queued messages in m_posted, which ReportFailure and
 * FlushPosted print. Interrupt can arrive during the wait or during an exchange and ends either.
 */
#include "DeviceSession.h"

#include "ComPort.h"
#include "Console.h"
#include "N_Language.h"
#include "NumberOption.h"
#include "Prompts.h"
#include "TcpServer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QLoggingCategory>
#include <iostream>

namespace cli {

const char* const kLinkOptionsUsage =
    "The device is reached by one of:\n"
    "  --port PORT            a serial port (COM3, ttyUSB0, /dev/pts/4), or \"demo\" for\n"
    "                         the built-in demo device\n"
    "  --listen [ADDR:]PORT   the remote (GPRS) link: waits on ADDR (default: every\n"
    "                         IPv4 interface) and PORT for the device to connect, wakes\n"
    "                         it, and at the end restarts it (when the command has the\n"
    "                         access code) and closes its connection\n"
    "  --wait SECONDS         with --listen: gives up (exit status 1) when no device\n"
    "                         has connected after SECONDS (default: waits until\n"
    "                         interrupted with Ctrl+C)\n"
    "  --timeout MS           reply time-out (default 10000 ms, at most 3600000)\n"
    "  --verbose              traces the traffic\n";

const char* const kAccessCodeUsage =
    "  --code NNNN        the access code: four digits (sent with \"00\" appended),\n"
    "                     or the six digits sent on the line\n";

const char* const kListenOptionError =
    "--listen takes [ADDR:]PORT: an IP address of this computer and a port from 1 to 65535";

// "[ADDR:]PORT": "5040", "127.0.0.1:5040", "[::1]:5040".
bool ParseListenOption(const std::string& text, QString& address, quint16& port) {
    // Example: "[::1]:5040" splits at the last colon into "[::1]" and "5040", the brackets are
    // dropped and ::1 is checked. "5040" has no colon and leaves the address empty.
    const QString value = QString::fromStdString(text).trimmed();
    QString host;
    QString number = value;
    if (const qsizetype colon = value.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = value.left(colon);
        number = value.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // A leading colon, as in ":5040", leaves the host empty and is refused.
        if (host.isEmpty() || !TTcpServer::ParseListenAddress(host))
            return false;
    }
    bool ok = false;
    const uint value16 = number.toUInt(&ok);
    if (!ok || value16 < 1 || value16 > 65535)
        return false;
    address = host;
    port = static_cast<quint16>(value16);
    return true;
}

std::optional<int> parseTimeoutOption(const Options& options, const std::string& usage) {
    if (!options.has("timeout"))
        return std::nullopt;
    // 0 ms would fail every exchange with "no answer", which blames the device.
    long long ms = 0;
    std::string error;
    if (!ParseNumberOption("--timeout", options.get("timeout"), 1, kMaxTimeoutMs, "milliseconds", ms, error))
        return usageError(error, usage);
    // PacketTimeout is global and changes only on success; the upper bound of 3600000 keeps
    // int(ms) in range.
    PacketTimeout = int(ms);
    return std::nullopt;
}

std::string ConsoleText(QString text) {
    // text is taken by value, so replace works on the caller's copy.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).toStdString();
}

namespace {
// A function-local static exists on first use, whatever the order in which globals are
// initialised.
TMessageCollector& Collector() {
    static TMessageCollector collector;
    return collector;
}
} // namespace

// An empty std::function tests false, so with no collector set the text goes to stderr with the
// tool's prefix.
void PrintError(const std::string& text) {
    if (Collector())
        Collector()(text);
    else
        std::cerr << "nconfig-cli: " << text << '\n';
}

// Passing an empty function brings printing back to stderr.
void CollectMessages(TMessageCollector collector) {
    Collector() = std::move(collector);
}

bool MessagesCollected() {
    return bool(Collector());
}

std::optional<int> parseDeviceOptions(const Args& args, const std::string& usage,
                                      const std::vector<std::string>& known,
                                      const std::vector<std::string>& flags, DeviceOptions& out,
                                      bool positionalArgs) {
    // Help is checked before parsing, so --help ends the command with Ok even next to options that
    // would be usage errors.
    if (wantsHelp(args)) {
        std::cout << usage;
        return Ok;
    }
    // Every device command accepts the link options; the command's own are appended to them.
    std::vector<std::string> allKnown = {"port", "listen", "timeout", "wait"};
    allKnown.insert(allKnown.end(), known.begin(), known.end());
    std::vector<std::string> allFlags = {"verbose"};
    allFlags.insert(allFlags.end(), flags.begin(), flags.end());
    std::string error;
    if (!parseOptions(args, allKnown, allFlags, out.options, error))
        return usageError(error, usage);
    const Options& options = out.options;
    if (!positionalArgs && !options.positional.empty())
        return usageError("unexpected argument '" + options.positional.front() + "'", usage);
    // Equal means both or neither, and both cases are usage errors.
    if (options.has("port") == options.has("listen"))
        return usageError("give either --port or --listen", usage);
    if (options.has("port")) {
        out.port = options.get("port");
        if (out.port.empty())
            return usageError("--port needs a port name", usage);
    } else {
        out.listen = true;
        if (!ParseListenOption(options.get("listen"), out.listenAddress, out.listenPort))
            return usageError(kListenOptionError, usage);
    }
    // --wait is checked after the link choice because it depends on out.listen.
    if (options.has("wait")) {
        if (!out.listen)
            return usageError("--wait goes with --listen", usage);
        long long seconds = 0;
        if (!ParseNumberOption("--wait", options.get("wait"), 1, kMaxWaitSeconds, "seconds", seconds, error))
            return usageError(error, usage);
        out.waitSeconds = int(seconds);
    }
    if (auto exit = parseTimeoutOption(options, usage))
        return exit;
    out.verbose = options.has("verbose");
    return std::nullopt;
}

std::optional<int> parseAccessCode(const Options& options, const std::string& usage, std::string& code) {
    if (!options.has("code"))
        return usageError("--code is required", usage);
    const std::string typed = options.get("code");
    // Example: "1234" becomes "123400" and "123456" passes unchanged, while "12345" and "12a4" are
    // refused.
    if ((typed.size() != 4 && typed.size() != 6) || typed.find_first_not_of("0123456789") != std::string::npos)
        return usageError("--code takes the four-digit access code (or the six digits sent on the line)", usage);
    // Typed as four digits, sent as six characters; six digits pass unchanged.
    code = typed.size() == 4 ? typed + "00" : typed;
    return std::nullopt;
}

// m_texts is built in the initialiser list, so the application object and translator exist before
// the port, server and communication are made.
DeviceSession::DeviceSession(bool verbose) : m_verbose(verbose), m_texts(std::make_unique<ConsoleTexts>()) {
    // The remote link's log (connections taken and refused) belongs to --verbose.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("nconfig.remote.info=false"));
    m_port = std::make_unique<TComPort>();
    // A lost port is only queued here; FlushPosted or ReportFailure prints it later.
    QObject::connect(m_port.get(), &TComPort::PortLost, [this] { m_posted.push_back(::Lookup("PortLost")); });
    m_tcp = std::make_unique<TTcpServer>();
    // Every packet the communication delivers is appended to Packets, which the commands read
    // after their exchanges.
    m_comm = std::make_unique<TDataCommunication>(
        m_port.get(), [this](const TPacket& p) { Packets.push_back(p); }, this, m_tcp.get());
}

DeviceSession::~DeviceSession() {
    // m_comm was given the port and the server, so it is destroyed before them.
    m_comm.reset();
    m_tcp.reset();
    m_port.reset();
}

bool DeviceSession::Open(const DeviceOptions& link) {
    if (link.listen)
        return openRemote(link);
    QString name = QString::fromStdString(link.port);
    // "demo" in any case selects the built-in demo port.
    if (name.compare(QLatin1String("demo"), Qt::CaseInsensitive) == 0)
        name = kDemoPortName;
    m_port->SetPortName(name);
    if (!m_port->Open()) {
        PrintError(::Lookup("ErrorOpenComport").toStdString() + " (" + link.port + ": " +
                   m_port->ErrorString().toStdString() + ")");
        return false;
    }
    m_comm->LinkMode = TLinkMode::Serial;
    return true;
}

bool DeviceSession::openRemote(const DeviceOptions& link) {
    // An empty address from --listen means the server's default listen address.
    m_tcp->SetListenAddress(link.listenAddress.isEmpty() ? TTcpServer::kDefaultListenAddress
                                                         : link.listenAddress);
    m_tcp->SetListenPort(link.listenPort);
    if (!m_tcp->Open()) {
        PrintError(::Lookup("ErrorListen").toStdString() + " (" + m_tcp->ListenAddress().toStdString() + ':' +
                   std::to_string(link.listenPort) + ": " + m_tcp->ErrorString().toStdString() + ")");
        return false;
    }
    // The device connects when it is ready (after an SMS, at its next report):
    // wait for it as long as it takes, or as --wait allows; Ctrl-C gives up.
    if (!MessagesCollected())
        std::cerr << "nconfig-cli: waiting for the device on " << m_tcp->Endpoint().toStdString() << '\n';
    // The loop is skipped when a device is already connected or an interrupt came first. Otherwise
    // it ends on a connection, on the --wait timer, or on Interrupt, which quits it through
    // m_remoteWait.
    if (!m_tcp->HasPeer() && !m_interrupted) {
        QEventLoop loop;
        QObject::connect(m_tcp.get(), &TTcpServer::PeerConnected, &loop, &QEventLoop::quit);
        QTimer bound;
        bound.setSingleShot(true);
        bound.setTimerType(Qt::PreciseTimer);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        // With waitSeconds 0 the timer never starts, so only a connection or an interrupt ends the
        // wait; --wait 30 starts it at 30000 ms.
        if (link.waitSeconds > 0)
            bound.start(link.waitSeconds * 1000);
        // m_remoteWait is set only while exec runs, so Interrupt can quit the loop only during
        // that time.
        m_remoteWait = &loop;
        loop.exec();
        m_remoteWait = nullptr;
    }
    // An interrupt is tested first, so giving up prints no time-out message.
    if (m_interrupted) {
        m_tcp->Close();
        return false;
    }
    if (!m_tcp->HasPeer()) {
        PrintError(ConsoleText(::Lookup("RemoteWaitExpired").arg(link.waitSeconds)));
        m_tcp->Close();
        return false;
    }
    m_comm->LinkMode = TLinkMode::Tcp;
    // Connect as the window does: the wake-up, answered with the device's status.
    if (!m_comm->ConnectRemote()) {
        PrintError(::Lookup("CannotConnectToObject").toStdString() + ": " +
                   ConsoleText(m_comm->StatusText([](const QString& key) { return ::Lookup(key); })));
        m_tcp->Close();
        return false;
    }
    Packets.clear(); // the wake-up's status reply is not the command's
    // Marks the device as woken; Close restarts and HandleAbort drops the peer only while this
    // flag is set.
    m_remoteConnected = true;
    return true;
}

void DeviceSession::Close(const std::string& accessCode) {
    if (m_comm->LinkMode == TLinkMode::Tcp) {
        // The restart is sent only to a woken device that is still connected, and only with a
        // code. A failed restart is printed, and the connection is closed anyway.
        if (m_remoteConnected && !accessCode.empty() && m_tcp->HasPeer() &&
            !m_comm->RestartRemote(accessCode))
            PrintError(::Lookup("CannotRestartObject").toStdString() + ": " +
                       ConsoleText(m_comm->StatusText([](const QString& key) { return ::Lookup(key); })));
        m_remoteConnected = false;
        m_tcp->Close();
        // Let the goodbye leave before the process ends.
        QCoreApplication::processEvents();
    } else {
        m_port->Close();
    }
    m_comm->LinkMode = TLinkMode::None;
}

void DeviceSession::ReportFailure() {
    // An empty StatusKey means there is no outcome to print; the posted messages follow either
    // way.
    if (!m_comm->StatusKey.empty())
        PrintError(ConsoleText(m_comm->StatusText([](const QString& key) { return ::Lookup(key); })));
    FlushPosted();
}

void DeviceSession::FlushPosted() {
    // Pending events run first, so messages queued by signals such as PortLost are in m_posted
    // before the loop prints them.
    QCoreApplication::processEvents();
    for (const QString& text : m_posted)
        PrintError(ConsoleText(text));
    m_posted.clear();
}

void DeviceSession::Interrupt() {
    // Set first, so that openRemote skips a wait that has not begun yet.
    m_interrupted = true;
    if (m_remoteWait)
        m_remoteWait->quit();
    m_remoteConnected = false;
    m_port->Close();
    m_tcp->Close();
    // The exchange under way ends as on a lost port: "no connection".
    if (m_comm->IsBusy())
        m_comm->Receive({});
}

void DeviceSession::LogBytes(const std::string& caption, const TByteArray& bytes) {
    // OnTraffic receives true for every caption other than "Sent".
    if (OnTraffic)
        OnTraffic(caption != "Sent");
    IWindowServices::LogBytes(caption, bytes);
}

// Debug lines go straight to stderr without the prefix and never pass through the collector.
void DeviceSession::AddDebugLine(const std::string& line) {
    std::cerr << line << '\n';
}

void DeviceSession::HandleAbort() {
    // The device ended the link, as in the window: the serial port closes; a woken
    // remote device loses its connection, without a restart. A remote device still
    // being woken keeps it, and the wake-up tries again. The link mode stays, so
    // that what is sent afterwards fails at once for want of a link instead of
    // waiting out the reply time-out.
    if (m_comm->LinkMode == TLinkMode::Tcp) {
        if (m_remoteConnected) {
            m_remoteConnected = false;
            m_tcp->DropPeer();
        }
    } else {
        m_port->Close();
    }
    // The abort notice is queued like other posted messages and printed by FlushPosted.
    m_posted.push_back(::Lookup("AbortReceived"));
}

QString DeviceSession::Lookup(const QString& key) {
    return ::Lookup(key);
}

} // namespace cli
