// The remote (GPRS) link over real sockets on the loopback interface: the TCP
// server transport, the data communication over it, the window's remote mode and
// the command-line tools nconfig-devsim --connect and nconfig-cli --listen.

#include "ComPort.h"
#include "Connections.h"
#include "DeviceEmulator.h"
#include "FirmwareFile.h"
#include "Main.h"
#include "N_Common.h"
#include "N_Language.h"
#include "N_WaitForm.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "RunTool.h"
#include "ScriptedPrompts.h"
#include "SerialTestSupport.h"
#include "SettingsStore.h"
#include "StatusPanel.h"
#include "TcpEmulatorClient.h"
#include "TcpServer.h"
#include "TempSettings.h"
#include "Texts.h"
#include "WindowTestSupport.h"

#include "SectionTree.h"
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>

namespace {

// Servers, devices and raw peers in these tests all use the IPv4 loopback, so the peer addresses
// they report can be compared with this exact string.
const QString kLoopback = QStringLiteral("127.0.0.1");
// The emulator's default access code, passed to every operation that needs one so that the
// emulated device accepts it.
const std::string kCode = DeviceEmulator::kDefaultAccessCode;

// A port on the loopback interface that nothing listens on now.
quint16 FreePort() {
    // Binds port 0 so the system picks a free port, and reads that port back. The probe closes
    // when it leaves scope, which frees the port for the caller. Returns 0 when nothing could be
    // bound.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Copies Qt bytes into the byte vector type that the emulator and the server take.
TByteArray Bytes(const QByteArray& data) {
    return TByteArray(data.begin(), data.end());
}

// The reverse copy, so that bytes sent or expected by the tool can be compared with what a socket
// reads.
QByteArray QBytes(const TByteArray& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Window services of a console: posted texts recorded; "ABORT" ends the link.
class Services : public IWindowServices {
public:
    // Every text the communication posts, in order. Because Lookup returns the key unchanged,
    // these are message keys, such as "ErrorReceivingPackets".
    QStringList posted;
    std::function<void()> onAbort;
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    void PostMessageText(const QString& text) override { posted << text; }
    // Runs onAbort when one is set. Tool sets it to drop the current peer, and a bare Services
    // ignores the abort.
    void HandleAbort() override {
        if (onAbort)
            onAbort();
    }
    // Returns the key itself, so the tests can compare the posted texts with keys rather than with
    // translations.
    QString Lookup(const QString& key) override { return key; }
};

// The tool's side: the TCP server listening on a free loopback port, and the data
// communication in the Tcp mode on it.
struct Tool {
    Services services;
    TTcpServer server;
    std::vector<TPacket> delivered;
    // The first argument is null because this tool has no serial port. Each delivered packet is
    // appended to delivered. services, server and delivered are declared above comm, so they are
    // constructed before comm takes their addresses and are destroyed after it.
    TDataCommunication comm{nullptr, [this](const TPacket& p) { delivered.push_back(p); }, &services,
                            &server};

    Tool() {
        // The Tcp link mode sends the exchanges through the server instead of a serial port.
        comm.LinkMode = TLinkMode::Tcp;
        server.SetListenAddress(kLoopback);
        // Port 0 lets the system pick the port when Open runs; port() reads the chosen one back,
        // and a test hands it to the device.
        server.SetListenPort(0);
        // An abort that reaches the console ends the current TCP connection, which is the
        // behaviour the window tests expect from the real window.
        services.onAbort = [this] { server.DropPeer(); };
    }
    bool listen() { return server.Open(); }
    quint16 port() const { return server.ServerPort(); }
};

// The emulated device in the field, connecting to the tool over TCP.
struct RemoteDevice {
    // The emulator is declared before the client, which keeps a reference to it, so it is built
    // first and outlives the client.
    DeviceEmulator emulator{EmulatorFamily::N20D};
    TTcpEmulatorClient client{emulator};

    // A short reconnect delay lets the restart and drop tests see the device come back well inside
    // their three-second waits.
    RemoteDevice() { client.SetReconnectDelay(100); }
    void connectTo(quint16 port) { client.Start(kLoopback, port); }
};

// A device reached over TCP, connected and known to the server.
#define CONNECT_DEVICE(tool, device)                                                                         \
    do {                                                                                                     \
        QVERIFY((tool).listen());                                                                            \
        (device).connectTo((tool).port());                                                                   \
        QTRY_VERIFY_WITH_TIMEOUT((tool).server.HasPeer(), 3000);                                             \
    } while (false)

// A raw peer of the tool: what a test writes, the tool receives as it comes.
struct RawPeer {
    QTcpSocket socket;
    bool connectTo(quint16 port) {
        // Connects to the port with the test's own socket, which speaks no protocol; it acts as a
        // stranger or as a device whose bytes the test writes itself.
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    QByteArray received;
    // readAll drains the socket on each poll, so the bytes are collected in received and never
    // cleared. The function returns true once at least that many bytes have arrived in total, or
    // false after three seconds.
    bool waitFor(int bytes) {
        return QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.size() >= bytes;
            },
            3000);
    }
};

// Floods the tool from its own thread with bytes that cannot start a packet.
class Flooder : public QThread {
public:
    // Only stores the port. The socket is created inside run, so it belongs to the flooding thread
    // and is never touched from the test's thread.
    explicit Flooder(quint16 port) : m_port(port) {}
    // Set by the test to end the loop; it is atomic because the test thread writes it while the
    // flooding thread reads it.
    std::atomic<bool> stop{false};
    // Bytes confirmed as written, read by the test while the thread runs.
    std::atomic<qint64> sent{0};

protected:
    void run() override {
        // Uses blocking waits on its own thread, so the flood does not depend on the event loop of
        // the tool it floods.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(3000))
            return;
        // Chunks of 64 KiB of 'X', a byte the tool cannot take as the start of a packet.
        const QByteArray chunk(64 * 1024, 'X');
        while (!stop) {
            socket.write(chunk);
            // Stops when a chunk cannot be written within a second, for example when the tool
            // stops reading or closes the connection.
            if (!socket.waitForBytesWritten(1000))
                break;
            // Counted only after the write is confirmed, so sent grows only while the tool really
            // takes the bytes in.
            sent += chunk.size();
        }
    }

private:
    quint16 m_port;
};

// Clicks a button of the window and waits until the exchange that follows is over.
// The window in the remote mode, listening on `port` of the loopback interface:
// the endpoint typed on the settings page, then "GPRS" chosen in the selector.
void ChooseRemoteMode(TMainFormFrm& window, quint16 port) {
    // setText does not emit editingFinished, so the test emits it by hand and the window stores
    // and checks the address as if it had been typed.
    window.ComportTbs->ListenAddressEdt()->setText(kLoopback);
    emit window.ComportTbs->ListenAddressEdt()->editingFinished();
    // setValue on a spin box does not emit editingFinished either, so the port is committed the
    // same way.
    window.ComportTbs->ListenPortSpn()->setValue(port);
    emit window.ComportTbs->ListenPortSpn()->editingFinished();
    QComboBox* modes = window.ComportTbs->DeviceConnectionModesCmb();
    // setCurrentIndex does not emit activated, which Qt only emits on user interaction, so the
    // test emits it to make the window switch modes. The endpoint is set first, so the server
    // opens on it.
    modes->setCurrentIndex(TConnections::Gprs);
    emit modes->activated(TConnections::Gprs);
}

// A tool run in the background, for the tools that wait for each other.
struct Background {
    QProcess process;
    // Starts the tool found by ToolPath and returns at once; the test talks to the process while
    // it runs.
    explicit Background(const QString& tool, const QStringList& args) { process.start(ToolPath(tool), args); }
    ~Background() {
        // Closing standard input first gives the tool a chance to end on its own; after three
        // seconds it is killed, so no tool outlives its test.
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Waits up to 20 seconds by default for the process to end and reports whether it did.
    bool finish(int ms = 20000) { return process.waitForFinished(ms); }
    QString out() { return QString::fromUtf8(process.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(process.readAllStandardError()); }
};

// What nconfig-devsim logged, in order: the command of each request, and
// "wake" for each wake-up it got.
QStringList LoggedCommandsAndWakes(const QString& log) {
    // Returns an empty list when the log cannot be opened, for example when the simulator never
    // wrote it.
    QFile file(log);
    QStringList seen;
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The pattern has 11 characters, so the two characters that follow it are the command
        // code.
        const qsizetype at = line.indexOf("\"command\":\"");
        // A line that holds a command counts once as that command. Otherwise it counts as "wake"
        // only if it records the wake error, and any other line is skipped.
        if (at >= 0)
            seen << QString::fromLatin1(line.mid(at + 11, 2));
        else if (line.contains("\"error\":\"wake\""))
            seen << QStringLiteral("wake");
    }
    return seen;
}

} // namespace

class TestRemote : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    // Both objects are created anew in init and released in cleanup, so no test sees the settings
    // or scripted prompts of another.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // The PacketTimeout found at start, restored after each test because several tests shorten or
    // lengthen this global.
    int m_savedTimeout = kDefaultPacketTimeout;

private slots:
    void initTestCase() {
        CreateTranslator();
        // PacketTimeout is a global shared by every test, so its starting value is kept here and
        // restored in cleanup.
        m_savedTimeout = PacketTimeout;
        // The remote link logs every connection; the tests check what they expect.
        QLoggingCategory::setFilterRules(QStringLiteral("nconfig.remote.info=false"));
    }
    void init() {
        // Each test gets its own temporary settings, so remembered endpoints and access codes
        // never carry over from one test to the next.
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        // Tests count on the default time-out unless they set another value;
        // window_connectWithoutDevice checks that it is in force.
        PacketTimeout = kDefaultPacketTimeout;
    }
    void cleanup() {
        PacketTimeout = m_savedTimeout;
        m_prompts.reset();
        m_settings.reset();
        // Turns the connection logging back off after
        // server_secondDeviceIsRefusedPolitelyAndLogged switched it on for its own checks.
        QLoggingCategory::setFilterRules(QStringLiteral("nconfig.remote.info=false"));
    }

    // ---- the transport ---------------------------------------------------------

    void server_writesToTheDeviceAndFramesWhatItSends() {
        TTcpServer server;
        server.SetListenAddress(kLoopback);
        server.SetListenPort(0);
        BatchRecorder rec;
        rec.attach(server);
        QSignalSpy connected(&server, &TTcpServer::PeerConnected);
        QVERIFY(server.Open());
        QVERIFY(server.Endpoint().startsWith(kLoopback + QLatin1Char(':')));
        // With no peer connected, a write throws instead of silently dropping the bytes.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, server.write({1, 2, 3}));

        RawPeer peer;
        QVERIFY(peer.connectTo(server.ServerPort()));
        QTRY_COMPARE(connected.size(), 1);
        // PeerConnected carries the peer's address as its first argument.
        QCOMPARE(connected.at(0).at(0).toString(), kLoopback);
        QCOMPARE(server.PeerAddress(), kLoopback);

        TByteArray request = BuildStatusRequest();
        // The request goes out with a trailing zero byte; the peer must receive the whole buffer
        // exactly as it was handed to write.
        request.push_back(0x00);
        server.write(request);
        QVERIFY(peer.waitFor(int(request.size())));
        QCOMPARE(peer.received, QBytes(request));

        // A reply in two pieces with a pause longer than the quiet time is one
        // batch: the header said how long it is.
        const TByteArray reply = DeviceEmulator().StatusReply();
        // Ten bytes, then a pause longer than the quiet time. Because the header announced a
        // longer packet, no batch may be handed over yet.
        peer.socket.write(QBytes(reply).left(10));
        peer.socket.flush();
        QTest::qWait(server.QuietTime() + 300);
        QVERIFY(rec.batches.empty());
        peer.socket.write(QBytes(reply).mid(10));
        QTRY_COMPARE(rec.batches.size(), std::size_t(1));
        QCOMPARE(rec.batches[0].bytes, reply);

        // Two packets in one piece are two batches; the terminator between them goes.
        const TByteArray ok = DeviceEmulator::BuildReply("OK");
        // Two OK packets separated by a zero byte give batches 2 and 3, and the zero byte belongs
        // to neither batch.
        peer.socket.write(QBytes(ok) + QByteArray(1, '\0') + QBytes(ok));
        QTRY_COMPARE(rec.batches.size(), std::size_t(3));
        QCOMPARE(rec.batches[2].bytes, ok);

        // Bytes that cannot start a packet are handed over at once.
        const qint64 before = rec.clock.elapsed();
        peer.socket.write("AT\r");
        QTRY_COMPARE(rec.batches.size(), std::size_t(4));
        QCOMPARE(rec.batches[3].bytes, (TByteArray{'A', 'T', '\r'}));
        // Bytes that cannot start a packet are not held back for the quiet time, so a peer sending
        // modem text gets a prompt answer.
        QVERIFY(rec.batches[3].atMs - before < server.QuietTime());
    }

    void server_secondDeviceIsRefusedPolitelyAndLogged() {
        // Logging is turned on so the info messages can be checked. ignoreMessage registers a
        // message that must appear; QTest fails the test if a registered message never comes.
        QLoggingCategory::setFilterRules(QStringLiteral("nconfig.remote.info=true"));
        TTcpServer server;
        server.SetListenAddress(kLoopback);
        server.SetListenPort(0);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^listening on ")));
        QVERIFY(server.Open());
        QSignalSpy refused(&server, &TTcpServer::PeerRefused);

        RawPeer first;
        QTest::ignoreMessage(QtInfoMsg, "device connected from 127.0.0.1");
        // The first connection is accepted and logged with the peer's address.
        QVERIFY(first.connectTo(server.ServerPort()));
        QTRY_VERIFY(server.HasPeer());

        RawPeer second;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^refused a device from 127\\.0\\.0\\.1 .* is connected$")));
        QVERIFY(second.connectTo(server.ServerPort()));
        // Closed by the tool, gracefully: the newcomer reads the end of the stream.
        QTRY_COMPARE_WITH_TIMEOUT(second.socket.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(second.socket.error(), QAbstractSocket::RemoteHostClosedError);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), kLoopback);

        // The first device is still the one served.
        server.write({0x41, 0x00});
        QVERIFY(first.waitFor(2));
        QCOMPARE(first.socket.state(), QAbstractSocket::ConnectedState);
        // Both messages come from the server's destructor at the end of this function, which runs
        // before QTest checks the registered messages.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^closing the connection")));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^no longer listening")));
    }

