// nconfig-cli report as an installer runs it: a settings file for a model, or
// an archive entry, in the language and on the paper asked for, with the
// changes against another configuration; refused inputs say why and leave no
// PDF behind (an earlier one stays as it was); usage errors name the option.

#include "Archive.h"
#include "ArchiveLocation.h"
#include "DeviceEmulator.h"
#include "HeadlessCatalogue.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "PdfText.h"
#include "RunTool.h"
#include "SavedSettings.h"
#include "ScopedEnvironment.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "TempSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The key under which the operator name is stored; the English row of fileReport expects the tool
// to print it as "Operator Anna Berg".
const QString kNconfigKey = QStringLiteral("Software\\Nconfig");

// The settings file a Save writes after reading a device of the emulator,
// with some items changed.
QByteArray SettingsFileOf(EmulatorFamily family, const TPacketDataArray& changes = {}) {
    return QByteArray::fromStdString(TSettingsFile::Format(SavedSettingsBlocks(family, changes)));
}

// Returns true only when the file opened and every byte was written, so a short write fails the
// QVERIFY around it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, not an error; the archive test records that
// content as an entry's settings.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs pdfinfo on the PDF and keeps only its "Page size:" line, which ends in a paper name such as
// "(A4)" or "(letter)". If that label is absent, the whole output is returned so the failure
// message shows what pdfinfo printed.
QString PageSize(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    // If pdfinfo is missing or does not finish within 30 s, the output is empty and the paper
    // check in fileReport fails.
    process.waitForFinished(30000);
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype at = info.indexOf(QStringLiteral("Page size:"));
    // When "Page size:" is on the last line with no newline after it, indexOf gives -1. The length
    // then turns negative, and mid takes the rest of the text.
    return at < 0 ? info : info.mid(at, info.indexOf(QLatin1Char('\n'), at) - at);
}

} // namespace

