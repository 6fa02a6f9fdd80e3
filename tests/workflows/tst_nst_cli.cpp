// nconfig-cli nst dump and diff, run as a user runs them.
#include "RunTool.h"
#include "SettingsFileSupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

TToolRun cli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

} // namespace

class TestNstCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(ToolPath(QStringLiteral("nconfig-cli"))),
                 "nconfig-cli is not built beside the test");
    }

    void dump_showsBlocksGroupsAndEscapedBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteBytes(path, "010FFFF\r\n0110000\r\n\r\n\r\n100Caf\xE9\x01\\\x81  \r\n\r\n"));
        const TToolRun run = cli({"nst", "dump", path});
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

    void diff_data() {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("same bytes") << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n")
                                    << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n") << 0 << QString();
        QTest::newRow("same as the tool reads them")
            << QByteArray("010FFFF\r\n\r\n100A  \r\n\r\n") << QByteArray("  010FFFF\n\n100A\n\n\n") << 0
            << QString();
        QTest::newRow("groups in another order")
            << QByteArray("010FFFF\r\n\r\n100A\r\n\r\n") << QByteArray("100A\r\n\r\n010FFFF\r\n\r\n") << 0
            << QString();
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
        const TToolRun run = cli(
            {"nst", "diff", dir.filePath(QStringLiteral("a.nst")), dir.filePath(QStringLiteral("b.nst"))});
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("dump of a missing file")
            << QStringList{"nst", "dump", "@/missing.nst"} << 1 << "cannot read";
        QTest::newRow("dump of a folder") << QStringList{"nst", "dump", "@"} << 1 << "not a regular file";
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
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("a.nst")), "100A\r\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("text.md")), "# Nconfig\n\nmake run\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("foreign.nst")), "100A\r\n\r\nHello\r\n"));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("empty.nst")), ""));
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNstCli)
#include "tst_nst_cli.moc"
