/*
 * Tests TComPort, the serial transport: its line defaults, how TBatchFramer decides where a
 * received batch ends, and its behaviour over a pseudo-terminal fed by a device emulator and over
 * the built-in demo device. Most cases attach a BatchRecorder before Open and check the recorded
 * batches with their arrival time atMs. A header's announced length completes a batch early. Bytes
 * that cannot start a packet are delivered at once, and an incomplete packet waits for the quiet
 * time or the reply time-out. Stale bytes from before Open, closing inside a delivery and
 * unplugging are also covered. The class is created through NewTestComPort.
 */
#include "EmulatorTransport.h"
#include "N_Common.h"
#include "SerialTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {

TPacket parse(const TByteArray& bytes) {
    return PacketParserInstance().Parse(bytes);
}

// n must be at most bytes.size(); nothing here checks it.
TByteArray prefix(const TByteArray& bytes, std::size_t n) {
    return TByteArray(bytes.begin(), bytes.begin() + n);
}

// Opens the port on `path` with its batches recorded from now on.
bool openRecorded(TComPort& port, BatchRecorder& rec, const QString& path) {
    // Attached before Open, so even the first batch read is recorded.
    rec.attach(port);
    port.SetPortName(path);
    return port.Open();
}

// Sends a status request with the 0x00 the tool puts after every packet; returns
// the bytes sent, for sending again.
TByteArray sendStatusRequest(TComPort& port) {
    // The request is returned with its trailing 0x00, so a second write sends exactly the same
    // bytes.
    TByteArray request = BuildStatusRequest();
    request.push_back(0x00);
    port.write(request);
    return request;
}

} // namespace

class TestComPort : public QObject {
    Q_OBJECT
private slots:
    void defaults_areTheDeviceLineSettings();
    void batchLength_data();
    void batchLength();
    void openStatusClose_overPseudoTerminal();
    void openFailure_reportsErrorAndStaysClosed();
    void bytesQueuedBeforeOpen_areNotTakenForTheReply();
    void splitReply_reachesReceiverAsOneBatch();
    void twoPacketsInOneTransfer_becomeTwoBatches();
    void bytesThatCannotStartAPacket_areDeliveredAtOnce();
    void incompletePacket_isDeliveredAfterQuietOrReplyTimeout_data();
    void incompletePacket_isDeliveredAfterQuietOrReplyTimeout();
    void replyPacedAt600Baud_isOneBatch();
    void closeFromInsideDelivery_stopsDelivering();
    void unplug_deliversEmptyBatchClosesAndSignals();
    void demoDevice_isListedAndAnswersLikeAPort();
};

// A new port carries the device line settings. A write on a closed port throws std::runtime_error.
void TestComPort::defaults_areTheDeviceLineSettings() {
    TComPort port;
    QCOMPARE(port.PortName(), QStringLiteral("COM40"));
    QCOMPARE(port.BaudRate(), 9600);
    QCOMPARE(port.DataBits(), QSerialPort::Data8);
    QCOMPARE(port.StopBits(), QSerialPort::OneStop);
    QCOMPARE(port.Parity(), QSerialPort::NoParity);
    QCOMPARE(port.FlowControl(), QSerialPort::NoFlowControl);
    // This read interval (200 ms) is the quiet time after which a partial batch is given up on.
    QCOMPARE(port.ReadIntervalTimeout(), 200);
    QVERIFY(!port.IsOpen());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, port.write({1, 2, 3}));
}

// CompleteBatchLength returns 0 while more bytes could still complete a packet, and the first
// packet's length once it is complete. Bytes that cannot form a packet give the whole input
// length.
void TestComPort::batchLength_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    const TByteArray ok = DeviceEmulator::BuildReply("OK");
    const QByteArray okBytes(reinterpret_cast<const char*>(ok.data()), static_cast<int>(ok.size()));
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("identifier only") << QByteArray("\x02", 1) << 0;
    // Seven bytes are not yet a whole header, so no length can be read and the result is 0.
    QTest::newRow("header incomplete") << okBytes.left(7) << 0;
    QTest::newRow("payload incomplete") << okBytes.left(okBytes.size() - 1) << 0;
    QTest::newRow("complete packet") << okBytes << okBytes.size();
    // Only the first packet's length is returned; the 3 extra bytes wait for more input.
    QTest::newRow("packet and more") << okBytes + okBytes.left(3) << okBytes.size();
    // These four rows each break the header in one way, and each gives the full input length, so
    // such bytes are delivered at once instead of being waited on.
    QTest::newRow("wrong identifier") << QByteArray("\x07\x01\x01", 3) << 3;
    QTest::newRow("reserved byte set") << QByteArray("\x02\x01\x01\x05", 4) << 4;
    QTest::newRow("length not whole blocks") << QByteArray("\x02\x01\x01\x00\x0C\x00\x00\x00", 8) << 8;
    QTest::newRow("length zero") << QByteArray("\x02\x01\x01\x00\x00\x00\x00\x00\x01", 9) << 9;
}

