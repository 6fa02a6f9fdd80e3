// nconfig-cli flash against nconfig-devsim on a pseudo-terminal, run as the
// user runs it: the outcomes and exit codes, the code on the wire, the checks
// before anything is sent, the confirmation, the backup and the progress.
#include "ComPortPty.h"
#include "Devsim.h"
#include "FirmwareFile.h"
#include "N_Language.h"
#include "RunTool.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// nconfig-cli with something on its standard input, in a folder of the test's
// choosing (the test's own when empty).
TToolRun RunCliWithInput(const QStringList& args, const QByteArray& input, const QString& folder = {}) {
    // Starts the tool, hands it the whole of input and then closes its standard input, so a tool
    // that asks a question reads exactly these bytes and then end of file. If the tool does not
    // start within 5 s, or has not finished after 30 s, the run comes back as constructed, with no
    // output captured.
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(ToolPath(QStringLiteral("nconfig-cli")), args);
    TToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    // A run that hangs is killed, and the second wait collects the process before the unfilled run
    // is returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash is reported as -2, so it can never match the 0, 1 or 2 that a test expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// Each test slot starts a Devsim with its own request log in m_dir and runs nconfig-cli flash
// against its port. The request counts that the slots expect are the lines of that log.
class TestFlash : public QObject {
    Q_OBJECT
private slots:
    // The whole class is skipped without the simulator. The translator is created before any
    // ConsoleText lookup. The firmware file has 3 packets, and the progress lines below put it at
    // 1560 bytes, which is 520 bytes a packet. Its N20D prefix matches the model that the default
    // simulator reports.
    void initTestCase() {
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
        m_firmware = WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 3);
    }

    // The requests column counts log lines. For example, a whole transfer is F0 + FA + 3 packets =
    // 5.
    void outcomes_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("key");  // the outcome's text: "" for the completion
        QTest::addColumn<int>("requests"); // requests the device got (F0, FA, packets and repeats)
        // Reply 1 answers the status query, reply 2 the start request, reply k + 2 packet k.
        QTest::newRow("whole transfer") << QStringList{} << "1234" << 0 << "" << 5;
        // Device code 4321 is matched by the six-character "432100", which goes on the wire as it
        // stands.
        QTest::newRow("six characters pass unchanged")
            << QStringList{"--code", "4321"} << "432100" << 0 << "" << 5;
        QTest::newRow("READY") << QStringList{"--firmware-answer", "ready"} << "1234" << 0 << "" << 5;
        // The device answers the start request by saying the version is already there, so no
        // packet follows: 2 requests and exit 1.
        QTest::newRow("VERNROK") << QStringList{"--firmware-answer", "vernrok"} << "1234" << 1 << "VersionOK"
                                 << 2;
        // Reply 4 is packet 2's reply; dropping it makes the tool send packet 2 again, 5 + 1 = 6
        // requests.
        QTest::newRow("lost reply: the packet again") << QStringList{"--drop", "4"} << "1234" << 0 << "" << 6;
        // From reply 4 on the device is silent, so packet 2 goes out three times: F0, FA, packet 1
        // and three tries make 6.
        QTest::newRow("three failed tries")
            << QStringList{"--silent=4"} << "1234" << 1 << "ErrorNoResponse" << 6;
        // ABORT as reply 2 ends the run before any packet is sent.
        QTest::newRow("ABORT answering the start")
            << QStringList{"--abort=2"} << "1234" << 1 << "ErrorAbort" << 2;
        // ABORT as reply 4 comes after packets 1 and 2.
        QTest::newRow("ABORT mid-way") << QStringList{"--abort=4"} << "1234" << 1 << "ErrorAbort" << 4;
        // The device expects 4321 but gets 1234; the run fails after 4 requests.
        QTest::newRow("wrong code") << QStringList{"--code", "4321"} << "1234" << 1 << "ErrorWrongPassword"
                                    << 4;
    }
    void outcomes() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, code);
        QFETCH(int, exitCode);
        QFETCH(QString, key);
        QFETCH(int, requests);
        // The data tag goes into the log's name so that rows never share a log.
        const QString log = m_dir.filePath(QStringLiteral("outcome-%1.jsonl").arg(QTest::currentDataTag()));
        Devsim sim(simArgs, log);
        QVERIFY(!sim.port().isEmpty());
        // --no-backup keeps the configuration read out of the log, so it holds only F0, FA and
        // packets. --yes skips the question. A 300 ms timeout keeps the silent row short.
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"flash", "--port", sim.port(), "--code", code,
                                                    "--no-backup", "--yes", "--timeout", "300", m_firmware});
        QCOMPARE(run.exitCode, exitCode);
        // An empty key means the run is expected to complete.
        if (key.isEmpty()) {
            // Plain progress lines (the output is no terminal), then the completion.
            QVERIFY2(run.out.contains(QStringLiteral("firmware: 0/3 packets, 0/1560 bytes, 0%\n")),
                     qPrintable(run.out));
            QVERIFY2(
                run.out.contains(QStringLiteral("firmware: 3/3 packets, 1560/1560 bytes, 100%, 0:00 left\n")),
                qPrintable(run.out));
            // ConsoleText writes line breaks as "[n]". The completion text must be the last thing
            // on standard output.
            QVERIFY(
                run.out.endsWith(ConsoleText(QStringLiteral("FirmwareWritten")).replace("[n]", "\n") + "\n"));
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else if (key == QLatin1String("VersionOK")) {
            QCOMPARE(run.out, ConsoleText(key) + QLatin1Char('\n'));
        } else {
            QVERIFY2(run.err.contains(ConsoleText(key)), qPrintable(run.err));
            QVERIFY(!run.out.contains(QStringLiteral("100%")));
        }
        // An abort also reports that ABORT was received, on top of the outcome's own text.
        if (key == QLatin1String("ErrorAbort"))
            QVERIFY(run.err.contains(ConsoleText(QStringLiteral("AbortReceived"))));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Trimming first keeps the trailing newline from counting as an empty request.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), requests);
        QVERIFY(lines[0].contains("\"command\":\"F0\""));
        QVERIFY(lines[1].contains("\"command\":\"FA\""));
        // Four digits travel with "00" appended, six unchanged.
        QVERIFY(lines[1].contains(
            QStringLiteral("\"code\":\"%1\"").arg(code.size() == 4 ? code + "00" : code).toUtf8()));
    }

    // A requests value of 0 means the port was not even queried; 1 means only the status query was
    // sent. "another model" has no --no-backup and still stops at 1, so the model check comes
    // before any backup read.
    void refusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests"); // the status query, or nothing at all
        QTest::newRow("not a firmware file") << QStringList{} << "N20D_broken.prg"
                                             << QStringList{"--no-backup", "--yes"} << "not a valid firmware file"
                                             << 0;
        QTest::newRow("missing file") << QStringList{} << "N20D_missing.prg" << QStringList{"--no-backup", "--yes"}
                                      << "not a valid firmware file" << 0;
        QTest::newRow("another model") << QStringList{} << "N05_0109.prg" << QStringList{"--yes"}
                                       << "must begin with the model of the device (N20D)" << 1;
        // A device that does not name its model for certain gets no firmware,
        // whatever the file's name (every name begins with an empty model code).
        const QString unknown = ConsoleText(QStringLiteral("FirmwareModelUnknown"));
        // The device reports no model item at all.
        QTest::newRow("no model item") << QStringList{"--model", "none"} << "N20D_0109.prg" << QStringList{"--yes"}
                                       << unknown << 1;
        // The model item holds only its prefix, with nothing after it.
        QTest::newRow("model prefix alone") << QStringList{"--model", "Dev: "} << "N20D_0109.prg"
                                            << QStringList{"--yes"} << unknown << 1;
        // The model text lacks the "Dev: " prefix, so even a matching file name is refused.
        QTest::newRow("model without prefix") << QStringList{"--model-text", "N05"} << "N05_0109.prg"
                                              << QStringList{"--yes"} << unknown << 1;
    }
    void refusedBeforeAnythingIsSent() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, file);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QFETCH(int, requests);
        // Both files are rewritten for every row; N20D_missing.prg is never created.
        WriteFirmwareFile(m_dir, QStringLiteral("N20D_broken.prg"), 2, false);
        WriteFirmwareFile(m_dir, QStringLiteral("N05_0109.prg"), 2);
        const QString log = m_dir.filePath(QStringLiteral("refused-%1.jsonl").arg(QTest::currentDataTag()));
        Devsim sim(simArgs, log);
        const TToolRun run = RunTool(
            QStringLiteral("nconfig-cli"),
            QStringList{"flash", "--port", sim.port(), "--code", "1234", m_dir.filePath(file)} + extra);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QFile logFile(log);
        // When nothing was sent the log may not exist; a non-empty log has one more request than
        // it has newlines.
        const QByteArray requestLog =
            logFile.open(QIODevice::ReadOnly) ? logFile.readAll().trimmed() : QByteArray();
        QCOMPARE(requestLog.isEmpty() ? 0 : int(requestLog.count('\n')) + 1, requests);
    }

    // The device's configuration is saved before the first packet: by default
    // to a file named after the device and the day in the current folder, to a
    // file of the user's choosing, or not at all; a backup that fails sends
    // nothing.
    void backup_beforeTheFirstPacket_data() {
        // These rows check that the device's configuration is read and saved before the first
        // packet is sent.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("extra");
        // expectFile is a path relative to the run's folder.
        QTest::addColumn<QString>("expectFile"); // in the run's folder; "" none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reasonKey"); // why the backup failed; "" it did not
        // The default backup name is the device, the serial and the ISO date, e.g.
        // N20D_SN-42_<today>.nst.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("by default, named after the device")
            << QStringList{} << QStringList{} << "N20D_SN-42_" + today + ".nst" << 0 << "";
        // "--keep" is a flag for the test itself and is removed before devsim starts. An existing
        // file of the same name makes the tool choose "_2".
        QTest::newRow("an earlier backup is kept")
            << QStringList{"--keep"} << QStringList{} << "N20D_SN-42_" + today + "_2.nst" << 0 << "";
        // The test does not create "before/", so the tool has to make the folder for the file to
        // appear.
        QTest::newRow("--backup FILE") << QStringList{} << QStringList{"--backup", "before/update.nst"}
                                       << "before/update.nst" << 0 << "";
        QTest::newRow("--no-backup") << QStringList{} << QStringList{"--no-backup"} << "" << 0 << "";
        // "blocker" is a regular file, so no folder of that name can be made.
        QTest::newRow("the file cannot be written: nothing is sent")
            << QStringList{} << QStringList{"--backup", "blocker/update.nst"} << "" << 1
            << "FirmwareBackupNoFolder";
        // Devsim expects 4321, so the read with 1234 is refused.
        QTest::newRow("the device refuses the read: nothing is sent")
            << QStringList{"--code", "4321"} << QStringList{} << "" << 1 << "FirmwareBackupNotRead";
        // A file that would end at the Ctrl+Z is not a backup.
        QTest::newRow("a value no file can keep: nothing is sent")
            << QStringList{"--value", "030=inter\x1Anet"} << QStringList{} << "" << 1 << "UnencodableText";
    }
    // Every run happens in a fresh temporary folder, so the default backup and any stray .nst file
    // land where the test can list them.
    void backup_beforeTheFirstPacket() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, extra);
        QFETCH(QString, expectFile);
        QFETCH(int, exitCode);
        QFETCH(QString, reasonKey);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A regular file where the backup's folder would have to be.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString earlier = folder.filePath(
            QStringLiteral("N20D_SN-42_%1.nst").arg(QDate::currentDate().toString(Qt::ISODate)));
        // removeAll returns how many were removed, so keep is true only if the row asked for it.
        const bool keep = simArgs.removeAll(QStringLiteral("--keep")) > 0;
        if (keep) {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A minimal settings file, compared byte for byte at the end to prove the tool left it
            // alone.
            file.write("100earlier\r\n\r\n");
        }
        const QString log = m_dir.filePath(QStringLiteral("backup-%1.jsonl").arg(QTest::currentDataTag()));
        // The serial SN-42 is what the default backup name is built from.
        Devsim sim(simArgs + QStringList{"--serial", "SN-42"}, log);
        QVERIFY(!sim.port().isEmpty());
        // Standard input is empty, and the working folder is the temporary one, so the default
        // backup is written there.
        const TToolRun run = RunCliWithInput(
            QStringList{"flash", "--port", sim.port(), "--code", "1234", "--yes", m_firmware} + extra, {},
            folder.path());
        QCOMPARE(run.exitCode, exitCode);

        const QStringList commands = sim.commands();
        // Every row without --no-backup announces the save, including the rows whose backup then
        // fails.
        const bool backup = !extra.contains(QStringLiteral("--no-backup"));
        QCOMPARE(run.err.contains(QStringLiteral("saving the device's configuration to ")), backup);
        // The read comes before the start request, or there is none.
        QCOMPARE(commands.value(0), QStringLiteral("F0"));
        // With a backup the second request is the read (F2); without one it is the start request
        // (FA).
        QCOMPARE(commands.value(1), backup ? QStringLiteral("F2") : QStringLiteral("FA"));
        if (reasonKey.isEmpty()) {
            // FA must come after the last FF acknowledge, so the read finished before flashing
            // began. With no FF at all, lastIndexOf gives -1, and the check only needs FA to be
            // present.
            QVERIFY(commands.indexOf(QStringLiteral("FA")) > commands.lastIndexOf(QStringLiteral("FF")));
        } else {
            QVERIFY2(!commands.contains(QStringLiteral("FA")), qPrintable(commands.join(' ')));
            QVERIFY2(run.err.contains(ConsoleText(QStringLiteral("FirmwareBackupFailed"))), qPrintable(run.err));
            const QString reason = ConsoleText(reasonKey);
            // Only the reason's text up to "%1" is compared, since the rest is filled in at run
            // time. A text without "%1" gives left(-1), which is the whole string.
            QVERIFY2(run.err.contains(reason.left(reason.indexOf(QLatin1String("%1")))), qPrintable(run.err));
        }
        // No other settings file was written; an earlier one is untouched.
        QStringList files;
        // Backups are looked for in the run folder and in "before/", the only subfolder a row
        // names.
        for (const QString& sub : {QString(), QStringLiteral("before/")})
            for (const QString& name :
                 QDir(folder.filePath(sub)).entryList({QStringLiteral("*.nst")}, QDir::Files))
                files << sub + name;
        // The earlier file was put there by the test and is not counted as written.
        if (keep)
            files.removeAll(QFileInfo(earlier).fileName());
        QCOMPARE(files, expectFile.isEmpty() ? QStringList() : QStringList{expectFile});
        if (keep) {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("100earlier\r\n\r\n"));
        }
        if (expectFile.isEmpty())
            return;
        // The backup is the device's configuration as a settings file, and the
        // outcome names it.
        QFile file(folder.filePath(expectFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // A settings file starts with item 010 and has a blank line before item 100; a line
        // starting with 012 must not appear in it.
        QVERIFY2(saved.startsWith("010") && saved.contains("\r\n\r\n100"), saved.left(200).constData());
        QVERIFY(!saved.contains("\r\n012"));
        // The success message names the backup by its absolute path with native separators.
        const QString named = ConsoleText(QStringLiteral("FirmwareBackupSaved"))
                                  .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        QVERIFY2(run.out.contains(named), qPrintable(run.out));
    }

    // Only "y" lets the flash go ahead. "n" and empty input end with exit 1 after the status query
    // alone, 1 request.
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
        // The serial is given so that the question can name it.
        Devsim sim({"--serial", "SN-42"}, log);
        const TToolRun run = RunCliWithInput(
            {"flash", "--port", sim.port(), "--code", "1234", "--no-backup", m_firmware}, answer);
        QCOMPARE(run.exitCode, exitCode);
        // The question names the device and the file.
        QVERIFY2(run.err.contains(QStringLiteral("Dev: N20D, serial SN-42")), qPrintable(run.err));
        // "3 packets" is the size of the firmware file written in initTestCase.
        QVERIFY(run.err.contains(QStringLiteral("version code 010A, 3 packets")));
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QCOMPARE(int(logFile.readAll().trimmed().count('\n')) + 1, requests);
    }

    // With a terminal on standard output, progress redraws one bar in place instead of printing
    // plain lines.
    void terminal_redrawsOneProgressLine() {
#if defined(Q_OS_UNIX)
        // The tool's standard output on a pseudo-terminal of the test's own.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(ptsname(master));
        Devsim sim({}, m_dir.filePath(QStringLiteral("terminal.jsonl")));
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
            // The end is checked before reading, so output written just before exit is still
            // drained on this pass.
            const bool ended = process.waitForFinished(0) || process.state() == QProcess::NotRunning;
            pollfd fd{master, POLLIN, 0};
            ssize_t n = 0;
            // Waits at most 50 ms for output, which keeps the loop responsive to the tool's end.
            if (poll(&fd, 1, 50) > 0) {
                char buffer[4096];
                n = read(master, buffer, sizeof buffer);
                if (n > 0)
                    screen.append(buffer, n);
            }
            // The loop stops only once the tool has ended and a read found nothing or failed;
            // reading a hung-up terminal is an error.
            if (ended && n <= 0)
                break;
        }
        ::close(master);
        QCOMPARE(process.exitCode(), 0);
        // Each update starts with a carriage return and redraws a 24-character bar in place; at 0%
        // the bar is all dashes.
        QVERIFY2(screen.contains("\r[------------------------]   0%  0/3 packets, 0/1560 bytes"),
                 screen.constData());
        QVERIFY2(
            screen.contains("\r[########################] 100%  3/3 packets, 1560/1560 bytes, 0:00 left"),
            screen.constData());
        // None of the plain "firmware: " progress lines reach a terminal.
        QVERIFY(!screen.contains("firmware: "));
