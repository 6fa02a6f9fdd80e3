// The archive on SQLite files in temporary folders.

#include "Archive.h"
#include "ArchiveLocation.h"
#include "ArchiveRecorder.h"
#include "SqliteBackend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TArchiveLocation SqliteAt(const QString& path) {
    TArchiveLocation location;
    location.Kind = TArchiveLocation::TKind::Sqlite;
    location.Path = path;
    location.Url = QStringLiteral("sqlite:") + path;
    return location;
}

TDeviceIdentity Identity(const QString& serial, const QString& model = QStringLiteral("Dev: N20D"),
                         const QString& imei = QStringLiteral("356938035643809"),
                         const QString& account = QStringLiteral("1234")) {
    return {serial, model, QStringLiteral("Ver: 1.27"), imei, account};
}

TArchiveEntry Entry(TArchiveOperation operation, const TDeviceIdentity& device, const QByteArray& bytes,
                    const QString& who = QStringLiteral("anna")) {
    return MakeArchiveEntry(operation, device, bytes, who, QStringLiteral("bench-pc"));
}

// A configuration as a settings file holds it.
QByteArray Configuration(const QByteArray& account) {
    return "010" + account + "\r\n030internet\r\n\r\n100Office\r\n\r\n";
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Runs SQL on a file with a connection of the test's own.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path) : m_name(QStringLiteral("raw-%1").arg(++s_count)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    ~RawDatabase() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString& sql) {
        QSqlQuery query(db());
        return query.exec(sql);
    }
    QVariant value(const QString& sql) {
        QSqlQuery query(db());
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

} // namespace