    void server_deviceClosing_deliversEmptyBatchThenTakesTheNextDevice() {
        TTcpServer server;
        server.SetListenAddress(kLoopback);
        server.SetListenPort(0);
        BatchRecorder rec;
        rec.attach(server);
        QSignalSpy lost(&server, &TTcpServer::PeerLost);
        QVERIFY(server.Open());

        auto first = std::make_unique<RawPeer>();
        QVERIFY(first->connectTo(server.ServerPort()));
        QTRY_VERIFY(server.HasPeer());
        // abort resets the connection instead of closing it, so the server sees a failure rather
        // than an orderly end.
        first->socket.abort(); // the connection is reset, as a dying GPRS link does
        QTRY_COMPARE(lost.size(), 1);
        // A lost peer is reported as one empty batch, which the reader of the batches takes as the
        // end of the link.
        QCOMPARE(rec.batches.size(), std::size_t(1));
        QVERIFY(rec.batches[0].bytes.empty());
        QVERIFY(!server.HasPeer());
        // After the loss, writes throw as if no peer had ever connected.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, server.write({1}));

        RawPeer next;
        // The server accepts the next connection once the old peer is gone, and writes reach the
        // new peer.
        QVERIFY(next.connectTo(server.ServerPort()));
        QTRY_VERIFY(server.HasPeer());
        server.write({0x41});
        QVERIFY(next.waitFor(1));
    }

