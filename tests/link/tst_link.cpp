// The data communication against the device emulator, and the emulator itself.

#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"
#include "ScriptedPrompts.h"
#include "TempSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

// Tests the data communication (TDataCommunication) against a DeviceEmulator reached through an
// in-process EmulatorTransport, and then tests the emulator on its own. Most tests build a Rig and
// may inject a fault into a numbered device reply. Each then runs one operation: read, status,
// write, firmware or remote. Checks cover the return value, StatusKey and its arguments, posted
// messages, the requests the device logged and the final Idle state. init shortens the global
// PacketTimeout before every test and cleanup restores it, so a test that changes it leaves no
// trace. The two metatype declarations let TCommState and FirmwareAnswer sit in QTest data
// columns.
Q_DECLARE_METATYPE(TCommState)
Q_DECLARE_METATYPE(FirmwareAnswer)

namespace {

// Milliseconds that init installs as PacketTimeout. A silent device therefore fails an exchange
// after this long, and the timeout test bounds the wait between this value and twice it plus 200.
constexpr int kShortTimeout = 300;
// The code the emulator accepts by default; tests that pass any other code expect
// ErrorWrongPassword.
const std::string kCode = DeviceEmulator::kDefaultAccessCode;

// The window services as a test sees them: records lines, posted texts and aborts,
// and counts how often the debug log's visibility was asked.
class TestWindow : public IWindowServices {
public:
    // What DebugVisible answers; while false the debug-log tests expect not a single line to be
    // added.
    bool visible = false;
    // Mutable because DebugVisible is const yet must count. The hidden-log test uses the count to
    // show the log was asked about and then stayed empty.
    mutable int visibilityQueries = 0;
    std::vector<std::string> lines;
    QStringList posted;
    // Incremented before onAbort runs, so a handler that throws or closes the port still leaves
    // the count at 1, as the abort tests check.
    int aborts = 0;
    std::function<void()> onAbort;

    bool DebugVisible() const override {
        ++visibilityQueries;
        return visible;
    }
    void AddDebugLine(const std::string& line) override { lines.push_back(line); }
    void PostMessageText(const QString& text) override { posted << text; }
    void HandleAbort() override {
        ++aborts;
        if (onAbort)
            onAbort();
    }
    // The "T:" prefix lets a test tell a translated key from raw text, e.g. the posted
    // "T:ErrorReceivingPackets".
    QString Lookup(const QString& key) override { return QStringLiteral("T:") + key; }
};

// Keeps the last minimum, maximum and position it was given; -1 means never set, which the
// firmware tests use to show that progress never started.
class TestGauge : public IGauge {
public:
    int minimum = -1, maximum = -1, position = -1;
    void SetMinimum(int v) override { minimum = v; }
    void SetMaximum(int v) override { maximum = v; }
    void SetPosition(int v) override { position = v; }
};

// A device, the in-process link to it, a window and the data communication on them.
struct Rig {
    // Members are built in declaration order: the device before the port that takes its address,
    // and the window and delivered before comm, which refers to them.
    DeviceEmulator device;
    EmulatorTransport port{&device};
    TestWindow window;
    std::vector<TPacket> delivered;
    std::function<void(const TPacket&)> onPacket;
    // The packet handler first records each packet and then calls onPacket. Tests set onPacket to
    // throw, to check how a failing handler ends an operation.
    TDataCommunication comm{&port,
                            [this](const TPacket& p) {
                                delivered.push_back(p);
                                if (onPacket)
                                    onPacket(p);
                            },
                            &window};
    // Serial is the mode in which exchanges go straight through the port. Other tests switch to
    // None, where nothing is sent, or Tcp, where bytes go through RemoteSendHook.
    Rig() { comm.LinkMode = TLinkMode::Serial; }

    // The groups the device holds, as many as asked (1 to 10), each with two items.
    void useGroups(int count) {
        // All ten groups are written, so groups at or beyond count are emptied even if the device
        // started with them filled.
        for (int g = 0; g < 10; ++g) {
            TPacketDataArray items;
            if (g < count) {
                const std::string digit(1, static_cast<char>('0' + g));
                // Group g gets ids g10 and g11 with values Ag and Bg; e.g. count 3 fills
                // "010"/"011", "110"/"111" and "210"/"211" with A0/B0, A1/B1 and A2/B2.
                items = {{digit + "10", "A" + digit}, {digit + "11", "B" + digit}};
            }
            device.setGroup(g, items);
        }
    }

    // Processes events until the port has delivered `count` more batches.
    bool waitForBatches(int count) {
        // The spy counts only batches delivered after it is made. Each further batch gets its own
        // 1000 ms wait, and one wait that times out makes the whole call return false.
        QSignalSpy spy(&port, &EmulatorTransport::batchDelivered);
        while (spy.count() < count)
            if (!spy.wait(1000))
                return false;
        return true;
    }