// Each slot runs the built nconfig-cli as a separate process on files in m_dir. Qt runs
// initTestCase first, and it writes the fixtures and settings that the other slots read. Slots run
// in the order declared, so archive.sqlite from archiveEntry_withChangesSinceAnother already
// exists for the "no such entry" row of refusedInput_leavesNoPdf.
class TestReportCli : public QObject {
    Q_OBJECT

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Nothing is worth running without pdftotext, since every report check reads its text back
    // through PdfText.
    void initTestCase() {
        QVERIFY2(PdfToolsFound(), "pdftotext (poppler-utils) is missing: run tools/install-deps.sh");
        QVERIFY(QFile::exists(ToolPath(QStringLiteral("nconfig-cli"))));
        QVERIFY(m_dir.isValid());
        // The tool reads the preferences of a folder of this test's own.
        m_settings = std::make_unique<TempSettings>();
        // Held in a member, so the variable stays set for every slot, and each tool process
        // started by RunTool inherits it.
        m_settingsDir =
            std::make_unique<ScopedEnvironment>("NCONFIG_SETTINGS_DIR", m_settings->path().toUtf8());
        // Written before any run, so each report can pick up the operator name from the test's own
        // settings folder.
        SettingsStore::writeString(kNconfigKey, QStringLiteral("Operator"), QStringLiteral("Anna Berg"),
                                   true);
        // n20d.nst carries the password that fileReport expects hidden unless --show-secrets is
        // given. before.nst differs only in its APN, which gives the archive comparison one change
        // to list.
        QVERIFY(WriteFile(Path(QStringLiteral("n20d.nst")),
                          SettingsFileOf(EmulatorFamily::N20D, {{"032", "Pa55word"}})));
        QVERIFY(WriteFile(Path(QStringLiteral("before.nst")),
                          SettingsFileOf(EmulatorFamily::N20D, {{"030", "old.apn"}})));
        // hello.txt and picture.png are inputs that are not settings files, for the refusal rows.
        // The picture's bytes hold embedded zeros, so the explicit size 16 keeps the bytes after
        // them.
        QVERIFY(WriteFile(Path(QStringLiteral("hello.txt")), "Hello world\nThis is a letter.\n"));
        QVERIFY(
            WriteFile(Path(QStringLiteral("picture.png")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    }

    // The report of a file in the language asked for (or Nconfig's), on the
    // paper of the locale; secrets when asked for.
    void fileReport_data() {
        // options are appended to a fixed report command, remembered is stored as Nconfig's
        // language, locale goes into LANG, expected lists phrases the PDF text must hold, and
        // paper is text that pdfinfo's page size line must contain.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("remembered"); // Nconfig's language
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("paper");
        // No --lang and English remembered, so the text is English even though the German locale
        // is what picks A4.
        QTest::newRow("English on A4") << QStringList{} << "English" << QByteArray("de_DE.UTF-8")
                                       << QStringList{"Commissioning report",
                                                      "General settings",
                                                      "Model N20D",
                                                      "Firmware version 1.27",
                                                      "Operator Anna Berg",
                                                      "settings file n20d.nst",
                                                      "Page 1 of"}
                                       << "(A4)";
        // With locale C, the remembered Deutsch alone makes the report German, and the paper is
        // still A4.
        QTest::newRow("Nconfig's German")
            << QStringList{} << "Deutsch" << QByteArray("C")
            << QStringList{"Inbetriebnahmeprotokoll", "Allgemeine Einstellungen", "Seite 1 von"} << "(A4)";
        // --lang de overrides the remembered English, and en_US gives Letter paper. Without
        // --show-secrets the password line shows a dot instead of its value.
        QTest::newRow("German asked on Letter")
            << QStringList{"--lang", "de"} << "English" << QByteArray("en_US.UTF-8")
            << QStringList{"Inbetriebnahmeprotokoll", "Benutzer 1 \u2013", "Passwort 1 \u25CF"} << "(letter)";
        // en_CA without an encoding suffix still gives Letter paper, and --show-secrets prints the
        // password itself.
        QTest::newRow("English asked, secrets shown")
            << QStringList{"--lang", "en", "--show-secrets"} << "Deutsch" << QByteArray("en_CA")
            << QStringList{"Commissioning report", "Password 1 Pa55word"} << "(letter)";
    }
    void fileReport() {
        QFETCH(QStringList, options);
        QFETCH(QString, remembered);
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, expected);
        QFETCH(QString, paper);
        // Written before the run, so the started tool reads the row's remembered language.
        WriteLanguageSetting(remembered);
        // LC_ALL is emptied so that LANG alone decides the paper; under POSIX rules a set LC_ALL
        // would take precedence over LANG.
        const ScopedEnvironment all("LC_ALL", {});
        const ScopedEnvironment lang("LANG", locale);
        const QString pdf = Path(QStringLiteral("file.pdf"));
        // Removes the previous row's PDF, so a stale file cannot satisfy this row's checks.
        QFile::remove(pdf);
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     QStringList{"report", "-i", Path(QStringLiteral("n20d.nst")), "--model",
                                                 "n20d", "--version", "1.27", "-o", pdf} +
                                         options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString text = Words(PdfText(pdf));
        for (const QString& part : expected)
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in ") + text.left(600)));
        // Checks both ways: the password appears exactly when --show-secrets is among the options.
        QCOMPARE(text.contains(QStringLiteral("Pa55word")),
                 options.contains(QStringLiteral("--show-secrets")));
        QVERIFY2(PageSize(pdf).contains(paper), qPrintable(PageSize(pdf)));
        // The tool must also name the written PDF on standard output.
        QVERIFY(run.out.contains(pdf));
    }

    // An archive entry names its device; --compare-id adds what changed since
    // another entry.
    void archiveEntry_withChangesSinceAnother() {
        const QString file = Path(QStringLiteral("archive.sqlite"));
        // The same "sqlite:" URL is later given to the tool with --archive, so both sides use one
        // file.
        const std::optional<TArchiveLocation> location = ParseArchiveUrl(QStringLiteral("sqlite:") + file);
        QVERIFY(location);
        // The expected PDF lines come from these fields: the serial number, "Ver: 1.27" shown as
        // "Firmware version 1.27", and the IMEI.
        TDeviceIdentity device{QStringLiteral("000777001"), QStringLiteral("Dev: N20D"),
                               QStringLiteral("Ver: 1.27"), QStringLiteral("356938035643809"),
                               QStringLiteral("1A2B")};
        // Both entries share the device and the two names; they differ in operation (Read vs
        // Write) and in settings content. So the change list can only come from the APN that
        // before.nst altered.
        const TArchiveEntry before =
            MakeArchiveEntry(TArchiveOperation::Read, device, ReadFile(Path(QStringLiteral("before.nst"))),
                             QStringLiteral("Carl"), QStringLiteral("van"));
        const TArchiveEntry after =
            MakeArchiveEntry(TArchiveOperation::Write, device, ReadFile(Path(QStringLiteral("n20d.nst"))),
                             QStringLiteral("Carl"), QStringLiteral("van"));
        {
            // The archive object lives in an inner block, so it is destroyed before the tool
            // process opens the same file.
            TArchive archive(*location);
            TArchiveError error;
            // && stops at the first failure, so the later entry is not recorded if the earlier one
            // was refused.
            QVERIFY(archive.Record(before, &error) && archive.Record(after, &error));
        }
        const QString pdf = Path(QStringLiteral("entry.pdf"));
        // --archive-id gets only the first 10 characters of the entry id, so the tool must find an
        // entry by a prefix. --compare-id gets the full id.
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"),
                                     {"report", "--archive-id", after.Id.left(10), "--compare-id", before.Id,
                                      "--archive", "sqlite:" + file, "--lang", "en", "-o", pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString text = Words(PdfText(pdf));
        // The change line lists the item, then the value in the compared (earlier) entry, then the
        // value in the reported one: "APN 1 old.apn internet".
        for (const QString& part :
             {QStringLiteral("Serial number 000777001"), QStringLiteral("IMEI 356938035643809"),
              QStringLiteral("Firmware version 1.27"), QStringLiteral("archive entry ") + after.Id.left(8) + QStringLiteral(" (Write on"),
              QStringLiteral("from archive entry ") + before.Id.left(8) + QStringLiteral(" (Read on"),
              QStringLiteral("Changes"), QStringLiteral("APN 1 old.apn internet")})
            QVERIFY2(text.contains(part), qPrintable(part));
    }

    // A refused input says why; no PDF is written, an earlier one stays.
    void refusedInput_leavesNoPdf_data() {
        // A leading '@' in an argument is replaced by the temporary folder's path before the run,
        // including after "sqlite:".
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a settings file")
            << QStringList{"-i", "@hello.txt", "--model", "N20D"} << "hello.txt";
        QTest::newRow("a picture") << QStringList{"-i", "@picture.png", "--model", "N20D"} << "picture.png";
        QTest::newRow("missing file") << QStringList{"-i", "@none.nst", "--model", "N20D"} << "none.nst";
        // "N99" must be named as not a model, and "N20DX" checks that text which merely starts
        // with a known model name is refused too.
        QTest::newRow("unknown model")
            << QStringList{"-i", "@n20d.nst", "--model", "N99"} << "\"N99\" is not a model";
        QTest::newRow("a longer model text") << QStringList{"-i", "@n20d.nst", "--model", "N20DX"} << "N20DX";
        QTest::newRow("compared with no settings file")
            << QStringList{"-i", "@n20d.nst", "--model", "N20D", "--compare", "@hello.txt"} << "hello.txt";
        // No file exists at none.sqlite, while archive.sqlite exists but has no entry starting
        // with ffffffff.
        QTest::newRow("no archive there")
            << QStringList{"--archive-id", "12345678", "--archive", "sqlite:@none.sqlite"}
            << "There is no archive";
        QTest::newRow("no such entry")
            << QStringList{"--archive-id", "ffffffff", "--archive", "sqlite:@archive.sqlite"}
            << "holds no entry ffffffff";
    }
    void refusedInput_leavesNoPdf() {
        QFETCH(QStringList, input);
        QFETCH(QString, message);
        // Replaces every '@' with the folder path plus '/', e.g. "@none.nst" becomes
        // "<dir>/none.nst".
        for (QString& arg : input)
            arg.replace(QLatin1Char('@'), m_dir.path() + QLatin1Char('/'));
        const QString pdf = Path(QStringLiteral("refused.pdf"));
        // Removed first, so the first run can prove that no PDF is created.
        QFile::remove(pdf);
        TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), QStringList{"report", "--lang", "en", "-o", pdf} + input);
        // Refused input exits with 1, unlike usage errors, which exit with 2.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(pdf));

        // Second round: a PDF already present must survive a refused run byte for byte.
        QVERIFY(WriteFile(pdf, "earlier report"));
        run =
            RunTool(QStringLiteral("nconfig-cli"), QStringList{"report", "--lang", "en", "-o", pdf} + input);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(ReadFile(pdf), QByteArray("earlier report"));
        // Any file whose name starts with refused.pdf, other than the PDF itself, would be a
        // partial output left next to the target.
        const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral("refused.pdf*")}, QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("refused.pdf")});
    }

    // A PDF that cannot be written: the reason, and nothing in its place.
    void unwritablePdf_failsWithTheReason() {
        // The folders in this path do not exist, so the PDF cannot be opened for writing.
        const QString pdf = Path(QStringLiteral("no/such/folder/r.pdf"));
        const TToolRun run =
            RunTool(QStringLiteral("nconfig-cli"), {"report", "-i", Path(QStringLiteral("n20d.nst")),
                                                    "--model", "N20D", "--lang", "en", "-o", pdf});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("could not be written")), qPrintable(run.err));
        QVERIFY(!QFile::exists(pdf));
    }

    // The same '@' replacement as refusedInput_leavesNoPdf applies. Every row must exit with 2 and
    // print the usage line besides its own message.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString in = QStringLiteral("@n20d.nst");
        QTest::newRow("no output") << QStringList{"-i", in, "--model", "N20D"} << "--output is required";
        QTest::newRow("no input") << QStringList{"-o", "@u.pdf"} << "either -i";
        // Both -i and --archive-id are given, and the message is the same one as for no input at
        // all.
        QTest::newRow("two inputs") << QStringList{"-i",           in,         "--model", "N20D",
                                                   "--archive-id", "12345678", "-o",      "@u.pdf"}
                                    << "either -i";
        QTest::newRow("file without model") << QStringList{"-i", in, "-o", "@u.pdf"} << "--model is required";
        QTest::newRow("entry with model")
            << QStringList{"--archive-id", "12345678", "--model", "N20D", "-o", "@u.pdf"}
            << "--model and --version go with -i";
        QTest::newRow("two comparisons")
            << QStringList{"-i",           in,         "--model", "N20D",  "--compare", in,
                           "--compare-id", "12345678", "-o",      "@u.pdf"}
            << "not both";
        QTest::newRow("archive for nothing")
            << QStringList{"-i", in, "--model", "N20D", "--archive", "sqlite:/x", "-o", "@u.pdf"}
            << "--archive goes with";
        QTest::newRow("unknown language")
            << QStringList{"-i", in, "--model", "N20D", "--lang", "fr", "-o", "@u.pdf"}
            << "--lang takes en or de";
        QTest::newRow("version not a number")
            << QStringList{"-i", in, "--model", "N20D", "--version", "new", "-o", "@u.pdf"}
            << "--version takes";
        // An empty string counts as a missing value, not as an unknown model.
        QTest::newRow("empty value") << QStringList{"-i", in, "--model", "", "-o", "@u.pdf"}
                                     << "--model needs a value";
        QTest::newRow("unknown option")
            << QStringList{"-i", in, "--model", "N20D", "--colour", "red", "-o", "@u.pdf"}
            << "unknown option --colour";
        // A flag given in the --name=value form is rejected rather than its value ignored.
        QTest::newRow("flag with a value")
            << QStringList{"-i", in, "--model", "N20D", "--show-secrets=no", "-o", "@u.pdf"}
            << "--show-secrets takes no value";
        QTest::newRow("stray argument") << QStringList{"-i", in, "--model", "N20D", "extra", "-o", "@u.pdf"}
                                        << "unexpected argument 'extra'";
        // Repeating -o is an error even though both values are valid paths.
        QTest::newRow("given twice") << QStringList{"-i", in,       "--model", "N20D",
                                                    "-o", "@u.pdf", "-o",      "@v.pdf"}
                                     << "--output is given more than once";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        for (QString& arg : args)
            arg.replace(QLatin1Char('@'), m_dir.path() + QLatin1Char('/'));
        // Every row is run under the report subcommand, and no row may leave u.pdf behind.
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), QStringList{"report"} + args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("usage: nconfig-cli report")));
        QVERIFY(!QFile::exists(Path(QStringLiteral("u.pdf"))));
    }

    // Help goes to standard output with exit code 0. The top-level --help must also list the
    // report subcommand.
    void help_printsUsage() {
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), {"report", "--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("--compare-id ID")));
        QVERIFY(RunTool(QStringLiteral("nconfig-cli"), {"--help"}).out.contains(QStringLiteral("report")));
    }

private:
    // One folder shared by all slots; fixtures from initTestCase and the archive from
    // archiveEntry_withChangesSinceAnother are reused by later slots.
    QTemporaryDir m_dir;
    std::unique_ptr<TempSettings> m_settings;
    // Declared after m_settings, so it is destroyed first, while the settings folder it names
    // still exists.
    std::unique_ptr<ScopedEnvironment> m_settingsDir;
};

// Creates the application object and runs the slots in declaration order.
QTEST_MAIN(TestReportCli)
#include "tst_report_cli.moc"
