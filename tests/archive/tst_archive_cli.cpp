// The archive on the command line, run as a user runs it: the entries that
// read, write, restore and flash keep (against nconfig-devsim on a
// pseudo-terminal), the archive commands, an archive that refuses while the
// device command succeeds, and several programs writing at once.

#include "ArchiveSettings.h"
#include "ArchiveTypes.h"
#include "ComPortPty.h"
#include "Devsim.h"
#include "FirmwareFile.h"
#include "N_Language.h"
#include "RawDatabase.h"
#include "RunTool.h"
#include "ScopedEnvironment.h"
#include "SettingsStore.h"
#include "Texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kSerial = QStringLiteral("SN-A1");
const QString kImei = QStringLiteral("490154203237518");
const QStringList kDevice{"--serial", kSerial, "--imei", kImei};

// Returns an empty array when the file cannot be opened, so a file that does not exist compares
// equal to an empty one; the archive-failure test relies on this when nothing is at the archive's
// place before or after the command.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens for writing, which truncates it, and every byte is written, so a
// short write fails the QVERIFY around the call.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each call starts a separate nconfig-cli process through RunTool, so the tool sees the settings
// folder, data folder and NCONFIG_ARCHIVE values that the test has set in its environment.
TToolRun Cli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

// Parses standard output as a JSON array. Empty output or output that is not an array gives an
// empty array, so a tool that fails makes the size and content checks fail instead of crashing the
// test.
QJsonArray Json(const TToolRun& run) {
    return QJsonDocument::fromJson(run.outBytes).array();
}

// The operations of a device's history, oldest first.
QStringList Operations(const QJsonArray& history) {
    QStringList operations;
    for (const QJsonValue& entry : history)
        operations << entry.toObject().value(QStringLiteral("operation")).toString();
    return operations;
}

// Lines end in CRLF, and empty lines separate blocks. Each line is a three-character key followed
// by its value: the write test reads ABCD back as the account from the line starting 010, and the
// diff test reports key 030 changing from internet to web.
const QByteArray kSettings("010ABCD\r\n030internet\r\n\r\n100Office\r\n\r\n");

} // namespace