void TestComPort::batchLength() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    const TByteArray data(bytes.begin(), bytes.end());
    QCOMPARE(static_cast<int>(TBatchFramer::CompleteBatchLength(data)), expected);
}

// The emulator answers the status request with an F1 packet and records that it received one F0
// command.
void TestComPort::openStatusClose_overPseudoTerminal() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    BatchRecorder rec;
    QVERIFY2(openRecorded(port, rec, dev.path()), qPrintable(port.ErrorString()));
    QVERIFY(port.IsOpen());

    const TByteArray request = sendStatusRequest(port);
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 2000);
    const TPacket reply = parse(rec.batches[0].bytes);
    QCOMPARE(reply.Command, std::string("F1"));
    QCOMPARE(dev.emulator.requestCommands(), std::vector<std::string>{"F0"});

    // Close must succeed, after which a write throws. The same object must then open again and
    // deliver a second batch.
    QVERIFY(port.Close());
    QVERIFY(!port.IsOpen());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, port.write(request));
    // The same port opens again.
    QVERIFY(port.Open());
    port.write(request);
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(2), 2000);
}

void TestComPort::openFailure_reportsErrorAndStaysClosed() {
    TComPort port;
    port.SetPortName(QStringLiteral("/nonexistent/ttyNowhere"));
    QVERIFY(!port.Open());
    QVERIFY(!port.IsOpen());
    QVERIFY(!port.ErrorString().isEmpty());
}

void TestComPort::bytesQueuedBeforeOpen_areNotTakenForTheReply() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    // A reply that arrived after an earlier session closed the port.
    const TByteArray stale = DeviceEmulator::BuildReply("ABORT");
    // Waits until the server reports every stale byte sent, so they are already queued on the line
    // before Open.
    dev.server->PushUnsolicited(stale);
    QTRY_COMPARE_WITH_TIMEOUT(dev.server->BytesOut(), qint64(stale.size()), 2000);

    TComPort port;
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));
    sendStatusRequest(port);
    // Only the F1 reply may be delivered. The extra 50 ms wait shows the stale reply does not
    // arrive later as a second batch.
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 2000);
    QCOMPARE(parse(rec.batches[0].bytes).Command, std::string("F1"));
    QTest::qWait(50);
    QCOMPARE(rec.batches.size(), std::size_t(1));
}

void TestComPort::splitReply_reachesReceiverAsOneBatch() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    // The emulator splits its next reply once, with a 50 ms gap between the pieces.
    dev.server->SetSplitGap(50);
    dev.emulator.injectFault(EmulatorFault::Split, 1);
    TComPort port;
    // A long quiet time-out: only the header's length can complete the batch early.
    port.SetReadIntervalTimeout(1000);
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));

    sendStatusRequest(port);
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 2000);
    QCOMPARE(parse(rec.batches[0].bytes).Command, std::string("F1"));
    // It waited for the second piece (50 ms later), not for the line to go quiet.
    QVERIFY2(rec.batches[0].atMs >= 45 && rec.batches[0].atMs < 600,
             qPrintable(QString::number(rec.batches[0].atMs)));
    // A further 100 ms with no new batch shows the second piece was not delivered on its own.
    QTest::qWait(100);
    QCOMPARE(rec.batches.size(), std::size_t(1));
}

void TestComPort::twoPacketsInOneTransfer_becomeTwoBatches() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));

    const TByteArray ok = DeviceEmulator::BuildReply("OK");
    const TByteArray abort = DeviceEmulator::BuildReply("ABORT");
    TByteArray both = ok;
    both.push_back(0x00); // a terminator between them is dropped
    both.insert(both.end(), abort.begin(), abort.end());
    dev.server->PushUnsolicited(both);
    // Each batch equals one reply exactly, so the 0x00 between them appears in neither.
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(2), 2000);
    QCOMPARE(rec.batches[0].bytes, ok);
    QCOMPARE(rec.batches[1].bytes, abort);
}

void TestComPort::bytesThatCannotStartAPacket_areDeliveredAtOnce() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    // With a 1000 ms quiet time, only immediate delivery can meet the 500 ms bound checked below.
    port.SetReadIntervalTimeout(1000);
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));

    dev.server->PushUnsolicited({'A', 'T', '\r'});
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 2000);
    QCOMPARE(rec.batches[0].bytes, (TByteArray{'A', 'T', '\r'}));
    QVERIFY(rec.batches[0].atMs < 500);
}