    // Keeps only logged requests the emulator parsed whose command matches, in the order they
    // arrived; unparsed requests never count.
    std::vector<EmulatorRequest> requestsWith(const std::string& command) const {
        std::vector<EmulatorRequest> out;
        for (const EmulatorRequest& r : device.requests())
            if (r.parsed && r.packet.Command == command)
                out.push_back(r);
        return out;
    }
};

// A transport that answers inside write(), before the write returns.
class SynchronousTransport : public ITransport {
public:
    DeviceEmulator device;
    // Each piece of every reply is delivered before write returns, so the reply has been handled
    // before the communication starts to wait.
    void write(const TByteArray& bytes) override {
        for (const EmulatorReply& reply : device.feed(bytes))
            for (const TByteArray& piece : reply.pieces)
                deliver(piece);
    }
};

// Joins the parts in the given order into one buffer.
TByteArray concat(std::initializer_list<TByteArray> parts) {
    TByteArray out;
    for (const TByteArray& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads an emulator reply with the shared packet parser, so tests can check its command.
TPacket parse(const TByteArray& bytes) {
    return PacketParserInstance().Parse(bytes);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, and init and cleanup wrap every test.
class TestLink : public QObject {
    Q_OBJECT

    int m_savedTimeout = kDefaultPacketTimeout;
    // Holds the firmware files; every makeFirmware call writes the same file name, so each call
    // replaces the file of the one before.
    QTemporaryDir m_dir;

    // A firmware file of `packets` packets of 520 bytes, loaded; each packet starts
    // with `start` when given.
    std::unique_ptr<TFirmware> makeFirmware(int packets, const TByteArray& start = {}) {
        const std::string path = (m_dir.path() + QStringLiteral("/N20D_010A.prg")).toStdString();
        std::ofstream out(path, std::ios::binary);
        // The first line is the version text; firmwareStart_answer expects the device to be asked
        // for version "010A".
        out << "01.0A\r\n";
        static const char kHex[] = "0123456789ABCDEF";
        // Writes packets times 520 bytes as space-separated hex pairs on one line; e.g. 3 packets
        // give 1560 bytes.
        for (int i = 0; i < packets * 520; ++i) {
            // A fixed pattern: i = 0 gives 0x55 and i = 1 gives 0x5C.
            int b = (i * 7 + 0x55) & 0xFF;
            // i % 520 is the offset inside its packet, so the first start.size() bytes of every
            // packet are replaced by start.
            if (static_cast<std::size_t>(i % 520) < start.size())
                b = start[static_cast<std::size_t>(i % 520)];
            // High nibble, then low nibble, then a space: 0x5C is written as "5C ".
            out << kHex[b >> 4] << kHex[b & 15] << ' ';
        }
        out << "\r\n";
        // Closing flushes the file before LoadFirmware reads it.
        out.close();
        auto firmware = std::make_unique<TFirmware>();
        // Null on a load failure; callers check it with QVERIFY before use.
        if (!firmware->LoadFirmware(path))
            return nullptr;
        return firmware;
    }

private slots:
    // Runs before every test: saves the global PacketTimeout and shortens it, so drop and silent
    // faults fail quickly.
    void init() {
        m_savedTimeout = PacketTimeout;
        PacketTimeout = kShortTimeout;
    }
    // Runs after every test, including those that set PacketTimeout themselves.
    void cleanup() { PacketTimeout = m_savedTimeout; }

    // ---- reads ---------------------------------------------------------------

    void readSettings_acknowledgesEachPacket_andDeliversAllInOrder_data() {
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("restore");
        // A read of one packet expects no FF acknowledge at all.
        QTest::newRow("single packet sends no FF") << 1 << false;
        QTest::newRow("three packets") << 3 << false;
        QTest::newRow("ten packets") << 10 << false;
        QTest::newRow("restore, three packets") << 3 << true;
    }
    void readSettings_acknowledgesEachPacket_andDeliversAllInOrder() {
        QFETCH(int, groups);
        QFETCH(bool, restore);
        Rig rig;
        int expected = groups;
        // The restore rows expect the factory groups of N20, counting only the factory groups that
        // are not empty.
        if (restore) {
            // F5 must bring back the factory groups, not the ones the device holds now.
            rig.device.setFamily(EmulatorFamily::N20);
            const auto factory = DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20);
            expected = static_cast<int>(std::count_if(factory.begin(), factory.end(),
                                                      [](const TPacketDataArray& g) { return !g.empty(); }));
        }
        // Filling the groups after choosing the family makes the device's current groups differ
        // from the factory ones, so a restore that returned current groups would fail.
        rig.useGroups(groups);

        // The closing FF gets no reply. If the read waited for one it would take about 3000 ms, so
        // it must finish under 1500.
        PacketTimeout = 3000; // the closing FF gets no reply: the read must not wait for one
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.comm.ReadSettings(kCode, true, restore));
        QVERIFY(clock.elapsed() < 1500);

        QCOMPARE(rig.comm.State, TCommState::Idle);
        QCOMPARE(rig.comm.StatusKey, std::string());
        QVERIFY(rig.window.posted.isEmpty());

        const auto commands = rig.device.requestCommands();
        // A normal read starts with F2 and a restore with F5.
        QCOMPARE(commands.front(), std::string(restore ? "F5" : "F2"));
        const auto acks = rig.requestsWith("FF");
        // Every packet of a multi-packet read is acknowledged, the last one included. For 3
        // packets the device gets FF(3,1), FF(3,2) and FF(3,3), each carrying the total count and
        // the packet number.
        QCOMPARE(static_cast<int>(acks.size()), expected == 1 ? 0 : expected);
        for (std::size_t i = 0; i < acks.size(); ++i) {
            QCOMPARE(static_cast<int>(acks[i].packet.PacketCount), expected);
            QCOMPARE(static_cast<int>(acks[i].packet.PacketNumber), static_cast<int>(i + 1));
        }

        // Every packet is delivered in order, numbered 1 to N, and each is a settings group F3.
        QCOMPARE(static_cast<int>(rig.delivered.size()), expected);
        for (int k = 0; k < expected; ++k) {
            QCOMPARE(static_cast<int>(rig.delivered[k].PacketNumber), k + 1);
            QCOMPARE(rig.delivered[k].Command, std::string("F3"));
        }
        // The items of the last delivered packet must be the device's last filled group; for a
        // restore, the first delivered packet must be factory group 0.
        if (!restore)
            QCOMPARE(rig.delivered.back().Items, rig.device.group(groups - 1));
        else
            QCOMPARE(rig.delivered.front().Items,
                     DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20)[0]);
    }

    void readSettings_packetOutOfOrder_failsWithNumbersNamedAndDeliversNothing_data() {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("value");
        // numbers lists the packet number and count that came, then the number and count that were
        // expected.
        QTest::addColumn<QStringList>("numbers"); // sent number and count, expected number and count
        QTest::addColumn<int>("acknowledges");
        // The answer to FF(4,1) says "packet 3".
        QTest::newRow("second reply numbered 3") << 2 << "renumber" << 3 << QStringList{"3", "4", "2", "4"} << 1;
        // Packets 2..N belong to the same read of N packets.
        QTest::newRow("second reply of 5 packets") << 2 << "recount" << 5 << QStringList{"2", "5", "2", "4"} << 1;
        // Reply 4 answers FF(4,3) but claims a total of 3, so the arguments are 4, 3, 4, 4 after
        // three acknowledges.
        QTest::newRow("last reply of 3 packets") << 4 << "recount" << 3 << QStringList{"4", "3", "4", "4"} << 3;
        // A first reply numbered 2 is refused before any FF is sent.
        QTest::newRow("first reply numbered 2") << 1 << "renumber" << 2 << QStringList{"2", "4", "1", "4"} << 0;
    }
    void readSettings_packetOutOfOrder_failsWithNumbersNamedAndDeliversNothing() {
        QFETCH(int, reply);
        QFETCH(QString, fault);
        QFETCH(int, value);
        QFETCH(QStringList, numbers);
        QFETCH(int, acknowledges);
        Rig rig;
        rig.useGroups(4);
        // The fault is named by its text and aimed at a reply by its 1-based number.
        QVERIFY(rig.device.injectFault(fault.toStdString(), reply, value));
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(rig.comm.StatusKey, std::string("WrongPacketNumber"));
        QCOMPARE(rig.comm.StatusArguments(), numbers);
        // A read that fails with errors reported posts exactly one translated message.
        QCOMPARE(rig.window.posted, QStringList{QStringLiteral("T:ErrorReceivingPackets")});
        QVERIFY(rig.delivered.empty());
        QCOMPARE(rig.comm.State, TCommState::Idle);
        // Nothing after the bad packet.
        QCOMPARE(rig.requestsWith("FF").size(), std::size_t(acknowledges));
    }

    // Only a settings group "F3" answers a read: any other packet in its place
    // (a status reply, a request echoed, garbage in the command line) ends it.
    void readSettings_packetOfAnotherKind_failsWithTheReplyNamed_data() {
        // command replaces the command line of the chosen reply; shown is how the status arguments
        // must name it.
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("shown"); // how the message names the reply
        QTest::newRow("first packet F1") << 1 << "F1" << false << "\"F1\"";
        QTest::newRow("restore, first packet F1") << 1 << "F1" << true << "\"F1\"";
        QTest::newRow("second packet FF") << 2 << "FF" << false << "\"FF\"";
        QTest::newRow("second packet F2") << 2 << "F2" << false << "\"F2\"";
        QTest::newRow("third packet f3") << 3 << "f3" << false << "\"f3\"";
        QTest::newRow("last packet Z") << 4 << "Z" << false << "\"Z\"";
        QTest::newRow("second packet an item line") << 2 << "010Office" << false << "\"010Office\"";
        // The escape byte appears as \x1B in the argument, so control bytes from the device never
        // reach the message as they are.
        QTest::newRow("second packet with an escape") << 2 << "Z\x1b[2J" << false << "\"Z\\x1B[2J\"";
    }
    void readSettings_packetOfAnotherKind_failsWithTheReplyNamed() {
        QFETCH(int, reply);
        QFETCH(QString, command);
        QFETCH(bool, restore);
        QFETCH(QString, shown);
        Rig rig;
        rig.useGroups(4);
        // This overload takes the fault as an enum and the replacement command text as its last
        // argument.
        rig.device.injectFault(EmulatorFault::Command, reply, 0, command.toStdString());
        QVERIFY(!rig.comm.ReadSettings(kCode, true, restore));
        QCOMPARE(rig.comm.StatusKey, std::string("UnexpectedReply"));
        // The arguments name the reply that came, quoted, and then the expected "F3".
        QCOMPARE(rig.comm.StatusArguments(), (QStringList{shown, QStringLiteral("\"F3\"")}));
        QVERIFY(rig.delivered.empty());
        QCOMPARE(rig.window.posted.size(), 1);
        QCOMPARE(rig.comm.State, TCommState::Idle);
        // Only packets accepted before the bad one are acknowledged; e.g. a bad reply 4 leaves 3
        // FF requests.
        QCOMPARE(static_cast<int>(rig.requestsWith("FF").size()), reply - 1);
    }

    void readSettings_emptyCommand_failsAsAReplyOfAnotherKind() {
        Rig rig;
        // The silent device sends nothing itself; the only reply is the one pushed onto the port.
        rig.device.setSilent(true);
        // A payload without a single line: no command at all.
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply(""), 20);
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(rig.comm.StatusKey, std::string("UnexpectedReply"));
        // A command-less reply is named as a pair of quotes with nothing between them.
        QCOMPARE(rig.comm.StatusArguments().front(), QStringLiteral("\"\""));
        QVERIFY(rig.delivered.empty());
    }