class TestArchive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))); }

    // --- where the archive is
    void location_firstSourceWins_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("path"); // "" for the archive switched off, "default", "bad"
        QTest::newRow("command line first") << "sqlite:/a/cli.sqlite" << "sqlite:/a/env.sqlite"
                                            << "sqlite:/a/pref.sqlite" << "/a/cli.sqlite";
        QTest::newRow("then the environment") << "" << "sqlite:/a/env.sqlite" << "sqlite:/a/pref.sqlite"
                                              << "/a/env.sqlite";
        QTest::newRow("then the preference") << "" << "  " << "sqlite:/a/pref.sqlite" << "/a/pref.sqlite";
        QTest::newRow("else the default") << "" << "" << "" << "default";
        QTest::newRow("off") << "" << "OFF" << "sqlite:/a/pref.sqlite" << "";
        QTest::newRow("URL form") << "sqlite:///var/a.sqlite" << "" << "" << "/var/a.sqlite";
        QTest::newRow("home folder") << "sqlite:~/a.sqlite" << "" << "" << QDir::homePath() + "/a.sqlite";
        QTest::newRow("relative") << "sqlite:x/a.sqlite" << "" << "" << QDir::currentPath() + "/x/a.sqlite";
        QTest::newRow("no path") << "sqlite:" << "" << "" << "bad";
        QTest::newRow("a folder") << "sqlite:/tmp/" << "" << "" << "bad";
        QTest::newRow("unknown scheme") << "mysql://x/y" << "" << "" << "bad";
    }
    void location_firstSourceWins() {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(QString, preference);
        QFETCH(QString, path);
        const auto given = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        TArchiveError error;
        const std::optional<TArchiveLocation> location =
            ResolveArchiveLocation({given(commandLine), given(environment), given(preference)}, &error);
        if (path == QLatin1String("bad")) {
            QVERIFY(!location);
            QCOMPARE(error.Fault, TArchiveFault::BadUrl);
            return;
        }
        QVERIFY(location);
        if (path.isEmpty()) {
            QCOMPARE(location->Kind, TArchiveLocation::TKind::Off);
            return;
        }
        QCOMPARE(location->Kind, TArchiveLocation::TKind::Sqlite);
        if (path == QLatin1String("default")) {
            QVERIFY(location->IsDefault);
            QCOMPARE(location->Path, DefaultArchivePath());
            return;
        }
        QVERIFY(!location->IsDefault);
        QCOMPARE(location->Path, path);
    }

    void location_defaultIsTheWindowsDataFolder() {
        // Whichever program asks, the file is in the data folder of "Nconfig".
        const QString before = QCoreApplication::applicationName();
        QVERIFY(DefaultArchivePath().endsWith(QStringLiteral("/Nconfig/archive.sqlite")));
        QCOMPARE(QCoreApplication::applicationName(), before);
    }

    void location_postgresqlIsNotReachedByThisBuild() {
        TArchiveError error;
        const auto location = ParseArchiveUrl(QStringLiteral("postgresql://office/nconfig"), &error);
        QVERIFY(location);
        TArchive archive(*location);
        QVERIFY(!archive.Open(true, &error));
        QCOMPARE(error.Fault, TArchiveFault::UnsupportedScheme);
    }

    // --- recording and what the archive tells
    void record_devicesHistoryAndEntries() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        const TArchiveEntry first = Entry(TArchiveOperation::Read, Identity("000111"), Configuration("1234"));
        QTest::qWait(2);
        const TArchiveEntry second =
            Entry(TArchiveOperation::Write, Identity("000111", "Dev: N20D", "356938035643809", "ABCD"),
                  Configuration("ABCD"), QStringLiteral("ben"));
        QTest::qWait(2);
        const TArchiveEntry third = Entry(TArchiveOperation::Read, Identity("000111", "Dev: N20D", "356938035643809",
                                                                            "ABCD"),
                                          Configuration("ABCD"), QStringLiteral("carl"));
        const TArchiveEntry other =
            Entry(TArchiveOperation::Import, Identity("9_9%9", "Dev: N05", "", "0042"), Configuration("0042"));
        for (const TArchiveEntry& entry : {third, first, other, second}) // the order of delivery does not matter
            QVERIFY2(archive.Record(entry, &error), qPrintable(error.Detail));

        const std::vector<TArchiveDevice> devices = archive.Devices({}, -1, 0, &error);
        QCOMPARE(devices.size(), std::size_t(2));
        QCOMPARE(devices[0].Device.Serial, QStringLiteral("000111"));
        QCOMPARE(devices[0].Entries, qint64(3));
        QCOMPARE(devices[0].Device.Account, QStringLiteral("ABCD")); // as its latest entry has it
        QCOMPARE(devices[0].LastTakenAt, third.TakenAt);
        QCOMPARE(devices[1].Device.Serial, QStringLiteral("9_9%9"));

        const std::vector<TArchiveEntry> history = archive.History(QStringLiteral("000111"), &error);
        QCOMPARE(history.size(), std::size_t(3));
        QCOMPARE(history[0].Id, first.Id); // oldest first
        QCOMPARE(history[1].Id, second.Id);
        QCOMPARE(history[1].Operation, TArchiveOperation::Write);
        QCOMPARE(history[1].Operator, QStringLiteral("ben"));
        QCOMPARE(history[1].Machine, QStringLiteral("bench-pc"));
        QCOMPARE(history[1].ToolVersion, QStringLiteral(NCONFIG_VERSION));
        QCOMPARE(history[1].Sha256, ArchiveSha256(Configuration("ABCD")));
        QVERIFY(history[1].Configuration.isEmpty());

        const std::optional<TArchiveDevice> device = archive.Device(QStringLiteral("000111"), &error);
        QVERIFY(device);
        QCOMPARE(device->Entries, qint64(3));
        QCOMPARE(device->FirstTakenAt, first.TakenAt);
        QCOMPARE(device->LastWrittenAt, second.TakenAt);
        QCOMPARE(device->LastWrittenBy, QStringLiteral("ben"));
        QVERIFY(!archive.Device(QStringLiteral("nobody"), &error));
        QVERIFY(!error.IsSet());
    }

    void search_matchesAnyIdentityTheDeviceHasShown_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("part of a serial") << "0011" << QStringList{"000111"};
        QTest::newRow("model, other case") << "n05" << QStringList{"9_9%9"};
        QTest::newRow("IMEI") << "5643809" << QStringList{"000111"};
        QTest::newRow("current account") << "abcd" << QStringList{"000111"};
        QTest::newRow("an earlier account") << "1234" << QStringList{"000111"};
        QTest::newRow("percent taken literally") << "%" << QStringList{"9_9%9"};
        QTest::newRow("underscore taken literally") << "9_9" << QStringList{"9_9%9"};
        QTest::newRow("both models") << "dev: n" << QStringList{"000111", "9_9%9"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search_matchesAnyIdentityTheDeviceHasShown() {
        QFETCH(QString, search);
        QFETCH(QStringList, serials);
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("000111"), Configuration("1234")), &error));
        QVERIFY(archive.Record(Entry(TArchiveOperation::Write,
                                     Identity("000111", "Dev: N20D", "356938035643809", "ABCD"),
                                     Configuration("ABCD")),
                               &error));
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("9_9%9", "Dev: N05", "", "0042"),
                                     Configuration("0042")),
                               &error));
        QStringList found;
        for (const TArchiveDevice& device : archive.Devices(search, -1, 0, &error))
            found << device.Device.Serial;
        QVERIFY(!error.IsSet());
        QCOMPARE(found, serials);
    }

    void entry_byIdOrUniqueBeginning_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("found"); // 1 or 2: the entry; 0: the fault
        QTest::addColumn<TArchiveFault>("fault");
        QTest::newRow("whole id") << "aaaaaaaa-0000-4000-8000-000000000001" << 1 << TArchiveFault::None;
        QTest::newRow("upper case") << "AAAAAAAA-0000-4000-8000-000000000002" << 2 << TArchiveFault::None;
        QTest::newRow("unique beginning") << "aaaaaaaa-0000-4000-8000-0000000000" << 0
                                          << TArchiveFault::AmbiguousEntry;
        QTest::newRow("beginning of one") << "aaaaaaaa-0000-4000-8000-00000000000" << 0
                                          << TArchiveFault::AmbiguousEntry;
        QTest::newRow("other beginning") << "bbbbbbbb" << 0 << TArchiveFault::NoSuchEntry;
        QTest::newRow("too short") << "aaaa" << 0 << TArchiveFault::NoSuchEntry;
        QTest::newRow("wildcard refused") << "aaaaaaa%" << 0 << TArchiveFault::NoSuchEntry;
        QTest::newRow("eight characters") << "cccccccc" << 3 << TArchiveFault::None;
    }
    void entry_byIdOrUniqueBeginning() {
        QFETCH(QString, id);
        QFETCH(int, found);
        QFETCH(TArchiveFault, fault);
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        const QStringList ids{"aaaaaaaa-0000-4000-8000-000000000001", "aaaaaaaa-0000-4000-8000-000000000002",
                              "cccccccc-0000-4000-8000-000000000003"};
        for (int i = 0; i < ids.size(); ++i) {
            TArchiveEntry entry =
                Entry(TArchiveOperation::Read, Identity(QStringLiteral("1")), Configuration(QByteArray::number(i)));
            entry.Id = ids[i];
            QVERIFY(archive.Record(entry, &error));
        }
        const std::optional<TArchiveEntry> entry = archive.Entry(id, &error);
        if (found == 0) {
            QVERIFY(!entry);
            QCOMPARE(error.Fault, fault);
            return;
        }
        QVERIFY2(entry, qPrintable(error.Detail));
        QCOMPARE(entry->Id, ids[found - 1]);
        QCOMPARE(entry->Configuration, Configuration(QByteArray::number(found - 1)));
    }

    // Every byte comes back as it went in, a settings file's CR LF, NUL and
    // Ctrl+Z included.
    void entry_bytesComeBackExactly() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        bytes += Configuration("1234");
        const TArchiveEntry entry = Entry(TArchiveOperation::Read, Identity("1"), bytes);
        TArchiveError error;
        QVERIFY(archive.Record(entry, &error));
        TArchive again(archive.Location());
        const std::optional<TArchiveEntry> back = again.Entry(entry.Id, &error);
        QVERIFY(back);
        QCOMPARE(back->Configuration, bytes);
        QCOMPARE(back->Sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(back->TakenAt, entry.TakenAt);
    }

    void entry_damagedBytesAreNotHandedOut() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        const TArchiveEntry entry = Entry(TArchiveOperation::Read, Identity("1"), Configuration("1234"));
        {
            TArchive archive(SqliteAt(path));
            QVERIFY(archive.Record(entry, &error));
        }
        {
            RawDatabase raw(path);
            QVERIFY(raw.exec(QStringLiteral("UPDATE nconfig_configuration SET bytes = X'00'")));
        }
        TArchive archive(SqliteAt(path));
        QVERIFY(!archive.Entry(entry.Id, &error));
        QCOMPARE(error.Fault, TArchiveFault::Damaged);
    }

    // Identical configurations are stored once; an entry delivered twice is kept once.
    void dedup_identicalBytesOnceAndEntriesByTheirId() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        const TArchiveEntry a = Entry(TArchiveOperation::Read, Identity("1"), Configuration("1234"));
        const TArchiveEntry b = Entry(TArchiveOperation::Write, Identity("2"), Configuration("1234"));
        const TArchiveEntry c = Entry(TArchiveOperation::Read, Identity("1"), Configuration("4321"));
        for (const TArchiveEntry& entry : {a, b, c, a, a})
            QVERIFY(archive.Record(entry, &error));
        const auto figures = archive.Statistics(&error);
        QVERIFY(figures);
        QCOMPARE(figures->Entries, qint64(3));
        QCOMPARE(figures->Devices, qint64(2));
        QCOMPARE(figures->Configurations, qint64(2));
        QCOMPARE(figures->EntryBytes, qint64(3 * Configuration("1234").size()));
        QCOMPARE(figures->StoredBytes, qint64(2 * Configuration("1234").size()));
        // The entries hold the same configuration row.
        QCOMPARE(archive.Entry(b.Id, &error)->Configuration, Configuration("1234"));
    }

    void record_withoutSerialIsRefused() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity(QStringLiteral(" ")), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NoSerial);
        QVERIFY(!QFile::exists(archive.Location().Path)); // nothing was made for it
    }

    // --- the file
    void newArchive_isPrivateWalAndOurs() {
        QTemporaryDir dir;
        TArchiveLocation location = SqliteAt(dir.filePath(QStringLiteral("data/Nconfig/archive.sqlite")));
        location.IsDefault = true; // its folders are made
        TArchive archive(location);
        TArchiveError error;
        QVERIFY2(archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error), qPrintable(error.Detail));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(location.Path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        for (const QString& folder : {dir.filePath("data"), dir.filePath("data/Nconfig")}) {
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        RawDatabase raw(location.Path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(raw.value(QStringLiteral("PRAGMA application_id")).toInt(), TSqliteBackend::kApplicationId);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath("data/Nconfig")).entryList({"*.new-*"}, QDir::Files), QStringList());
    }

    void namedFolder_mustExist() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("missing/a.sqlite"))));
        TArchiveError error;
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NoFolder);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void queries_doNotMakeAnArchive() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QCOMPARE(error.Fault, TArchiveFault::Missing);
        QVERIFY(!QFile::exists(archive.Location().Path));
    }

    // --- the schema's versions
    void migrations_fromEmptyAndFromTheCurrentSchema() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        {
            TArchive archive(SqliteAt(path));
            QVERIFY2(archive.Open(true, &error), qPrintable(QString::number(int(error.Fault)) + error.Detail));
            QCOMPARE(archive.SchemaVersion(), SqliteDialect().LatestVersion());
        }
        QByteArray made = FileBytes(path);
        {
            TArchive archive(SqliteAt(path));
            QVERIFY(archive.Open(false, &error));
        }
        RawDatabase raw(path);
        // One row per migration, made once.
        QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM nconfig_schema")).toInt(),
                 SqliteDialect().LatestVersion());
        QCOMPARE(raw.value(QStringLiteral("SELECT MAX(version) FROM nconfig_schema")).toInt(),
                 SqliteDialect().LatestVersion());
        QCOMPARE(FileBytes(path), made);
    }

    // An archive of the first schema, with an entry in it, is brought up to
    // date on opening: the search of the later schema finds what was there.
    void migrations_anOlderSchemaIsBroughtUpToDate() {
        QVERIFY(SqliteDialect().LatestVersion() >= 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        {
            RawDatabase raw(path);
            QVERIFY(raw.ok());
            QVERIFY(raw.exec(QStringLiteral("PRAGMA application_id = %1").arg(TSqliteBackend::kApplicationId)));
            QSqlDatabase db = raw.db();
            QVERIFY(MigrateArchive(db, SqliteDialect(), 1, path, &error));
            QVERIFY(raw.exec("INSERT INTO nconfig_device VALUES ('777')"));
            QVERIFY(raw.exec("INSERT INTO nconfig_configuration VALUES ('" + ArchiveSha256("x") + "', 1, X'78')"));
            QVERIFY(raw.exec("INSERT INTO nconfig_entry VALUES ('e1', '777', 'Dev: N05', 'Ver: 1.10', "
                             "'490154203237518', '00AB', '2024-01-02T03:04:05.000Z', 'read', 'anna', 'pc', "
                             "'1.0', '" +
                             ArchiveSha256("x") + "')"));
        }
        TArchive archive(SqliteAt(path));
        QVERIFY2(archive.Open(false, &error), qPrintable(error.Detail));
        QCOMPARE(archive.SchemaVersion(), SqliteDialect().LatestVersion());
        const std::vector<TArchiveDevice> found = archive.Devices(QStringLiteral("203237"), -1, 0, &error);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].Device.Account, QStringLiteral("00AB"));
        QCOMPARE(archive.Entry(QStringLiteral("e1"), &error), std::nullopt); // ids are looked up by 8 or more
        QCOMPARE(archive.History(QStringLiteral("777"), &error).size(), std::size_t(1));
    }

    void newerSchema_isLeftAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        {
            TArchive archive(SqliteAt(path));
            QVERIFY2(archive.Open(true, &error), qPrintable(QString::number(int(error.Fault)) + error.Detail));
        }
        {
            RawDatabase raw(path);
            QVERIFY(raw.exec(QStringLiteral(
                "INSERT INTO nconfig_schema VALUES (99, '2030-01-01T00:00:00.000Z', '9.0')")));
        }
        const QByteArray before = FileBytes(path);
        TArchive archive(SqliteAt(path));
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NewerSchema);
        QCOMPARE(error.Detail, QStringLiteral("99"));
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QCOMPARE(error.Fault, TArchiveFault::NewerSchema);
        QCOMPARE(FileBytes(path), before);
    }

    // --- what is not ours stays as it is
    void foreignFile_isLeftExactlyAsItWas_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("another SQLite database") << "sqlite";
        QTest::newRow("our id without our tables") << "ourid";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO") << "fifo";
    }
    void foreignFile_isLeftExactlyAsItWas() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                file.write(QByteArray(4096, 'x'));
        } else if (kind == QLatin1String("sqlite") || kind == QLatin1String("ourid")) {
            RawDatabase raw(path);
            QVERIFY(raw.exec(QStringLiteral("CREATE TABLE notes (t TEXT)")));
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO notes VALUES ('keep me')")));
            if (kind == QLatin1String("ourid"))
                QVERIFY(raw.exec(QStringLiteral("PRAGMA application_id = %1").arg(TSqliteBackend::kApplicationId)));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const QByteArray before = QFileInfo(path).isFile() ? FileBytes(path) : QByteArray();
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        TArchive archive(SqliteAt(path));
        TArchiveError error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::Foreign);
        QCOMPARE(error.Where, path);
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QCOMPARE(error.Fault, TArchiveFault::Foreign);
        QVERIFY(clock.elapsed() < 2000); // a FIFO without a writer is not waited for

        if (QFileInfo(path).isFile())
            QCOMPARE(FileBytes(path), before);
        // Nothing beside it either (no journal, no log of SQLite's).
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    }

    // --- failures of the disk and of other writers
    void lockedArchive_isReportedAfterTheBusyTimeOut() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        TArchiveLocation location = SqliteAt(path);
        location.BusyTimeoutMs = 300;
        TArchive archive(location);
        QVERIFY2(archive.Open(true, &error), qPrintable(QString::number(int(error.Fault)) + error.Detail));
        RawDatabase other(path);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::Locked);
        QVERIFY(clock.elapsed() >= 250);
        // Reading goes on while the other program writes.
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
    }

    void fullDisk_isReportedAndNothingHalfKept() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("a.sqlite"))));
        TArchiveError error;
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        {
            // The database may not grow any more: a disk without room.
            QSqlQuery query(archive.Database());
            QVERIFY(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
            const int pages = query.value(0).toInt();
            query.finish();
            QVERIFY(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("2"), QByteArray(256 * 1024, 'a')), &error));
        QCOMPARE(error.Fault, TArchiveFault::DiskFull);
        // The transaction went whole: no device without its entry.
        QVERIFY(!archive.Device(QStringLiteral("2"), &error));
        QCOMPARE(archive.Devices({}, -1, 0, &error).size(), std::size_t(1));
    }

    void readOnlyArchive_answersButIsNotWritten() {
        if (::geteuid() == 0)
            QSKIP("file permissions do not stop root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        const TArchiveEntry kept = Entry(TArchiveOperation::Read, Identity("1"), "x");
        {
            TArchive archive(SqliteAt(path));
            QVERIFY(archive.Record(kept, &error));
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        const QByteArray before = FileBytes(path);
        TArchive archive(SqliteAt(path));
        QCOMPARE(archive.History(QStringLiteral("1"), &error).size(), std::size_t(1));
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "y"), &error));
        QCOMPARE(error.Fault, TArchiveFault::ReadOnly);
        QCOMPARE(FileBytes(path), before);
    }

    // --- the recorder's thread
    void recorder_keepsEntriesOnItsThreadAndAnswers() {
        QTemporaryDir dir;
        const TArchiveLocation location = SqliteAt(dir.filePath(QStringLiteral("a.sqlite")));
        int asked = 0;
        auto* recorder = new TArchiveRecorder([&](TArchiveError*) {
            ++asked;
            return std::optional(location);
        });
        QVERIFY(!QFile::exists(location.Path)); // nothing before the first call
        QCOMPARE(asked, 0);
        QSignalSpy recorded(recorder, &TArchiveRecorder::Recorded);
        QSignalSpy summarized(recorder, &TArchiveRecorder::Summarized);
        const TArchiveEntry entry = Entry(TArchiveOperation::Write, Identity("42"), "x", QStringLiteral("dora"));
        recorder->Summarize(QStringLiteral("42")); // no archive yet: nothing, and no failure
        recorder->Record(entry);
        recorder->Summarize(QStringLiteral("42"));
        QVERIFY(QTest::qWaitFor([&] { return summarized.size() == 2; }, 10000));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded[0][0].value<TArchiveEntry>().Id, entry.Id);
        QVERIFY(!recorded[0][1].value<TArchiveError>().IsSet());
        QVERIFY(!summarized[0][1].value<std::optional<TArchiveDevice>>());
        QVERIFY(!summarized[0][2].value<TArchiveError>().IsSet());
        const auto device = summarized[1][1].value<std::optional<TArchiveDevice>>();
        QVERIFY(device);
        QCOMPARE(device->Entries, qint64(1));
        QCOMPARE(device->LastWrittenBy, QStringLiteral("dora"));
        QCOMPARE(recorder->Pending(), 0);
        QCOMPARE(asked, 1);

        // Entries handed over are kept before the recorder is gone.
        for (int i = 0; i < 20; ++i)
            recorder->Record(Entry(TArchiveOperation::Read, Identity("43"), QByteArray::number(i)));
        delete recorder;
        TArchive archive(location);
        TArchiveError error;
        QCOMPARE(archive.History(QStringLiteral("43"), &error).size(), std::size_t(20));
    }

    void recorder_withoutArchiveSaysWhy() {
        TArchiveRecorder recorder([](TArchiveError* error) {
            return ParseArchiveUrl(QStringLiteral("off"), error);
        });
        QSignalSpy recorded(&recorder, &TArchiveRecorder::Recorded);
        recorder.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded[0][1].value<TArchiveError>().Fault, TArchiveFault::Off);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
