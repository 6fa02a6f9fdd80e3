#pragma once
// What every device command of nconfig-cli shares: the choice of the link and a
// session on it, with the tool's own port, TCP server and data communication, so
// that the commands behave exactly as the window does.
//
// The link is either
//   --port PORT            a serial port ("COM3", "ttyUSB0", "/dev/pts/4") or "demo",
//   --listen [ADDR:]PORT   the remote (GPRS) link: the tool listens, the device
//                          connects to it and is woken as the window's Connect does;
//                          at the end it is restarted as the window's Disconnect
//                          does (when the command knows the access code), and its
//                          connection is closed; --wait SECONDS bounds the wait.
// Every device command takes one of them, and --timeout MS and --verbose.

#include "Cli.h"
#include "ConsoleTexts.h"
#include "N_Common.h"
#include "WindowServices.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCoreApplication;
class QEventLoop;
class TComPort;
class TTcpServer;

namespace cli {

// The usage lines of the link options, for the end of a device command's usage.
extern const char* const kLinkOptionsUsage;
// The longest reply time-out --timeout takes: an hour.
constexpr long long kMaxTimeoutMs = 3600000;
// The longest wait --wait takes: a day.
constexpr long long kMaxWaitSeconds = 86400;

struct DeviceOptions {
    std::string port; // --port
    bool listen = false;
    QString listenAddress; // --listen: "" for every IPv4 interface
    quint16 listenPort = 0;
    int waitSeconds = 0; // --wait: how long --listen waits for the device; 0: until interrupted
    bool verbose = false;
    Options options; // every option given, for the command's own ones
};

// Parses the link options and the command's own (`known` take a value, `flags`
// do not). Positional arguments are refused unless the command takes them (it
// checks them itself). Returns an exit status when parsing ends the command (help
// printed, or a usage error); nothing when the command goes on.
std::optional<int> parseDeviceOptions(const Args& args, const std::string& usage,
                                      const std::vector<std::string>& known,
                                      const std::vector<std::string>& flags, DeviceOptions& out,
                                      bool positionalArgs = false);
// "[ADDR:]PORT" of --listen: "5040", "127.0.0.1:5040", "[::1]:5040"; false for
// anything else (kListenOptionError says what it takes).
bool ParseListenOption(const std::string& text, QString& address, quint16& port);
extern const char* const kListenOptionError;
// --timeout MS, when given, becomes the reply time-out.
std::optional<int> parseTimeoutOption(const Options& options, const std::string& usage);
// The required --code as the six characters sent: four digits NNNN become
// "NNNN00", six digits pass unchanged.
std::optional<int> parseAccessCode(const Options& options, const std::string& usage, std::string& code);
// The usage lines of --code, as parseAccessCode takes it.
extern const char* const kAccessCodeUsage;

// A text of the language file for the console: its CR LF line breaks become LF.
std::string ConsoleText(QString text);
// Prints "nconfig-cli: TEXT" on stderr, or hands TEXT to the collector when one
// is set (a worker of provision reports its messages to the parent instead).
void PrintError(const std::string& text);
using TMessageCollector = std::function<void(const std::string& text)>;
void CollectMessages(TMessageCollector collector);
bool MessagesCollected();

// One link to one device, and the window services a console can give: messages
// are collected and printed to stderr.
class DeviceSession final : public IWindowServices {
public:
    explicit DeviceSession(bool verbose);
    ~DeviceSession() override;

    // Opens the link of the options; on failure the reason has been printed.
    bool Open(const DeviceOptions& link);
    // Ends the link. Over the remote link the device is restarted first when an
    // access code is given (a failure is printed, the result stays true).
    void Close(const std::string& accessCode = {});
    // Takes the link away at once, as an unplugged cable does: the exchange
    // under way ends, a wait for a remote device ends, and nothing more is sent.
    void Interrupt();
    bool Interrupted() const { return m_interrupted; }

    // Called for every batch of bytes sent (false) and received (true).
    std::function<void(bool received)> OnTraffic;

    TDataCommunication& Comm() { return *m_comm; }
    std::vector<TPacket> Packets; // every packet delivered, in order

    // The translated outcome of the last operation and every posted message.
    void ReportFailure();
    void FlushPosted();

    bool DebugVisible() const override { return m_verbose; }
    void AddDebugLine(const std::string& line) override;
    void LogBytes(const std::string& caption, const TByteArray& bytes) override;
    void PostMessageText(const QString& text) override { m_posted.push_back(text); }
    void HandleAbort() override;
    QString Lookup(const QString& key) override;

private:
    bool openRemote(const DeviceOptions& link);

    bool m_verbose;
    std::unique_ptr<ConsoleTexts> m_texts;
    std::unique_ptr<TComPort> m_port;
    std::unique_ptr<TTcpServer> m_tcp;
    std::unique_ptr<TDataCommunication> m_comm;
    std::vector<QString> m_posted;
    bool m_remoteConnected = false;
    bool m_interrupted = false;
    QEventLoop* m_remoteWait = nullptr;
};

} // namespace cli
