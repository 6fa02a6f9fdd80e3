// nconfig-devsim and the device commands of nconfig-cli, run as the user runs them.
#include "ComPortPty.h"
#include "Devsim.h"
#include "RunTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs nconfig-cli with no standard input; every test below goes through it.
TToolRun runCli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

} // namespace

// Each slot runs nconfig-cli or nconfig-devsim as a separate process, most of them against a
// devsim on a pseudo-terminal.
class TestTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statusAndDump_againstDevsim();
    void status_silentDeviceFailsWithReason();
    void dump_wrongCodeFailsWithReason();
    void statusAndDump_againstDemoDevice();
    void closingAcknowledge_reachesTheDevice_data();
    void closingAcknowledge_reachesTheDevice();
    void statusAndDump_deviceTextCannotDriveTheTerminal();
    void ports_listsDemoDevice();
    void devsim_stopsWhenStdinCloses();
    void devsim_splitGapSurvivesALaterPlainSplit();
    void status_replyPacedAt600Baud_succeeds();
    void devsim_versionChoosesTheConfigurationOfThatFirmware();
    void usageErrors_data();
    void usageErrors();
};

// The whole class is skipped unless both tools are built.
void TestTools::initTestCase() {
    if (!CliAndDevsimBuilt())
        QSKIP("nconfig-cli or nconfig-devsim not built");
}

void TestTools::statusAndDump_againstDevsim() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
    // "--split 1:30" delivers reply 1, the status answer, in two pieces 30 ms apart. "--imei none"
    // leaves no IMEI, which is shown as N/A.
    Devsim sim({"--model", "NF20", "--version", "1.31", "--serial", "SN-77", "--imei", "none", "--split",
                "1:30", "--log", log});
    QVERIFY(!sim.port().isEmpty());

    // Labelled fields without the device's prefixes; as sent with --raw.
    const TToolRun status = runCli({"status", "--port", sim.port()});
    QCOMPARE(status.exitCode, 0);
    // Without --raw, the "Dev: " and "Ver: " prefixes are stripped from the values.
    QCOMPARE(status.out, QStringLiteral("model:   NF20\nserial:  SN-77\nversion: 1.31\nimei:    N/A\n"));
    const TToolRun raw = runCli({"status", "--port", sim.port(), "--raw"});
    QCOMPARE(raw.exitCode, 0);
    QCOMPARE(raw.out, QStringLiteral("model:   Dev: NF20\nserial:  SN-77\nversion: Ver: 1.31\nimei:    N/A\n"));

    const TToolRun dump = runCli({"dump", "--port", sim.port(), "--code", "1234"});
    QCOMPARE(dump.exitCode, 0);
    // A dump starts with the header of group 0, its first packet.
    QVERIFY2(dump.out.startsWith(QStringLiteral("# group 0 (packet 1 of ")), qPrintable(dump.out.left(200)));
    QVERIFY(dump.out.contains(QStringLiteral("# group 1 ")));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // At least five lines: two F0, the F2 read and its acknowledges.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 4);
    // Two status queries (shown and raw), then the read.
    QVERIFY(lines[0].contains("\"command\":\"F0\""));
    QVERIFY(lines[1].contains("\"command\":\"F0\""));
    QVERIFY(lines[2].contains("\"command\":\"F2\""));
    // The four-digit code travels with "00" appended.
    QVERIFY(lines[2].contains("\"code\":\"123400\""));
}

// A read ends with the acknowledge of its last packet, FF(N,N); the command
// closes the port right after writing it, and the device must still get it.
void TestTools::closingAcknowledge_reachesTheDevice_data() {
    // Each of these commands reads the configuration and therefore ends with that acknowledge.
    QTest::addColumn<QStringList>("command");
    QTest::newRow("dump") << QStringList{"dump", "--code", "1234"};
    QTest::newRow("read") << QStringList{"read", "--code", "1234"};
    QTest::newRow("restore") << QStringList{"restore", "--code", "1234", "--yes"};
}

void TestTools::closingAcknowledge_reachesTheDevice() {
    QFETCH(QStringList, command);
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    QTemporaryDir dir;
    Devsim sim({}, dir.filePath(QStringLiteral("requests.jsonl")));
    QVERIFY(!sim.port().isEmpty());
    const TToolRun run = runCli(command + QStringList{"--port", sim.port()});
    QCOMPARE(run.exitCode, 0);
    // The latest FF request, or an empty object before any has arrived; that reads as
    // packet_number 0.
    const auto lastAcknowledge = [&sim] {
        const QList<QJsonObject> acknowledges = sim.requests(QStringLiteral("FF"));
        return acknowledges.isEmpty() ? QJsonObject() : acknowledges.last();
    };
    // The device logs what it got; give it the moment it needs after the tool's exit.
    QTRY_VERIFY_WITH_TIMEOUT(lastAcknowledge().value(QStringLiteral("packet_number")).toInt() == 10, 3000);
    QCOMPARE(lastAcknowledge().value(QStringLiteral("packet_count")).toInt(), 10);
}