void TestComPort::incompletePacket_isDeliveredAfterQuietOrReplyTimeout_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // Quiet time 100 ms, reply time-out 700 ms.
    QTest::newRow("header incomplete: the quiet time") << 5 << 100 << 600;
    QTest::newRow("payload announced: up to the reply time-out") << 10 << 700 << 1500;
}

void TestComPort::incompletePacket_isDeliveredAfterQuietOrReplyTimeout() {
    QFETCH(int, length);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    port.SetReadIntervalTimeout(100);
    port.SetReplyTimeout(700);
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));

    const TByteArray ok = DeviceEmulator::BuildReply("OK");
    // Only the prefix is sent, and it must be delivered unchanged as one batch.
    dev.server->PushUnsolicited(prefix(ok, static_cast<std::size_t>(length)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 3000);
    QCOMPARE(rec.batches[0].bytes, prefix(ok, static_cast<std::size_t>(length)));
    QVERIFY2(rec.batches[0].atMs >= minMs && rec.batches[0].atMs < maxMs,
             qPrintable(QString::number(rec.batches[0].atMs)));
}

void TestComPort::replyPacedAt600Baud_isOneBatch() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    // 60 bytes/s: the reply comes in pieces of 16 bytes, 267 ms apart, longer than
    // the quiet time of 200 ms.
    dev.server->SetPace(60);
    TComPort port;
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));

    sendStatusRequest(port);
    // Up to 6000 ms, since a reply paced at 60 bytes/s takes seconds to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.batches.empty(), 6000);
    QCOMPARE(parse(rec.batches[0].bytes).Command, std::string("F1"));
    // 300 ms is longer than the 267 ms gap between pieces, so a stray second batch would show up
    // by then.
    QTest::qWait(300);
    QCOMPARE(rec.batches.size(), std::size_t(1));
}

// Two packets in one transfer normally give two deliveries. Closing inside the first delivery must
// stop the second, and a BatchRecorder is not used because the handler is set directly.
void TestComPort::closeFromInsideDelivery_stopsDelivering() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    port.SetPortName(dev.path());
    QVERIFY(port.Open());
    int deliveries = 0;
    port.setReceiveHandler([&](const TByteArray&) {
        ++deliveries;
        QVERIFY(port.Close());
    });
    const TByteArray abort = DeviceEmulator::BuildReply("ABORT");
    TByteArray twice = abort;
    twice.insert(twice.end(), abort.begin(), abort.end());
    dev.server->PushUnsolicited(twice);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, 2000);
    QTest::qWait(300);
    QCOMPARE(deliveries, 1);
    QVERIFY(!port.IsOpen());
}

void TestComPort::unplug_deliversEmptyBatchClosesAndSignals() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    TComPort port;
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, dev.path()));
    QSignalSpy lost(&port, &TComPort::PortLost);

    // After the unplug, PortLost fires once with the port's path, and the port is closed. Exactly
    // one batch, an empty one, is delivered.
    dev.server->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
    QCOMPARE(lost.at(0).at(0).toString(), dev.path());
    QVERIFY(!port.IsOpen());
    QCOMPARE(rec.batches.size(), std::size_t(1));
    QVERIFY(rec.batches[0].bytes.empty());
}

void TestComPort::demoDevice_isListedAndAnswersLikeAPort() {
    // The demo device is listed last and marked Demo. AvailablePorts(false) leaves it out.
    const QList<TPortInfo> ports = TComPort::AvailablePorts();
    QVERIFY(!ports.isEmpty());
    QCOMPARE(ports.last().Name, kDemoPortName);
    QVERIFY(ports.last().Demo);
    for (const TPortInfo& info : TComPort::AvailablePorts(false))
        QVERIFY(!info.Demo);

    TComPort port;
    BatchRecorder rec;
    QVERIFY(openRecorded(port, rec, kDemoPortName));
    // A split reply from the emulator is reassembled like one from a real port.
    TComPort::DemoDevice().injectFault(EmulatorFault::Split, 1);
    const TByteArray request = sendStatusRequest(port);
    QTRY_COMPARE_WITH_TIMEOUT(rec.batches.size(), std::size_t(1), 2000);
    const TPacket reply = parse(rec.batches[0].bytes);
    QCOMPARE(reply.Command, std::string("F1"));
    QVERIFY(port.Close());
    // After Close, the demo port refuses writes just like a real one.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, port.write(request));
}

#include "tst_comport.moc"

// Returns a new heap object; whoever calls it takes ownership.
QObject* NewTestComPort() {
    return new TestComPort;
}