// Every slot runs the real nconfig-cli. Device commands talk to an nconfig-devsim on a
// pseudo-terminal, and each test keeps its archive in a sqlite: URL inside its own QTemporaryDir,
// so no test sees another's entries.
class TestArchiveCli : public QObject {
    Q_OBJECT

private slots:
    // The three ScopedEnvironment objects are members, so their values hold for every test in this
    // run and are undone only when the test object is destroyed.
    void initTestCase() {
        if (!CliAndDevsimBuilt())
            QSKIP("nconfig-cli or nconfig-devsim not built");
        // The tools started here find their preferences and data folder here,
        // also when the test is run by hand.
        m_settings = std::make_unique<ScopedEnvironment>("NCONFIG_SETTINGS_DIR", QFile::encodeName(m_home.filePath("settings")));
        m_data = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
        // Empty, so that an NCONFIG_ARCHIVE set in the caller's shell cannot redirect the tools'
        // entries. Tests that need it set it again in their own narrower scope.
        m_url = std::make_unique<ScopedEnvironment>("NCONFIG_ARCHIVE", QByteArray());
        // Points the in-process store at the same folder that NCONFIG_SETTINGS_DIR gives the
        // tools, so the operator written here is the one recorded in entries; the history check
        // later compares it.
        SettingsStore::setFolder(m_home.filePath("settings"));
        SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("Operator"),
                                   QStringLiteral("Anna Berg"), true);
        CreateTranslator();
    }

    // Every device command keeps what it did, with the device's identity, the
    // operator and the configuration exactly as its settings file holds it.
    void deviceCommands_keepTheirEntries_data() {
        // The operations are expected oldest first. A write keeps a read entry before its write
        // entry, and a flash run with --backup keeps a read and then a backup.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("read") << "read" << QStringList{"read"};
        QTest::newRow("write") << "write" << QStringList{"read", "write"};
        QTest::newRow("restore") << "restore" << QStringList{"restore"};
        QTest::newRow("flash with its backup") << "flash" << QStringList{"read", "backup"};
    }
    void deviceCommands_keepTheirEntries() {
        QFETCH(QString, command);
        QFETCH(QStringList, operations);
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        Devsim sim(kDevice);
        const QString file = dir.filePath("device.nst");
        // All four commands share the port, code and archive. The branches below add what each
        // command needs: an input file for write, a backup file and a generated firmware file for
        // flash, and an output file for read and restore.
        QStringList args{command, "--port", sim.port(), "--code", "1234", "--archive", url};
        if (command == QLatin1String("write")) {
            QVERIFY(WriteFile(file, kSettings));
            args << "-i" << file << "--yes";
        } else if (command == QLatin1String("flash")) {
            args << "--yes" << "--backup" << file << WriteFirmwareFile(dir, QStringLiteral("N20D_0110.prg"), 2);
        } else {
            args << "-o" << file << (command == QLatin1String("restore") ? QStringList{"--yes"} : QStringList{});
        }
        const TToolRun run = Cli(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // section('%', 0, 0) keeps only the message text before its first placeholder, so the
        // check matches the not-kept message whatever archive or reason it would name.
        QVERIFY2(!run.err.contains(ConsoleText("ArchiveNotKept").section('%', 0, 0)), qPrintable(run.err));

        const QJsonArray history = Json(Cli({"archive", "history", kSerial, "--json", "--archive", url}));
        QCOMPARE(Operations(history), operations);
        // History is oldest first, so last() is the entry made by the command under test; the
        // command's extra earlier entries, such as the read before a write, come before it.
        const QJsonObject last = history.last().toObject();
        QCOMPARE(last.value("serial").toString(), kSerial);
        QCOMPARE(last.value("model").toString(), QStringLiteral("Dev: N20D"));
        QCOMPARE(last.value("version").toString(), QStringLiteral("Ver: 1.27"));
        QCOMPARE(last.value("imei").toString(), kImei);
        QCOMPARE(last.value("operator").toString(), QStringLiteral("Anna Berg"));
        // taken_at must be written in UTC, marked by a trailing Z.
        QVERIFY(last.value("taken_at").toString().endsWith(QLatin1Char('Z')));

        // The configuration: byte for byte what the command saved (read, restore,
        // the backup), or what the device holds after the write.
        const QString exported = dir.filePath("exported.nst");
        const TToolRun exportRun =
            Cli({"archive", "export", last.value("id").toString(), "-o", exported, "--archive", url});
        QCOMPARE(exportRun.exitCode, 0);
        const QByteArray bytes = FileBytes(exported);
        // The stored sha256 must equal the hash of the exported bytes. This shows that export
        // returns exactly the bytes the entry holds.
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                 last.value("sha256").toString());
        if (command == QLatin1String("write")) {
            // The account line must be a whole line, either first in the file or directly after a
            // CRLF, and not text inside some other line.
            QVERIFY(bytes.contains("\r\n010ABCD\r\n") || bytes.startsWith("010ABCD\r\n"));
            QCOMPARE(last.value("account").toString(), QStringLiteral("ABCD"));
            // Read again: the device holds what the write entry holds.
            const QString after = dir.filePath("after.nst");
            // This second read uses --no-archive so it adds no entry. Its file must equal the
            // write entry's bytes, showing the entry holds what the device holds after the write.
            QCOMPARE(Cli({"read", "--port", sim.port(), "--code", "1234", "-o", after, "--no-archive"}).exitCode, 0);
            QCOMPARE(FileBytes(after), bytes);
        } else {
            // For read and restore this is the file given with -o. For flash it is the --backup
            // file, which the backup entry must hold byte for byte.
            QCOMPARE(bytes, FileBytes(file));
        }
    }

    // NCONFIG_ARCHIVE names an archive, but --no-archive overrides it. The sqlite file must not
    // even be created.
    void noArchive_keepsNothing() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        Devsim sim(kDevice);
        ScopedEnvironment url("NCONFIG_ARCHIVE", QFile::encodeName("sqlite:" + dir.filePath("a.sqlite")));
        const TToolRun run = Cli({"read", "--port", sim.port(), "--code", "1234", "--no-archive"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFile::exists(dir.filePath("a.sqlite")));
    }

    // Where the entries go: --archive, NCONFIG_ARCHIVE, the preference, else
    // archive.sqlite in Nconfig's data folder (the window's).
    void location_ofTheDeviceCommands() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        Devsim sim(kDevice);
        const QStringList read{"read", "--port", sim.port(), "--code", "1234"};
        // The default location lies under the XDG_DATA_HOME set in initTestCase. It is removed
        // first so that its existence afterwards proves this read created it.
        const QString byDefault = m_home.filePath("data/Nconfig/archive.sqlite");
        QFile::remove(byDefault);
        QCOMPARE(Cli(read).exitCode, 0);
        QVERIFY(QFile::exists(byDefault));
        {
            // Each read below adds one source on top of those already set: first the preference,
            // then NCONFIG_ARCHIVE, then --archive. Each read must land only in the file of its
            // highest source, which gives every file exactly one entry.
            SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("Archive"),
                                       "sqlite:" + dir.filePath("pref.sqlite"), true);
            QCOMPARE(Cli(read).exitCode, 0);
            ScopedEnvironment url("NCONFIG_ARCHIVE", QFile::encodeName("sqlite:" + dir.filePath("env.sqlite")));
            QCOMPARE(Cli(read).exitCode, 0);
            QCOMPARE(Cli(read + QStringList{"--archive", "sqlite:" + dir.filePath("cli.sqlite")}).exitCode, 0);
            // Clears the preference so that later reads in the run fall back to the default
            // location again. The environment value is undone by url's destructor at the closing
            // brace.
            SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("Archive"), QString(), true);
        }
        for (const char* name : {"pref.sqlite", "env.sqlite", "cli.sqlite"}) {
            const TToolRun history =
                Cli({"archive", "history", kSerial, "--json", "--archive", "sqlite:" + dir.filePath(name)});
            // One entry per file confirms that each read wrote only to its highest source and not
            // also to the lower ones.
            QVERIFY2(Json(history).size() == 1, name);
        }
    }

    // An archive that refuses costs the device command nothing: it succeeds,
    // its file is saved, one line says why the entry was not kept, and what is
    // at the archive's place stays as it was.
    void archiveFailure_leavesTheDeviceCommandSuccessful_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<TArchiveFault>("fault");
        QTest::newRow("another program's file") << "foreign" << TArchiveFault::Foreign;
        QTest::newRow("a newer schema") << "newer" << TArchiveFault::NewerSchema;
        QTest::newRow("a missing folder") << "folder" << TArchiveFault::NoFolder;
        QTest::newRow("a URL of no archive") << "url" << TArchiveFault::BadUrl;
    }
    void archiveFailure_leavesTheDeviceCommandSuccessful() {
        QFETCH(QString, kind);
        QFETCH(TArchiveFault, fault);
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        // path is the place whose bytes must stay unchanged. The folder and url kinds replace url,
        // and the folder kind also moves path.
        QString path = dir.filePath("a.sqlite");
        QByteArray url = QFile::encodeName("sqlite:" + path);
        if (kind == QLatin1String("foreign")) {
            QVERIFY(WriteFile(path, "my notes, not an archive\n"));
        } else if (kind == QLatin1String("newer")) {
            QVERIFY(WriteFile(dir.filePath("in.nst"), kSettings));
            // The newer kind first builds a real archive with import, then inserts a schema row
            // with version 99 directly into the database, so the tool finds a schema newer than it
            // knows.
            QCOMPARE(Cli({"archive", "import", dir.filePath("in.nst"), "--serial", "1", "--model", "N05",
                          "--archive", "sqlite:" + path})
                         .exitCode,
                     0);
            RawDatabase raw(path);
            QVERIFY(raw.exec("INSERT INTO nconfig_schema VALUES (99, '2030-01-01T00:00:00.000Z', '9.9')"));
        } else if (kind == QLatin1String("folder")) {
            // The folder does not exist. The final check ensures the tool does not create it while
            // failing to keep the entry.
            path = dir.filePath("missing/a.sqlite");
            url = QFile::encodeName("sqlite:" + path);
        } else {
            // path still names a.sqlite, which never exists in this case, so before is empty and
            // the file must stay absent.
            url = "ftp://archive";
        }
        const QByteArray before = FileBytes(path);
        // Given by the environment: a bad --archive would be refused before the device is touched.
        ScopedEnvironment archive("NCONFIG_ARCHIVE", url);
        Devsim sim(kDevice);
        const QString saved = dir.filePath("read.nst");
        const TToolRun run = Cli({"read", "--port", sim.port(), "--code", "1234", "-o", saved});
        QCOMPARE(run.exitCode, 0);
        // The read's own file is written despite the failed archive.
        QVERIFY(FileBytes(saved).startsWith("0"));
        // One line, naming the reason and the archive.
        TArchiveError error{fault, path, kind == QLatin1String("newer") ? QStringLiteral("99") : QString()};
        if (kind == QLatin1String("folder"))
            error.Detail = dir.filePath("missing");
        if (kind == QLatin1String("url"))
            error.Where = QString::fromLatin1(url);
        const QString line = QStringLiteral("nconfig-cli: ") + ArchiveNotKeptText(error) + QLatin1Char('\n');
        QVERIFY2(run.err.contains(line), qPrintable(run.err + "\nexpected: " + line));
        // Exactly one line with the tool's prefix must appear on standard error, so there is no
        // second warning.
        QCOMPARE(run.err.count(QStringLiteral("nconfig-cli: ")), 1);
        // FileBytes gives empty for a missing file, so this also checks that no file appeared
        // where none was.
        QCOMPARE(FileBytes(path), before);
        if (kind == QLatin1String("folder"))
            QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    }

    // A device value no settings file can carry (a Ctrl+Z would end the file
    // when it is read back): the read succeeds and prints it, the entry is not
    // kept, and one line names the field.
    void valueNoSettingsFileCarries_readSucceedsEntryNotKept() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        // The device reports field 030 with a Ctrl+Z byte inside its value.
        Devsim sim(kDevice + QStringList{"--value", "030=inter\x1Anet"});
        const TToolRun run = Cli({"read", "--port", sim.port(), "--code", "1234", "--raw", "--archive", url});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // With --raw, the key and value are separated by a tab, and the byte is printed escaped
        // rather than raw.
        QVERIFY2(run.out.contains(QStringLiteral("\n030\tinter\\x1Anet\n")), qPrintable(run.out));
        const QString notKept = ConsoleText("ArchiveNotKept").section('%', 0, 0);
        QCOMPARE(run.err.count(notKept), 1);
        QCOMPARE(run.err.count(QStringLiteral("nconfig-cli: ")), 1);
        QVERIFY2(run.err.contains(QStringLiteral("\u241A")), qPrintable(run.err));
        // Exit code 1 here means the archive holds no entries for the serial, the same as the
        // unknown serial in the devices test, so no entry was kept.
        QCOMPARE(Cli({"archive", "history", kSerial, "--archive", url}).exitCode, 1);
    }

    // The window and nconfig-cli, or two nconfig-cli, write at the same time:
    // each waits for the other, and every entry is kept.
    void severalWriters_atOnce() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        QVERIFY(WriteFile(dir.filePath("in.nst"), kSettings));
        // Each import brings in 40 entries, so the total expected is 2 * 40 from the imports plus
        // 1 from the read, which is 81.
        constexpr int kFiles = 40;
        QStringList files;
        for (int i = 0; i < kFiles; ++i)
            files << dir.filePath("in.nst");
        Devsim sim(kDevice);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QStringList& args :
             {QStringList{"archive", "import"} + files + QStringList{"--serial", "A", "--model", "N20D", "--archive", url},
              QStringList{"archive", "import"} + files + QStringList{"--serial", "B", "--model", "N05", "--archive", url},
              QStringList{"read", "--port", sim.port(), "--code", "1234", "--archive", url}}) {
            // All three processes are started before any is waited on, so their writes to the one
            // sqlite file overlap.
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(ToolPath(QStringLiteral("nconfig-cli")), args);
        }
        for (const auto& writer : writers) {
            // Each writer gets up to 60 seconds, covering time spent waiting for the others.
            QVERIFY(writer->waitForFinished(60000));
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
            QVERIFY2(!writer->readAllStandardError().contains("could not"), "an entry was not kept");
        }
        const QJsonArray devices = Json(Cli({"archive", "devices", "--json", "--archive", url}));
        // Three devices are expected: serials A and B from the imports, and kSerial from the
        // simulated device's read.
        QCOMPARE(devices.size(), 3);
        int entries = 0;
        for (const QJsonValue& device : devices)
            entries += device.toObject().value("entries").toInt();
        QCOMPARE(entries, 2 * kFiles + 1);
    }

    void devicesAndHistory_asJsonAndAsText() {
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        QVERIFY(WriteFile(dir.filePath("one.nst"), kSettings));
        // The second file differs only in its account line, ABCD becoming 00FF, so Z-100 gets two
        // entries whose accounts differ.
        QVERIFY(WriteFile(dir.filePath("two.nst"), QByteArray(kSettings).replace("ABCD", "00FF")));
        QCOMPARE(Cli({"archive", "import", dir.filePath("one.nst"), dir.filePath("two.nst"), "--serial", "Z-100",
                      "--model", "N20D", "--version", "1.27", "--imei", kImei, "--archive", url})
                     .exitCode,
                 0);
        // Y-7 is given its model already prefixed, while Z-100's plain N20D and 1.27 are expected
        // back as Dev: N20D and Ver: 1.27. Import adds these prefixes when they are missing.
        QCOMPARE(Cli({"archive", "import", dir.filePath("one.nst"), "--serial", "Y-7", "--model", "Dev: N05",
                      "--account", "0042", "--archive", url})
                     .exitCode,
                 0);

        const QJsonArray devices = Json(Cli({"archive", "devices", "--json", "--archive", url}));
        QCOMPARE(devices.size(), 2);
        // Y-7 is expected first and Z-100 second in the device list.
        const QJsonObject z = devices[1].toObject();
        // QJsonObject::keys() returns the keys sorted, so this compares the exact set of fields,
        // with no extra or missing one.
        QCOMPARE(QStringList(z.keys()), (QStringList{"account", "entries", "imei", "last_taken_at", "model", "serial"}));
        QCOMPARE(z.value("serial").toString(), QStringLiteral("Z-100"));
        QCOMPARE(z.value("model").toString(), QStringLiteral("Dev: N20D"));
        QCOMPARE(z.value("account").toString(), QStringLiteral("FF")); // the latest entry's, as the page shows it
        QCOMPARE(z.value("entries").toInt(), 2);
        QVERIFY(z.value("last_taken_at").toString().endsWith(QLatin1Char('Z')));

        // The search: serial, account, IMEI or model, whatever the letter case.
        for (const auto& [search, serials] : std::vector<std::pair<QString, QStringList>>{
                 {"z-1", {"Z-100"}}, {"0042", {"Y-7"}}, {"237518", {"Z-100"}}, {"n05", {"Y-7"}}, {"q", {}}}) {
            QStringList found;
            for (const QJsonValue& device :
                 Json(Cli({"archive", "devices", "--search", search, "--json", "--archive", url})))
                found << device.toObject().value("serial").toString();
            QCOMPARE(found, serials);
        }

        const QJsonArray history = Json(Cli({"archive", "history", "Z-100", "--json", "--archive", url}));
        QCOMPARE(history.size(), 2);
        const QJsonObject first = history[0].toObject();
        QCOMPARE(QStringList(first.keys()), (QStringList{"account", "id", "imei", "model", "operation", "operator",
                                                         "serial", "sha256", "taken_at", "version"}));
        QCOMPARE(first.value("operation").toString(), QStringLiteral("import"));
        QCOMPARE(first.value("version").toString(), QStringLiteral("Ver: 1.27"));
        // No --account was given for Z-100, so the account comes from the file's own account line.
        QCOMPARE(first.value("account").toString(), QStringLiteral("ABCD")); // from the file
        // The timestamps are compared as strings; history is expected oldest first.
        QVERIFY(first.value("taken_at").toString() <= history[1].toObject().value("taken_at").toString());

        // As text: a table with the model and version without the device's prefixes.
        const TToolRun text = Cli({"archive", "devices", "--archive", url});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith(QStringLiteral("SERIAL")), qPrintable(text.out));
        // In the text table each row shows the serial, then the model without its prefix, then the
        // IMEI and the account, separated by spaces.
        QVERIFY(text.out.contains(QRegularExpression(QStringLiteral("\\nZ-100 +N20D +490154203237518 +FF "))));
        const TToolRun lines = Cli({"archive", "history", "Y-7", "--archive", url});
        QVERIFY(lines.out.contains(QStringLiteral("import")));
        QCOMPARE(Cli({"archive", "history", "nobody", "--archive", url}).exitCode, 1);
    }

    // export gives the stored bytes exactly; diff prints and ends as nst diff does.
    void exportAndDiff() {
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        QByteArray odd = kSettings;
        // 8-bit bytes and an extra empty line after the last block. Export must return even these
        // unchanged.
        odd.append("200" "0\xE9" "t\xE9 \r\n\r\n"); // 8-bit text and a line that ends a block
        QVERIFY(WriteFile(dir.filePath("a.nst"), odd));
        QVERIFY(WriteFile(dir.filePath("b.nst"), QByteArray(kSettings).replace("internet", "web")));
        const TToolRun imported = Cli({"archive", "import", dir.filePath("a.nst"), dir.filePath("b.nst"),
                                       "--serial", "1", "--model", "N20D", "--archive", url});
        QCOMPARE(imported.exitCode, 0);
        // Import prints one line per file with the entry's id before the first tab, so the ids are
        // the first field of line one and of line two.
        const QStringList ids{imported.out.section('\t', 0, 0), imported.out.section('\n', 1, 1).section('\t', 0, 0)};

        const QString out = dir.filePath("out.nst");
        // An 8-character prefix of the id is enough to pick the entry. The usage test shows a
        // 3-character id is refused.
        QCOMPARE(Cli({"archive", "export", ids[0].left(8), "-o", out, "--archive", url}).exitCode, 0);
        QCOMPARE(FileBytes(out), odd);
        // Diffing an entry against itself gives exit 0 and no output. Different entries give exit
        // 1 below.
        const TToolRun same = Cli({"archive", "diff", ids[0], ids[0], "--archive", url});
        QCOMPARE(same.exitCode, 0);
        QVERIFY(same.out.isEmpty());
        const TToolRun differ = Cli({"archive", "diff", ids[0], ids[1], "--raw", "--archive", url});
        QCOMPARE(differ.exitCode, 1);
        QVERIFY2(differ.out.contains(QStringLiteral("changed 030: \"internet\" -> \"web\"")), qPrintable(differ.out));
        // The same output as nst diff of the two files, raw and as the pages
        // of the entries' device show it.
        QCOMPARE(differ.out, Cli({"nst", "diff", dir.filePath("a.nst"), dir.filePath("b.nst"), "--raw"}).out);
        // Without --raw, the output is formatted for the entries' model and must equal nst diff
        // run with --model N20D.
        const TToolRun shown = Cli({"archive", "diff", ids[0], ids[1], "--archive", url});
        QCOMPARE(shown.exitCode, 1);
        QVERIFY2(shown.out.contains(QStringLiteral("web")), qPrintable(shown.out));
        QCOMPARE(shown.out,
                 Cli({"nst", "diff", dir.filePath("a.nst"), dir.filePath("b.nst"), "--model", "N20D"}).out);
        const TToolRun missing = Cli({"archive", "diff", ids[0], "ffffffff", "--archive", url});
        // An unknown id in diff exits with 2 and the no-such-entry message. The unknown id in
        // export below exits with 1 instead.
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains(ConsoleText("ArchiveNoSuchEntry").section('%', 0, 0)));
        QCOMPARE(Cli({"archive", "export", "ffffffff", "-o", out, "--archive", url}).exitCode, 1);
        // out still holds the bytes of the earlier export; the failed export did not overwrite or
        // empty it.
        QCOMPARE(FileBytes(out), odd); // left as it was
    }

    void import_refusesWhatIsNoSettingsFile() {
        QTemporaryDir dir;
        const QString url = "sqlite:" + dir.filePath("a.sqlite");
        QVERIFY(WriteFile(dir.filePath("good.nst"), kSettings));
        // Only empty lines, so there are no settings at all.
        QVERIFY(WriteFile(dir.filePath("empty.nst"), "\r\n\r\n"));
        const TToolRun run = Cli({"archive", "import", dir.filePath("good.nst"), dir.filePath("empty.nst"),
                                  "--serial", "1", "--model", "N20D", "--archive", url});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("empty.nst")));
        // One bad file refuses the whole import. Not even the good file is kept, and the database
        // file is not created.
        QVERIFY(!QFile::exists(dir.filePath("a.sqlite"))); // nothing was brought in
    }

    // Each row is a usage error that must exit 2 with a usage message, before creating any file.
    // The last two rows are read commands refused before any port is opened.
    void usageErrors_touchNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no subcommand") << QStringList{"archive"};
        QTest::newRow("unknown subcommand") << QStringList{"archive", "list"};
        QTest::newRow("history without serial") << QStringList{"archive", "history"};
        QTest::newRow("too short an id") << QStringList{"archive", "export", "abc", "-o", "x.nst"};
        QTest::newRow("export without file") << QStringList{"archive", "export", "abcdef12"};
        QTest::newRow("diff with one id") << QStringList{"archive", "diff", "abcdef12"};
        QTest::newRow("import without serial") << QStringList{"archive", "import", "x.nst", "--model", "N20D"};
        QTest::newRow("import without model") << QStringList{"archive", "import", "x.nst", "--serial", "1"};
        QTest::newRow("URL of no archive") << QStringList{"archive", "devices", "--archive", "ftp://x"};
        // off is refused as the archive to look into with archive devices.
        QTest::newRow("off to look into") << QStringList{"archive", "devices", "--archive", "off"};
        QTest::newRow("read with both") << QStringList{"read", "--port", "demo", "--code", "1234", "--archive",
                                                       "sqlite:a.sqlite", "--no-archive"};
        // archive.sqlite has no sqlite: prefix, so it is refused as a URL on the command line.
        QTest::newRow("read with a bad URL") << QStringList{"read", "--port", "demo", "--code", "1234",
                                                            "--archive", "archive.sqlite"};
    }
    void usageErrors_touchNothing() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QProcess process;
        // The working directory is an empty temporary folder. Relative names in the rows, such as
        // x.nst or sqlite:a.sqlite, would land there, so it must stay empty afterwards.
        process.setWorkingDirectory(dir.path());
        process.start(ToolPath(QStringLiteral("nconfig-cli")), args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("usage:"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    // Holds the settings and data folders for the whole run. The default-location test expects the
    // archive under data/Nconfig here.
    QTemporaryDir m_home;
    std::unique_ptr<ScopedEnvironment> m_settings;
    std::unique_ptr<ScopedEnvironment> m_data;
    // Keeps NCONFIG_ARCHIVE empty for the whole run, as set in initTestCase.
    std::unique_ptr<ScopedEnvironment> m_url;
};

QTEST_GUILESS_MAIN(TestArchiveCli)
#include "tst_archive_cli.moc"