void TestTools::status_silentDeviceFailsWithReason() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // The device never answers; a 200 ms timeout keeps the failure fast.
    Devsim sim({"--silent"});
    QVERIFY(!sim.port().isEmpty());
    const TToolRun status = runCli({"status", "--port", sim.port(), "--timeout", "200"});
    QCOMPARE(status.exitCode, 1);
    QVERIFY(status.out.isEmpty());
    QVERIFY(!status.err.trimmed().isEmpty());
    QVERIFY(!status.err.contains(QLatin1Char('?'))); // a translated text, not "?ErrorNoResponse?"
}

void TestTools::dump_wrongCodeFailsWithReason() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // The device expects a different code, so the dump must fail with a reason and print nothing
    // on standard output.
    Devsim sim({"--code", "4321"});
    const TToolRun dump = runCli({"dump", "--port", sim.port(), "--code", "1234", "--timeout", "2000"});
    QCOMPARE(dump.exitCode, 1);
    QVERIFY(dump.out.isEmpty());
    QVERIFY(!dump.err.trimmed().isEmpty());
}

// The demo port is reachable both as "demo" and as "Demo device".
void TestTools::statusAndDump_againstDemoDevice() {
    const TToolRun status = runCli({"status", "--port", "demo"});
    QCOMPARE(status.exitCode, 0);
    QVERIFY(status.out.contains(QStringLiteral("model:   N20D\n")));
    const TToolRun dump = runCli({"dump", "--port", "Demo device", "--code", "1234"});
    QCOMPARE(dump.exitCode, 0);
    QVERIFY(dump.out.contains(QStringLiteral("# group 0 ")));
}

void TestTools::statusAndDump_deviceTextCannotDriveTheTerminal() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // A model text that sets the terminal's title and clears the screen, and an
    // account name that clears it too: printed as text, never as escape sequences.
    Devsim sim({"--model", "Dev: N20D\x1b]0;owned\x07\x1b[2J", "--value", "100=Shop\x1b[2J\\end"});
    QVERIFY(!sim.port().isEmpty());

    const TToolRun status = runCli({"status", "--port", sim.port()});
    QCOMPARE(status.exitCode, 0);
    // Each control byte is shown as \x followed by two uppercase hex digits, e.g. ESC as \x1B and
    // BEL as \x07.
    QVERIFY2(status.out.contains(QStringLiteral("model:   N20D\\x1B]0;owned\\x07\\x1B[2J\n")),
             qPrintable(status.out));
    const TToolRun rawStatus = runCli({"status", "--port", sim.port(), "--raw"});
    QCOMPARE(rawStatus.exitCode, 0);
    QVERIFY2(rawStatus.out.contains(QStringLiteral("model:   Dev: N20D\\x1B]0;owned\\x07\\x1B[2J\n")),
             qPrintable(rawStatus.out));
    const TToolRun dump = runCli({"dump", "--port", sim.port(), "--code", "1234"});
    QCOMPARE(dump.exitCode, 0);
    // The backslash is escaped too, so that the text reads back unambiguously.
    QVERIFY2(dump.out.contains(QStringLiteral("100\tShop\\x1B[2J\\x5Cend\n")), qPrintable(dump.out));
    // The same when the settings are printed as the pages show them.
    const TToolRun read = runCli({"read", "--port", sim.port(), "--code", "1234"});
    QCOMPARE(read.exitCode, 0);
    QVERIFY2(read.out.contains(QStringLiteral("Shop\\x1B[2J\\x5Cend\n")), qPrintable(read.out));
    // Every output byte must be printable, a newline or a tab. The unsigned cast also lets UTF-8
    // bytes of 0x80 and above pass.
    for (const TToolRun* run : {&status, &rawStatus, &dump, &read})
        for (const char byte : run->outBytes)
            QVERIFY2(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n' || byte == '\t',
                     qPrintable(run->out));
}

void TestTools::ports_listsDemoDevice() {
    const TToolRun ports = runCli({"ports"});
    QCOMPARE(ports.exitCode, 0);
    // The demo device is the last line of the list.
    QVERIFY(ports.out.trimmed().split(QLatin1Char('\n')).last().startsWith(QStringLiteral("Demo device")));
}