    void readSettings_failures_data() {
        QTest::addColumn<QString>("fault");
        // faultAt is the 1-based number of the reply the fault hits.
        QTest::addColumn<int>("faultAt");
        QTest::addColumn<bool>("wrongCode");
        QTest::addColumn<bool>("reportErrors");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("posted");
        QTest::newRow("wrong code") << "" << 0 << true << true << "ErrorWrongPassword" << true;
        QTest::newRow("wrong code, errors not reported")
            << "" << 0 << true << false << "ErrorWrongPassword" << false;
        QTest::newRow("no first reply") << "drop" << 1 << false << true << "ErrorNoResponse" << true;
        // Even with reportErrors false, a lost second reply still posts one message.
        QTest::newRow("no second reply") << "drop" << 2 << false << false << "ErrorNoResponse" << true;
        QTest::newRow("unreadable second reply")
            << "corrupt" << 2 << false << true << "ReceivedInvalidData" << true;
        QTest::newRow("abort instead of third") << "abort" << 3 << false << true << "ErrorAbort" << true;
    }
    void readSettings_failures() {
        QFETCH(QString, fault);
        QFETCH(int, faultAt);
        QFETCH(bool, wrongCode);
        QFETCH(bool, reportErrors);
        QFETCH(QString, key);
        QFETCH(bool, posted);
        Rig rig;
        rig.useGroups(4);
        if (!fault.isEmpty())
            QVERIFY(rig.device.injectFault(fault.toStdString(), faultAt));
        // Any code other than kCode makes the emulator answer WRONG.
        QVERIFY(!rig.comm.ReadSettings(wrongCode ? "999900" : kCode, reportErrors, false));
        QCOMPARE(rig.comm.StatusKey, key.toStdString());
        QCOMPARE(rig.window.posted.size(), posted ? 1 : 0);
        QVERIFY(rig.delivered.empty());
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    void readSettings_firstReplyOfZeroPackets_failsWithoutAcknowledge() {
        Rig rig;
        rig.device.setSilent(true);
        // The pushed F3 claims packet 1 of 0 packets.
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("F3", {{"010", "1"}}, 0, 1), 20);
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(rig.comm.StatusKey, std::string("WrongPacketNumber"));
        // A count of zero is a wrong numbering: number 1 of 0 came, 1 of 1 was expected. No FF is
        // sent.
        QCOMPARE(rig.comm.StatusArguments(), (QStringList{"1", "0", "1", "1"}));
        QVERIFY(rig.delivered.empty());
        QVERIFY(rig.requestsWith("FF").empty());
        QCOMPARE(rig.window.posted.size(), 1);
    }

    void readSettings_handlerThrows_failsAndEndsIdle() {
        Rig rig;
        rig.useGroups(2);
        // A throwing packet handler turns a successful read into ReceivedInvalidData, and the read
        // still ends Idle with one message posted.
        rig.onPacket = [](const TPacket&) { throw std::runtime_error("bad"); };
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(rig.comm.State, TCommState::Idle);
        QCOMPARE(rig.comm.StatusKey, std::string("ReceivedInvalidData"));
        QCOMPARE(rig.window.posted.size(), 1);
    }

    // ---- reception -----------------------------------------------------------

