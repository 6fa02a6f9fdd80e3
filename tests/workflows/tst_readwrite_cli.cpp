// nconfig-cli read, write and restore against nconfig-devsim on a
// pseudo-terminal, run as the user runs them: what reaches the device (its
// request log), what is printed, the settings files and the exit status.

#include "Catalogue.h"
#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "Devsim.h"
#include "FactoryFile.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "RunTool.h"
#include "SettingsDisplay.h"
#include "SettingsFileFlow.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Runs the command-line tool as a separate process against a simulated device, then checks its
// exit status, stdout, stderr, the requests the simulator logged and any settings file it wrote.
// Each test starts its own Devsim, passes its port to RunTool and gives it a request log whose
// name comes from the test and the data tag. initTestCase skips the whole class when the simulator
// cannot be used, and otherwise sets up temporary settings shared with the tools and a translator.
// init switches back to English before every test and row, so each language-dependent expectation
// starts from the same state. Logs and files go into one temporary directory through log() and
// file().
class TestReadWriteCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // DevsimUnavailable gives a reason when the simulator cannot run; a non-null reason skips
        // every test in the class.
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        // Kept in a member so the temporary settings last for every tool run. shareWithTools is
        // called before any test starts the tool.
        m_settings = std::make_unique<TempSettings>();
        m_settings->shareWithTools();
        CreateTranslator();
    }
    // Runs before each test function and each data row, undoing the German row of
    // read_showsTheConfigurationAsThePagesDo.
    void init() { UseLanguage(QStringLiteral("English")); }

    // read prints the configuration as the pages hold it, or saves exactly the
    // file the window's Save makes of the same configuration.
    void read_printsTheGroupsOrSavesTheFile() {
        // No extra simulator arguments, so the device answers with its default configuration.
        Devsim sim({}, log("read"));
        // An empty port means the simulator did not come up, and every later run would get an
        // empty --port.
        QVERIFY(!sim.port().isEmpty());
        const TToolRun printed =
            RunTool(QStringLiteral("nconfig-cli"), {"read", "--port", sim.port(), "--code", "1234", "--raw"});
        QCOMPARE(printed.exitCode, 0);
        QVERIFY2(printed.out.startsWith(QStringLiteral("# group 0 (")), qPrintable(printed.out));
        QVERIFY(printed.out.contains(QStringLiteral("\n030\tinternet\n")));
        // Checks that the output runs past the first group and reaches group 7.
        QVERIFY(printed.out.contains(QStringLiteral("\n# group 7 (")));
        // The tool's first two commands are F0 then F2, and the typed four-digit code 1234 reaches
        // the device as 123400.
        QCOMPARE(sim.commands().mid(0, 2), (QStringList{"F0", "F2"}));
        QCOMPARE(sim.requests(QStringLiteral("F2")).first().value(QStringLiteral("code")).toString(),
                 QStringLiteral("123400"));

        // The same simulator serves a second run, which saves to a file in the temporary directory
        // instead of printing.
        const QString saved = file(QStringLiteral("read.nst"));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"read", "--port", sim.port(), "--code", "1234", "-o", saved});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        // It says what it wrote, unless asked not to.
        QCOMPARE(run.err, Text("FileWritten").arg(saved).arg(QFileInfo(saved).size()) + QLatin1Char('\n'));
        // Rewrites the same file with --quiet, and both stdout and stderr must then be empty.
        const TToolRun quiet = RunTool(QStringLiteral("nconfig-cli"),
                                       {"read", "--port", sim.port(), "--code", "1234", "-o", saved, "--quiet"});
        QCOMPARE(quiet.exitCode, 0);
        QVERIFY(quiet.out.isEmpty());
        QVERIFY2(quiet.err.isEmpty(), qPrintable(quiet.err));

        // The window's Save after a read of the same device.
        DeviceEmulator device(EmulatorFamily::N20D);
        // Builds the expected file in-process, without the tool, from an N20D emulator's replies
        // fed through headless pages. The catalogue gets a callback that answers "0" for any text.
        THeadlessPages pages;
        TCatalogue catalogue(pages.Controls(), {{}, {}, {}, [](const QString&) { return QStringLiteral("0"); }});
        // Feeds an F1 reply carrying items 000 (model) and 002 (version), then one F3 reply for
        // each non-empty group from 0 to 9, in the order a read receives them.
        catalogue.DispatchReply("F1", {{"000", device.modelText()}, {"002", device.version()}});
        for (int group = 0; group <= 9; ++group)
            if (!device.group(group).empty())
                catalogue.DispatchReply("F3", device.group(group));
        // Called after every group is dispatched and before saving, so the saved file reflects the
        // state left by this call.
        catalogue.ProtocolCmbChange();
        const QString expected = file(QStringLiteral("window.nst"));
        QVERIFY(SaveSettingsFile(catalogue, expected));
        QFile a(saved), b(expected);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compared byte for byte, so any difference in line endings or item order fails the test.
        QCOMPARE(a.readAll(), b.readAll());
    }

    // read prints the configuration as the pages show it: the device without
    // its prefixes, then page by page each setting with its caption and its
    // value as displayed, in the language chosen, secrets masked unless asked.
    void read_showsTheConfigurationAsThePagesDo_data() {
        // Adds the language, extra, lines and missing columns fetched by the test below.
        AddOutputColumns();
        // Each entry in the lines list must appear in the output. The entries in the last list
        // must not: the receiver key in clear, "Dev: ", raw group headers and tabs. Secret values
        // are expected through MaskedText.
        QTest::newRow("English") << "English" << QStringList{}
                                 << QStringList{"model:   N20D",
                                                "version: 1.27",
                                                "General settings",
                                                "  Periodic reports and timing",
                                                "    GPRS ping every:          300 s",
                                                "    DATA ping every:          off",
                                                "    Protocol:  TCP",
                                                "    Backup:    SMS_SIM1",
                                                "    Alarm/Restore  yes     no      no      no",
                                                "      002  User 2",
                                                "    Text SMS reporting:  yes",
                                                "    Installer code:  " + MaskedText(QStringLiteral("1234")),
                                                "    Receiver key:                             " +
                                                    MaskedText(QStringLiteral("123456"))}
                                 << QStringList{" 123456", "Dev: ", "# group", "\t"};
        // Passes the language name "Deutsch" and expects German captions and "aus" for off, with
        // no English page title and no "?".
        QTest::newRow("German") << "Deutsch" << QStringList{}
                                << QStringList{"Allgemeine Einstellungen", "  Testmeldungen und Zeiten",
                                               "    GPRS-Ping alle:            300 s",
                                               "    DATA-Ping alle:            aus"}
                                << QStringList{"General settings", "?"};
        // With --show-secrets, the receiver key 123456 and the installer code 1234 appear in
        // clear.
        QTest::newRow("secrets shown when asked") << "English" << QStringList{"--show-secrets"}
                                                  << QStringList{"    Receiver key:                             123456",
                                                                 "    Installer code:  1234"}
                                                  << QStringList{};
    }
    void read_showsTheConfigurationAsThePagesDo() {
        QFETCH(QString, language);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, missing);
        // The language is set before the tool runs; init resets it for the next row.
        UseLanguage(language);
        Devsim sim({}, log("shown"));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), QStringList{"read", "--port", sim.port(), "--code", "1234"} + extra);
        QCOMPARE(run.exitCode, 0);
        // UnmetOutputLine returns an empty string when every required line is present and no
        // forbidden text appears; otherwise it returns a message that is shown on failure.
        const QString unmet = UnmetOutputLine(run.out, lines, missing);
        QVERIFY2(unmet.isEmpty(), qPrintable(unmet));
    }

    // --json: one document, the pages' walk with the stored values beside the
    // displayed ones, secrets masked in both unless asked.
    void read_json_isOneDocumentOfThePages() {
        Devsim sim({}, log("json"));
        // One simulator serves both runs, first with secrets masked and then with --show-secrets.
        for (const bool secrets : {false, true}) {
            QStringList args{"read", "--port", sim.port(), "--code", "1234", "--json"};
            if (secrets)
                args << "--show-secrets";
            const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), args);
            QCOMPARE(run.exitCode, 0);
            QJsonParseError error;
            // The raw bytes are parsed directly. A failed parse yields an empty object, so the
            // error check below is what reports the cause.
            const QJsonObject document = QJsonDocument::fromJson(run.outBytes, &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QCOMPARE(document.value(QStringLiteral("device")).toObject().value(QStringLiteral("model")).toString(),
                     QStringLiteral("N20D"));
            QHash<QString, QJsonObject> settings;
            QStringList pages;
            // Flattens pages, then groups, then settings into one map keyed by setting id; a
            // repeated id keeps the later setting.
            for (const QJsonValue& page : document.value(QStringLiteral("pages")).toArray()) {
                pages << page.toObject().value(QStringLiteral("page")).toString();
                for (const QJsonValue& group : page.toObject().value(QStringLiteral("groups")).toArray())
                    for (const QJsonValue& setting : group.toObject().value(QStringLiteral("settings")).toArray())
                        settings.insert(setting.toObject().value(QStringLiteral("id")).toString(), setting.toObject());
            }
            // Exactly these four pages, in this order.
            QCOMPARE(pages, (QStringList{"General settings", "GPRS/GSM reporting", "Text SMS reporting", "Settings"}));
            // Setting 014 shows how "raw" differs from "value": the stored 030 is displayed as 300
            // s.
            const QJsonObject ping = settings.value(QStringLiteral("014"));
            QCOMPARE(ping.value(QStringLiteral("caption")).toString(), QStringLiteral("GPRS ping every"));
            QCOMPARE(ping.value(QStringLiteral("value")).toString(), QStringLiteral("300 s"));
            QCOMPARE(ping.value(QStringLiteral("raw")).toString(), QStringLiteral("030"));
            QCOMPARE(ping.value(QStringLiteral("secret")).toBool(), false);
            const QJsonObject key = settings.value(QStringLiteral("019"));
            QCOMPARE(key.value(QStringLiteral("secret")).toBool(), true);
            // For secret 019, both the displayed and the stored field are masked unless
            // --show-secrets is given.
            const QString shownKey = secrets ? QStringLiteral("123456") : MaskedText(QStringLiteral("123456"));
            QCOMPARE(key.value(QStringLiteral("value")).toString(), shownKey);
            QCOMPARE(key.value(QStringLiteral("raw")).toString(), shownKey);
        }
    }

    // Each row gives conflicting options and a text that stderr must contain.
    void read_outputOptionsThatExcludeEachOther_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("says");
        QTest::newRow("raw and json") << QStringList{"--raw", "--json"} << "--raw and --json exclude each other";
        QTest::newRow("file and json") << QStringList{"-o", "x.nst", "--json"} << "-o saves the configuration";
        QTest::newRow("quiet without a file") << QStringList{"--quiet"} << "--quiet goes with -o";
    }
    // No simulator is started for these rows. The test passes only if the tool exits 2, names the
    // conflict and prints nothing to stdout.
    void read_outputOptionsThatExcludeEachOther() {
        QFETCH(QStringList, extra);
        QFETCH(QString, says);
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), QStringList{"read", "--port", "demo", "--code", "1234"} + extra);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // A device value holding a Ctrl+Z would cut the file there when it is
    // opened again: read -o saves nothing and names the field; read prints the
    // value with the byte escaped.
    void read_valueNoFileCanKeep_isNamedAndNothingSaved() {
        // Item 030 holds byte 0x1A (Ctrl+Z) inside "internet".
        Devsim sim({"--value", "030=inter\x1Anet"}, log("ctrl-z"));
        const QString saved = file(QStringLiteral("ctrl-z.nst"));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"read", "--port", sim.port(), "--code", "1234", "-o", saved});
        QCOMPARE(run.exitCode, 1);
        // Only the part of the message before its first %1 is matched, so the check holds whatever
        // field name is filled in.
        const QString text = ConsoleText(QStringLiteral("UnencodableText"));
        QVERIFY2(run.err.contains(text.left(text.indexOf(QLatin1String("%1")))), qPrintable(run.err));
        // U+241A is the Unicode control picture for that byte, shown in the error in its place.
        QVERIFY2(run.err.contains(QStringLiteral("\u241A")), qPrintable(run.err));
        // A refused save must leave no file behind, not even a partial one.
        QVERIFY(!QFile::exists(saved));

        const TToolRun printed =
            RunTool(QStringLiteral("nconfig-cli"), {"read", "--port", sim.port(), "--code", "1234", "--raw"});
        QCOMPARE(printed.exitCode, 0);
        // --raw prints the byte as the literal four characters \x1A.
        QVERIFY2(printed.out.contains(QStringLiteral("\n030\tinter\\x1Anet\n")), qPrintable(printed.out));
        // As the pages show it, escaped the same way.
        const TToolRun shown =
            RunTool(QStringLiteral("nconfig-cli"), {"read", "--port", sim.port(), "--code", "1234"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains(QStringLiteral("    APN 1:         inter\\x1Anet\n")), qPrintable(shown.out));
    }

    // Columns: the typed code, the expected exit status and the code the F2 request must carry.
    // For example, 1234 is sent as 123400, 123400 passes unchanged, and 4321 is padded and sent
    // but refused by the device.
    void codes_fourDigitsGetZerosSixPassUnchanged_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("sent");
        QTest::newRow("four digits") << "1234" << 0 << "123400";
        QTest::newRow("six digits") << "123400" << 0 << "123400";
        QTest::newRow("another code") << "4321" << 1 << "432100";
        QTest::newRow("three digits") << "123" << 2 << "";
        QTest::newRow("letters") << "12a4" << 2 << "";
    }
    void codes_fourDigitsGetZerosSixPassUnchanged() {
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, sent);
        Devsim sim({}, log("codes"));
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     {"read", "--port", sim.port(), "--code", typed, "--timeout", "1000"});
        QCOMPARE(run.exitCode, exitCode);
        // Usage errors (3 digits, letters) print "usage:" and stop before any request reaches the
        // simulator.
        if (exitCode == 2) {
            QVERIFY(run.err.contains(QStringLiteral("usage:")));
            QVERIFY(sim.requests().isEmpty());
            return;
        }
        QCOMPARE(sim.requests(QStringLiteral("F2")).first().value(QStringLiteral("code")).toString(), sent);
        // A wrong code prints both the password and the receive error, and nothing reaches stdout.
        if (exitCode == 1) {
            QVERIFY2(run.err.contains(ConsoleText("ErrorWrongPassword")), qPrintable(run.err));
            QVERIFY(run.err.contains(ConsoleText("ErrorReceivingPackets")));
            QVERIFY(run.out.isEmpty());
        }
    }

    void write_data() {
        QTest::addColumn<QStringList>("simArgs");
        // An empty value leaves no file at the input path, which gives the missing-file case.
        QTest::addColumn<QByteArray>("nst"); // "" for a file that is not there
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("key");    // a text on stderr
        QTest::addColumn<QString>("change"); // a line on stdout
        QTest::addColumn<QString>("apn");    // item 030 sent; "" when nothing is written
        QTest::addColumn<QStringList>("commands"); // what reached the device before the writes
        // The commands expected before any write whenever the device is asked at all: F0 then F2.
        const QStringList read{"F0", "F2"};
        // A minimal settings file with CRLF endings: item 030 set to apn.example, followed by a
        // blank line.
        const QByteArray apn = "030apn.example\r\n\r\n";
        QTest::newRow("writes and says so")
            << QStringList{} << apn << QStringList{"--yes"} << 0 << "SettingsWritten"
            << "0\t030\tinternet\tapn.example" << "apn.example" << read;
        QTest::newRow("dry run sends nothing")
            << QStringList{} << apn << QStringList{"--yes", "--dry-run"} << 0 << ""
            << "0\t030\tinternet\tapn.example" << "" << read;
        // Without --yes, the question about the empty APN is answered no: exit 1 and nothing
        // written.
        QTest::newRow("empty APN: asked, no without --yes")
            << QStringList{} << QByteArray("030\r\n\r\n") << QStringList{} << 1 << "emptyApnOrPanelType" << ""
            << "" << read;
        // "<empty>" marks that item 030 is written with an empty value; write() turns it into an
        // empty string.
        QTest::newRow("empty APN written with --yes")
            << QStringList{} << QByteArray("030\r\n\r\n") << QStringList{"--yes"} << 0 << "emptyApnOrPanelType"
            << "0\t030\tinternet\t" << "<empty>" << read;
        // The simulator poses as an N05, and item 072 "A1" is rejected as wrongModuleIdLength. The
        // read has happened, but no write is sent.
        QTest::newRow("refused field: nothing sent")
            << QStringList{"--model", "N05"} << QByteArray("072A1\r\n\r\n") << QStringList{"--yes"} << 1
            << "wrongModuleIdLength" << "" << "" << read;
        // The simulator expects 4321 while the tool sends 1234, so the run stops at the read.
        QTest::newRow("wrong code: refused at the read")
            << QStringList{"--code", "4321"} << apn << QStringList{"--yes"} << 1 << "ErrorWrongPassword" << ""
            << "" << read;
        // These two rows expect an empty command list: the file is checked before the device is
        // contacted.
        QTest::newRow("missing file: the device is not asked")
            << QStringList{} << QByteArray() << QStringList{"--yes"} << 1 << "ErrorLoadSettings" << "" << ""
            << QStringList{};
        QTest::newRow("not a settings file: the device is not asked")
            << QStringList{} << QByteArray("# Nconfig\n\nmake run\n") << QStringList{"--yes"} << 1
            << "NotASettingsFile" << "" << "" << QStringList{};
        // A file saved from an N05, written to the N20D: refused with the list
        // of what does not fit, unless forced.
        const QByteArray n05File = FactorySettingsFile(EmulatorFamily::N05);
        QTest::newRow("a file of another model: refused")
            << QStringList{} << n05File << QStringList{"--yes"} << 1 << "FileDoesNotFit" << "" << "" << read;
        // With --force the N05 file is written anyway. stdout shows the change to item 019, and
        // item 030 is sent as internet.
        QTest::newRow("a file of another model: written with --force")
            << QStringList{} << n05File << QStringList{"--yes", "--force"} << 0 << "SettingsWritten"
            << "0\t019\t123456\t0123456789ABCDEF" << "internet" << read;
    }
    void write() {
        QFETCH(QStringList, simArgs);
        QFETCH(QByteArray, nst);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, key);
        QFETCH(QString, change);
        QFETCH(QString, apn);
        QFETCH(QStringList, commands);
        // Each row gets its own input path from the data tag, so one row's file never feeds
        // another.
        const QString input = file(QStringLiteral("write-%1.nst").arg(QTest::currentDataTag()));
        if (!nst.isEmpty()) {
            QFile out(input);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(nst);
        }
        Devsim sim(simArgs, log("write"));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"),
                    QStringList{"write", "--port", sim.port(), "--code", "1234", "-i", input} + extra);
        QCOMPARE(run.exitCode, exitCode);
        // A text on stderr, its arguments (%1, %2 ...) anything.
        const auto says = [&run](const char* textKey) {
            QString pattern = QRegularExpression::escape(ConsoleText(textKey));
            pattern.replace(QRegularExpression(QStringLiteral("\\\\?%\\d")), QStringLiteral(".*"));
            return run.err.contains(QRegularExpression(pattern));
        };
        if (!key.isEmpty())
            QVERIFY2(says(key.toLatin1().constData()), qPrintable(run.err));
        // FileDoesNotFit must also list every reason that applies to the N05 file and point to
        // --force.
        if (key == QLatin1String("FileDoesNotFit")) {
            QVERIFY2(says("FitChannels") && says("FitWidth") && says("FitNoItem"), qPrintable(run.err));
            QVERIFY(run.err.contains(QStringLiteral("--force")));
        }
        // Surrounded by newlines, so the change must be a whole line of stdout.
        if (!change.isEmpty())
            QVERIFY2(run.out.contains(QLatin1Char('\n') + change + QLatin1Char('\n')), qPrintable(run.out));
        const QList<QJsonObject> writes = sim.requests(QStringLiteral("F4"));
        // Everything the device received except writes (F4) and FF must equal the expected list
        // exactly, including its order.
        QStringList before;
        for (const QString& command : sim.commands())
            if (command != QLatin1String("F4") && command != QLatin1String("FF"))
                before << command;
        QCOMPARE(before, commands);
        // Rows that write nothing must log no F4 request at all.
        if (apn.isEmpty()) {
            QVERIFY(writes.isEmpty());
            return;
        }
        QVERIFY(!writes.isEmpty());
        // The first write is packet 1 of 6 and carries the padded code.
        QCOMPARE(writes.first().value(QStringLiteral("packet_number")).toInt(), 1);
        QCOMPARE(writes.first().value(QStringLiteral("packet_count")).toInt(), 6);
        QCOMPARE(writes.first().value(QStringLiteral("code")).toString(), QStringLiteral("123400"));
        // RequestItem takes item 030 from the first write; "<empty>" stands for an empty value.
        QCOMPARE(RequestItem(writes.first(), QStringLiteral("030")), apn == QLatin1String("<empty>") ? QString("") : apn);
    }

    // The first run, without --yes, has its own simulator in an inner scope. It must exit 2,
    // mention --yes and send no request.
    void restore_needsYesAndSavesTheFactorySettings() {
        {
            Devsim sim({}, log("restore-refused"));
            const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), {"restore", "--port", sim.port(), "--code", "1234"});
            QCOMPARE(run.exitCode, 2);
            QVERIFY(run.err.contains(QStringLiteral("--yes")));
            QVERIFY(sim.requests().isEmpty());
        }
        Devsim sim({}, log("restore"));
        const QString saved = file(QStringLiteral("restored.nst"));
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     {"restore", "--port", sim.port(), "--code", "1234", "--yes", "-o", saved});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains(ConsoleText("FactorySettingsRestored")), qPrintable(run.err));
        // Both the restore notice and the FileWritten line with the saved size go to stderr.
        QVERIFY2(run.err.contains(Text("FileWritten").arg(saved).arg(QFileInfo(saved).size())), qPrintable(run.err));
        // A restore sends F5 right after F0, with the code padded as for a read.
        QCOMPARE(sim.commands().mid(0, 2), (QStringList{"F0", "F5"}));
        QCOMPARE(sim.requests(QStringLiteral("F5")).first().value(QStringLiteral("code")).toString(),
                 QStringLiteral("123400"));
        // The saved file must load as settings with at least 8 blocks, and the first block must
        // hold item 030 with value internet.
        TPacketArray blocks;
        QVERIFY(TSettingsFile().LoadFromFile(saved, blocks));
        QVERIFY(blocks.size() >= 8);
        QVERIFY(DescribeItems(blocks.front()).contains("030:internet"));
    }

    // A status reply that comes again while the read before a write, or the
    // read of a restore, waits for its first packet is no configuration of one
    // packet: nothing is written to the device and no file is saved.
    void repeatedStatusReply_isNoConfiguration_data() {
        // Runs the same late-status case once for write -i and once for restore -o.
        QTest::addColumn<bool>("restore");
        QTest::newRow("write -i") << false;
        QTest::newRow("restore -o") << true;
    }
    void repeatedStatusReply_isNoConfiguration() {
        QFETCH(bool, restore);
        // The input file is written for both rows; only the write row uses it.
        const QString input = file(QStringLiteral("late-status.nst"));
        {
            QFile out(input);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("030apn.example\r\n\r\n");
        }
        const QString saved = file(QStringLiteral("late-status-restored.nst"));
        // Reply 1 answers the status query of the connect; reply 2 is the first packet.
        Devsim sim({"--status", "2"}, log("late-status"));
        const QStringList args = restore ? QStringList{"restore", "--port", sim.port(), "--code", "1234", "--yes",
                                                       "-o", saved, "--timeout", "1000"}
                                         : QStringList{"write", "--port", sim.port(), "--code", "1234", "-i",
                                                       input, "--yes", "--timeout", "1000"};
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), args);
        QCOMPARE(run.exitCode, 1);
        // The expected message has its two placeholders filled with "F1" and "F3", each in quotes.
        const QString named = ConsoleText(QStringLiteral("UnexpectedReply"))
                                  .arg(QStringLiteral("\"F1\""), QStringLiteral("\"F3\""));
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        // Neither a write (F4) nor FF reaches the device, no file is saved and no success text is
        // printed.
        QVERIFY(sim.requests(QStringLiteral("F4")).isEmpty());
        QVERIFY(sim.requests(QStringLiteral("FF")).isEmpty());
        QVERIFY(!QFile::exists(saved));
        QVERIFY(!run.err.contains(ConsoleText(QStringLiteral("SettingsWritten"))));
    }

    void restore_failedIsNotTriedAgain() {
        // Run with --silent=2 and a short timeout, the tool must report no response.
        Devsim sim({"--silent=2"}, log("restore-silent"));
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     {"restore", "--port", sim.port(), "--code", "1234", "--yes", "--timeout", "300"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(ConsoleText("ErrorNoResponse")), qPrintable(run.err));
        // The log must hold exactly F0 and one F5, so a restore that got no answer is not sent
        // again.
        QCOMPARE(sim.commands(), (QStringList{"F0", "F5"}));
    }

private:
    // Log path of the form name-tag.jsonl, with the current data tag. A test without data rows
    // gets an empty tag, for example "restore-.jsonl".
    QString log(const char* name) const {
        return m_dir.filePath(QStringLiteral("%1-%2.jsonl").arg(QLatin1String(name), QTest::currentDataTag()));
    }
    // All test files live in the one temporary directory that the class holds.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Joins each item as "id:value;", for example "030:internet;" for the APN, so a single
    // contains() can check one item.
    static QByteArray DescribeItems(const TPacket& packet) {
        QByteArray out;
        for (const TPacketData& item : packet.Items)
            out += QByteArray::fromStdString(item.Id + ":" + item.Value + ";");
        return out;
    }

    // Held for the whole run and created only after DevsimUnavailable has allowed the tests to
    // run.
    std::unique_ptr<TempSettings> m_settings;
    // Removed with its contents when the test object is destroyed, since QTemporaryDir removes
    // itself by default.
    QTemporaryDir m_dir;
};

// Creates the application object and runs every private slot in declaration order, with init
// before each test and row.
QTEST_MAIN(TestReadWriteCli)
#include "tst_readwrite_cli.moc"