#else
        QSKIP("needs a pseudo-terminal");
#endif
    }

    // Each row must fail with exit 2 and the flash usage text; the port "demo" and the file names
    // are never opened.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no port") << QStringList{"flash", "--code", "1234", "N20D.prg"};
        QTest::newRow("no code") << QStringList{"flash", "--port", "demo", "N20D.prg"};
        // Four and six characters are accepted, so five is refused.
        QTest::newRow("five digits") << QStringList{"flash", "--port", "demo", "--code", "12345", "N20D.prg"};
        QTest::newRow("letters") << QStringList{"flash", "--port", "demo", "--code", "12ab", "N20D.prg"};
        QTest::newRow("no file") << QStringList{"flash", "--port", "demo", "--code", "1234"};
        QTest::newRow("two files") << QStringList{"flash", "--port", "demo", "--code",
                                                  "1234",  "a.prg",  "b.prg"};
        // --backup and --no-backup together are a usage error.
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
    // Keeps the temporary settings alive for the whole class.
    std::unique_ptr<TempSettings> m_settings;
    // Holds the firmware file and every request log.
    QTemporaryDir m_dir;
    // The path of the 3-packet N20D firmware file made in initTestCase.
    QString m_firmware;
};

#include "tst_flash.moc"

// Factory through which tst_main runs this class.
QObject* NewTestFlash() {
    return new TestFlash;
}