    void dataPacket_isStoredDeliveredOrDroppedByState_data() {
        // A data packet that arrives in each state: only WaitingData stores it in LastPacket, and
        // only WaitingDelivery hands it to the handler. Both then move to DataReceived, and every
        // other state leaves it alone.
        QTest::addColumn<TCommState>("state");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<TCommState>("after");
        QTest::newRow("idle: dropped") << TCommState::Idle << false << false << TCommState::Idle;
        QTest::newRow("waiting answer: dropped")
            << TCommState::WaitingAnswer << false << false << TCommState::WaitingAnswer;
        QTest::newRow("data received: dropped")
            << TCommState::DataReceived << false << false << TCommState::DataReceived;
        QTest::newRow("waiting data: stored")
            << TCommState::WaitingData << true << false << TCommState::DataReceived;
        QTest::newRow("waiting delivery: delivered")
            << TCommState::WaitingDelivery << false << true << TCommState::DataReceived;
    }
    void dataPacket_isStoredDeliveredOrDroppedByState() {
        QFETCH(TCommState, state);
        QFETCH(bool, stored);
        QFETCH(bool, delivered);
        QFETCH(TCommState, after);
        Rig rig;
        rig.comm.State = state;
        // The state is forced directly, and the packet comes unasked, as F3 with one item.
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("F3", {{"510", "x"}}, 2, 2));
        QVERIFY(rig.waitForBatches(1));
        QCOMPARE(rig.comm.State, after);
        QCOMPARE(rig.comm.LastPacket.Items.size(), std::size_t(stored ? 1 : 0));
        QCOMPARE(rig.delivered.size(), std::size_t(delivered ? 1 : 0));
    }

    // A reply word arriving between operations sets the matching state directly.
    void replyWord_changesStateBetweenOperations_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<TCommState>("state");
        QTest::newRow("OK") << "OK" << TCommState::ResponseOK;
        QTest::newRow("WRONG") << "WRONG" << TCommState::ErrorWrongPassword;
        QTest::newRow("CRCERROR") << "CRCERROR" << TCommState::ErrorCRC;
        QTest::newRow("VERNROK") << "VERNROK" << TCommState::VersionOK;
        QTest::newRow("READY") << "READY" << TCommState::Ready;
        QTest::newRow("ABORT") << "ABORT" << TCommState::ErrorAbort;
        QTest::newRow("unparsable") << "" << TCommState::ReceivedInvalidData;
    }
    void replyWord_changesStateBetweenOperations() {
        QFETCH(QString, word);
        QFETCH(TCommState, state);
        Rig rig;
        const TByteArray bytes =
            word.isEmpty() ? TByteArray{0x02, 0x01, 0x01} : DeviceEmulator::BuildReply(word.toStdString());
        rig.port.pushUnsolicited(bytes);
        QVERIFY(rig.waitForBatches(1));
        QCOMPARE(rig.comm.State, state);
        // Only ABORT calls the window's abort handler.
        QCOMPARE(rig.window.aborts, word == QLatin1String("ABORT") ? 1 : 0);
    }

    // An abort handler that throws is still counted once, but the state becomes
    // ReceivedInvalidData instead of ErrorAbort.
    void abortHandlerRaises_isInvalidData() {
        Rig rig;
        rig.window.onAbort = [] { throw std::runtime_error("closing failed"); };
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("ABORT"));
        QVERIFY(rig.waitForBatches(1));
        QCOMPARE(rig.window.aborts, 1);
        QCOMPARE(rig.comm.State, TCommState::ReceivedInvalidData);
    }

    void emptyBatch_meansNoConnection() {
        Rig rig;
        // An empty batch means the link is gone, whatever state came before.
        rig.comm.Receive({});
        QCOMPARE(rig.comm.State, TCommState::NoConnectionToObject);
    }

    void unsolicitedAbort_letsTheWindowCloseTheLinkFromInsideTheDelivery() {
        Rig rig;
        // The window closes the port from inside the delivery of ABORT, while the port is still
        // delivering.
        rig.window.onAbort = [&] { rig.port.close(); };
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("ABORT"));
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("OK"), 5);
        QVERIFY(rig.waitForBatches(1));
        QCOMPARE(rig.window.aborts, 1);
        QVERIFY(!rig.port.isOpen());
        // The OK queued after the ABORT is discarded by the close, so the state stays ErrorAbort.
        QCOMPARE(rig.port.pendingBatches(), 0); // the closed link delivers nothing more
        QCOMPARE(rig.comm.State, TCommState::ErrorAbort);
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("OK"));
        QCOMPARE(rig.port.pendingBatches(), 0); // nor keeps what comes while it is closed
    }

    // ABORT as the answer to a write must end the exchange at once, not after the 3000 ms timeout.
    void abortDuringWrite_endsTheExchangeAtOnce() {
        Rig rig;
        rig.window.onAbort = [&] { rig.port.close(); };
        rig.device.injectFault("abort", 1);
        PacketTimeout = 3000;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.comm.WritePacket(kCode, {{"010", "1"}}, 1, 6));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(rig.comm.StatusKey, std::string("ErrorAbort"));
        QCOMPARE(rig.window.aborts, 1);
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // The split fault sends reply 1 in two batches. The communication must reject the first part
    // at once rather than wait for the rest.
    void replyInTwoBatches_isInvalidAtOnce() {
        Rig rig;
        rig.device.injectFault("split", 1);
        PacketTimeout = 3000;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.comm.QueryStatus());
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(rig.comm.StatusKey, std::string("ReceivedInvalidData"));
        QVERIFY(rig.delivered.empty());
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // ---- status, write -------------------------------------------------------

    void queryStatus_deliversIdentity_data() {
        QTest::addColumn<bool>("sendsImei");
        QTest::newRow("with IMEI") << true;
        QTest::newRow("without IMEI") << false;
    }
    // The status reply F1 carries 4 identity items with an IMEI and 3 without. Item 0 is the model
    // text of the emulator's default family, and item 2 has id "002".
    void queryStatus_deliversIdentity() {
        QFETCH(bool, sendsImei);
        Rig rig;
        rig.device.setSendsImei(sendsImei);
        QVERIFY(rig.comm.QueryStatus());
        QCOMPARE(rig.comm.StatusKey, std::string());
        QCOMPARE(rig.delivered.size(), std::size_t(1));
        const TPacket& status = rig.delivered.front();
        QCOMPARE(status.Command, std::string("F1"));
        QCOMPARE(status.Items.size(), std::size_t(sendsImei ? 4 : 3));
        QCOMPARE(status.Items[0], (TPacketData{"000", "Dev: N20D"}));
        QCOMPARE(status.Items[2].Id, std::string("002"));
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // Only the identity "F1" answers a status query; a reply word names itself
    // instead of passing for the message of another exchange ("Wrong access
    // code" for a query that sends no code).
    void queryStatus_replyOfAnotherKind_failsWithTheReplyNamed_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::newRow("settings group F3") << "F3" << "UnexpectedReply";
        QTest::newRow("OK") << "OK" << "UnexpectedReply";
        // WRONG cannot refuse a code here because the status query sends none, so it is named as
        // an unexpected reply.
        QTest::newRow("WRONG: no code was sent") << "WRONG" << "UnexpectedReply";
        QTest::newRow("VERNROK") << "VERNROK" << "UnexpectedReply";
        QTest::newRow("READY") << "READY" << "UnexpectedReply";
        // CRCERROR keeps its own key, ErrorCRC, and no arguments are checked for it.
        QTest::newRow("CRCERROR") << "CRCERROR" << "ErrorCRC";
    }
    void queryStatus_replyOfAnotherKind_failsWithTheReplyNamed() {
        QFETCH(QString, command);
        QFETCH(QString, key);
        Rig rig;
        rig.device.injectFault(EmulatorFault::Command, 1, 0, command.toStdString());
        QVERIFY(!rig.comm.QueryStatus());
        QCOMPARE(rig.comm.StatusKey, key.toStdString());
        if (key == QLatin1String("UnexpectedReply"))
            QCOMPARE(rig.comm.StatusArguments(), (QStringList{'"' + command + '"', QStringLiteral("\"F1\"")}));
        QVERIFY(rig.delivered.empty());
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // A status reply that comes again (late, or repeated by the device) while a
    // read waits for its first packet is not taken as a configuration of one
    // packet: the read fails, and nothing reaches the pages.
    void readSettings_repeatedStatusReplyFirst_failsAndDeliversNothing() {
        Rig rig;
        rig.useGroups(4);
        // The Status fault makes reply 1 a status reply in place of the first settings packet.
        rig.device.injectFault(EmulatorFault::Status, 1);
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(rig.comm.StatusKey, std::string("UnexpectedReply"));
        // The status reply is named against the F3 expected, and nothing is acknowledged.
        QCOMPARE(rig.comm.StatusArguments(), (QStringList{"\"F1\"", "\"F3\""}));
        QVERIFY(rig.delivered.empty());
        QVERIFY(rig.requestsWith("FF").empty());
    }

    // What the user reads after each exchange: the translated key, with the
    // reply that came and the one expected where the key names them.
    void outcome_messageFitsTheExchange_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("read answered OK") << "read" << 1 << "OK" << "answered \"OK\", expected \"F3\"";
        QTest::newRow("read answered VERNROK") << "read" << 1 << "VERNROK"
                                               << "answered \"VERNROK\", expected \"F3\"";
        QTest::newRow("read answered READY") << "read" << 2 << "READY" << "answered \"READY\", expected \"F3\"";
        QTest::newRow("read answered WRONG") << "read" << 1 << "WRONG" << "T:ErrorWrongPassword";
        // The read as a whole logs in with the code.
        QTest::newRow("acknowledge answered WRONG") << "read" << 2 << "WRONG" << "T:ErrorWrongPassword";
        QTest::newRow("status answered WRONG") << "status" << 1 << "WRONG"
                                               << "answered \"WRONG\", expected \"F1\"";
        QTest::newRow("write answered VERNROK") << "write" << 1 << "VERNROK"
                                                << "answered \"VERNROK\", expected \"OK\"";
        QTest::newRow("write answered READY") << "write" << 1 << "READY" << "answered \"READY\", expected \"OK\"";
        QTest::newRow("write answered WRONG") << "write" << 1 << "WRONG" << "T:ErrorWrongPassword";
        QTest::newRow("firmware packet answered READY")
            << "firmware" << 2 << "READY" << "answered \"READY\", expected \"OK\"";
        QTest::newRow("firmware packet answered WRONG") << "firmware" << 2 << "WRONG" << "T:ErrorWrongPassword";
        QTest::newRow("firmware start answered WRONG") << "firmware" << 1 << "WRONG" << "T:ErrorWrongPassword";
    }
    void outcome_messageFitsTheExchange() {
        QFETCH(QString, operation);
        QFETCH(int, reply);
        QFETCH(QString, command);
        QFETCH(QString, message);
        Rig rig;
        rig.useGroups(4);
        // Every attempt of the exchange gets the same answer.
        const int attempts = operation == QLatin1String("firmware") ? 3 : 1;
        for (int i = 0; i < attempts; ++i)
            rig.device.injectFault(EmulatorFault::Command, reply + i, 0, command.toStdString());
        bool ok = true;
        // Every row builds the firmware, though only the firmware row sends it.
        auto firmware = makeFirmware(2);
        QVERIFY(firmware);
        if (operation == QLatin1String("read"))
            ok = rig.comm.ReadSettings(kCode, true, false);
        else if (operation == QLatin1String("status"))
            ok = rig.comm.QueryStatus();
        else if (operation == QLatin1String("write"))
            ok = rig.comm.WritePacket(kCode, {{"110", "x"}}, 2, 6);
        else
            ok = rig.comm.WriteFirmware(kCode, *firmware, nullptr);
        QVERIFY(!ok);
        // UnexpectedReply maps to a pattern whose %1 and %2 take the status arguments; any other
        // key becomes "T:" plus the key.
        const auto lookup = [](const QString& key) {
            return key == QLatin1String("UnexpectedReply") ? QStringLiteral("answered %1, expected %2")
                                                           : QStringLiteral("T:") + key;
        };
        // StatusText translates the key through the given lookup and fills in the arguments.
        QCOMPARE(rig.comm.StatusText(lookup), message);
    }

    void queryStatus_withoutLink_sendsNothingAndTouchesNothing() {
        Rig rig;
        // With no link mode, the query must send nothing and leave the earlier state and key as
        // they were.
        rig.comm.LinkMode = TLinkMode::None;
        rig.comm.State = TCommState::ResponseOK;
        rig.comm.StatusKey = "Earlier";
        QVERIFY(!rig.comm.QueryStatus());
        QVERIFY(rig.port.writes().empty());
        QCOMPARE(rig.comm.State, TCommState::ResponseOK);
        QCOMPARE(rig.comm.StatusKey, std::string("Earlier"));
    }

    void writeOnClosedPort_failsAtOnceAndEndsIdle() {
        Rig rig;
        // A write to a closed port must fail at once with NoConnectionToObject instead of waiting
        // out the 3000 ms timeout.
        rig.port.close();
        PacketTimeout = 3000;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.comm.QueryStatus());
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(rig.comm.StatusKey, std::string("NoConnectionToObject"));
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    void statusHandlerThrows_isInvalidData() {
        Rig rig;
        // A handler that throws on the status reply makes the query fail with ReceivedInvalidData.
        rig.onPacket = [](const TPacket&) { throw std::runtime_error("bad"); };
        QVERIFY(!rig.comm.QueryStatus());
        QCOMPARE(rig.comm.StatusKey, std::string("ReceivedInvalidData"));
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    void writeThenRead_returnsTheWrittenValues() {
        Rig rig;
        rig.device.setFamily(EmulatorFamily::N20);
        // Packet n carries one item, id (n-1)90, with value written(n-1); e.g. n = 3 writes "290"
        // = "written2".
        for (std::uint8_t n = 1; n <= 6; ++n) {
            const std::string digit(1, static_cast<char>('0' + n - 1));
            QVERIFY(rig.comm.WritePacket(kCode, {{digit + "90", "written" + digit}}, n, 6));
            QCOMPARE(rig.comm.StatusKey, std::string());
        }
        const auto writes = rig.requestsWith("F4");
        QCOMPARE(writes.size(), std::size_t(6));
        // The last write goes out as packet 6 of 6.
        QCOMPARE(static_cast<int>(writes[5].packet.PacketNumber), 6);
        QCOMPARE(static_cast<int>(writes[5].packet.PacketCount), 6);

        QVERIFY(rig.comm.ReadSettings(kCode, true, false));
        int found = 0;
        for (const TPacket& p : rig.delivered)
            for (const TPacketData& item : p.Items)
                if (item.Id.size() == 3 && item.Id.substr(1) == "90") {
                    QCOMPARE(item.Value, "written" + item.Id.substr(0, 1));
                    ++found;
                }
        // All six written items must come back in the read.
        QCOMPARE(found, 6);
    }

    void writePacket_refusals_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("key");
        // stored says whether the device kept the value although the write failed: a lost or
        // unreadable answer comes after the device stored it, while a wrong code stores nothing.
        QTest::addColumn<bool>("stored");
        QTest::newRow("wrong code") << "111100"
                                    << ""
                                    << "ErrorWrongPassword" << false;
        QTest::newRow("answer lost") << QString::fromStdString(kCode) << "drop"
                                     << "ErrorNoResponse" << true;
        QTest::newRow("unreadable answer") << QString::fromStdString(kCode) << "corrupt"
                                           << "ReceivedInvalidData" << true;
    }
    void writePacket_refusals() {
        QFETCH(QString, code);
        QFETCH(QString, fault);
        QFETCH(QString, key);
        QFETCH(bool, stored);
        Rig rig;
        if (!fault.isEmpty())
            rig.device.injectFault(fault.toStdString(), 1);
        QVERIFY(!rig.comm.WritePacket(code.toStdString(), {{"110", "x"}}, 2, 6));
        QCOMPARE(rig.comm.StatusKey, key.toStdString());
        QCOMPARE(rig.device.value("110") == std::optional<std::string>("x"), stored);
        // A refused write is never repeated.
        QCOMPARE(rig.requestsWith("F4").size(), std::size_t(1)); // one attempt only
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // "READY" where "OK" was expected says so, instead of leaving the key of
    // an earlier operation to be shown.
    void writeAnsweredReady_failsWithTheReplyNamed() {
        Rig rig;
        rig.device.setSilent(true);
        // The earlier key must be replaced by the reply named, not left to be shown.
        rig.comm.StatusKey = "Earlier";
        rig.port.pushUnsolicited(DeviceEmulator::BuildReply("READY"), 20);
        QVERIFY(!rig.comm.WritePacket(kCode, {{"110", "x"}}, 1, 6));
        QCOMPARE(rig.comm.StatusKey, std::string("UnexpectedReply"));
        // The READY that came is named against the expected "OK".
        QCOMPARE(rig.comm.StatusArguments(), (QStringList{"\"READY\"", "\"OK\""}));
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // ---- firmware ------------------------------------------------------------

    void firmwareStart_answer_data() {
        QTest::addColumn<FirmwareAnswer>("answer");
        QTest::addColumn<int>("packetsSent");
        QTest::addColumn<QString>("key");
        // packetsSent counts the firmware packets that reached the device; key is the StatusKey
        // left after the transfer.
        QTest::newRow("OK") << FirmwareAnswer::Ok << 3 << "";
        QTest::newRow("READY goes on as OK") << FirmwareAnswer::Ready << 3 << "";
        // VERNROK sends no packet, yet WriteFirmware still returns true and leaves the key
        // VersionOK.
        QTest::newRow("VERNROK sends nothing") << FirmwareAnswer::VersionNotOk << 0 << "VersionOK";
    }
    void firmwareStart_answer() {
        QFETCH(FirmwareAnswer, answer);
        QFETCH(int, packetsSent);
        QFETCH(QString, key);
        auto firmware = makeFirmware(3);
        QVERIFY(firmware);
        Rig rig;
        rig.device.setFirmwareAnswer(answer);
        TestGauge gauge;
        QVERIFY(rig.comm.WriteFirmware(kCode, *firmware, &gauge));
        QCOMPARE(rig.comm.StatusKey, key.toStdString());
        // The version is read from the file's first line, "01.0A".
        QCOMPARE(rig.device.firmwareVersionRequested(), std::string("010A"));
        QCOMPARE(static_cast<int>(rig.device.firmwarePackets().size()), packetsSent);
        if (packetsSent) {
            TByteArray second;
            // Packet indices start at 0, so index 1 is the second packet, which must reach the
            // device byte for byte.
            firmware->GetFirmwarePacket(1, second);
            QCOMPARE(rig.device.firmwarePackets()[1], second); // sent as stored
            // The gauge maximum is the packet count, and the position ends at the last packet.
            QCOMPARE(gauge.maximum, 3);
            QCOMPARE(gauge.position, 3);
        } else {
            // When the start is refused, the gauge is never set up.
            QCOMPARE(gauge.maximum, -1);
        }
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // Each row's bytes open every firmware packet. All three packets must still arrive whole, the
    // last one exactly as stored.
    void firmwarePacket_startingLikeAShortPacket_isTakenWhole_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("header of a 16-byte payload") << QByteArray::fromHex("0201010010001234");
        QTest::newRow("header of a 512-byte payload") << QByteArray::fromHex("0203010000021234");
        QTest::newRow("header of a longer payload") << QByteArray::fromHex("0203010000081234");
    }
    void firmwarePacket_startingLikeAShortPacket_isTakenWhole() {
        QFETCH(QByteArray, start);
        // Copies the QByteArray's bytes into the firmware's byte type.
        auto firmware = makeFirmware(3, TByteArray(start.begin(), start.end()));
        QVERIFY(firmware);
        Rig rig;
        QVERIFY(rig.comm.WriteFirmware(kCode, *firmware, nullptr));
        QCOMPARE(rig.comm.StatusKey, std::string());
        QCOMPARE(rig.device.firmwarePackets().size(), std::size_t(3));
        TByteArray last;
        firmware->GetFirmwarePacket(2, last);
        QCOMPARE(rig.device.firmwarePackets()[2], last);
    }

    void firmwarePacket_retries_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("repeats");    // FE requests sent
        QTest::addColumn<int>("secondSent"); // times packet 2 went out
        // Reply 1 answers FA, reply 2 packet 1, reply 3 packet 2.
        QTest::newRow("unreadable reply: FE next") << "corrupt" << true << "" << 1 << 1;
        // A lost answer repeats packet 2 without any FE.
        QTest::newRow("time-out: same packet again") << "drop" << true << "" << 0 << 2;
        // Three silent attempts send packet 2 three times and fail with ErrorNoResponse.
        QTest::newRow("three failed attempts") << "silent" << false << "ErrorNoResponse" << 0 << 3;
    }
    void firmwarePacket_retries() {
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(QString, key);
        QFETCH(int, repeats);
        QFETCH(int, secondSent);
        auto firmware = makeFirmware(3);
        QVERIFY(firmware);
        Rig rig;
        // Reply 3 is the answer to firmware packet 2.
        rig.device.injectFault(fault.toStdString(), 3);
        TestGauge gauge;
        QCOMPARE(rig.comm.WriteFirmware(kCode, *firmware, &gauge), ok);
        QCOMPARE(rig.comm.StatusKey, key.toStdString());

        const auto fe = rig.requestsWith("FE");
        QCOMPARE(static_cast<int>(fe.size()), repeats);
        for (const EmulatorRequest& r : fe) {
            QCOMPARE(static_cast<int>(r.packet.PacketCount), 3);
            QCOMPARE(static_cast<int>(r.packet.PacketNumber), 2);
        }
        TByteArray second;
        firmware->GetFirmwarePacket(1, second);
        // The port records each write with a trailing 0x00, so the packet must end with it to be
        // counted.
        second.push_back(0x00);
        QCOMPARE(static_cast<int>(std::count(rig.port.writes().begin(), rig.port.writes().end(), second)),
                 secondSent);
        // The position reaches 3 on success; on failure it stays at 1, since packet 2 was never
        // confirmed.
        QCOMPARE(gauge.position, ok ? 3 : 1);
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // An unreadable answer to the start request brings FE(1,1), and the transfer goes on to the
    // one firmware packet.
    void firmwareStart_unreadableReply_repeatsWithFE11() {
        auto firmware = makeFirmware(1);
        QVERIFY(firmware);
        Rig rig;
        rig.device.injectFault("corrupt", 1);
        QVERIFY(rig.comm.WriteFirmware(kCode, *firmware, nullptr));
        const auto commands = rig.device.requestCommands();
        QCOMPARE(commands.size(), std::size_t(3)); // FA, FE(1,1), the firmware packet
        QCOMPARE(commands[0], std::string("FA"));
        QCOMPARE(commands[1], std::string("FE"));
        const auto fe = rig.requestsWith("FE");
        QCOMPARE(static_cast<int>(fe.front().packet.PacketCount), 1);
        QCOMPARE(static_cast<int>(fe.front().packet.PacketNumber), 1);
    }

    void firmwareAbort_endsTheTransferAtOnceWithErrorAbort_data() {
        QTest::addColumn<int>("reply");         // the reply replaced by "ABORT"
        QTest::addColumn<int>("packetsSent");   // firmware packets that went out
        QTest::addColumn<int>("gaugePosition"); // -1: the start was never accepted
        // An ABORT answering the start means no packet goes out and the gauge stays unset.
        QTest::newRow("answering the start request") << 1 << 0 << -1;
        // Reply 3 answers packet 2, so two packets went out and the gauge stands at 1.
        QTest::newRow("answering packet 2") << 3 << 2 << 1;
    }
    void firmwareAbort_endsTheTransferAtOnceWithErrorAbort() {
        QFETCH(int, reply);
        QFETCH(int, packetsSent);
        QFETCH(int, gaugePosition);
        auto firmware = makeFirmware(3);
        QVERIFY(firmware);
        Rig rig;
        // The window closes the link on "ABORT"; any further attempt would find it closed.
        rig.window.onAbort = [&] { rig.port.close(); };
        rig.device.injectFault("abort", reply);
        TestGauge gauge;
        QVERIFY(!rig.comm.WriteFirmware(kCode, *firmware, &gauge));
        QCOMPARE(rig.comm.StatusKey, std::string("ErrorAbort"));
        QCOMPARE(rig.window.aborts, 1);
        QCOMPARE(rig.requestsWith("FA").size(), std::size_t(1));
        QVERIFY(rig.requestsWith("FE").empty());
        // The writes are FA plus the packets sent; e.g. reply 3 gives FA, packet 1 and packet 2,
        // which is 3. There is no retry after the close.
        QCOMPARE(static_cast<int>(rig.port.writes().size()), 1 + packetsSent);
        QCOMPARE(gauge.position, gaugePosition);
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    void writeFirmware_withoutLink_failsWithAKey() {
        auto firmware = makeFirmware(1);
        QVERIFY(firmware);
        Rig rig;
        rig.comm.LinkMode = TLinkMode::None;
        // Without a link, the firmware transfer fails with a key and writes nothing.
        QVERIFY(!rig.comm.WriteFirmware(kCode, *firmware, nullptr));
        QCOMPARE(rig.comm.StatusKey, std::string("NoConnectionToObject"));
        QVERIFY(rig.port.writes().empty());
    }

    // ---- waiting -------------------------------------------------------------

    void timeout_isMeasuredFromTheSend_andEventsRunDuringTheWait() {
        Rig rig;
        rig.device.setSilent(true);
        int ticks = 0;
        QTimer ticker;
        // The ticker fires every 20 ms. At least 5 ticks in a 300 ms wait show that events run
        // while the communication waits.
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.comm.QueryStatus());
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= kShortTimeout, qPrintable(QString::number(elapsed)));
        // The wait counts from the send: at least 300 ms, and under 800 ms here.
        QVERIFY2(elapsed < 2 * kShortTimeout + 200, qPrintable(QString::number(elapsed)));
        QVERIFY(ticks >= 5);
        QCOMPARE(rig.comm.StatusKey, std::string("ErrorNoResponse"));
    }

    void packetTimeoutZero_endsRightAfterTheSend_data() {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void packetTimeoutZero_endsRightAfterTheSend() {
        QFETCH(int, timeout);
        Rig rig;
        PacketTimeout = timeout;
        // Reply 1 comes 300 ms late. A zero or negative timeout must give up well before it
        // arrives.
        rig.device.injectFault("delay", 1, 300);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.comm.QueryStatus());
        QVERIFY(clock.elapsed() < 200);
        QCOMPARE(rig.comm.StatusKey, std::string("ErrorNoResponse"));
        // The request is sent once, with no repeat.
        QCOMPARE(rig.port.writes().size(), std::size_t(1));
        // The late status reply finds no operation waiting and is dropped.
        QVERIFY(rig.waitForBatches(1));
        QVERIFY(rig.delivered.empty());
    }

    // Here the reply is handled inside write, so even a zero timeout finds it already there and
    // succeeds.
    void packetTimeoutZero_replyAlreadyProcessed_succeeds() {
        SynchronousTransport port;
        TestWindow window;
        int delivered = 0;
        TDataCommunication comm(
            &port, [&](const TPacket&) { ++delivered; }, &window);
        comm.LinkMode = TLinkMode::Serial;
        PacketTimeout = 0;
        QVERIFY(comm.QueryStatus());
        QCOMPARE(delivered, 1);
    }

    void operationStartedDuringTheWait_isRefusedAndTheFirstCompletes() {
        Rig rig;
        rig.useGroups(2);
        // Reply 1 comes 60 ms late, so the timer at 10 ms fires while the read is waiting.
        rig.device.injectFault("delay", 1, 60);
        int secondResult = -1;
        QTimer::singleShot(10, [&] {
            QVERIFY(rig.comm.IsBusy());
            // A second operation started during the wait is refused. The direct Exchange call
            // sends nothing either, so neither an F4 nor an F0 reaches the device.
            secondResult = rig.comm.WritePacket(kCode, {{"010", "x"}}, 1, 6) ? 1 : 0;
            rig.comm.Exchange(BuildStatusRequest(), std::nullopt, TCommState::WaitingDelivery,
                              {TCommState::DataReceived}, 1);
        });
        QVERIFY(rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(secondResult, 0);
        // The first read still completes and delivers both groups.
        QCOMPARE(rig.delivered.size(), std::size_t(2));
        QVERIFY(rig.requestsWith("F4").empty());
        QVERIFY(rig.requestsWith("F0").empty());
        QVERIFY(!rig.comm.IsBusy());
    }

    void applicationQuitDuringTheWait_endsTheWaitAtOnce() {
        Rig rig;
        rig.device.setSilent(true);
        PacketTimeout = 3000;
        // Quitting during the wait must end it well before the 3000 ms timeout.
        QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
        QElapsedTimer clock;
        clock.start();
        const bool ok = rig.comm.QueryStatus();
        const qint64 elapsed = clock.elapsed();
        // A quitting application runs no event loop any more; let it run again for the
        // tests that follow.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        // Returns as soon as the zero-delay exit fires.
        QCoreApplication::exec();
        QVERIFY(!ok);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        QCOMPARE(rig.comm.StatusKey, std::string("ErrorNoResponse"));
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    // ---- remote mode ---------------------------------------------------------

    void remoteMode_sendsThroughTheHook_wakesAndRestarts() {
        Rig rig;
        rig.comm.LinkMode = TLinkMode::Tcp;
        // In Tcp mode, requests go out through RemoteSendHook; here the hook writes into the same
        // port.
        rig.comm.RemoteSendHook = [&](const TByteArray& bytes) { rig.port.write(bytes); };
        rig.comm.DeviceVersionField = "Ver: 1.27";
        // The wake-up sends the bytes checked below, clears the stored device version and delivers
        // the identity.
        QVERIFY(rig.comm.ConnectRemote());
        QCOMPARE(rig.comm.DeviceVersionField, std::string()); // cleared by the wake-up
        QCOMPARE(rig.port.writes().front(), (TByteArray{0x00, 0x00, 0x07, 0x00}));
        QCOMPARE(rig.device.requestCommands().front(), std::string("wake"));
        QCOMPARE(rig.delivered.size(), std::size_t(1));
        QVERIFY(rig.comm.RestartRemote(kCode));
        // RestartRemote with the right code makes the device count one restart.
        QCOMPARE(rig.device.restarts(), 1);
    }

    void remoteWake_unreadableReply_repeatsWithFE11AndGetsTheStatus() {
        Rig rig;
        rig.comm.LinkMode = TLinkMode::Tcp;
        rig.comm.RemoteSendHook = [&](const TByteArray& bytes) { rig.port.write(bytes); };
        // An unreadable answer to the wake-up brings FE(1,1), whose answer delivers the identity
        // F1.
        rig.device.injectFault("corrupt", 1);
        QVERIFY(rig.comm.ConnectRemote());
        QCOMPARE(rig.comm.StatusKey, std::string());
        QCOMPARE(rig.device.requestCommands(), (std::vector<std::string>{"wake", "FE"}));
        const auto fe = rig.requestsWith("FE");
        QCOMPARE(static_cast<int>(fe.front().packet.PacketCount), 1);
        QCOMPARE(static_cast<int>(fe.front().packet.PacketNumber), 1);
        QCOMPARE(rig.delivered.size(), std::size_t(1));
        QCOMPARE(rig.delivered.front().Command, std::string("F1"));
    }

    // Only the identity answers the wake-up: a packet of another kind is taken
    // as an unreadable reply, and the repeat request "FE" asks for the reply again.
    void remoteWake_packetOfAnotherKind_repeatsWithFE11() {
        Rig rig;
        rig.comm.LinkMode = TLinkMode::Tcp;
        rig.comm.RemoteSendHook = [&](const TByteArray& bytes) { rig.port.write(bytes); };
        rig.device.injectFault(EmulatorFault::Command, 1, 0, "F3");
        QVERIFY(rig.comm.ConnectRemote());
        QCOMPARE(rig.device.requestCommands(), (std::vector<std::string>{"wake", "FE"}));
        QCOMPARE(rig.delivered.size(), std::size_t(1));
        QCOMPARE(rig.delivered.front().Command, std::string("F1"));

        // Nothing but other packets: the wake-up fails with the reply named.
        Rig other;
        other.comm.LinkMode = TLinkMode::Tcp;
        // With 3 attempts and every answer F3, the device sees the wake-up and two FE requests.
        // The wake-up then fails with UnexpectedReply and delivers nothing.
        other.comm.RemoteAttempts = 3;
        other.comm.RemoteSendHook = [&](const TByteArray& bytes) { other.port.write(bytes); };
        for (int i = 1; i <= 3; ++i)
            other.device.injectFault(EmulatorFault::Command, i, 0, "F3");
        QVERIFY(!other.comm.ConnectRemote());
        QCOMPARE(other.comm.StatusKey, std::string("UnexpectedReply"));
        QCOMPARE(other.device.requestCommands(), (std::vector<std::string>{"wake", "FE", "FE"}));
        QVERIFY(other.delivered.empty());
    }

    void remoteRestart_stopsAtOkOrAbortOnly_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("sent");
        const QString good = QString::fromStdString(kCode);
        QTest::newRow("OK") << "" << good << true << "" << QStringList{"FB"};
        // ABORT ends the restart after one FB.
        QTest::newRow("ABORT ends at once") << "abort" << good << false << "ErrorAbort" << QStringList{"FB"};
        // A refused code is tried on every one of the 3 attempts.
        QTest::newRow("WRONG: every attempt")
            << ""
            << "999900" << false << "ErrorWrongPassword" << QStringList{"FB", "FB", "FB"};
        // An unreadable answer brings FE, and the restart then succeeds.
        QTest::newRow("unreadable reply: FE next")
            << "corrupt" << good << true << "" << QStringList{"FB", "FE"};
    }
    void remoteRestart_stopsAtOkOrAbortOnly() {
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QFETCH(QString, key);
        QFETCH(QStringList, sent);
        Rig rig;
        rig.comm.LinkMode = TLinkMode::Tcp;
        rig.comm.RemoteAttempts = 3;
        rig.comm.RemoteSendHook = [&](const TByteArray& bytes) { rig.port.write(bytes); };
        if (!fault.isEmpty())
            rig.device.injectFault(fault.toStdString(), 1);
        QCOMPARE(rig.comm.RestartRemote(code.toStdString()), ok);
        QCOMPARE(rig.comm.StatusKey, key.toStdString());
        QStringList commands;
        for (const std::string& c : rig.device.requestCommands())
            commands << QString::fromStdString(c);
        QCOMPARE(commands, sent);
        QCOMPARE(rig.comm.State, TCommState::Idle);
    }

    void deviceVersion_isReportedInTheRemoteModeOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reported");
        QTest::newRow("serial") << int(TLinkMode::Serial) << false;
        QTest::newRow("tcp") << int(TLinkMode::Tcp) << true;
        QTest::newRow("none") << int(TLinkMode::None) << false;
    }
    // DeviceVersion reports the stored text only in Tcp mode, and IsActive is true in every mode
    // but None.
    void deviceVersion_isReportedInTheRemoteModeOnly() {
        QFETCH(int, mode);
        QFETCH(bool, reported);
        Rig rig;
        rig.comm.LinkMode = static_cast<TLinkMode>(mode);
        rig.comm.DeviceVersionField = "Ver: 1.12";
        QCOMPARE(rig.comm.DeviceVersion(), reported ? std::string("Ver: 1.12") : std::string());
        QCOMPARE(rig.comm.IsActive(), rig.comm.LinkMode != TLinkMode::None);
    }

    void slowRemoteVersion_pausesBeforeTheExchange_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("pause");
        // Only Tcp with "Ver: 1.12" waits at least 1000 ms before the query. "Ver: 1.121" does
        // not, so a version that merely begins with 1.12 is not paused.
        QTest::newRow("tcp, 1.12") << int(TLinkMode::Tcp) << "Ver: 1.12" << true;
        QTest::newRow("tcp, 1.121") << int(TLinkMode::Tcp) << "Ver: 1.121" << false;
        QTest::newRow("tcp, 1.27") << int(TLinkMode::Tcp) << "Ver: 1.27" << false;
        QTest::newRow("serial, 1.12") << int(TLinkMode::Serial) << "Ver: 1.12" << false;
    }
    void slowRemoteVersion_pausesBeforeTheExchange() {
        QFETCH(int, mode);
        QFETCH(QString, version);
        QFETCH(bool, pause);
        Rig rig;
        rig.comm.LinkMode = static_cast<TLinkMode>(mode);
        rig.comm.RemoteSendHook = [&](const TByteArray& bytes) { rig.port.write(bytes); };
        rig.comm.DeviceVersionField = version.toStdString();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.comm.QueryStatus());
        if (pause)
            QVERIFY(clock.elapsed() >= 1000);
        else
            QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));
    }

    // ---- debug log -----------------------------------------------------------

    void debugLog_visible_tracesBytesAndTimes() {
        // With the log visible, the trace is "Sent:", the request bytes with their trailing 0x00
        // and "Received:", followed by a read time for each packet.
        Rig rig;
        rig.useGroups(2);
        rig.window.visible = true;
        QVERIFY(rig.comm.ReadSettings(kCode, true, false));
        const auto& lines = rig.window.lines;
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[0], std::string("Sent:"));
        TByteArray request = BuildReadRequest(kCode);
        request.push_back(0x00);
        // FormatLogBytes writes each byte as two upper-case hex digits and a space, so the line
        // ends in a space.
        QCOMPARE(lines[1], FormatLogBytes(request));
        QVERIFY(lines[1].back() == ' ');
        QCOMPARE(lines[2], std::string("Received:"));
        QVERIFY(std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                    return l.rfind("1 packet read time: ", 0) == 0;
                }) != lines.end());
        QVERIFY(std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                    return l.rfind("2 packet read time: ", 0) == 0;
                }) != lines.end());
        const auto startsWith = [&](const char* prefix) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        // A read that succeeds logs no total time.
        QCOMPARE(startsWith("Total settings read time: "), 0); // a read that succeeds has none

        // A read that loses its second reply logs one total time, and a write of packet 3 logs its
        // own time.
        rig.device.injectFault("drop", 2);
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QCOMPARE(startsWith("Total settings read time: "), 1);
        QVERIFY(rig.comm.WritePacket(kCode, {{"010", "1"}}, 3, 6));
        QCOMPARE(startsWith("3 packet write time: "), 1);

        // An empty batch logs "Received:" followed by an empty line.
        rig.comm.Receive({});
        QCOMPARE(lines[lines.size() - 2], std::string("Received:"));
        QCOMPARE(lines.back(), std::string()); // an empty buffer gives an empty line
        QCOMPARE(FormatLogBytes({0x0A, 0xF3}), std::string("0A F3 "));
    }

    // With the log hidden, the communication still asks for its visibility on every operation, but
    // adds no line.
    void debugLog_hidden_producesNothing() {
        Rig rig;
        rig.useGroups(2);
        rig.device.injectFault("drop", 2);
        QVERIFY(!rig.comm.ReadSettings(kCode, true, false));
        QVERIFY(rig.comm.WritePacket(kCode, {{"010", "1"}}, 1, 6));
        QVERIFY(rig.window.visibilityQueries > 0);
        QVERIFY(rig.window.lines.empty());
    }

    // ---- message keys ----------------------------------------------------------

    // Every key the data communication can leave in StatusKey, or posts, is shown to
    // the user: each needs a text in every language of the shipped language file.
    // (The keys sit in a table, where a scan of the sources for lookups misses them.)
    void statusKeys_haveATextInEveryLanguage() {
        QStringList keys;
        // Every state up to NoConnectionToObject is checked; StateKey gives null for a state with
        // no key.
        for (int s = 0; s <= static_cast<int>(TCommState::NoConnectionToObject); ++s)
            if (const char* key = StateKey(static_cast<TCommState>(s)))
                keys << QString::fromLatin1(key);
        // Guards against a table that gives no keys at all.
        QVERIFY(keys.contains(QStringLiteral("ErrorNoResponse")));
        keys << QStringLiteral("UnexpectedReply") << QStringLiteral("WrongPacketNumber") // named replies
             << QStringLiteral("ErrorReceivingPackets")        // posted by a failed read
             << QStringLiteral("InvalidFirmwarePacketNumber"); // a firmware packet that cannot be had

        // prompts records any prompt raised while the language file loads; the test ends by
        // expecting none.
        ScriptedPrompts prompts;
        TempSettings settings;
        const QString file =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("NLanguage.lng"));
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        TNLanguage translator;
        translator.LoadLanguage(file);
        const QStringList languages = translator.LanguageNames();
        QVERIFY(languages.size() >= 2);
        for (const QString& language : languages) {
            // Each language is stored as the setting and the file reloaded, so the texts checked
            // are those of that language.
            WriteLanguageSetting(language);
            translator.LoadLanguage(file);
            QCOMPARE(translator.CurrentLanguage(), language);
            for (const QString& key : keys) {
                // A key must exist, and its text must not be blank after trimming.
                QVERIFY2(translator.HasText(key), qPrintable(language + QLatin1String(": ") + key));
                QVERIFY2(!translator.Lookup(key).trimmed().isEmpty(),
                         qPrintable(language + QLatin1String(": ") + key));
            }
        }
        QVERIFY(prompts.shown.isEmpty());
    }

    // ---- the emulator itself ---------------------------------------------------

    void emulator_framesAnySlicingAndSkipsTheTrailingZero() {
        DeviceEmulator device;
        // Two requests, each followed by a 0x00, in one buffer.
        TByteArray both =
            concat({BuildStatusRequest(), {0x00}, BuildWritePacket(kCode, {{"110", "v"}}, 2, 6), {0x00}});
        std::vector<EmulatorReply> replies;
        // Fed one byte at a time, the emulator must still frame both requests, answering F1 to the
        // status request and OK to the write, and store the written value.
        for (std::uint8_t b : both) // byte by byte
            for (EmulatorReply& r : device.feed({b}))
                replies.push_back(std::move(r));
        QCOMPARE(replies.size(), std::size_t(2));
        QCOMPARE(parse(replies[0].pieces.front()).Command, std::string("F1"));
        QCOMPARE(parse(replies[1].pieces.front()).Command, std::string("OK"));
        QCOMPARE(device.value("110"), std::optional<std::string>("v"));

        // Fed whole, the same buffer gives two more replies, and the log then holds four requests;
        // entry 1, the write, carries kCode.
        replies = device.feed(both); // all at once
        QCOMPARE(replies.size(), std::size_t(2));
        QCOMPARE(device.requests().size(), std::size_t(4));
        QCOMPARE(device.requests()[1].code, kCode);
    }

    void emulator_answersBadRequests_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reply");
        QTest::newRow("bad checksum") << "crc"
                                      << "CRCERROR";
        QTest::newRow("bad header") << "header"
                                    << "CRCERROR";
        QTest::newRow("wrong code") << "code"
                                    << "WRONG";
        QTest::newRow("restore with wrong code") << "restore"
                                                 << "WRONG";
        QTest::newRow("FE repeats the last reply") << "repeat"
                                                   << "F1";
    }
    void emulator_answersBadRequests() {
        QFETCH(QString, what);
        QFETCH(QString, reply);
        DeviceEmulator device;
        TByteArray request;
        if (what == QLatin1String("crc")) {
            request = BuildReadRequest(kCode);
            // Flips one bit at offset 6; the emulator must answer CRCERROR.
            request[6] ^= 0x01;
        } else if (what == QLatin1String("header")) {
            request = BuildReadRequest(kCode);
            // Changes byte 3; the emulator must answer CRCERROR here as well.
            request[3] = 0x01;
        } else if (what == QLatin1String("code")) {
            request = BuildReadRequest("4321");
        } else if (what == QLatin1String("restore")) {
            // A restore with a refused code must leave the changed value in place.
            device.setValue("010", "changed");
            request = BuildRestoreRequest("432100");
        } else {
            // A status request comes first, so FE(1,1) must repeat its F1 reply.
            device.feed(BuildStatusRequest());
            request = BuildRepeatRequest(1, 1);
        }
        // Every request is fed with its trailing 0x00, as the port sends it.
        request.push_back(0x00);
        const auto replies = device.feed(request);
        QCOMPARE(replies.size(), std::size_t(1));
        QCOMPARE(parse(replies[0].pieces.front()).Command, reply.toStdString());
        if (what == QLatin1String("restore"))
            QCOMPARE(device.value("010"), std::optional<std::string>("changed"));
    }

    void emulator_restoreGivesTheFactoryConfigurationOfItsVersion() {
        DeviceEmulator device(EmulatorFamily::N20);
        // A restore gives the factory configuration of the device's own version, which for 1.20
        // differs from that of 1.27.
        device.setVersion("Ver: 1.20");
        device.setValue("110", "changed");
        TByteArray request = BuildRestoreRequest(kCode);
        request.push_back(0x00);
        QCOMPARE(device.feed(request).size(), std::size_t(1));
        const auto older = DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20, "Ver: 1.20");
        QVERIFY(older != DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20, "Ver: 1.27"));
        for (int g = 0; g < 10; ++g)
            QCOMPARE(device.group(g), older[static_cast<std::size_t>(g)]);
    }

    void emulator_familiesHaveRealisticConfigurations_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("model");
        QTest::newRow("N20") << int(EmulatorFamily::N20) << "Dev: N20";
        QTest::newRow("N20D") << int(EmulatorFamily::N20D) << "Dev: N20D";
        QTest::newRow("N20_3G") << int(EmulatorFamily::N20_3G) << "Dev: N20_3G";
        QTest::newRow("NF20") << int(EmulatorFamily::NF20) << "Dev: NF20";
        QTest::newRow("N20F") << int(EmulatorFamily::N20F) << "Dev: N20F";
        QTest::newRow("N05") << int(EmulatorFamily::N05) << "Dev: N05";
        QTest::newRow("N3") << int(EmulatorFamily::N3) << "Dev: N3";
    }
    void emulator_familiesHaveRealisticConfigurations() {
        QFETCH(int, family);
        QFETCH(QString, model);
        DeviceEmulator device(static_cast<EmulatorFamily>(family));
        // Each family reports its own model text.
        QCOMPARE(device.modelText(), model.toStdString());
        // Groups 0 to 8 must be filled, with three-character ids that start with the group digit.
        // No id may be 000 to 003, the ids of the identity reply.
        for (int g = 0; g <= 8; ++g) {
            const TPacketDataArray& items = device.group(g);
            QVERIFY2(!items.empty(), qPrintable(QStringLiteral("group %1").arg(g)));
            for (const TPacketData& item : items) {
                QCOMPARE(item.Id.size(), std::size_t(3));
                QCOMPARE(item.Id[0], static_cast<char>('0' + g));
                QVERIFY(item.Id != "000" && item.Id != "001" && item.Id != "002" && item.Id != "003");
            }
            // Each group fits one packet.
            const TByteArray packet = DeviceEmulator::BuildReply("F3", items, 10, 1);
            QVERIFY(packet.size() < 2048);
        }
    }
};

// Runs the tests under QCoreApplication, whose event loop the quit test stops and starts again.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
