// nconfig-cli nst dump and diff, run as a user runs them.
#include "N_Language.h"
#include "RunTool.h"
#include "SettingsFileSupport.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Runs nconfig-cli with the given arguments through RunTool, so each test drives the real tool the
// way a user does and checks its exit code and output.
TToolRun cli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

// A settings file of a few settings of several pages, one of them the SIA-IP
// model's own, one a secret.
const QByteArray kSite = "010BEEF\r\n014018\r\n016000\r\n030site.apn\r\n032secret\r\n072A1B2C3\r\n\r\n"
                         "100Office\r\n\r\n200001 Hall\r\n201\r\n\r\n";

} // namespace

// Test class for the nst subcommands of nconfig-cli; each slot writes its own .nst files into a
// QTemporaryDir, so tests share no files, only the settings set up once in initTestCase.
class TestNstCli : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests: it stops the whole class early if the tool is not built, because
    // every test needs it.
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(ToolPath(QStringLiteral("nconfig-cli"))),
                 "nconfig-cli is not built beside the test");
        // Kept in m_settings for the whole run, so the temporary settings stay in place while the
        // tool runs in every test.
        m_settings = std::make_unique<TempSettings>();
        m_settings->shareWithTools();
        // The translator is created once here; init and the German data row then only switch the
        // language through UseLanguage.
        CreateTranslator();
    }
    // Runs before each test function, so a test that switches to German leaves later tests in
    // English.
    void init() { UseLanguage(QStringLiteral("English")); }

    // Per the expected output, a block ends at an empty line and its group is the first digit of
    // its items' ids: 010 and 011 give group 0, 100 gives group 1.
    void dump_showsBlocksGroupsAndEscapedBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        // The doubled empty line gives block 2 with no items, and the final empty line gives block
        // 4. In 100's value, bytes 01 and 81 and the backslash come out as \x escapes, and the two
        // trailing spaces are dropped.
        QVERIFY(WriteBytes(path, "010FFFF\r\n0110000\r\n\r\n\r\n100Caf\xE9\x01\\\x81  \r\n\r\n"));
        const TToolRun run = cli({"nst", "dump", path, "--raw"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString::fromUtf8(
                              "# block 1: group 0, 2 items\n"
                              "010\tFFFF\n"
                              "011\t0000\n"
                              "# block 2: no items\n"
                              "# block 3: group 1, 1 item\n"
                              "100\tCaf\u00E9\\x01\\x5C\\x81\n"
                              "# block 4: no items\n"));
    }

    // Each row writes left to a.nst and right to b.nst; exit code 0 means no difference and 1
    // means differences.
    void diff_data() {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("same bytes") << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n")
                                    << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n") << 0 << QString();
        // Leading spaces, LF line ends, trailing spaces and extra empty lines must all count as
        // equal to the CRLF form, so the row still exits 0.
        QTest::newRow("same as the tool reads them")
            << QByteArray("010FFFF\r\n\r\n100A  \r\n\r\n") << QByteArray("  010FFFF\n\n100A\n\n\n") << 0
            << QString();
        QTest::newRow("groups in another order")
            << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n") << QByteArray("100A\r\n\r\n010FFFF\r\n\r\n") << 0
            << QString();
        // Output is grouped by the id's first digit, and each id splits into three id characters
        // and the value: 70001 CID is id 700 with value 01 CID in group 7. In the output, group 0
        // lists changed 011 before added 013.
        QTest::newRow("changed, removed and added, per group")
            << QByteArray("010FFFF\r\n0111234\r\n\r\n100Office\r\n\r\n300001 Ann\r\n301002 Bob\r\n\r\n")
            << QByteArray(
                   "010FFFF\r\n0110000\r\n0131A\r\n\r\n100Home\r\n\r\n300001 Ann\r\n\r\n70001 CID\r\n\r\n")
            << 1
            << QString("group 0:\n"
                       "  changed 011: \"1234\" -> \"0000\"\n"
                       "  added   013: \"1A\"\n"
                       "group 1:\n"
                       "  changed 100: \"Office\" -> \"Home\"\n"
                       "group 3:\n"
                       "  removed 301: \"002 Bob\"\n"
                       "group 7:\n"
                       "  added   700: \"01 CID\"\n");
        // A quote in a value is printed as \x22 so it cannot end the quoted text early, and an
        // emptied value shows as "".
        QTest::newRow("a value emptied, quotes escaped")
            << QByteArray("100\"A\"\r\n") << QByteArray("100\r\n") << 1
            << QString("group 1:\n  changed 100: \"\\x22A\\x22\" -> \"\"\n");
    }
    void diff() {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("a.nst")), left));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("b.nst")), right));
        const TToolRun run = cli({"nst", "diff", "--raw", dir.filePath(QStringLiteral("a.nst")),
                                  dir.filePath(QStringLiteral("b.nst"))});
        // Output is compared before the exit code, so a failing row reports the differing text and
        // not just a wrong number.
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
    }

    // dump shows what a file holds as the pages show it once it is opened, for
    // no device or the model given; what no page shows comes last.
    void dump_showsTheFileAsThePagesDo_data() {
        // Adds the language, extra, lines and missing columns fetched below: arguments appended to
        // dump, lines that must appear and texts that must not.
        AddOutputColumns();
        // With no model, 032 is hidden as a secret, and 072, which no page shows here, is listed
        // under Other items of the file.
        QTest::newRow("no device") << "English" << QStringList{}
                                   << QStringList{"General settings",
                                                  "  Device",
                                                  "    Account number:  BEEF (Hex)",
                                                  "  Periodic reports and timing",
                                                  "    GPRS ping every:    180 s",
                                                  "    Test report every:  off",
                                                  "    APN:       site.apn",
                                                  "      01  Hall",
                                                  "    Account name:  Office",
                                                  "Other items of the file",
                                                  "  072  Module ID: A1B2C3"}
                                   << QStringList{"secret", "Return to primary", "SIA-IP"};
        // Given the model (in lower case here), the SIA-IP page shows 072 as its Module ID, so
        // Other items must not appear.
        QTest::newRow("the SIA-IP model") << "English" << QStringList{"--model", "n05"}
                                          << QStringList{"  SIA-IP settings", "    Module ID:  A1B2C3"}
                                          << QStringList{"Other items", "secret"};
        // --show-secrets prints the password in clear, and every label, including off as aus,
        // comes in German.
        QTest::newRow("German, secrets asked for")
            << "Deutsch" << QStringList{"--show-secrets"}
            << QStringList{"Allgemeine Einstellungen", "    GPRS-Ping alle:    180 s",
                           "    Testmeldung alle:  aus", "    Passwort:  secret",
                           "Weitere Einträge der Datei"}
            << QStringList{"General settings"};
    }
    void dump_showsTheFileAsThePagesDo() {
        QFETCH(QString, language);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, missing);
        UseLanguage(language);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteBytes(path, kSite));
        const TToolRun run = cli(QStringList{"nst", "dump", path} + extra);
        QCOMPARE(run.exitCode, 0);
        // An empty result means every expected line was found and no forbidden text was; otherwise
        // the result is printed as the failure message.
        const QString unmet = UnmetOutputLine(run.out, lines, missing);
        QVERIFY2(unmet.isEmpty(), qPrintable(unmet));
    }

    void dump_json() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteBytes(path, kSite));
        const TToolRun run = cli({"nst", "dump", path, "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error;
        // Parses the raw output bytes, so the check covers the exact UTF-8 the tool wrote.
        const QJsonObject document = QJsonDocument::fromJson(run.outBytes, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(document.value(QStringLiteral("file")).toString(), path);
        // Without --model the model field is expected to be an empty string.
        QCOMPARE(document.value(QStringLiteral("model")).toString(), QString());
        QStringList ids;
        QJsonObject password;
        // Walks pages, then groups, then settings, collecting ids in output order and keeping the
        // 032 entry to check how the secret is handled.
        for (const QJsonValue& page : document.value(QStringLiteral("pages")).toArray())
            for (const QJsonValue& group : page.toObject().value(QStringLiteral("groups")).toArray())
                for (const QJsonValue& setting :
                     group.toObject().value(QStringLiteral("settings")).toArray()) {
                    ids << setting.toObject().value(QStringLiteral("id")).toString();
                    if (ids.last() == QLatin1String("032"))
                        password = setting.toObject();
                }
        // The page settings must come out in this order, and 072, which no page shows, must be
        // missing here.
        QCOMPARE(ids, (QStringList{"010", "014", "016", "030", "032", "100"}));
        QCOMPARE(password.value(QStringLiteral("secret")).toBool(), true);
        // Even without masking, the raw field of a secret must not carry the stored value.
        QVERIFY(!password.value(QStringLiteral("raw")).toString().contains(QStringLiteral("secret")));
        // Items no page shows go to a separate other array with their stored raw value.
        const QJsonArray other = document.value(QStringLiteral("other")).toArray();
        QCOMPARE(other.size(), 1);
        QCOMPARE(other[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("072"));
        QCOMPARE(other[0].toObject().value(QStringLiteral("raw")).toString(), QStringLiteral("A1B2C3"));
    }

    // diff shows each side as the pages show it, page by page; JSON gives the
    // stored values beside.
    void diff_showsBothSidesAsThePagesDo() {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.nst"));
        const QString b = dir.filePath(QStringLiteral("b.nst"));
        // Stored 030 shows as 300 s and 018 as 180 s; 030internet is equal on both sides, so it
        // yields no line.
        QVERIFY(WriteBytes(a, "014030\r\n030internet\r\n032old\r\n\r\n100Office\r\n\r\n"));
        QVERIFY(WriteBytes(b, "014018\r\n030internet\r\n032new\r\n038x\r\n\r\n\r\n"));
        const TToolRun run = cli({"nst", "diff", a, b});
        QCOMPARE(run.exitCode, 1);
        // The password line is taken out by its index before the comparison, since its mask
        // characters are matched only by pattern.
        QStringList lines = run.out.split(QLatin1Char('\n'));
        // The password, masked as the pages mask it: as many mask characters as it has.
        static const QRegularExpression maskedPassword(
            QStringLiteral("^  changed Password: \"([^\"a-z]{3})\" -> \"([^\"a-z]{3})\"$"));
        QVERIFY2(maskedPassword.match(lines.value(3)).hasMatch(), qPrintable(run.out));
        lines.removeAt(3);
        // Page headers are listed even for pages whose only line was taken out; 038 lies on no
        // page, and the final empty entry comes from the trailing newline.
        QCOMPARE(lines, (QStringList{"General settings", "  changed GPRS ping every: \"300 s\" -> \"180 s\"",
                                     "GPRS/GSM reporting", "Text SMS reporting",
                                     "  removed Account name: \"Office\"", "On no page",
                                     "  added   038: \"x\"", ""}));

        // With a model, JSON output and secrets shown, the same two files must still give exit
        // code 1.
        const TToolRun json = cli({"nst", "diff", a, b, "--json", "--model", "N20D", "--show-secrets"});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject document = QJsonDocument::fromJson(json.outBytes).object();
        QCOMPARE(document.value(QStringLiteral("model")).toString(), QStringLiteral("N20D"));
        // No --version is passed, so 1.27 is the version the tool is expected to report for N20D
        // by itself.
        QCOMPARE(document.value(QStringLiteral("version")).toString(), QStringLiteral("1.27"));
        const QJsonArray differences = document.value(QStringLiteral("differences")).toArray();
        QCOMPARE(differences.size(), 4);
        const QJsonObject ping = differences[0].toObject();
        QCOMPARE(ping.value(QStringLiteral("kind")).toString(), QStringLiteral("changed"));
        QCOMPARE(ping.value(QStringLiteral("page")).toString(), QStringLiteral("General settings"));
        QCOMPARE(ping.value(QStringLiteral("left")).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("300 s"));
        QCOMPARE(ping.value(QStringLiteral("right")).toObject().value(QStringLiteral("raw")).toString(),
                 QStringLiteral("018"));
        // The second difference is the password, given in clear here because of --show-secrets.
        QCOMPARE(differences[1]
                     .toObject()
                     .value(QStringLiteral("right"))
                     .toObject()
                     .value(QStringLiteral("value"))
                     .toString(),
                 QStringLiteral("new"));
        QCOMPARE(differences[2].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("added"));
        // An added setting has no left side and, in the next check, a removed one has no right
        // side; both are expected as JSON null.
        QVERIFY(differences[2].toObject().value(QStringLiteral("left")).isNull());
        QCOMPARE(differences[3].toObject().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("removed"));
        QVERIFY(differences[3].toObject().value(QStringLiteral("right")).isNull());
    }

    // The @ in each row stands for the temporary folder made in failures. Exit 1 is expected when
    // dump cannot read or parse its file, and exit 2 for diff failures and usage errors.
    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("dump of a missing file")
            << QStringList{"nst", "dump", "@/missing.nst"} << 1 << "cannot read";
        QTest::newRow("dump of a folder") << QStringList{"nst", "dump", "@"} << 1 << "not a regular file";
        // The text file, a stray line after a valid block and an empty file must all be rejected
        // as not a settings file.
        QTest::newRow("dump of a text file") << QStringList{"nst", "dump", "@/text.md"} << 1 << "not a settings file";
        QTest::newRow("dump of a file with a foreign line")
            << QStringList{"nst", "dump", "@/foreign.nst"} << 1 << "not a settings file";
        QTest::newRow("dump of an empty file") << QStringList{"nst", "dump", "@/empty.nst"} << 1
                                               << "not a settings file";
        QTest::newRow("diff with a text file")
            << QStringList{"nst", "diff", "@/a.nst", "@/text.md"} << 2 << "not a settings file";
        QTest::newRow("diff with a missing file")
            << QStringList{"nst", "diff", "@/a.nst", "@/missing.nst"} << 2 << "cannot read";
        QTest::newRow("dump without a file") << QStringList{"nst", "dump"} << 2 << "usage:";
        QTest::newRow("diff with one file") << QStringList{"nst", "diff", "@/a.nst"} << 2 << "usage:";
        QTest::newRow("unknown subcommand") << QStringList{"nst", "show"} << 2 << "usage:";
        QTest::newRow("a model Nconfig does not know")
            << QStringList{"nst", "dump", "@/a.nst", "--model", "N99"} << 2
            << "'N99' is no model Nconfig knows";
        // --version without --model is a usage error.
        QTest::newRow("a version without a model")
            << QStringList{"nst", "dump", "@/a.nst", "--version", "1.27"} << 2
            << "--version goes with --model";
        QTest::newRow("raw and json") << QStringList{"nst", "diff", "@/a.nst", "@/a.nst", "--raw", "--json"}
                                      << 2 << "--raw and --json exclude each other";
    }
    // Every row must write nothing to standard output, so a failure leaves no partial dump or diff
    // behind.
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // Writes the files the rows name before the arguments are expanded; missing.nst is left
        // out on purpose.
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("a.nst")), "100A\r\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("text.md")), "# Nconfig\n\nmake run\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("foreign.nst")), "100A\r\n\r\nHello\r\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("empty.nst")), ""));
        // Replaces @ in every argument, and the folder path itself serves as the dump of a folder
        // row.
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

private:
    // Owns the temporary settings from initTestCase until the test object is destroyed.
    std::unique_ptr<TempSettings> m_settings;
};

// Builds a main for this class alone, with a GUI-less application object.
QTEST_GUILESS_MAIN(TestNstCli)
#include "tst_nst_cli.moc"