void TestTools::devsim_stopsWhenStdinCloses() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // Devsim's port is a pseudo-terminal under /dev/. Closing its standard input must end it with
    // exit 0 within 3 s.
    Devsim sim({});
    QVERIFY(sim.port().startsWith(QStringLiteral("/dev/")));
    sim.process().closeWriteChannel();
    QVERIFY(sim.process().waitForFinished(3000));
    QCOMPARE(sim.process().exitCode(), 0);
}

void TestTools::devsim_versionChoosesTheConfigurationOfThatFirmware() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // Firmware before 1.22 keeps 16 zone names, later firmware 32.
    const auto zoneRows = [](const QString& version) {
        Devsim sim({"--version", version});
        const TToolRun dump = runCli({"dump", "--port", sim.port(), "--code", "1234"});
        int rows = 0;
        bool inZones = false;
        for (const QString& line : dump.out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('#')))
                inZones = line.startsWith(QStringLiteral("# group 4 "));
            else if (inZones && !line.isEmpty())
                ++rows;
        }
        return rows;
    };
    // 1.20 is before 1.22, so 16 zone names; 1.27 is later, so 32.
    QCOMPARE(zoneRows(QStringLiteral("1.20")), 16);
    QCOMPARE(zoneRows(QStringLiteral("1.27")), 32);
}

void TestTools::devsim_splitGapSurvivesALaterPlainSplit() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // The status reply comes in two pieces 600 ms apart: the exchange cannot succeed
    // within 250 ms (with a 50 ms gap it would).
    Devsim sim({"--split", "1:600", "--split", "2"});
    QVERIFY(!sim.port().isEmpty());
    // 250 ms is less than the 600 ms gap, so the exchange must fail.
    const TToolRun status = runCli({"status", "--port", sim.port(), "--timeout", "250"});
    QCOMPARE(status.exitCode, 1);
}

void TestTools::status_replyPacedAt600Baud_succeeds() {
    if (!TPtyEmulatorServer::Supported())
        QSKIP("no pseudo-terminals on this system");
    // 60 bytes/s: the reply comes in pieces further apart than the 200 ms quiet
    // time, which once cut it into "invalid data".
    Devsim sim({"--pace=60"});
    QVERIFY(!sim.port().isEmpty());
    const TToolRun status = runCli({"status", "--port", sim.port()});
    QCOMPARE(status.exitCode, 0);
    // On failure the message shows standard error, where the reason would be.
    QVERIFY2(status.out.contains(QStringLiteral("model:   N20D\n")), qPrintable(status.err));
}

