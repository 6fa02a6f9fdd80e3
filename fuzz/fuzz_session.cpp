// Plays the device for whole sessions: status query, read, write, factory
// restore, firmware update, remote wake-up and restart, run through the real
// data communication, catalogue and workflows on pages never shown. The device
// emulator answers every request; the input then decides, reply by reply, what
// reaches the tool: the reply as it is, nothing, the reply in two batches, a
// damaged byte, another command or other packet numbers in its place, bytes of
// the input's choosing, the reply twice, or a packet nobody asked for. A
// virtual clock stands in for the window's event loop, so a time-out costs
// nothing.
//
// Checked after every operation, besides no crash and no sanitizer report:
// - the link is idle again and no operation is left running;
// - an operation that reports success got every reply it needed, of the right
//   kind (the identity "F1" for a status query and a wake-up, settings groups
//   "F3" numbered 1..N of N for a read, "OK" for every write packet and
//   firmware packet, "OK" or "READY" for the firmware start);
// - a read that failed handed nothing to the pages, and the pages build the
//   same configuration as before it;
// - a write never sends a group unless every packet the pages received since
//   the read before it was a settings group "F3".
//
// The input is read from its first byte on; once it is used up every reply
// arrives as the device sent it. Byte 0 picks the device's family; then each
// operation takes one byte, followed by the decisions for the replies of that
// operation. The seeds in fuzz/corpus-session are sessions of the emulator
// delivered untouched, and a few with one reply changed.
// Run: build-fuzz/bin/fuzz_session -max_total_time=60 fuzz/corpus-session
// (copy the corpus first to keep the seeds as they are); the number of
// exchanges is printed at the end.

#include "Catalogue.h"
#include "ConfigurationFlow.h"
#include "DeviceEmulator.h"
#include "FirmwareUpdate.h"
#include "LoginState.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "SettingsFileFlow.h"
#include "WorkflowHost.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_session: invariant broken: %s\n", what);
        std::abort();
    }
}