    void server_listenFailure_namesTheReason_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("portTaken");
        QTest::newRow("port in use") << kLoopback << true;
        // 300 is outside the range 0 to 255 of an IPv4 octet, so this is not an address at all.
        QTest::newRow("not an address") << QStringLiteral("300.1.2.3") << false;
    }
    void server_listenFailure_namesTheReason() {
        QFETCH(QString, address);
        QFETCH(bool, portTaken);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        TTcpServer server;
        server.SetListenAddress(address);
        // For the bad address a free port is used, so the address is the only possible cause of
        // the failure.
        server.SetListenPort(portTaken ? other.serverPort() : FreePort());
        QVERIFY(!server.Open());
        QVERIFY(!server.IsOpen());
        QVERIFY(!server.ErrorString().isEmpty());
        // A server that failed to open reports no endpoint.
        QVERIFY(server.Endpoint().isEmpty());
    }

    // ---- the data communication over the loopback interface --------------------

    void exchanges_wakeStatusReadWriteRestart() {
        Tool tool;
        RemoteDevice device;
        CONNECT_DEVICE(tool, device);

        // Wake: "00 00 07", answered with the status.
        QVERIFY(tool.comm.ConnectRemote());
        // The emulator records the wake-up as "wake"; it is answered with one status packet,
        // delivered as F1.
        QCOMPARE(device.emulator.requestCommands(), std::vector<std::string>{"wake"});
        QCOMPARE(tool.delivered.size(), std::size_t(1));
        QCOMPARE(tool.delivered[0].Command, std::string("F1"));

        QVERIFY(tool.comm.QueryStatus());
        QCOMPARE(tool.delivered.back().Command, std::string("F1"));

        // Read: all ten groups, in order.
        tool.delivered.clear();
        // Ten packets are delivered, numbered 1 to 10 in the order of the groups.
        QVERIFY(tool.comm.ReadSettings(kCode, true, false));
        QCOMPARE(tool.delivered.size(), std::size_t(10));
        for (std::size_t i = 0; i < tool.delivered.size(); ++i)
            QCOMPARE(int(tool.delivered[i].PacketNumber), int(i) + 1);

        // Write one packet; the device keeps the value.
        QVERIFY(tool.comm.WritePacket(kCode, {{"012", "4321"}}, 1, 6));
        // The device keeps the written value, so the value of "012" can be read back from the
        // emulator.
        QCOMPARE(device.emulator.value("012").value_or(""), std::string("4321"));

        // Restart: the device answers, drops its connection and comes back.
        QVERIFY(tool.comm.RestartRemote(kCode));
        QCOMPARE(device.emulator.restarts(), 1);
        // The client connects a second time after the short reconnect delay, and the server takes
        // it back as its peer.
        QTRY_COMPARE_WITH_TIMEOUT(device.client.Connections(), 2, 3000);
        QTRY_VERIFY(tool.server.HasPeer());
        // A successful run posts no message to the window services.
        QVERIFY(tool.services.posted.isEmpty());
    }

    void exchanges_withoutDevice_failAtOnce_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("wake") << "wake";
        QTest::newRow("status") << "status";
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
        QTest::newRow("restart") << "restart";
    }
    void exchanges_withoutDevice_failAtOnce() {
        QFETCH(QString, operation);
        Tool tool;
        // The server listens, but no device connects.
        QVERIFY(tool.listen());
        // A ten-second time-out makes the check below meaningful: any answer within 500 ms shows
        // the call did not wait for a reply that could not come.
        PacketTimeout = 10000;
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        if (operation == QLatin1String("wake"))
            ok = tool.comm.ConnectRemote();
        else if (operation == QLatin1String("status"))
            ok = tool.comm.QueryStatus();
        else if (operation == QLatin1String("read"))
            ok = tool.comm.ReadSettings(kCode, true, false);
        else if (operation == QLatin1String("write"))
            ok = tool.comm.WritePacket(kCode, {{"012", "1"}}, 1, 6);
        else
            ok = tool.comm.RestartRemote(kCode);
        QVERIFY(!ok);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tool.comm.StatusKey, std::string("NoConnectionToObject"));
        // Every failure leaves the communication idle, so the next exchange can start.
        QCOMPARE(tool.comm.State, TCommState::Idle);
    }

    void exchanges_deviceDroppingMidRead_failsAtOnce() {
        Tool tool;
        RemoteDevice device;
        CONNECT_DEVICE(tool, device);
        QVERIFY(tool.comm.ConnectRemote());
        tool.delivered.clear();
        // Ten seconds again, so only noticing the dropped connection can end the read within two
        // seconds.
        PacketTimeout = 10000;
        // The third request of the read (the second acknowledge) is never answered:
        // the connection dies instead.
        device.emulator.injectFault(EmulatorFault::Silent, 3);
        // requests() still holds the wake-up from ConnectRemote, so the fourth entry is the third
        // request of the read, the one left unanswered by the silent fault.
        device.client.OnRequest = [&](const EmulatorRequest&) {
            if (device.emulator.requests().size() == 4)
                QTimer::singleShot(20, &device.client, [&] { device.client.Drop(); });
        };

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!tool.comm.ReadSettings(kCode, true, false));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tool.comm.StatusKey, std::string("NoConnectionToObject"));
        QCOMPARE(tool.comm.State, TCommState::Idle);
        QVERIFY(tool.delivered.empty()); // a failed read delivers nothing
        // The one message posted is the receive error, as a key, because Lookup returns keys
        // unchanged.
        QCOMPARE(tool.services.posted, QStringList{QStringLiteral("ErrorReceivingPackets")});
        QVERIFY(!tool.server.HasPeer());
        // The device comes back and is served again.
        device.client.OnRequest = nullptr;
        // With the handler and the fault cleared, the device reconnects after its short delay and
        // a new wake-up succeeds.
        device.emulator.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(tool.server.HasPeer(), 3000);
        QVERIFY(tool.comm.ConnectRemote());
    }

    // Bad input from the network is treated exactly like bad input on the serial
    // line: the same bytes, after a status request, give the same outcome.
    void badInput_isTreatedAlikeOnSerialAndTcp_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second"); // sent 600 ms after the first; empty: none
        QTest::addColumn<QString>("key");       // StatusKey afterwards; empty: success
        QTest::addColumn<bool>("atOnce");       // ended well before the time-out
        const QByteArray reply = QBytes(DeviceEmulator().StatusReply());
        QByteArray corrupt = reply;
        // One byte of the reply is altered, so the reply still looks like a packet but no longer
        // matches its checksum.
        corrupt[12] = char(corrupt[12] ^ 0x5A);
        struct Case {
            const char* name;
            QByteArray first, second;
            const char* key;
            bool atOnce;
        };
        // Each case runs on both transports, twelve rows in all. With the 1500 ms time-out, "at
        // once" means under 1000 ms and the other cases must take at least 1450 ms.
        const Case cases[] = {
            {"not a packet", "AT\r\n", {}, "ReceivedInvalidData", true},
            {"bad checksum", corrupt, {}, "ReceivedInvalidData", true},
            {"header cut short, then quiet", reply.left(5), {}, "ReceivedInvalidData", true},
            {"announced bytes never come", reply.left(12), {}, "ReceivedInvalidData", false},
            {"nothing", {}, {}, "ErrorNoResponse", false},
            {"reply in pieces 600 ms apart", reply.left(12), reply.mid(12), "", true},
        };
        for (const char* transport : {"serial", "tcp"})
            for (const Case& c : cases)
                QTest::addRow("%s: %s", transport, c.name)
                    << (QByteArray(transport) == "tcp") << c.first << c.second << QString::fromLatin1(c.key)
                    << c.atOnce;
    }
    void badInput_isTreatedAlikeOnSerialAndTcp() {
        QFETCH(bool, tcp);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, key);
        QFETCH(bool, atOnce);
        constexpr int kTimeout = 1500;
        PacketTimeout = kTimeout;

        Services services;
        // Only one of the two sets of objects is created. The unique pointers keep it alive for
        // the whole test, and serialComm is declared after port so that it is destroyed before the
        // port it uses.
        std::unique_ptr<Tool> tool;
        std::unique_ptr<RemoteDevice> device;
        std::unique_ptr<PtyDevice> pty;
        std::unique_ptr<TComPort> port;
        std::unique_ptr<TDataCommunication> serialComm;
        TEmulatorLine* line = nullptr;
        TDataCommunication* comm = nullptr;
        if (tcp) {
            tool = std::make_unique<Tool>();
            device = std::make_unique<RemoteDevice>();
            CONNECT_DEVICE(*tool, *device);
            // Both branches end with line and comm pointing at the chosen transport, so the rest
            // of the test runs the same way on either.
            line = &device->client;
            comm = &tool->comm;
        } else {
            pty = std::make_unique<PtyDevice>();
            REQUIRE_PTY(*pty);
            port = std::make_unique<TComPort>();
            port->SetPortName(pty->path());
            QVERIFY(port->Open());
            // The communication uses the pseudo-terminal's port, and the emulator serves the other
            // end.
            serialComm = std::make_unique<TDataCommunication>(port.get(), nullptr, &services);
            serialComm->LinkMode = TLinkMode::Serial;
            line = pty->server.get();
            comm = serialComm.get();
        }
        // The silenced emulator sends no reply of its own, so the bytes pushed by the handler are
        // the only answer the tool gets.
        line->Emulator().setSilent(true);
        // Runs when the status request reaches the device. first and second are captured by
        // reference and stay alive because QueryStatus returns before they go out of scope.
        line->OnRequest = [&](const EmulatorRequest&) {
            if (!first.isEmpty())
                line->PushUnsolicited(Bytes(first));
            if (!second.isEmpty())
                line->PushUnsolicited(Bytes(second), 600);
        };

        QElapsedTimer clock;
        clock.start();
        const bool ok = comm->QueryStatus();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(ok, key.isEmpty());
        QCOMPARE(QString::fromStdString(comm->StatusKey), key);
        QCOMPARE(comm->State, TCommState::Idle);
        if (atOnce)
            QVERIFY2(elapsed < kTimeout - 500, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed >= kTimeout - 50, qPrintable(QString::number(elapsed)));
    }

    void garbageFlood_cannotWedgeTheEventLoop() {
        Tool tool;
        QVERIFY(tool.listen());
        Flooder flood(tool.port());
        // The flood runs on its own thread, so it keeps going while the test's event loop serves
        // the tool.
        flood.start();
        QTRY_VERIFY_WITH_TIMEOUT(tool.server.HasPeer(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(flood.sent > 0, 3000);

        // The exchange ends at the first unreadable batch, as on a serial line.
        QElapsedTimer clock;
        clock.start();
        // The exchange gives up at the first batch it cannot read, instead of waiting for a packet
        // among the flood.
        QVERIFY(!tool.comm.QueryStatus());
        QCOMPARE(tool.comm.StatusKey, std::string("ReceivedInvalidData"));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

        // Timers keep running while the bytes keep coming.
        int ticks = 0;
        QTimer heartbeat;
        heartbeat.setInterval(20);
        // The heartbeat counts timer ticks on the test's event loop: 500 ms at 20 ms could give up
        // to 25 ticks, and at least 10 are required, so reading the flood must leave the loop
        // free.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
        heartbeat.start();
        const qint64 sentBefore = flood.sent;
        QTest::qWait(500);
        // Stops the loop and waits for the thread to end, which destroys its socket, so the tool
        // then sees the peer leave.
        flood.stop = true;
        flood.wait(5000);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // More than 1 MiB sent during the wait shows the tool kept reading the flood throughout.
        QVERIFY(flood.sent - sentBefore > 1024 * 1024); // it really flooded meanwhile
        // And the tool still knows when the peer is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!tool.server.HasPeer(), 3000);
    }

    // ---- the window's remote mode ----------------------------------------------

    void window_offersTheRemoteModeWithTheRememberedEndpoint() {
        // The settings key where the chosen endpoint is stored. It must not exist until the remote
        // mode is chosen.
        const QString key = QStringLiteral("Software\\Nconfig\\RemoteLink");
        {
            TMainFormFrm window;
            QComboBox* modes = window.ComportTbs->DeviceConnectionModesCmb();
            QVERIFY(modes->isVisibleTo(window.ComportTbs));
            QVERIFY(modes->isEnabled());
            QCOMPARE(modes->count(), 2);
            QCOMPARE(modes->itemText(1), QStringLiteral("GPRS"));
            QCOMPARE(modes->currentIndex(), int(TConnections::Direct));
            // Defaults: all addresses, port 5040, the direct mode, and nothing listening.
            QCOMPARE(window.ComportTbs->ListenAddressEdt()->text(), QStringLiteral("0.0.0.0"));
            QCOMPARE(window.ComportTbs->ListenPortSpn()->value(), 5040);
            QVERIFY(!window.TcpServer()->IsOpen()); // nothing listens in the direct mode
            QVERIFY(!window.NoLangRemotePeerLab->isVisibleTo(&window));
            QVERIFY(!SettingsStore::keyExists(key));

            // A typed address that is no IP address is refused and the field restored.
            window.ComportTbs->ListenAddressEdt()->setText(QStringLiteral("my.host"));
            emit window.ComportTbs->ListenAddressEdt()->editingFinished();
            QCOMPARE(m_prompts->texts(), QStringList{Text("InvalidListenAddress")});
            QCOMPARE(window.ComportTbs->ListenAddressEdt()->text(), QStringLiteral("0.0.0.0"));
            QVERIFY(!SettingsStore::keyExists(key));

            ChooseRemoteMode(window, 5123);
            // Address and port are stored as strings once the mode is chosen.
            QCOMPARE(SettingsStore::readString(key, QStringLiteral("Address")),
                     std::optional<QString>(kLoopback));
            QCOMPARE(SettingsStore::readString(key, QStringLiteral("Port")),
                     std::optional<QString>(QStringLiteral("5123")));
            QCOMPARE(window.DataComm()->LinkMode, TLinkMode::Tcp);
            QVERIFY(window.TcpServer()->IsOpen());
            QCOMPARE(window.NoLangRemotePeerLab->text(),
                     Text("RemoteListening") + QStringLiteral(" 127.0.0.1:5123"));
            QVERIFY(window.NoLangRemotePeerLab->isVisibleTo(&window));
            // Restore is disabled in the remote mode.
            QVERIFY(!window.MainTbs->RestoreBtn()->isEnabled());

            // Back to the direct mode: nothing listens any more.
            modes->setCurrentIndex(TConnections::Direct);
            emit modes->activated(TConnections::Direct);
            QVERIFY(!window.TcpServer()->IsOpen());
            QVERIFY(!window.NoLangRemotePeerLab->isVisibleTo(&window));
        }
        // The next start listens where the user chose, once the mode is chosen.
        TMainFormFrm next;
        QCOMPARE(next.ComportTbs->ListenAddressEdt()->text(), kLoopback);
        QCOMPARE(next.ComportTbs->ListenPortSpn()->value(), 5123);
        QCOMPARE(next.TcpServer()->ListenPort(), quint16(5123));
        QCOMPARE(next.Connections()->LinkMode(), int(TConnections::Direct));
    }

    void window_connectStatusDisconnect_restartsTheDevice() {
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        RemoteDevice device;
        device.emulator.setSerial("SN-REMOTE");
        device.connectTo(port);
        // The label changes from listening to the peer's address once the device connects.
        QTRY_COMPARE_WITH_TIMEOUT(window.NoLangRemotePeerLab->text(),
                                  Text("RemotePeer") + QStringLiteral(" 127.0.0.1"), 3000);
        QVERIFY(!window.Connected());
        // With read-after-connect on, connecting also triggers a read, which the spy counts.
        window.MainTbs->ReadAfterConnectChk()->setChecked(true);
        QSignalSpy reads(window.ReadBtn, &QAbstractButton::clicked);

        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        QCOMPARE(reads.size(), 1); // the read after connect runs after the status query
        // Only the wake-up and the status query reach the device; the read stops at its
        // access-code prompt, as the last check explains.
        QCOMPARE(device.emulator.requestCommands(), (std::vector<std::string>{"wake", "F0"}));
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));
        QCOMPARE(window.StatusSNPanel->text(), QStringLiteral("SN-REMOTE"));
        QCOMPARE(window.ConnectedLab->text(), Text("Connected"));
        QCOMPARE(window.ConnectDisconnectBtn->text(), Text("Disconnect"));
        QVERIFY(window.ReadBtn->isEnabled());
        QVERIFY(!window.MainTbs->RestoreBtn()->isEnabled()); // restore is for the direct link
        QVERIFY(!window.ComportTbs->DeviceConnectionModesCmb()->isEnabled());
        QVERIFY(!window.ComportTbs->ListenPortSpn()->isEnabled());
        // While connected, the idle timer runs and the mode selector and port are locked.
        QVERIFY(window.Connections()->tmrTCPTimeout()->isActive());

        // Disconnect restarts the device; it comes back and is listed, not connected.
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(!window.Connected());
        QCOMPARE(device.emulator.restarts(), 1);
        QCOMPARE(window.ConnectedLab->text(), Text("Disconnected"));
        QCOMPARE(window.ConnectDisconnectBtn->text(), Text("Connect"));
        QVERIFY(!window.Connections()->tmrTCPTimeout()->isActive());
        // The device reconnects after the restart, and the window lists it as a peer without
        // connecting to it.
        QTRY_COMPARE_WITH_TIMEOUT(device.client.Connections(), 2, 3000);
        QTRY_COMPARE(window.NoLangRemotePeerLab->text(), Text("RemotePeer") + QStringLiteral(" 127.0.0.1"));
        // The only question was the read's access code (no code remembered),
        // which the script closed: nothing but the status query reached the device.
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("AccessCodeFrm")});
    }

    void window_connectWithoutDevice_failsAtOnceWithTheReason() {
        TMainFormFrm window;
        ChooseRemoteMode(window, FreePort());
        // The default time-out still applies, so ending within a second shows that the window did
        // not wait for it.
        QCOMPARE(PacketTimeout, kDefaultPacketTimeout);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!window.Connected());
        // The prompt joins the failure text and its reason with ": ".
        QCOMPARE(m_prompts->texts(), QStringList{Text("CannotConnectToObject") + QStringLiteral(": ") +
                                                 Text("NoConnectionToObject")});
        QCOMPARE(window.ConnectDisconnectBtn->text(), Text("Connect"));
    }

    void window_peerThatDoesNotAnswer_isLetGoForTheDevice() {
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        // Two attempts with a 200 ms time-out keep the failed connect to the silent peer short.
        window.DataComm()->RemoteAttempts = 2;
        PacketTimeout = 200;
        RawPeer stranger; // connects and says nothing
        QVERIFY(stranger.connectTo(port));
        QTRY_VERIFY(window.TcpServer()->HasPeer());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(m_prompts->texts(),
                 QStringList{Text("CannotConnectToObject") + QStringLiteral(": ") + Text("ErrorNoResponse")});
        // After the failure the silent peer's connection is closed, so the port is free for the
        // real device.
        QTRY_COMPARE(stranger.socket.state(), QAbstractSocket::UnconnectedState);

        // The real device gets in.
        RemoteDevice device;
        device.connectTo(port);
        QTRY_VERIFY_WITH_TIMEOUT(window.TcpServer()->HasPeer(), 3000);
        // The real device is accepted as the next peer and is connected.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
    }

    void window_idleTimeout_restartsTheDevice() {
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        window.Login().SetAccessCode(kCode);
        window.Connections()->tmrTCPTimeout()->setInterval(300); // 6 minutes in use
        RemoteDevice device;
        device.connectTo(port);
        QTRY_VERIFY_WITH_TIMEOUT(window.TcpServer()->HasPeer(), 3000);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());

        // When the idle time-out fires, the user is told, the window disconnects and the device is
        // restarted; FB is the last request the device sees.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->texts(), QStringList{Text("TCPIdleTimeout")}, 5000);
        QVERIFY(!window.Connected());
        QCOMPARE(device.emulator.restarts(), 1);
        QCOMPARE(device.emulator.requestCommands().back(), std::string("FB"));
        QVERIFY(!window.Connections()->tmrTCPTimeout()->isActive());
    }

    void window_readAndWriteOverTheRemoteLink() {
        // What an installer does with a device in the field: connect over GPRS,
        // read its configuration onto the pages, change a field, write it back.
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        // Clicking the box keeps the access code set on the next line, so the read and the write
        // use it without asking.
        window.MainTbs->SaveAccessCodeChk()->click(); // the code is remembered: no question
        window.Login().SetAccessCode(kCode);
        RemoteDevice device;
        device.connectTo(port);
        QTRY_VERIFY_WITH_TIMEOUT(window.TcpServer()->HasPeer(), 3000);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        // Writing stays disabled until a read has filled the pages.
        QVERIFY(!window.WriteBtn->isEnabled());

        QVERIFY(ClickAndWait(window.ReadBtn));
        // The APN field shows the device's value "030".
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(),
                 QString::fromStdString(*device.emulator.value("030")));
        QVERIFY(window.WriteBtn->isEnabled());

        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("field.apn"));
        // Only the requests of the write are counted from here on.
        device.emulator.clearRequests();
        QVERIFY(ClickAndWait(window.WriteBtn));
        QCOMPARE(device.emulator.value("030"), std::optional<std::string>("field.apn"));
        int writes = 0;
        for (const std::string& command : device.emulator.requestCommands())
            writes += command == "F4";
        // Writing the configuration back takes six F4 packets.
        QCOMPARE(writes, 6);
        QVERIFY(m_prompts->texts(QStringLiteral("error")).isEmpty());
        QVERIFY(window.Connected());
    }

    void window_abortFromADeviceNotWoken_endsItsConnection() {
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        RawPeer stranger;
        QVERIFY(stranger.connectTo(port));
        QTRY_VERIFY(window.TcpServer()->HasPeer());
        QVERIFY(!window.Connected());

        // "ABORT" again and again, as from a peer stuck in saying it: one message,
        // and the connection ends as the serial link would.
        const QByteArray abort = QBytes(DeviceEmulator::BuildReply("ABORT")) + QByteArray(1, '\0');
        stranger.socket.write(abort + abort + abort);
        QTRY_COMPARE_WITH_TIMEOUT(stranger.socket.state(), QAbstractSocket::UnconnectedState, 3000);
        QTRY_VERIFY(!m_prompts->texts().isEmpty());
        // The short wait gives any further prompt time to show, so the check below proves there
        // was exactly one.
        QTest::qWait(100);
        QCOMPARE(m_prompts->texts(), QStringList{Text("AbortReceived")});
        QVERIFY(!window.TcpServer()->HasPeer());
        // With the peer gone, the label goes back to the listening endpoint.
        QCOMPARE(window.NoLangRemotePeerLab->text(),
                 Text("RemoteListening") + QStringLiteral(" 127.0.0.1:") + QString::number(port));
    }

    void window_deviceGone_disconnectsWithoutRestart() {
        TMainFormFrm window;
        const quint16 port = FreePort();
        ChooseRemoteMode(window, port);
        window.Connections()->tmrTCPTimeout()->setInterval(300);
        RemoteDevice device;
        // A minute's reconnect delay keeps the device away for the rest of the test.
        device.client.SetReconnectDelay(60000); // it stays away
        device.connectTo(port);
        QTRY_VERIFY_WITH_TIMEOUT(window.TcpServer()->HasPeer(), 3000);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        // The request count taken here lets the test prove that nothing more reaches the device
        // after the loss.
        const std::size_t requests = device.emulator.requests().size();

        device.client.Drop();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Connected(), 3000);
        // Losing the device disconnects the window at once and stops the idle timer, without a
        // restart.
        QCOMPARE(window.ConnectedLab->text(), Text("Disconnected"));
        QCOMPARE(window.ConnectDisconnectBtn->text(), Text("Connect"));
        QVERIFY(!window.Connections()->tmrTCPTimeout()->isActive());
        QTRY_COMPARE(m_prompts->texts(), QStringList{Text("RemoteLinkLost")});
        QCOMPARE(window.NoLangRemotePeerLab->text(),
                 Text("RemoteListening") + QStringLiteral(" 127.0.0.1:") + QString::number(port));

        // The idle time-out, had it been due, restarts nothing and says nothing.
        window.Connections()->tmrTCPTimeoutTimer();
        // 400 ms covers the 300 ms interval set above, so a timer that was still running would
        // have fired.
        QTest::qWait(400);
        QCOMPARE(m_prompts->texts(), QStringList{Text("RemoteLinkLost")});
        QCOMPARE(device.emulator.requests().size(), requests);
        QCOMPARE(device.emulator.restarts(), 0);
    }

    void window_listenFailure_isShownWithTheEndpoint() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        TMainFormFrm window;
        // The port is already taken, so opening the server fails and the user sees "ErrorListen
        // (address:port: reason)".
        ChooseRemoteMode(window, other.serverPort());
        QCOMPARE(m_prompts->texts().size(), 1);
        QVERIFY(m_prompts->texts().at(0).startsWith(Text("ErrorListen") + QStringLiteral(" (127.0.0.1:") +
                                                    QString::number(other.serverPort()) +
                                                    QStringLiteral(": ")));
        // After the failure, the label says the window is not listening.
        QCOMPARE(window.NoLangRemotePeerLab->text(), Text("RemoteNotListening"));

        // Connect tries to listen again before it waits for anything.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(m_prompts->texts().size(), 2);
        QVERIFY(m_prompts->texts().at(1).startsWith(Text("ErrorListen")));
        QVERIFY(!window.Connected());

        // Once the port is free it works.
        other.close();
        // A plain click, followed by waiting until the wait window is gone.
        window.ConnectDisconnectBtn->click();
        QTRY_VERIFY(WaitWindow() == nullptr);
        QVERIFY(window.TcpServer()->IsOpen());
        QCOMPARE(m_prompts->texts().size(), 3);
        // The listen works now, but no device is connected, so the third message gives that as the
        // reason.
        QVERIFY(m_prompts->texts().at(2).endsWith(Text("NoConnectionToObject")));
    }

    void window_screenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        // Screenshots are taken only when the folder variable is set; otherwise the test is
        // skipped.
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            TMainFormFrm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const quint16 port = FreePort();
            ChooseRemoteMode(window, port);
            // Selects the settings section, where the listen endpoint and the mode selector are
            // shown.
            for (int i = 0; i < window.MainTreeView->topLevelItemCount(); ++i)
                if (SectionKey(window.MainTreeView->topLevelItem(i)) == QLatin1String("SettingsTvi"))
                    window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(i));
            QTest::qWait(50);
            QVERIFY(window.grab().save(QStringLiteral("%1/remote-%2-listening.png").arg(folder, language)));
            RemoteDevice device;
            device.connectTo(port);
            QTRY_VERIFY_WITH_TIMEOUT(window.TcpServer()->HasPeer(), 3000);
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QTest::qWait(50);
            QVERIFY(window.grab().save(QStringLiteral("%1/remote-%2-connected.png").arg(folder, language)));
        }
        // Goes back to the first language, so later tests do not run in whichever language came
        // last.
        UseLanguage(Translator()->LanguageNames().value(0));
    }

    // ---- the command-line tools ------------------------------------------------

    void tools_statusDumpAndFlashOverTheRemoteLink() {
        // The tool tests are skipped, not failed, when either program is missing.
        if (!CliAndDevsimBuilt())
            QSKIP("nconfig-cli or nconfig-devsim not built");
        const QString port = QString::number(FreePort());
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
        // The device comes first and keeps trying until the tool listens.
        Background devsim(QStringLiteral("nconfig-devsim"),
                          {"--connect", "127.0.0.1:" + port, "--reconnect", "100", "--serial", "SN-GPRS",
                           "--split", "1:400", "--log", log});
        // The simulator prints the endpoint it connects to; reading it shows the simulator is
        // running before nconfig-cli starts.
        QVERIFY(devsim.process.waitForReadyRead(5000));
        QCOMPARE(devsim.out().trimmed(), "127.0.0.1:" + port);

        const TToolRun status =
            RunTool(QStringLiteral("nconfig-cli"), {"status", "--listen", "127.0.0.1:" + port});
        QCOMPARE(status.exitCode, 0);
        // The model and serial go to standard output, while the waiting message goes to standard
        // error, as the next checks require.
        QVERIFY2(status.out.contains(QStringLiteral("model:   N20D\n")),
                 qPrintable(status.out + status.err));
        QVERIFY(status.out.contains(QStringLiteral("serial:  SN-GPRS")));
        QVERIFY(status.err.contains(QStringLiteral("waiting for the device on 127.0.0.1:") + port));

        // The device connects again after status let it go; dump restarts it at the end.
        const TToolRun dump =
            RunTool(QStringLiteral("nconfig-cli"), {"dump", "--listen", port, "--code", "1234"});
        QCOMPARE(dump.exitCode, 0);
        QVERIFY2(dump.out.startsWith(QStringLiteral("# group 0 (packet 1 of 10")), qPrintable(dump.err));
        QVERIFY(dump.out.contains(QStringLiteral("# group 9 ")));

        const QStringList commands = LoggedCommandsAndWakes(log);
        // Status gives a wake-up and F0, and dump then wakes the device again before its first
        // read request, F2.
        QCOMPARE(commands.mid(0, 4), (QStringList{"wake", "F0", "wake", "F2"}));
        // The dump ends by restarting the device, so FB is the last request in the log.
        QCOMPARE(commands.last(), QStringLiteral("FB"));

        // Firmware over the remote link: status, start, the packets, then the restart.
        const QString firmware = WriteFirmwareFile(dir, QStringLiteral("N20D_0109.prg"), 3);
        const TToolRun flash =
            RunTool(QStringLiteral("nconfig-cli"),
                    {"flash", "--listen", port, "--code", "1234", "--no-backup", "--yes", firmware});
        QCOMPARE(flash.exitCode, 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList after;
        // Unlike LoggedCommandsAndWakes, every non-empty line without a command counts as "-", so
        // firmware packets are counted too; the empty piece after the final newline is skipped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype at = line.indexOf("\"command\":\"");
            if (at >= 0)
                after << QString::fromLatin1(line.mid(at + 11, 2));
            else if (!line.isEmpty())
                after << QStringLiteral("-"); // a wake-up, or a firmware packet (no packet to parse)
        }
        // The flash's status query is the last F0 in the log, because status and dump ran before
        // it. From there come the start, three unparsed entries and the restart.
        QCOMPARE(after.mid(after.lastIndexOf(QStringLiteral("F0"))),
                 (QStringList{"F0", "FA", "-", "-", "-", "FB"}));
    }

    // "ABORT" from a remote device, as the window takes it: a device being woken
    // is woken again; a woken one loses its connection, without a restart.
    void tools_abortOverTheRemoteLink_data() {
        QTest::addColumn<QString>("abortedReply");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("requests"); // what reached the device
        // An ABORT to the wake-up makes the tool wake the device again, and the status then
        // succeeds.
        QTest::newRow("ABORT to the wake-up") << "1" << QStringList{"status"} << 0
                                              << QStringList{"wake", "wake", "F0"};
        // An ABORT during the read fails the dump with exit 1, and no FB follows, so the device is
        // not restarted.
        QTest::newRow("ABORT to the read") << "2" << QStringList{"dump", "--code", "1234"} << 1
                                           << QStringList{"wake", "F2"};
    }
    void tools_abortOverTheRemoteLink() {
        QFETCH(QString, abortedReply);
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        QFETCH(QStringList, requests);
        if (!CliAndDevsimBuilt())
            QSKIP("nconfig-cli or nconfig-devsim not built");
        const QString port = QString::number(FreePort());
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
        Background devsim(QStringLiteral("nconfig-devsim"), {"--connect", "127.0.0.1:" + port, "--reconnect",
                                                             "100", "--abort=" + abortedReply, "--log", log});
        QVERIFY(devsim.process.waitForReadyRead(5000));

        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     command + QStringList{"--listen", "127.0.0.1:" + port, "--timeout", "5000"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        if (exitCode != 0)
            QVERIFY2(run.err.contains(Text("ErrorAbort")), qPrintable(run.err));

        QCOMPARE(LoggedCommandsAndWakes(log), requests);
    }

    void tools_linkOptionErrors_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("status with port and listen")
            << "nconfig-cli" << QStringList{"status", "--port", "demo", "--listen", "5040"};
        QTest::newRow("status without a link") << "nconfig-cli" << QStringList{"status"};
        QTest::newRow("listen port 0") << "nconfig-cli" << QStringList{"status", "--listen", "0"};
        QTest::newRow("listen port too high") << "nconfig-cli" << QStringList{"status", "--listen", "70000"};
        QTest::newRow("listen on a host name")
            << "nconfig-cli" << QStringList{"status", "--listen", "example.org:5040"};
        QTest::newRow("listen empty address") << "nconfig-cli" << QStringList{"status", "--listen", ":5040"};
        QTest::newRow("dump listen without code") << "nconfig-cli" << QStringList{"dump", "--listen", "5040"};
        QTest::newRow("restore over the remote link")
            << "nconfig-cli" << QStringList{"restore", "--listen", "5040", "--code", "1234", "--yes"};
        QTest::newRow("wait without listen") << "nconfig-cli" << QStringList{"status", "--port", "demo", "--wait", "5"};
        QTest::newRow("wait of no time") << "nconfig-cli" << QStringList{"status", "--listen", "5040", "--wait", "0"};
        QTest::newRow("devsim connect without port")
            << "nconfig-devsim" << QStringList{"--connect", "localhost"};
        QTest::newRow("devsim connect port too high")
            << "nconfig-devsim" << QStringList{"--connect", "localhost:70000"};
        QTest::newRow("devsim zero reconnect") << "nconfig-devsim" << QStringList{"--reconnect", "0"};
    }
    void tools_linkOptionErrors() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        const TToolRun run = RunTool(program, args);
        // Every row is a usage error: exit status 2 with a usage text on standard error.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("usage:")));
    }

    // --wait bounds the wait for a device that never connects: exit 1 with the
    // reason once the time is up, and the port is let go.
    void tools_listenWithWait_givesUpWhenNoDeviceComes() {
        const QString port = QString::number(FreePort());
        QElapsedTimer clock;
        clock.start();
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"status", "--listen", "127.0.0.1:" + port, "--wait", "1"});
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(run.exitCode, 1);
        // The message carries the waited time, one second here.
        QVERIFY2(run.err.contains(Text("RemoteWaitExpired").arg(1)), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        // It must wait at least the second it was given, and give up well before ten.
        QVERIFY2(elapsed >= 1000 && elapsed < 10000, qPrintable(QString::number(elapsed)));
        QTcpServer again;
        // Listening on the same port again proves the tool released it when it gave up.
        QVERIFY(again.listen(QHostAddress::LocalHost, port.toUShort()));
    }

    void tools_listenOnAPortInUse_failsWithTheReason() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"),
                    {"status", "--listen", "127.0.0.1:" + QString::number(other.serverPort())});
        // A port that is taken is a failed operation, exit 1, not a usage error.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(Text("ErrorListen")), qPrintable(run.err));
    }
};

#include "tst_remote.moc"

int main(int argc, char** argv) {
    // A full application object is needed because the window tests create widgets.
    QApplication app(argc, argv);
    TestRemote test;
    return QTest::qExec(&test, argc, argv);
}
