// nconfig-cli flash against nconfig-devsim on a pseudo-terminal, run as the
// user runs it: the outcomes and exit codes, the code on the wire, the checks
// before anything is sent, the confirmation, the backup and the progress.
#include "ComPortPty.h"
#include "FirmwareFile.h"
#include "N_Language.h"
#include "RunTool.h"
#include "TempSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

// nconfig-devsim for the life of the object, logging every request it gets.
class Sim {
public:
    Sim(const QStringList& args, const QString& log) {
        m_process.start(ToolPath(QStringLiteral("nconfig-devsim")), args + QStringList{"--log", log});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_port = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~Sim() {
        m_process.closeWriteChannel(); // ends it
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    QString port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

// nconfig-cli with something on its standard input.
TToolRun RunCliWithInput(const QStringList& args, const QByteArray& input) {
    QProcess process;
    process.start(ToolPath(QStringLiteral("nconfig-cli")), args);
    TToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The texts as the console shows them (the language file's CR LF become LF).
QString ConsoleText(const QString& key) {
    return Lookup(key).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

class TestFlash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QFile::exists(ToolPath(QStringLiteral("nconfig-cli"))) ||
            !QFile::exists(ToolPath(QStringLiteral("nconfig-devsim"))))
            QSKIP("nconfig-cli or nconfig-devsim not built");
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
        m_firmware = WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 3);
    }

    void outcomes_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("key");  // the outcome's text: "" for the completion
        QTest::addColumn<int>("requests"); // requests the device got (F0, FA, packets and repeats)
        // Reply 1 answers the status query, reply 2 the start request, reply k + 2 packet k.
        QTest::newRow("whole transfer") << QStringList{} << "1234" << 0 << "" << 5;
        QTest::newRow("six characters pass unchanged")
            << QStringList{"--code", "4321"} << "432100" << 0 << "" << 5;
        QTest::newRow("READY") << QStringList{"--firmware-answer", "ready"} << "1234" << 0 << "" << 5;
        QTest::newRow("VERNROK") << QStringList{"--firmware-answer", "vernrok"} << "1234" << 1 << "VersionOK"
                                 << 2;
        QTest::newRow("lost reply: the packet again") << QStringList{"--drop", "4"} << "1234" << 0 << "" << 6;
        QTest::newRow("three failed tries")
            << QStringList{"--silent=4"} << "1234" << 1 << "ErrorNoResponse" << 6;
        QTest::newRow("ABORT answering the start")
            << QStringList{"--abort=2"} << "1234" << 1 << "ErrorAbort" << 2;
        QTest::newRow("ABORT mid-way") << QStringList{"--abort=4"} << "1234" << 1 << "ErrorAbort" << 4;
        QTest::newRow("wrong code") << QStringList{"--code", "4321"} << "1234" << 1 << "ErrorWrongPassword"
                                    << 4;
    }
    void outcomes() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, code);
        QFETCH(int, exitCode);
        QFETCH(QString, key);
        QFETCH(int, requests);
        const QString log = m_dir.filePath(QStringLiteral("outcome-%1.jsonl").arg(QTest::currentDataTag()));
        Sim sim(simArgs, log);
        QVERIFY(!sim.port().isEmpty());
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"flash", "--port", sim.port(), "--code", code,
                                                    "--no-backup", "--yes", "--timeout", "300", m_firmware});
        QCOMPARE(run.exitCode, exitCode);
        if (key.isEmpty()) {
            // Plain progress lines (the output is no terminal), then the completion.
            QVERIFY2(run.out.contains(QStringLiteral("firmware: 0/3 packets, 0/1560 bytes, 0%\n")),
                     qPrintable(run.out));
            QVERIFY2(
                run.out.contains(QStringLiteral("firmware: 3/3 packets, 1560/1560 bytes, 100%, 0:00 left\n")),
                qPrintable(run.out));
            QVERIFY(
                run.out.endsWith(ConsoleText(QStringLiteral("FirmwareWritten")).replace("[n]", "\n") + "\n"));
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else if (key == QLatin1String("VersionOK")) {
            QCOMPARE(run.out, ConsoleText(key) + QLatin1Char('\n'));
        } else {
            QVERIFY2(run.err.contains(ConsoleText(key)), qPrintable(run.err));
            QVERIFY(!run.out.contains(QStringLiteral("100%")));
        }
        if (key == QLatin1String("ErrorAbort"))
            QVERIFY(run.err.contains(ConsoleText(QStringLiteral("AbortReceived"))));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), requests);
        QVERIFY(lines[0].contains("\"command\":\"F0\""));
        QVERIFY(lines[1].contains("\"command\":\"FA\""));
        // Four digits travel with "00" appended, six unchanged.
        QVERIFY(lines[1].contains(
            QStringLiteral("\"code\":\"%1\"").arg(code.size() == 4 ? code + "00" : code).toUtf8()));
    }

    void refusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests"); // the status query, or nothing at all
        QTest::newRow("not a firmware file")
            << "N20D_broken.prg" << QStringList{"--no-backup", "--yes"} << "not a valid firmware file" << 0;
        QTest::newRow("missing file")
            << "N20D_missing.prg" << QStringList{"--no-backup", "--yes"} << "not a valid firmware file" << 0;
        QTest::newRow("another model") << "N05_0109.prg" << QStringList{"--no-backup", "--yes"}
                                       << "must begin with the model of the device (N20D)" << 1;
        QTest::newRow("backup by default") << "N20D_0109.prg" << QStringList{"--yes"} << "--no-backup" << 0;
        QTest::newRow("backup to a file")
            << "N20D_0109.prg" << QStringList{"--yes", "--backup", "saved.nst"} << "--no-backup" << 0;
    }
    void refusedBeforeAnythingIsSent() {
        QFETCH(QString, file);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QFETCH(int, requests);
        WriteFirmwareFile(m_dir, QStringLiteral("N20D_broken.prg"), 2, false);
        WriteFirmwareFile(m_dir, QStringLiteral("N05_0109.prg"), 2);
        const QString log = m_dir.filePath(QStringLiteral("refused-%1.jsonl").arg(QTest::currentDataTag()));
        Sim sim({}, log);
        const TToolRun run = RunTool(
            QStringLiteral("nconfig-cli"),
            QStringList{"flash", "--port", sim.port(), "--code", "1234", m_dir.filePath(file)} + extra);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QFile logFile(log);
        const QByteArray requestLog =
            logFile.open(QIODevice::ReadOnly) ? logFile.readAll().trimmed() : QByteArray();
        QCOMPARE(requestLog.isEmpty() ? 0 : int(requestLog.count('\n')) + 1, requests);
    }

    void confirmation_onlyYesGoesOn_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("requests");
        QTest::newRow("yes") << QByteArray("y\n") << 0 << 5;
        QTest::newRow("no") << QByteArray("n\n") << 1 << 1;
        QTest::newRow("nothing") << QByteArray() << 1 << 1;
    }
    void confirmation_onlyYesGoesOn() {
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(int, requests);
        const QString log = m_dir.filePath(QStringLiteral("confirm-%1.jsonl").arg(QTest::currentDataTag()));
        Sim sim({"--serial", "SN-42"}, log);
        const TToolRun run = RunCliWithInput(
            {"flash", "--port", sim.port(), "--code", "1234", "--no-backup", m_firmware}, answer);
        QCOMPARE(run.exitCode, exitCode);
        // The question names the device and the file.
        QVERIFY2(run.err.contains(QStringLiteral("Dev: N20D, serial SN-42")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("version code 010A, 3 packets")));
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QCOMPARE(int(logFile.readAll().trimmed().count('\n')) + 1, requests);
    }

    void terminal_redrawsOneProgressLine() {
#if defined(Q_OS_UNIX)
        // The tool's standard output on a pseudo-terminal of the test's own.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(ptsname(master));
        Sim sim({}, m_dir.filePath(QStringLiteral("terminal.jsonl")));
        QProcess process;
        process.setStandardOutputFile(slave);
        process.start(ToolPath(QStringLiteral("nconfig-cli")),
                      {"flash", "--port", sim.port(), "--code", "1234", "--no-backup", "--yes", m_firmware});
        QByteArray screen;
        QElapsedTimer clock;
        clock.start();
        // Read until the tool has ended and nothing more comes (a hung-up
        // terminal reads as an error).
        while (clock.elapsed() < 20000) {
            const bool ended = process.waitForFinished(0) || process.state() == QProcess::NotRunning;
            pollfd fd{master, POLLIN, 0};
            ssize_t n = 0;
            if (poll(&fd, 1, 50) > 0) {
                char buffer[4096];
                n = read(master, buffer, sizeof buffer);
                if (n > 0)
                    screen.append(buffer, n);
            }
            if (ended && n <= 0)
                break;
        }
        ::close(master);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(screen.contains("\r[------------------------]   0%  0/3 packets, 0/1560 bytes"),
                 screen.constData());
        QVERIFY2(
            screen.contains("\r[########################] 100%  3/3 packets, 1560/1560 bytes, 0:00 left"),
            screen.constData());
        QVERIFY(!screen.contains("firmware: "));
#else
        QSKIP("needs a pseudo-terminal");
#endif
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no port") << QStringList{"flash", "--code", "1234", "N20D.prg"};
        QTest::newRow("no code") << QStringList{"flash", "--port", "demo", "N20D.prg"};
        QTest::newRow("five digits") << QStringList{"flash", "--port", "demo", "--code", "12345", "N20D.prg"};
        QTest::newRow("letters") << QStringList{"flash", "--port", "demo", "--code", "12ab", "N20D.prg"};
        QTest::newRow("no file") << QStringList{"flash", "--port", "demo", "--code", "1234"};
        QTest::newRow("two files") << QStringList{"flash", "--port", "demo", "--code",
                                                  "1234",  "a.prg",  "b.prg"};
        QTest::newRow("backup and no backup") << QStringList{
            "flash", "--port", "demo", "--code", "1234", "--backup", "x.nst", "--no-backup", "N20D.prg"};
        QTest::newRow("unknown option")
            << QStringList{"flash", "--port", "demo", "--code", "1234", "--force", "N20D.prg"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("usage: nconfig-cli flash")));
    }

private:
    std::unique_ptr<TempSettings> m_settings;
    QTemporaryDir m_dir;
    QString m_firmware;
};

#include "tst_flash.moc"

QObject* NewTestFlash() {
    return new TestFlash;
}