// The input, read from the front; zero once it is used up.
class TScript {
public:
    TScript(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    TByteArray Bytes(std::size_t count) {
        TByteArray out;
        while (out.size() < count && !Empty())
            out.push_back(Byte());
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Commands a reply may be replaced with: every reply word, the data replies,
// requests, near misses and nothing at all.
const char* const kCommands[] = {"OK", "ABORT", "WRONG", "CRCERROR", "VERNROK", "READY", "F1",  "F3",
                                 "F0", "F2",    "F4",    "F5",       "FF",      "FE",    "f3",  "Z",
                                 "",   "F3 ",   "OK\x1b[2J"};

unsigned long long g_exchanges = 0;

struct TExchangeCounter {
    ~TExchangeCounter() { std::fprintf(stderr, "fuzz_session: %llu exchanges\n", g_exchanges); }
} g_counter;

// What went to the device and what came back, in order.
struct TRecord {
    bool request = false;
    TByteArray bytes;    // as written (without the trailing 0x00) or as delivered
    bool parsed = false; // parses as a packet
    TPacket packet;      // when parsed; a request that is none has the command "wake"
                         // for the wake-up and "" otherwise (a firmware packet)
};

// Parsed once, when it passes: the checks read every record several times.
TRecord MakeRecord(bool request, TByteArray bytes) {
    TRecord record;
    record.request = request;
    record.bytes = std::move(bytes);
    try {
        record.packet = PacketParserInstance().Parse(record.bytes);
        record.parsed = true;
    } catch (const std::exception&) {
        if (request && record.bytes == TByteArray{0x00, 0x00, 0x07})
            record.packet.Command = "wake";
    }
    return record;
}

bool IsReplyWord(const std::string& command) {
    return command == "OK" || command == "ABORT" || command == "WRONG" || command == "CRCERROR" ||
           command == "VERNROK" || command == "READY";
}

// The device's end of the line and the clock of the link: what the tool writes
// goes to the emulator at once; its replies wait until the tool waits for a
// reply, and the script decides how each of them arrives.
class TScriptedLink final : public ITransport, public ILinkClock {
public:
    DeviceEmulator Device;
    TScript* Script = nullptr;
    bool Open = true;
    std::vector<TRecord> Log;

    void Reset() {
        m_pending.clear();
        Log.clear();
        Open = true;
        Device.clearRequests();
        Device.discardPartial();
    }

    void write(const TByteArray& bytes) override {
        if (!Open)
            throw std::runtime_error("the link is closed");
        if (++g_exchanges % 100000 == 0)
            std::fprintf(stderr, "fuzz_session: %llu exchanges so far\n", g_exchanges);
        Log.push_back(MakeRecord(true, TByteArray(bytes.begin(), bytes.end() - (bytes.empty() ? 0 : 1))));
        for (const EmulatorReply& reply : Device.feed(bytes)) {
            // The two pieces of a split reply are one reply here: the script splits.
            TByteArray whole;
            for (const TByteArray& piece : reply.pieces)
                whole.insert(whole.end(), piece.begin(), piece.end());
            m_pending.push_back(std::move(whole));
        }
    }

    void WaitForReply(const std::function<bool()>& answered, int) override {
        // Each step delivers or drops at least one batch or consumes input, so
        // the wait ends.
        int strays = 0;
        while (!answered()) {
            if (m_pending.empty()) {
                // The device is silent: a packet nobody asked for, or the time-out.
                const std::uint8_t stray = Script->Byte();
                if (stray == 0 || ++strays > 4)
                    return;
                Deliver(MakePacket(stray));
                continue;
            }
            TByteArray batch = std::move(m_pending.front());
            m_pending.pop_front();
            const std::uint8_t decision = Script->Byte();
            switch (decision % 9) {
            case 0: // as sent
                Deliver(batch);
                break;
            case 1: // lost
                break;
            case 2: { // in two batches
                const std::size_t first = 1 + Script->Byte() % std::max<std::size_t>(1, batch.size());
                if (first >= batch.size()) {
                    Deliver(batch);
                } else {
                    m_pending.push_front(TByteArray(batch.begin() + std::ptrdiff_t(first), batch.end()));
                    Deliver(TByteArray(batch.begin(), batch.begin() + std::ptrdiff_t(first)));
                }
                break;
            }
            case 3: // one byte damaged
                if (!batch.empty())
                    batch[Script->Byte() % batch.size()] ^= static_cast<std::uint8_t>(Script->Byte() | 1);
                Deliver(batch);
                break;
            case 4: // another command, items and numbers kept
                Deliver(Rebuilt(batch, kCommands[Script->Byte() % std::size(kCommands)], -1, -1));
                break;
            case 5: // other numbers (in the clear header)
                Deliver(Rebuilt(batch, nullptr, Script->Byte() % 12, Script->Byte() % 12));
                break;
            case 6: // bytes of the script's choosing
                Deliver(Script->Bytes(Script->Byte() % 64));
                break;
            case 7: // twice
                m_pending.push_front(batch);
                Deliver(batch);
                break;
            case 8: // a packet nobody asked for first
                m_pending.push_front(batch);
                Deliver(MakePacket(Script->Byte()));
                break;
            }
        }
    }

    void Pause(int) override {}

    // Replies the device gave that the tool has not received yet (late replies
    // reach the next exchange, as on a real line).
    std::size_t Pending() const { return m_pending.size(); }

private:
    void Deliver(const TByteArray& batch) {
        Log.push_back(MakeRecord(false, batch));
        deliver(batch);
    }

    // The reply with another command and/or other numbers; unparsable bytes
    // stay as they are.
    static TByteArray Rebuilt(const TByteArray& batch, const char* command, int count, int number) {
        try {
            TPacket packet = PacketParserInstance().Parse(batch);
            return DeviceEmulator::BuildReply(command ? command : packet.Command, packet.Items,
                                              static_cast<std::uint8_t>(count < 0 ? packet.PacketCount : count),
                                              static_cast<std::uint8_t>(number < 0 ? packet.PacketNumber : number));
        } catch (const std::exception&) {
            return batch;
        }
    }

    // A whole packet of the script's choosing: a reply word, a status reply
    // (perhaps of another model), or a settings group with any numbers.
    TByteArray MakePacket(std::uint8_t kind) {
        switch (kind % 4) {
        case 0:
            return DeviceEmulator::BuildReply(kCommands[Script->Byte() % std::size(kCommands)]);
        case 1:
            return Device.StatusReply();
        case 2: {
            const std::uint8_t count = Script->Byte() % 12;
            const std::uint8_t number = Script->Byte() % 12;
            return DeviceEmulator::BuildReply("F3", Device.group(Script->Byte() % 10), count, number);
        }
        default:
            return DeviceEmulator::BuildReply("F1", {{"000", "Dev: N05"}, {"002", "Ver: 1.12"}});
        }
    }

    std::deque<TByteArray> m_pending;
};

class TWindow final : public IWindowServices {
public:
    TScriptedLink* Link = nullptr;
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    void PostMessageText(const QString&) override {}
    // The window closes the link on "ABORT".
    void HandleAbort() override { Link->Open = false; }
    QString Lookup(const QString& key) override { return key; }
};

class THost final : public IWorkflowHost, public IFirmwareUpdateHost {
public:
    TCatalogue* Catalogue = nullptr;
    TLoginState* Login = nullptr;

    QString Lookup(const QString& key) override { return key; }
    // A refused code is not typed again: the workflow ends.
    bool AskAccessCode(std::string&, bool&) override { return false; }
    void ShowWaitWindow() override {}
    void EndWaitWindow() override {}
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    bool Confirm(const QString&) override { return true; }
    bool ConfirmRestore(const QString&, const QString&) override { return true; }
    void FocusField(QWidget*, QWidget*, bool) override {}
    void SetIdleTimer(bool) override {}
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}

    QString DeviceModel() const override { return QString::fromStdString(Catalogue->ModelText()); }
    std::string AccessCode() const override { return Login->AccessCode(); }
    void ShowFirmwareFile(const QString&) override {}
    void SetStartEnabled(bool) override {}
    void SetBusy(bool) override {}
    void ShowProgress(const TFirmwareProgress&) override {}
    bool WantBackup(const QString&) override { return false; }
};

// Everything lives until the process ends and is never torn down (see
// fuzz_settingsfile: Qt's font caches would be blamed on the last input).
struct TSession {
    QApplication* App;
    QTemporaryDir* Folder;
    TScriptedLink Link;
    TWindow Window;
    THost Host;
    THeadlessPages* Pages;
    TCatalogue* Catalogue;
    TLoginState Login;
    TDataCommunication* Comm;
    TConfigurationFlow* Flow;
    TFirmware Firmware;
    TFirmwareUpdate* Update;
    std::vector<TPacket> Handled; // packets handed to the pages, in order

    TSession() {
        static int argc = 1;
        static char name[] = "fuzz_session";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        App = new QApplication(argc, argv);
        Folder = new QTemporaryDir;
        // One small firmware file per model the emulator plays.
        for (const char* code : {"N20", "N20D", "N20_3G", "NF20", "N20F", "N05", "N3"}) {
            std::ofstream out(Folder->filePath(QStringLiteral("%1_0109.prg").arg(QLatin1String(code))).toStdString(),
                              std::ios::binary);
            out << "01.0A\r\n";
            for (int i = 0; i < 2 * 520; ++i) {
                static const char kHex[] = "0123456789ABCDEF";
                const int b = (i * 13 + 7) & 0xFF;
                out << kHex[b >> 4] << kHex[b & 15] << ' ';
            }
            out << "\r\n";
        }
        Window.Link = &Link;
        Pages = new THeadlessPages;
        TCatalogueServices services;
        services.Lookup = [](const QString& key) { return key; };
        services.FullAccess = [this] { return Login.FullAccess(); };
        services.DeviceVersion = [this](const std::string& version) { Comm->DeviceVersionField = version; };
        services.ResolveHost = [](const QString&) { return QStringLiteral("0"); };
        Catalogue = new TCatalogue(Pages->Controls(), services, App);
        Comm = new TDataCommunication(&Link, nullptr, &Window);
        Comm->PacketHandler = [this](const TPacket& packet) {
            Handled.push_back(packet);
            Catalogue->DispatchReply(packet);
        };
        Comm->SetClock(&Link);
        Host.Catalogue = Catalogue;
        Host.Login = &Login;
        Flow = new TConfigurationFlow(*Comm, *Catalogue, Login, Host);
        Update = new TFirmwareUpdate(Comm, &Firmware, &Host);
    }

    QString FirmwareFile(const QString& model) const {
        return Folder->filePath(TFirmwareUpdate::ModelCode(model) + QStringLiteral("_0109.prg"));
    }
};

TSession& Session() {
    static TSession* session = new TSession;
    return *session;
}

// What the pages would save (without the file's own checks), and the identity.
std::string Snapshot(const TSession& s) {
    std::string out = s.Catalogue->ModelText() + '\n';
    for (const TPacket& packet : BuildSettingsPackets(*s.Catalogue)) {
        for (const TPacketData& item : packet.Items)
            out += item.Id + '=' + item.Value + '\n';
        out += '\n';
    }
    return out;
}

// The first delivery after request `index` that the exchange acts on: with a
// reply word awaited, data packets are passed by (the tool drops them).
const TRecord* DecisiveReply(const std::vector<TRecord>& log, std::size_t index, bool replyWord) {
    for (std::size_t i = index + 1; i < log.size() && !log[i].request; ++i)
        if (!replyWord || !log[i].parsed || IsReplyWord(log[i].packet.Command))
            return &log[i];
    return nullptr;
}

bool Is(const TRecord* reply, const char* command) {
    return reply && reply->parsed && reply->packet.Command == command;
}

const std::string& CommandOf(const TRecord& request) {
    return request.packet.Command;
}

// The request, or its repeat "FE" with these numbers.
std::function<bool(const TRecord&)> RequestOrRepeat(std::initializer_list<const char*> commands, int count,
                                                   int number) {
    std::vector<std::string> names(commands.begin(), commands.end());
    return [names, count, number](const TRecord& record) {
        const TPacket& p = record.packet;
        if (p.Command == "FE")
            return p.PacketCount == count && p.PacketNumber == number;
        return std::find(names.begin(), names.end(), p.Command) != names.end();
    };
}

// A successful read: the pages got N settings groups numbered 1..N of N, and
// each request of the read was answered by the packet that moved it on.
void CheckRead(const TSession& s, std::size_t handledFrom, std::size_t logFrom) {
    const std::size_t n = s.Handled.size() - handledFrom;
    check(n >= 1, "a read reported success without packets");
    for (std::size_t k = 0; k < n; ++k) {
        const TPacket& p = s.Handled[handledFrom + k];
        check(p.Command == "F3", "a read handed a packet other than F3 to the pages");
        check(p.PacketNumber == k + 1 && p.PacketCount == n, "a read handed packets out of order");
    }
    std::size_t asked = 0;
    for (std::size_t i = logFrom; i < s.Link.Log.size(); ++i) {
        if (!s.Link.Log[i].request)
            continue;
        const std::string command = CommandOf(s.Link.Log[i]);
        if (command != "F2" && command != "F5" && command != "FF")
            continue;
        if (++asked > n)
            break; // the closing acknowledge gets no reply
        const TRecord* reply = DecisiveReply(s.Link.Log, i, false);
        check(Is(reply, "F3") && reply->packet.PacketNumber == asked && reply->packet.PacketCount == n,
              "a read reported success without every settings group");
    }
    check(asked >= n, "a read reported success with fewer requests than packets");
}

// The last request for the same thing (the attempts of one exchange repeat it)
// must have been answered with one of the commands.
void CheckAnswered(const TSession& s, std::size_t logFrom, const std::function<bool(const TRecord&)>& isRequest,
                   bool replyWord, std::initializer_list<const char*> commands, const char* what) {
    std::size_t last = 0;
    bool found = false;
    for (std::size_t i = logFrom; i < s.Link.Log.size(); ++i)
        if (s.Link.Log[i].request && isRequest(s.Link.Log[i])) {
            last = i;
            found = true;
        }
    check(found, what);
    const TRecord* reply = DecisiveReply(s.Link.Log, last, replyWord);
    bool ok = false;
    for (const char* command : commands)
        ok = ok || Is(reply, command);
    check(ok, what);
}

void RunOperation(TSession& s, std::uint8_t op) {
    const std::size_t handledFrom = s.Handled.size();
    const std::size_t logFrom = s.Link.Log.size();
    // A link the device closed ("ABORT") is opened again, as the user would.
    s.Link.Open = true;
    s.Comm->LinkMode = TLinkMode::Serial;

    switch (op % 7) {
    case 0: { // status query
        const bool ok = s.Flow->StatusBtnClick() == TFlowResult::Done;
        for (std::size_t i = handledFrom; i < s.Handled.size(); ++i)
            check(s.Handled[i].Command == "F1", "a status query handed a packet other than F1 to the pages");
        if (ok) {
            check(s.Handled.size() == handledFrom + 1, "a status query reported success without the identity");
            CheckAnswered(s, logFrom, RequestOrRepeat({"F0"}, -1, -1), false, {"F1"},
                          "a status query reported success without an F1 reply");
        }
        break;
    }
    case 1:   // read
    case 2: { // restore
        const bool restore = op % 7 == 2;
        const std::string before = Snapshot(s);
        s.Login.SetAccessCode(s.Link.Device.accessCode());
        s.Login.SetRememberAccessCode(true);
        const bool ok = (restore ? s.Flow->RestoreBtnClick() : s.Flow->ReadBtnClick()) == TFlowResult::Done;
        if (ok) {
            CheckRead(s, handledFrom, logFrom);
        } else {
            check(s.Handled.size() == handledFrom, "a failed read handed packets to the pages");
            check(Snapshot(s) == before, "a failed read changed the pages");
        }
        break;
    }
    case 3: { // read, then write the pages back
        s.Login.SetAccessCode(s.Link.Device.accessCode());
        s.Login.SetRememberAccessCode(true);
        const bool read = s.Flow->ReadBtnClick() == TFlowResult::Done;
        const std::size_t writeFrom = s.Link.Log.size();
        bool onlyGroups = true;
        for (std::size_t i = handledFrom; i < s.Handled.size(); ++i)
            onlyGroups = onlyGroups && s.Handled[i].Command == "F3";
        if (!read)
            break;
        CheckRead(s, handledFrom, logFrom);
        const bool written = s.Flow->WriteBtnClick() == TFlowResult::Done;
        bool sent = false;
        for (std::size_t i = writeFrom; i < s.Link.Log.size(); ++i)
            if (s.Link.Log[i].request && CommandOf(s.Link.Log[i]) == "F4") {
                sent = true;
                if (written) {
                    const TRecord* reply = DecisiveReply(s.Link.Log, i, true);
                    check(Is(reply, "OK"), "a write reported success without OK for every packet");
                }
            }
        check(!sent || onlyGroups, "a write sent groups built from a packet that was not F3");
        check(!written || sent, "a write reported success without sending");
        break;
    }
    case 4: { // firmware update
        const QString model = s.Host.DeviceModel();
        if (!TFirmwareUpdate::ModelKnown(model) ||
            s.Update->SelectFirmwareFile(s.FirmwareFile(model)) != TFirmwareUpdate::TChoice::Accepted) {
            check(s.Update->Start() != TFirmwareUpdate::TOutcome::Written, "firmware sent to an unknown model");
            check(s.Link.Log.size() == logFrom, "firmware start request sent to an unknown model");
            break;
        }
        s.Login.SetAccessCode(s.Link.Device.accessCode());
        const TFirmwareUpdate::TOutcome outcome = s.Update->Start();
        if (outcome == TFirmwareUpdate::TOutcome::Written) {
            CheckAnswered(s, logFrom, RequestOrRepeat({"FA"}, 1, 1), true, {"OK", "READY"},
                          "a firmware update reported success without the start accepted");
            const int count = s.Firmware.PacketCount();
            TByteArray packet;
            for (int i = 0; i < count; ++i) {
                s.Firmware.GetFirmwarePacket(i, packet);
                const auto repeat = RequestOrRepeat({}, count, i + 1);
                CheckAnswered(
                    s, logFrom, [&](const TRecord& r) { return r.bytes == packet || repeat(r); }, true, {"OK"},
                    "a firmware update reported success without OK for every packet");
            }
        } else if (outcome == TFirmwareUpdate::TOutcome::VersionDeclined) {
            CheckAnswered(s, logFrom, RequestOrRepeat({"FA"}, 1, 1), true, {"VERNROK"},
                          "a firmware update reported a declined version without VERNROK");
        }
        break;
    }
    case 5: { // remote wake-up
        s.Comm->LinkMode = TLinkMode::Tcp;
        s.Comm->RemoteSendHook = [&s](const TByteArray& bytes) { s.Link.write(bytes); };
        s.Comm->RemoteAttempts = 3;
        const bool ok = s.Comm->ConnectRemote();
        for (std::size_t i = handledFrom; i < s.Handled.size(); ++i)
            check(s.Handled[i].Command == "F1", "a wake-up handed a packet other than F1 to the pages");
        if (ok)
            CheckAnswered(s, logFrom, RequestOrRepeat({"wake"}, 1, 1), false, {"F1"},
                          "a wake-up reported success without an F1 reply");
        break;
    }
    case 6: { // remote restart
        s.Comm->LinkMode = TLinkMode::Tcp;
        s.Comm->RemoteSendHook = [&s](const TByteArray& bytes) { s.Link.write(bytes); };
        s.Comm->RemoteAttempts = 3;
        if (s.Comm->RestartRemote(s.Link.Device.accessCode()))
            CheckAnswered(s, logFrom, RequestOrRepeat({"FB"}, 1, 1), true, {"OK"},
                          "a restart reported success without OK");
        break;
    }
    }
    check(s.Comm->State == TCommState::Idle, "the link is not idle after an operation");
    check(!s.Comm->IsBusy() && !s.Flow->Running() && !s.Update->Running(), "an operation is left running");
}

} // namespace

// Fontconfig keeps a few blocks of its own configuration past the end of the
// process; they are no fault of the code under test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TSession& s = Session();
    TScript script(data, size);
    s.Link.Script = &script;
    s.Link.Reset();
    static const EmulatorFamily kFamilies[] = {EmulatorFamily::N20,  EmulatorFamily::N20D, EmulatorFamily::N20_3G,
                                               EmulatorFamily::NF20, EmulatorFamily::N20F, EmulatorFamily::N05,
                                               EmulatorFamily::N3};
    const std::uint8_t setup = script.Byte();
    // The device starts as it left the factory.
    s.Link.Device.setFamily(kFamilies[setup % std::size(kFamilies)]);
    s.Link.Device.setFirmwareAnswer(static_cast<FirmwareAnswer>((setup / 8) % 3));
    // The pages start from this device's configuration, as after a connect and
    // a read. Filling them is most of the time an input takes, so they are
    // filled again only when they show another device (or the input asks for
    // it with the high bit of its first byte): the values a session leaves on
    // them are this device's factory values or values it read from it.
    const DeviceEmulator& device = s.Link.Device;
    if (s.Catalogue->ModelText() != device.modelText() || s.Comm->DeviceVersionField != device.version() ||
        (setup & 0x80) != 0) {
        s.Catalogue->DispatchReply("F1", {{"000", device.modelText()}, {"001", device.serial()},
                                          {"002", device.version()}, {"003", device.imei()}});
        for (int group = 0; group <= 9; ++group)
            if (!device.group(group).empty())
                s.Catalogue->DispatchReply("F3", device.group(group));
    }
    s.Handled.clear();
    s.Login.SetSettingsRead(false);
    PacketTimeout = kDefaultPacketTimeout;
    for (int operations = 0; operations < 6 && !script.Empty(); ++operations)
        RunOperation(s, script.Byte());
    return 0;
}
