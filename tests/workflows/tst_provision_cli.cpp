// nconfig-cli provision against several nconfig-devsim devices on
// pseudo-terminals, run as an installer runs it: what each device received
// (its request log), the JSON report, the exit status; and write --verify.

#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "Devsim.h"
#include "FactoryFile.h"
#include "N_Language.h"
#include "RunTool.h"
#include "ScopedEnvironment.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

namespace {

// The devices of a run by their port, from the JSON report.
QMap<QString, QJsonObject> ByPort(const TToolRun& run) {
    // Output that is not a JSON array yields an empty map; two entries with the same port keep the
    // later one.
    QMap<QString, QJsonObject> out;
    for (const QJsonValue& device : QJsonDocument::fromJson(run.outBytes).array())
        out.insert(device.toObject().value(QStringLiteral("port")).toString(), device.toObject());
    return out;
}

// Replies a device gives before the write: the status and one per group it holds.
int RepliesBeforeWrite() {
    // Counts the non-empty groups of the factory configuration, plus one for the status reply,
    // e.g. four filled groups give 5.
    int groups = 0;
    for (const TPacketDataArray& group : DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20D))
        groups += !group.empty();
    return 1 + groups;
}

} // namespace

class TestProvisionCli : public QObject {
    Q_OBJECT

private slots:
    // The whole class is skipped when the device simulator cannot run.
    void initTestCase() {
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        // Held for the whole run, since every tool started by the tests uses these settings.
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
        // The template: a device's own settings with another APN, so that
        // every device written has a change.
        const TToolRun read = RunTool(QStringLiteral("nconfig-cli"),
                                      {"read", "--port", "demo", "--code", "1234", "-o", file("device.nst")});
        // Every later test depends on this file, so a failed read ends the setup here.
        QCOMPARE(read.exitCode, 0);
        QFile in(file("device.nst"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray nst = in.readAll();
        // Checked before replacing, so that a device default other than "internet" cannot leave
        // the template unchanged without notice.
        QVERIFY(nst.contains("030internet\r\n"));
        // Every device written then differs from the template in 030 at least.
        nst.replace("030internet\r\n", "030apn.example\r\n");
        write("template.nst", nst);
    }

    // Each device gets the template and its own row; a device whose serial
    // the file does not name is skipped and written nothing; a row no device
    // reported is named at the end.
    void valuesFile_eachDeviceGetsItsRow_othersAreSkippedUnwritten() {
        Devsim a({"--serial", "S-1"}, log("a"));
        Devsim b({"--serial", "S-2"}, log("b"));
        Devsim c({"--serial", "S-3"}, log("c"));
        // S-2's name is quoted with a comma and doubled quotes; the S-9 row belongs to no device.
        write("values.csv", "serial,010,100\r\nS-1,1A01,Bakery Miller\r\nS-2,1A02,\"Smith, Jones & \"\"Co\"\"\"\r\n"
                            "S-9,1A09,Nobody\r\n");
        const TToolRun run = Provision({a.port(), b.port(), c.port()}, {"--vars", file("values.csv"), "--json"});
        // The exit status is 1 because device c is skipped, though a and b succeed.
        QCOMPARE(run.exitCode, 1); // one device skipped
        const QMap<QString, QJsonObject> devices = ByPort(run);
        QCOMPARE(devices.size(), 3);
        QCOMPARE(devices[a.port()].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        QCOMPARE(devices[a.port()].value(QStringLiteral("serial")).toString(), QStringLiteral("S-1"));
        QCOMPARE(devices[a.port()].value(QStringLiteral("model")).toString(), QStringLiteral("N20D"));
        QCOMPARE(devices[a.port()].value(QStringLiteral("version")).toString(), QStringLiteral("1.27"));
        // Three changes: 030 from the template and 010 and 100 from the row.
        QCOMPARE(devices[a.port()].value(QStringLiteral("changed")).toInt(), 3); // APN, account, name
        QVERIFY(devices[a.port()].value(QStringLiteral("verified")).toBool());
        QCOMPARE(devices[b.port()].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        QCOMPARE(devices[c.port()].value(QStringLiteral("result")).toString(), QStringLiteral("skipped"));
        QCOMPARE(devices[c.port()].value(QStringLiteral("reason")).toString(), Text("ProvisionNotInValues"));
        // A skipped device has no count of changes at all, not zero.
        QVERIFY(devices[c.port()].value(QStringLiteral("changed")).isNull());
        // The row no device reported, S-9, is named on standard error.
        QVERIFY2(run.err.contains(Text("ProvisionUnusedRows").arg(QStringLiteral("S-9"))), qPrintable(run.err));

        // What each device received: its own values in the write, then a read-back.
        const auto written = [](const Devsim& sim, const char* id) {
            QString value;
            for (const QJsonObject& request : sim.requests(QStringLiteral("F4")))
                if (const QString v = RequestItem(request, QLatin1String(id)); !v.isNull())
                    value = v;
            return value;
        };
        QCOMPARE(written(a, "010"), QStringLiteral("1A01"));
        QCOMPARE(written(a, "100"), QStringLiteral("Bakery Miller"));
        QCOMPARE(written(a, "030"), QStringLiteral("apn.example"));
        QCOMPARE(written(b, "010"), QStringLiteral("1A02"));
        QCOMPARE(written(b, "100"), QStringLiteral("Smith, Jones & \"Co\""));
        // Two F2 requests: the backup before the write and the read-back.
        QCOMPARE(a.requests(QStringLiteral("F2")).size(), 2); // the backup and the read-back
        // The skipped device received only an F0 command: no read and no write.
        QCOMPARE(c.commands(), QStringList{QStringLiteral("F0")});
    }

    // A device that answers OK but keeps its old value fails verification
    // naming the item; the others are not disturbed.
    void keptOldValue_failsVerificationNamingTheItem() {
        Devsim good({"--serial", "S-1"}, log("good"));
        // This device answers the write but goes on holding its old value of item 030.
        Devsim keeps({"--serial", "S-2", "--keep-old", "030"}, log("keeps"));
        // No values file, so the only change is the template's APN.
        const TToolRun run = Provision({good.port(), keeps.port()}, {"--json"});
        QCOMPARE(run.exitCode, 1);
        const QMap<QString, QJsonObject> devices = ByPort(run);
        QCOMPARE(devices[good.port()].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        QCOMPARE(devices[keeps.port()].value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QCOMPARE(devices[keeps.port()].value(QStringLiteral("reason")).toString(),
                 Text("ProvisionNotVerified").arg(QStringLiteral("030")));
        QVERIFY(!devices[keeps.port()].value(QStringLiteral("verified")).toBool());
        // Still counts one change, though verification failed.
        QCOMPARE(devices[keeps.port()].value(QStringLiteral("changed")).toInt(), 1);

        // Without the read-back nothing is noticed.
        const TToolRun unverified = Provision({keeps.port()}, {"--json", "--no-verify"});
        QCOMPARE(unverified.exitCode, 0);
        QVERIFY(!ByPort(unverified)[keeps.port()].value(QStringLiteral("verified")).toBool());
    }

    // Each device keeps its backup read and its write in the archive; a
    // read-back that finds otherwise than written keeps what the device holds.
    // --no-archive keeps nothing, whatever archive is in force.
    void archive_keepsEachDevicesReadAndWrite() {
        const QString url = QStringLiteral("sqlite:") + file("provision.sqlite");
        Devsim good({"--serial", "S-1"}, log("good"));
        Devsim keeps({"--serial", "S-2", "--keep-old", "030"}, log("keeps"));
        // Exit status 1 comes from the device that keeps its old value.
        QCOMPARE(Provision({good.port(), keeps.port()}, {"--json", "--archive", url}).exitCode, 1);
        // Lists the operations the archive holds for a serial, in the order the history gives
        // them.
        const auto operations = [&url](const char* serial) {
            const TToolRun history = RunTool(QStringLiteral("nconfig-cli"),
                                             {"archive", "history", serial, "--json", "--archive", url});
            QStringList out;
            for (const QJsonValue& entry : QJsonDocument::fromJson(history.outBytes).array())
                out << entry.toObject().value(QStringLiteral("operation")).toString();
            return out;
        };
        QCOMPARE(operations("S-1"), (QStringList{"read", "write"}));
        // The extra read is the read-back that found otherwise than written.
        QCOMPARE(operations("S-2"), (QStringList{"read", "write", "read"}));

        // The archive is now named by the environment for the rest of this function.
        const ScopedEnvironment inForce("NCONFIG_ARCHIVE", QFile::encodeName(url));
        QCOMPARE(Provision({good.port()}, {"--json", "--no-archive"}).exitCode, 0);
        // The history is unchanged, so the --no-archive run added nothing despite the environment.
        QCOMPARE(operations("S-1"), (QStringList{"read", "write"}));
    }

    // A device unplugged in the middle of the write is reported; the others finish.
    void unpluggedMidWrite_isReportedAndTheOthersFinish() {
        Devsim a({"--serial", "S-1"}, log("a"));
        // The count given is the replies before the write plus two; the device is expected to have
        // received two F4 requests before it goes.
        Devsim gone({"--serial", "S-2", "--unplug", QString::number(RepliesBeforeWrite() + 2)}, log("gone"));
        Devsim c({"--serial", "S-3"}, log("c"));
        const TToolRun run = Provision({a.port(), gone.port(), c.port()}, {"--json", "--timeout", "3000"});
        QCOMPARE(run.exitCode, 1);
        const QMap<QString, QJsonObject> devices = ByPort(run);
        QCOMPARE(devices[a.port()].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        QCOMPARE(devices[c.port()].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        QCOMPARE(devices[gone.port()].value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        // The lost device's reason is the no-connection text, while the others report ok.
        QCOMPARE(devices[gone.port()].value(QStringLiteral("reason")).toString(), Text("NoConnectionToObject"));
        QCOMPARE(gone.requests(QStringLiteral("F4")).size(), 2);
    }

    // Questions of Write: without --yes the question is the device's reason
    // and nothing is written; with it the device is written.
    void writeQuestion_isTheReasonWithoutYes() {
        QFile in(file("template.nst"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        // The template with 030 emptied, which makes the write ask a question.
        write("empty-apn.nst", in.readAll().replace("030apn.example\r\n", "030\r\n"));
        Devsim sim({}, log("apn"));
        // Without --yes the question's text is the device's reason, and no F4 request is sent.
        const TToolRun refused = Provision({sim.port()}, {"--json"}, file("empty-apn.nst"));
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(ByPort(refused)[sim.port()].value(QStringLiteral("reason")).toString(), ConsoleText("emptyApnOrPanelType"));
        QVERIFY(sim.requests(QStringLiteral("F4")).isEmpty());
        const TToolRun answered = Provision({sim.port()}, {"--json", "--yes"}, file("empty-apn.nst"));
        QCOMPARE(answered.exitCode, 0);
        // With --yes the first F4 request carries 030 as an empty value, not a missing one.
        QCOMPARE(RequestItem(sim.requests(QStringLiteral("F4")).first(), QStringLiteral("030")), QString(""));
    }

    // A template saved from another model fails each device it does not fit,
    // with what does not fit as the reason and nothing written, unless --force.
    void foreignTemplate_failsUnlessForced() {
        // A template holding another family's factory settings.
        write("n05.nst", FactorySettingsFile(EmulatorFamily::N05));
        Devsim sim({}, log("foreign"));
        const TToolRun refused = Provision({sim.port()}, {"--json", "--yes"}, file("n05.nst"));
        QCOMPARE(refused.exitCode, 1);
        const QString reason = ByPort(refused)[sim.port()].value(QStringLiteral("reason")).toString();
        // Only the text before the first parenthesis of the message is compared, since the rest
        // names what does not fit.
        QVERIFY2(reason.startsWith(Text("FileDoesNotFit").arg(QStringLiteral("N05")).section(QLatin1Char('('), 0, 0)),
                 qPrintable(reason));
        QVERIFY(sim.requests(QStringLiteral("F4")).isEmpty());
        // Forced, the write goes through; this run also leaves out the read-back.
        const TToolRun forced = Provision({sim.port()}, {"--json", "--yes", "--force", "--no-verify"}, file("n05.nst"));
        QCOMPARE(forced.exitCode, 0);
        // Six F4 requests reach the device for this template.
        QCOMPARE(sim.requests(QStringLiteral("F4")).size(), 6);
    }

    // A malformed values file is refused, naming its line, before any device
    // is touched.
    void malformedValues_refusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("reason");
        // Each reason names the line of the file, then the id or value it is about.
        QTest::newRow("unknown item id") << QByteArray("serial,010,999\nS-1,1A01,x\n")
                                         << Text("ValuesUnknownItem").arg(1).arg(QStringLiteral("999"));
        QTest::newRow("access code is not a values item") << QByteArray("serial,012\nS-1,1234\n")
                                                          << Text("ValuesUnknownItem").arg(1).arg(QStringLiteral("012"));
        QTest::newRow("item twice") << QByteArray("serial,010,010\n")
                                    << Text("ValuesDuplicateItem").arg(1).arg(QStringLiteral("010"));
        QTest::newRow("duplicate serial") << QByteArray("serial,010\nS-1,1A01\nS-2,1A02\nS-1,1A03\n")
                                          << Text("ValuesDuplicateSerial").arg(4).arg(QStringLiteral("S-1")).arg(2);
        // The arguments are the line, the fields found and the fields the header has: 2 against 3
        // here.
        QTest::newRow("too few fields") << QByteArray("serial,010,100\nS-1,1A01\n")
                                        << Text("ValuesColumnCount").arg(2).arg(2).arg(3);
        QTest::newRow("too many fields") << QByteArray("serial,010\r\nS-1,1A01,x\r\n")
                                         << Text("ValuesColumnCount").arg(2).arg(3).arg(2);
        QTest::newRow("quote inside a field") << QByteArray("serial,100\nS-1,ab\"c\n") << Text("ValuesQuoteInField").arg(2);
        QTest::newRow("text after a quote") << QByteArray("serial,100\nS-1,\"ab\"c\n") << Text("ValuesTextAfterQuote").arg(2);
        QTest::newRow("quote not closed") << QByteArray("serial,100\nS-1,\"ab\nS-2,x\n")
                                          << Text("ValuesUnclosedQuote").arg(2);
        QTest::newRow("no serial") << QByteArray("serial,010\n,1A01\n") << Text("ValuesNoSerial").arg(2);
        QTest::newRow("first column") << QByteArray("id,010\n") << Text("ValuesFirstColumn").arg(1);
        QTest::newRow("semicolons") << QByteArray("serial;010\nS-1;1A01\n") << Text("ValuesSemicolons").arg(1);
        QTest::newRow("line break in a value") << QByteArray("serial,100\nS-1,\"two\nlines\"\n")
                                               << Text("ValuesLineBreak").arg(2).arg(QStringLiteral("100"));
        QTest::newRow("not UTF-8") << QByteArray("serial,100\nS-1,B\xE4" "ckerei\n") << Text("ValuesNotUtf8");
        QTest::newRow("characters the device cannot store")
            << QByteArray("serial,100\nS-1,\xE5\x8C\x97\n")
            << Text("ValuesUnencodable").arg(2).arg(QStringLiteral("100"), QString::fromUtf8("\xE5\x8C\x97"));
        // A file of only an empty line and a row of empty cells counts as empty.
        QTest::newRow("empty") << QByteArray("\r\n,,\r\n") << Text("ValuesEmpty");
    }
    void malformedValues_refusedBeforeAnythingIsSent() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, reason);
        write("bad.csv", csv);
        Devsim sim({"--serial", "S-1"}, log("bad"));
        // Run without --json, so the refusal goes to standard error alone.
        const TToolRun run = Provision({sim.port()}, {"--vars", file("bad.csv")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(ConsoleText("ValuesFileRefused").arg(file("bad.csv"), reason)), qPrintable(run.err));
        // Standard output stays empty when the values file is refused.
        QVERIFY(run.out.isEmpty());
        // The device received no request of any kind.
        QVERIFY(sim.requests().isEmpty());
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        // Each row fails on its arguments alone, with exit status 2 and the usage text.
        QTest::newRow("no device") << QStringList{"--template", "t.nst", "--code", "1234"} << "--port";
        QTest::newRow("a port twice") << QStringList{"--template", "t.nst", "--code", "1234", "--port", "demo",
                                                     "--port", "demo"}
                                      << "twice";
        QTest::newRow("no template") << QStringList{"--code", "1234", "--port", "demo"} << "--template";
        QTest::newRow("bad listen") << QStringList{"--template", "t.nst", "--code", "1234", "--listen", "x:0"}
                                    << "--listen";
        // A two-digit code is refused, while 1234 passes elsewhere.
        QTest::newRow("bad code") << QStringList{"--template", "t.nst", "--code", "12", "--port", "demo"} << "--code";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), QStringList{"provision"} + args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(says) && run.err.contains(QStringLiteral("usage:")), qPrintable(run.err));
    }

#if defined(Q_OS_UNIX)
    // Ctrl+C ends cleanly: every device reports what it reached, a device
    // stopped in the middle of the write as interrupted, and nothing is
    // written after it.
    void interrupt_reportsWhatEachDeviceReached() {
        Devsim writing({"--serial", "S-1", "--pace"}, log("writing"));
        // The reply delay keeps this device still in its read when the interrupt comes.
        Devsim slow({"--serial", "S-2", "--pace", "--reply-delay", "2000"}, log("slow"));
        QProcess process;
        process.start(ToolPath(QStringLiteral("nconfig-cli")),
                      {"provision", "--template", file("template.nst"), "--code", "1234", "--json", "--port",
                       writing.port(), "--port", slow.port()});
        QVERIFY(process.waitForStarted());
        // Waits up to 20 seconds until the first F4 request reaches the faster device, then
        // interrupts.
        QVERIFY(QTest::qWaitFor([&] { return !writing.requests(QStringLiteral("F4")).isEmpty(); }, 20000));
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);
        // Filled by hand from standard output so that ByPort can be used as for a RunTool run.
        TToolRun run;
        run.outBytes = process.readAllStandardOutput();
        const QMap<QString, QJsonObject> devices = ByPort(run);
        QCOMPARE(devices[writing.port()].value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QCOMPARE(devices[writing.port()].value(QStringLiteral("reason")).toString(),
                 Text("ProvisionInterruptedWriting"));
        QCOMPARE(devices[slow.port()].value(QStringLiteral("reason")).toString(), Text("ProvisionInterruptedReading"));
        const int writes = int(writing.requests(QStringLiteral("F4")).size());
        // At most five F4 requests reached the device, so the write did not go on after the
        // interrupt.
        QVERIFY2(writes < 6, qPrintable(QString::number(writes)));
        // The device stopped in its read never received a write.
        QVERIFY(slow.requests(QStringLiteral("F4")).isEmpty());
    }
#endif

    // write --verify reads the device back and names what it holds otherwise.
    void writeVerify_namesWhatTheDeviceKeptOtherwise() {
        // Without --serial, and the device keeps its old 030.
        Devsim keeps({"--keep-old", "030"}, log("verify"));
        const TToolRun failed = RunTool(QStringLiteral("nconfig-cli"),
                                        {"write", "--port", keeps.port(), "--code", "1234", "-i",
                                         file("template.nst"), "--verify"});
        QCOMPARE(failed.exitCode, 1);
        // The difference line gives 0, the item, the value written and the value the device still
        // holds, separated by tabs.
        QVERIFY2(failed.out.contains(QStringLiteral("\n0\t030\tapn.example\tinternet\n")), qPrintable(failed.out));
        QVERIFY2(failed.err.contains(ConsoleText("VerifyFailed")), qPrintable(failed.err));
        // Two F2 requests reached this device during write --verify.
        QCOMPARE(keeps.requests(QStringLiteral("F2")).size(), 2);

        Devsim good({}, log("verified"));
        const TToolRun verified = RunTool(QStringLiteral("nconfig-cli"),
                                          {"write", "--port", good.port(), "--code", "1234", "-i",
                                           file("template.nst"), "--verify"});
        QCOMPARE(verified.exitCode, 0);
        QVERIFY2(verified.err.contains(ConsoleText("SettingsVerified")), qPrintable(verified.err));
        // When nothing differs the output still has a "# none" line.
        QVERIFY(verified.out.contains(QStringLiteral("# none\n")));
    }

private:
    // Puts the template (template.nst unless another is given) and code 1234 first, one --port per
    // device, then the extra arguments, with a 60-second limit.
    TToolRun Provision(const QStringList& ports, const QStringList& extra, const QString& templateFile = {}) {
        QStringList args{"provision", "--template", templateFile.isEmpty() ? file("template.nst") : templateFile,
                         "--code", "1234"};
        for (const QString& port : ports)
            args << "--port" << port;
        return RunTool(QStringLiteral("nconfig-cli"), args + extra, 60000);
    }
    // Named by test function, device and data tag, so no two data rows or devices share a log
    // file.
    QString log(const char* name) const {
        return m_dir.filePath(QStringLiteral("%1-%2-%3.jsonl")
                                  .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(name),
                                       QLatin1String(QTest::currentDataTag())));
    }
    QString file(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // A failed QVERIFY here returns from this helper only, so the calling test goes on.
    void write(const char* name, const QByteArray& bytes) {
        QFile out(file(name));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    // Created in initTestCase and kept until the test object is destroyed.
    std::unique_ptr<TempSettings> m_settings;
    // Members are destroyed in reverse order, so this directory goes before the settings.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestProvisionCli)
#include "tst_provision_cli.moc"