// Each row gives a program, its arguments and a text that the first line of the error must
// contain.
void TestTools::usageErrors_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says"); // what the message must name
    const QString cli = QStringLiteral("nconfig-cli");
    const QString devsim = QStringLiteral("nconfig-devsim");
    // A status command that is otherwise valid, so the appended option alone causes the error.
    const QStringList demo{"status", "--port", "demo"};
    QTest::newRow("status without port") << cli << QStringList{"status"} << "give either --port or --listen";
    QTest::newRow("status unknown option") << cli << demo + QStringList{"--baud", "1"} << "unknown option --baud";
    // A missing option is named as missing, not as malformed.
    QTest::newRow("dump without code") << cli << QStringList{"dump", "--port", "demo"} << "--code is required";
    QTest::newRow("read without code") << cli << QStringList{"read", "--port", "demo"} << "--code is required";
    QTest::newRow("flash without code") << cli << QStringList{"flash", "--port", "demo", "x.prg"}
                                        << "--code is required";
    QTest::newRow("write without file") << cli << QStringList{"write", "--port", "demo", "--code", "1234"}
                                        << "-i FILE.nst (--input) is required";
    QTest::newRow("encrypt without key") << cli << QStringList{"packet", "encrypt", "0011223344556677"}
                                         << "--key is required";
    // "--code=" gives an empty value, which is reported as a malformed code rather than a missing
    // one.
    QTest::newRow("flash empty code") << cli << QStringList{"flash", "--port", "demo", "--code=", "x.prg"}
                                      << "--code takes the four-digit access code";
    QTest::newRow("dump short code") << cli << QStringList{"dump", "--port", "demo", "--code", "12"}
                                     << "--code takes the four-digit access code";
    QTest::newRow("dump letters in code") << cli << QStringList{"dump", "--port", "demo", "--code", "12ab"}
                                          << "--code takes the four-digit access code";
    QTest::newRow("status bad timeout") << cli << demo + QStringList{"--timeout", "x"}
                                        << "--timeout: 'x' is not a number (milliseconds from 1 to 3600000)";
    // Both 0 and 3600001 fall outside 1 to 3600000 and are reported as out of range, as -5 is.
    QTest::newRow("status zero timeout") << cli << demo + QStringList{"--timeout", "0"}
                                         << "--timeout: 0 is out of range (milliseconds from 1 to 3600000)";
    QTest::newRow("status timeout too long") << cli << demo + QStringList{"--timeout=3600001"}
                                             << "--timeout: 3600001 is out of range";
    QTest::newRow("status negative timeout") << cli << demo + QStringList{"--timeout", "-5"}
                                             << "--timeout: -5 is out of range";
    QTest::newRow("port given twice") << cli << demo + QStringList{"--port", "COM1"}
                                      << "option --port is given more than once";
    QTest::newRow("timeout given twice") << cli << demo + QStringList{"--timeout", "10", "--timeout=20"}
                                         << "option --timeout is given more than once";
    QTest::newRow("verbose=no") << cli << demo + QStringList{"--verbose=no"}
                                << "option --verbose takes no value (given '--verbose=no')";
    QTest::newRow("verbose twice") << cli << demo + QStringList{"--verbose", "--verbose"}
                                   << "option --verbose is given more than once";
    QTest::newRow("flash yes=no") << cli
                                  << QStringList{"flash", "--port", "demo", "--code", "1234", "x.prg", "--yes=no"}
                                  << "option --yes takes no value";
    QTest::newRow("encode count out of range")
        << cli << QStringList{"packet", "encode", "--command", "F0", "--count", "256"}
        << "--count: 256 is out of range (a number from 0 to 255)";
    QTest::newRow("encode command twice") << cli
                                          << QStringList{"packet", "encode", "--command", "F0", "--command", "F2"}
                                          << "option --command is given more than once";
    QTest::newRow("ports extra argument") << cli << QStringList{"ports", "COM1"} << "unexpected argument 'COM1'";
    QTest::newRow("devsim unknown option") << devsim << QStringList{"--bogus"} << "unknown option --bogus";
    QTest::newRow("devsim bad model") << devsim << QStringList{"--model", "X1"} << "unknown model 'X1'";
    QTest::newRow("devsim model twice") << devsim << QStringList{"--model", "N20", "--model=N05"}
                                        << "option --model is given more than once";
    // --delay needs both a reply number and milliseconds, as N:MS.
    QTest::newRow("devsim delay without ms") << devsim << QStringList{"--delay", "2"} << "--delay takes N:MS";
    QTest::newRow("devsim delay out of range") << devsim << QStringList{"--delay", "2:4000000"}
                                               << "--delay: 4000000 is out of range (milliseconds from 0 to 3600000)";
    QTest::newRow("devsim drop zero") << devsim << QStringList{"--drop", "0"}
                                      << "--drop: 0 is out of range (a reply number from 1 to 1000000)";
    QTest::newRow("devsim pace zero") << devsim << QStringList{"--pace=0"}
                                      << "--pace: 0 is out of range (bytes per second from 1 to 1000000)";
    QTest::newRow("devsim reconnect not a number") << devsim << QStringList{"--reconnect", "soon"}
                                                   << "--reconnect: 'soon' is not a number";
    QTest::newRow("devsim connect port out of range") << devsim << QStringList{"--connect", "127.0.0.1:70000"}
                                                      << "--connect: 70000 is out of range (a TCP port from 1 to 65535)";
    QTest::newRow("devsim empty log name") << devsim << QStringList{"--log="} << "option --log needs a value";
    QTest::newRow("devsim empty imei") << devsim << QStringList{"--imei", ""} << "option --imei needs a value";
    QTest::newRow("devsim value without id") << devsim << QStringList{"--value", "Office"}
                                             << "--value takes ID=VALUE";
    QTest::newRow("devsim command without reply number") << devsim << QStringList{"--command", "F3"}
                                                         << "--command takes N:CMD";
    QTest::newRow("devsim bad firmware answer") << devsim << QStringList{"--firmware-answer", "maybe"}
                                                << "--firmware-answer takes ok, ready or vernrok";
}

// A usage error must exit with 2 and print "<program>: " and the problem on the first line, with
// the usage text after it.
void TestTools::usageErrors() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const TToolRun run = RunTool(program, args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(program + QStringLiteral(": ")), qPrintable(run.err));
    // Only the first line is searched, so the text must come from the error itself and not from
    // the usage text.
    QVERIFY2(run.err.section(QLatin1Char('\n'), 0, 0).contains(says), qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("usage:")));
}

#include "tst_tools.moc"

// Factory through which tst_main runs this class.
QObject* NewTestTools() {
    return new TestTools;
}
