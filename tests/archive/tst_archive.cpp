// The archive on SQLite files in temporary folders.

#include "Archive.h"
#include "ArchiveBehaviour.h"
#include "ArchiveLocation.h"
#include "ArchiveRecorder.h"
#include "RawDatabase.h"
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

// Builds an SQLite location by hand, without ParseArchiveUrl, with IsDefault left as the type sets
// it; the Url is "sqlite:" followed by the path.
TArchiveLocation SqliteAt(const QString& path) {
    TArchiveLocation location;
    location.Kind = TArchiveLocation::TKind::Sqlite;
    location.Path = path;
    location.Url = QStringLiteral("sqlite:") + path;
    return location;
}

// Reads the whole file; a file that cannot be opened gives the bytes "<unreadable>" rather than an
// empty array.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}


} // namespace

// Runs the shared behaviour on SQLite files in one temporary folder, and adds slots for locating
// the archive, parsing URLs, mapping server faults, the file's modes and schema, foreign files,
// disk and lock failures, and the recorder's thread.
class TestArchive : public TArchiveBehaviour {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Numbers the files of FreshArchive, so each slot gets a new one: a1.sqlite, a2.sqlite and so
    // on.
    int m_archives = 0;

protected:
    TArchiveLocation FreshArchive() override {
        return SqliteAt(m_folder.filePath(QStringLiteral("a%1.sqlite").arg(++m_archives)));
    }

private slots:
    // Every slot needs Qt's SQLite driver; without it the whole run fails here at once.
    void initTestCase() { QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))); }

    // --- where the archive is
    void location_firstSourceWins_data() {
        // Rows: the command line, the environment and the preference are asked in that order, and
        // the first one given wins. The path column is "" when the archive is off, "default" for
        // the default file and "bad" for a refused URL.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("path"); // "" for the archive switched off, "default", "bad"
        QTest::newRow("command line first") << "sqlite:/a/cli.sqlite" << "sqlite:/a/env.sqlite"
                                            << "sqlite:/a/pref.sqlite" << "/a/cli.sqlite";
        QTest::newRow("then the environment") << "" << "sqlite:/a/env.sqlite" << "sqlite:/a/pref.sqlite"
                                              << "/a/env.sqlite";
        // An environment value of only spaces counts as not given, so the preference wins.
        QTest::newRow("then the preference") << "" << "  " << "sqlite:/a/pref.sqlite" << "/a/pref.sqlite";
        QTest::newRow("else the default") << "" << "" << "" << "default";
        // "OFF" in the environment switches the archive off although a preference follows.
        QTest::newRow("off") << "" << "OFF" << "sqlite:/a/pref.sqlite" << "";
        QTest::newRow("URL form") << "sqlite:///var/a.sqlite" << "" << "" << "/var/a.sqlite";
        QTest::newRow("home folder") << "sqlite:~/a.sqlite" << "" << "" << QDir::homePath() + "/a.sqlite";
        QTest::newRow("relative") << "sqlite:x/a.sqlite" << "" << "" << QDir::currentPath() + "/x/a.sqlite";
        // An empty path, a path ending in a folder separator and a scheme other than sqlite or
        // postgresql are refused with BadUrl.
        QTest::newRow("no path") << "sqlite:" << "" << "" << "bad";
        QTest::newRow("a folder") << "sqlite:/tmp/" << "" << "" << "bad";
        QTest::newRow("unknown scheme") << "mysql://x/y" << "" << "" << "bad";
    }
    void location_firstSourceWins() {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(QString, preference);
        QFETCH(QString, path);
        // An empty cell becomes std::nullopt, a source not given; a cell of spaces stays given.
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
            // With no source given the location is the file of DefaultArchivePath, marked
            // IsDefault.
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
        // Computing the path must leave the application's name as it was.
        QCOMPARE(QCoreApplication::applicationName(), before);
    }

    // A server's URL: its parts, libpq's options it may carry, and never a password.
    void location_postgresqlUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<TArchiveFault>("fault");
        QTest::addColumn<QString>("parts"); // user|host|port|database|options, or what the message shows
        // Rows of parts: user, host, port, database and the options as key=value joined with
        // commas, all joined with "|". For faulty rows the column holds what Where must show, or
        // "" when it is not compared.
        QTest::newRow("all parts") << "postgresql://anna@db.example.com:5433/nconfig?sslmode=verify-full"
                                   << TArchiveFault::None << "anna|db.example.com|5433|nconfig|sslmode=verify-full";
        // A URL without a port gets 5432, and one without a user gets an empty user.
        QTest::newRow("default port and role") << "postgresql://office/nconfig" << TArchiveFault::None
                                               << "|office|5432|nconfig|";
        // Percent escapes are decoded in the user and the database, IPv6 brackets are taken off
        // the host, and the options keep the URL's order.
        QTest::newRow("short scheme, IPv6, escaped names")
            << "postgres://j%C3%BCrgen@[::1]/shared%20archive?sslrootcert=/etc/ca.pem&application_name=bench"
            << TArchiveFault::None << "jürgen|::1|5432|shared archive|sslrootcert=/etc/ca.pem,application_name=bench";
        // A password refuses the URL with PasswordInUrl; the message shows the URL with "***" in
        // place of the password.
        QTest::newRow("password") << "postgresql://anna:hunter2@db/nconfig" << TArchiveFault::PasswordInUrl
                                  << "postgresql://anna:***@db/nconfig";
        // The user part runs to the last "@", so the host is still "db" and "p@ss" is masked
        // whole.
        QTest::newRow("password with an @") << "postgresql://anna:p@ss@db/nconfig" << TArchiveFault::PasswordInUrl
                                            << "postgresql://anna:***@db/nconfig";
        QTest::newRow("password option") << "postgresql://anna@db/nconfig?password=hunter2"
                                         << TArchiveFault::PasswordInUrl << "";
        QTest::newRow("no database") << "postgresql://db/" << TArchiveFault::BadUrl << "";
        QTest::newRow("no host") << "postgresql:///nconfig" << TArchiveFault::BadUrl << "";
        QTest::newRow("unknown sslmode") << "postgresql://db/n?sslmode=maybe" << TArchiveFault::BadUrl << "";
        QTest::newRow("unknown option") << "postgresql://db/n?host=other" << TArchiveFault::BadUrl << "";
        // "%20" decodes to a space, so the value of sslcert would carry a second key=value; the
        // option is refused with BadUrl.
        QTest::newRow("option smuggling another") << "postgresql://db/n?sslcert=a%20host=evil" << TArchiveFault::BadUrl
                                                  << "";
    }
    void location_postgresqlUrl() {
        QFETCH(QString, url);
        QFETCH(TArchiveFault, fault);
        QFETCH(QString, parts);
        TArchiveError error;
        const std::optional<TArchiveLocation> location = ParseArchiveUrl(url, &error);
        if (fault != TArchiveFault::None) {
            QVERIFY(!location);
            QCOMPARE(error.Fault, fault);
            // On every faulty row Where must not hold either password text, whatever it shows
            // otherwise.
            QVERIFY(!error.Where.contains(QStringLiteral("hunter2")));
            QVERIFY(!error.Where.contains(QStringLiteral("p@ss")));
            if (!parts.isEmpty())
                QCOMPARE(error.Where, parts);
            return;
        }
        // On failure the fault's number is printed.
        QVERIFY2(location, qPrintable(QString::number(int(error.Fault))));
        QCOMPARE(location->Kind, TArchiveLocation::TKind::PostgreSql);
        QStringList options;
        for (const auto& [key, value] : location->Options)
            options << key + QLatin1Char('=') + value;
        QCOMPARE(QStringList({location->User, location->Host, QString::number(location->Port), location->Database,
                              options.join(QLatin1Char(','))})
                     .join(QLatin1Char('|')),
                 parts);
        // One spool per server and database, beside the default archive.
        QCOMPARE(QFileInfo(location->SpoolPath).absolutePath(),
                 QFileInfo(DefaultArchivePath()).absolutePath() + QStringLiteral("/spool"));
        // The spool file is named by the host, port and database alone, the same way SpoolPathFor
        // names it.
        QCOMPARE(location->SpoolPath, SpoolPathFor(location->Host, location->Port, location->Database));
    }

    // What the server or libpq said, as the fault the user is told.
    void postgresFaults_fromTheServersWords_data() {
        // The state column is the server's SQLSTATE; it is empty where libpq fails before the
        // server answers, and then the text alone decides.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TArchiveFault>("fault");
        QTest::newRow("wrong password") << "" << "connection to server at \"db\" (10.0.0.1), port 5432 failed: "
                                                "FATAL:  password authentication failed for user \"anna\""
                                         << TArchiveFault::LoginRefused;
        QTest::newRow("no password") << "" << "connection to server at \"db\", port 5432 failed: "
                                             "fe_sendauth: no password supplied" << TArchiveFault::LoginRefused;
        QTest::newRow("unknown host") << "" << "could not translate host name \"dbx\" to address: Name or service "
                                               "not known" << TArchiveFault::UnknownHost;
        QTest::newRow("no database") << "" << "connection to server at \"db\", port 5432 failed: FATAL:  "
                                              "database \"nconfig\" does not exist" << TArchiveFault::NoDatabase;
        QTest::newRow("no connect right") << "" << "FATAL:  permission denied for database \"nconfig\""
                                          << TArchiveFault::NoRights;
        QTest::newRow("refused") << "" << "connection to server at \"db\", port 5432 failed: Connection refused"
                                 << TArchiveFault::Unreachable;
        QTest::newRow("time-out") << "" << "connection to server at \"db\", port 5432 failed: timeout expired"
                                  << TArchiveFault::Unreachable;
        QTest::newRow("connection lost") << "" << "server closed the connection unexpectedly"
                                         << TArchiveFault::Unreachable;
        // 57P03 and 57P01 also give Unreachable, though the connection itself was made.
        QTest::newRow("starting up") << "57P03" << "FATAL:  the database system is starting up"
                                     << TArchiveFault::Unreachable;
        QTest::newRow("shut down") << "57P01" << "FATAL:  terminating connection due to administrator command"
                                   << TArchiveFault::Unreachable;
        QTest::newRow("no rights") << "42501" << "ERROR:  permission denied for table nconfig_entry"
                                   << TArchiveFault::NoRights;
        QTest::newRow("disk full") << "53100" << "ERROR:  could not extend file" << TArchiveFault::DiskFull;
        QTest::newRow("standby") << "25006" << "ERROR:  cannot execute INSERT in a read-only transaction"
                                 << TArchiveFault::ReadOnly;
        QTest::newRow("deadlock") << "40P01" << "ERROR:  deadlock detected" << TArchiveFault::Locked;
        QTest::newRow("anything else") << "22P02" << "ERROR:  invalid input syntax" << TArchiveFault::Failed;
    }
    void postgresFaults_fromTheServersWords() {
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(TArchiveFault, fault);
        // The text goes in as the database text, and the state as the native error code.
        const QSqlError sqlError(QStringLiteral("QPSQL: Unable to connect"), text, QSqlError::ConnectionError, state);
        TArchiveError error;
        SetSqlFault(&error, PostgresDialect(), sqlError, QStringLiteral("postgresql://db:5432/nconfig"));
        QCOMPARE(error.Fault, fault);
        // Only the first line of the server's text becomes the Detail.
        QCOMPARE(error.Detail, text.section(QLatin1Char('\n'), 0, 0));
    }

    // Entries made one after the other (a read and its write, files imported
    // together) keep their order, however fast they come.
    void entries_madeInTurnKeepTheirOrder() {
        QDateTime before;
        // Fifty entries made back to back: each TakenAt is later than the one before, and its text
        // form from ArchiveTimestamp reads back as the same time, so no fraction is lost on
        // storing.
        for (int i = 0; i < 50; ++i) {
            const TArchiveEntry entry = Entry(TArchiveOperation::Import, Identity("1"), "x");
            QVERIFY(!before.isValid() || entry.TakenAt > before);
            QCOMPARE(ArchiveTimeFromText(ArchiveTimestamp(entry.TakenAt)), entry.TakenAt);
            before = entry.TakenAt;
        }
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
            // Every stored configuration is replaced by a single zero byte behind the archive;
            // Entry must then answer Damaged, not hand these bytes out.
            QVERIFY(raw.exec(QStringLiteral("UPDATE nconfig_configuration SET bytes = X'00'")));
        }
        TArchive archive(SqliteAt(path));
        QVERIFY(!archive.Entry(entry.Id, &error));
        QCOMPARE(error.Fault, TArchiveFault::Damaged);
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
        // The file is readable and writable by its owner only (0600); both folders made for it get
        // 0700.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        for (const QString& folder : {dir.filePath("data"), dir.filePath("data/Nconfig")}) {
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        RawDatabase raw(location.Path);
        // The file is in WAL journal mode and carries the archive's application id.
        QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(raw.value(QStringLiteral("PRAGMA application_id")).toInt(), TSqliteBackend::kApplicationId);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath("data/Nconfig")).entryList({"*.new-*"}, QDir::Files), QStringList());
    }

    // A location not marked IsDefault gets no folders made: Record fails with NoFolder, and the
    // missing folder is still missing afterwards.
    void namedFolder_mustExist() {
        QTemporaryDir dir;
        TArchive archive(SqliteAt(dir.filePath(QStringLiteral("missing/a.sqlite"))));
        TArchiveError error;
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NoFolder);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // A query on a missing file answers empty with Missing and does not create the file.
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
            // Open(true) makes the file and brings it to the latest schema version.
            QVERIFY2(archive.Open(true, &error), qPrintable(QString::number(int(error.Fault)) + error.Detail));
            QCOMPARE(archive.SchemaVersion(), SqliteDialect().LatestVersion());
        }
        // The bytes just after creation; opening again at the latest version must leave the file
        // exactly as it was.
        QByteArray made = FileBytes(path);
        {
            TArchive archive(SqliteAt(path));
            QVERIFY(archive.Open(false, &error));
        }
        RawDatabase raw(path);
        // One row per migration, made once.
        QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM nconfig_schema")).toInt(),
                 SqliteDialect().LatestVersion());
        // The highest recorded version equals the latest, so no migration ran twice or was
        // skipped.
        QCOMPARE(raw.value(QStringLiteral("SELECT MAX(version) FROM nconfig_schema")).toInt(),
                 SqliteDialect().LatestVersion());
        QCOMPARE(FileBytes(path), made);
    }

    // An archive of the first schema, with an entry in it, is brought up to
    // date on opening: the search of the later schema finds what was there.
    void migrations_anOlderSchemaIsBroughtUpToDate() {
        // A migration from version 1 needs at least one later version.
        QVERIFY(SqliteDialect().LatestVersion() >= 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        TArchiveError error;
        {
            RawDatabase raw(path);
            QVERIFY(raw.ok());
            // The id marks the file as an archive; with the version-1 tables below, the archive
            // treats the file as its own, whereas the id alone is refused as foreign (see
            // foreignFile_isLeftExactlyAsItWas).
            QVERIFY(raw.exec(QStringLiteral("PRAGMA application_id = %1").arg(TSqliteBackend::kApplicationId)));
            QSqlDatabase db = raw.db();
            // Migrates an empty file only up to version 1, the schema the rows below fit.
            QVERIFY(MigrateArchive(db, SqliteDialect(), 1, path, &error));
            QVERIFY(raw.exec("INSERT INTO nconfig_device VALUES ('777')"));
            QVERIFY(raw.exec("INSERT INTO nconfig_configuration VALUES ('" + ArchiveSha256("x") + "', 1, X'78')"));
            // The values follow version 1's column order, as the INSERTs name no columns.
            QVERIFY(raw.exec("INSERT INTO nconfig_entry VALUES ('e1', '777', 'Dev: N05', 'Ver: 1.10', "
                             "'490154203237518', '00AB', '2024-01-02T03:04:05.000Z', 'read', 'anna', 'pc', "
                             "'1.0', '" +
                             ArchiveSha256("x") + "')"));
        }
        TArchive archive(SqliteAt(path));
        QVERIFY2(archive.Open(false, &error), qPrintable(error.Detail));
        QCOMPARE(archive.SchemaVersion(), SqliteDialect().LatestVersion());
        // "203237" is part of the old entry's IMEI; finding it shows the later search covers rows
        // made under version 1.
        const std::vector<TArchiveDevice> found = archive.Devices(QStringLiteral("203237"), -1, 0, &error);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].Device.Account, QStringLiteral("00AB"));
        QCOMPARE(archive.Entry(QStringLiteral("e1"), &error), std::nullopt); // ids are looked up by 8 or more
        // The entry is still found through its device's history.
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
            // A schema row with a version far beyond the latest, as a newer program would leave
            // it.
            QVERIFY(raw.exec(QStringLiteral(
                "INSERT INTO nconfig_schema VALUES (99, '2030-01-01T00:00:00.000Z', '9.0')")));
        }
        const QByteArray before = FileBytes(path);
        TArchive archive(SqliteAt(path));
        // Both writing and reading refuse with NewerSchema, with the version found in Detail, and
        // the file is not touched.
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
        // Rows build the file: 4096 bytes of text, an empty file, an SQLite file with a table of
        // its own, that file with the archive's application id, a folder and a FIFO.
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
            // Opening a FIFO for reading without a writer would block; the archive must refuse it
            // without waiting.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // Only a regular file has bytes to compare; for the folder and the FIFO only the names in
        // the folder are checked.
        const QByteArray before = QFileInfo(path).isFile() ? FileBytes(path) : QByteArray();
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        TArchive archive(SqliteAt(path));
        TArchiveError error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::Foreign);
        // Where names the path that was refused.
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
        // The archive waits up to 300 ms for a lock before it gives up.
        location.BusyTimeoutMs = 300;
        TArchive archive(location);
        QVERIFY2(archive.Open(true, &error), qPrintable(QString::number(int(error.Fault)) + error.Detail));
        RawDatabase other(path);
        // BEGIN IMMEDIATE takes the write lock on the other connection and keeps it until COMMIT.
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::Locked);
        // 250 rather than 300 leaves room for timer rounding, while still proving the archive
        // waited and did not fail at once.
        QVERIFY(clock.elapsed() >= 250);
        // Reading goes on while the other program writes.
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        // Once the lock is released the same archive writes again, with no reopening.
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
            // The page limit is set to the current page count, so any growth fails as on a full
            // disk; finish() frees the first result before the query runs again.
            QVERIFY(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        // An entry of 256 KiB cannot fit in the pages already there.
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("2"), QByteArray(256 * 1024, 'a')), &error));
        QCOMPARE(error.Fault, TArchiveFault::DiskFull);
        // The transaction went whole: no device without its entry.
        QVERIFY(!archive.Device(QStringLiteral("2"), &error));
        // The device "2" is not left behind without its entry; only device "1" remains.
        QCOMPARE(archive.Devices({}, -1, 0, &error).size(), std::size_t(1));
    }

    void readOnlyArchive_answersButIsNotWritten() {
        // Root can write a file whatever its mode bits say, so the test would not show anything.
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
        // Only the owner may read, and nobody may write.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        const QByteArray before = FileBytes(path);
        TArchive archive(SqliteAt(path));
        // Reading still works on the read-only file.
        QCOMPARE(archive.History(QStringLiteral("1"), &error).size(), std::size_t(1));
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "y"), &error));
        // Writing fails with ReadOnly, and the file's bytes stay the same.
        QCOMPARE(error.Fault, TArchiveFault::ReadOnly);
        QCOMPARE(FileBytes(path), before);
    }

    // --- the recorder's thread
    void recorder_keepsEntriesOnItsThreadAndAnswers() {
        QTemporaryDir dir;
        const TArchiveLocation location = SqliteAt(dir.filePath(QStringLiteral("a.sqlite")));
        int asked = 0;
        // The location is only asked for when first needed, and the lambda counts how often that
        // happens.
        auto* recorder = new TArchiveRecorder([&](TArchiveError*) {
            ++asked;
            return std::optional(location);
        });
        QVERIFY(!QFile::exists(location.Path)); // nothing before the first call
        QCOMPARE(asked, 0);
        QSignalSpy recorded(recorder, &TArchiveRecorder::Recorded);
        QSignalSpy summarized(recorder, &TArchiveRecorder::Summarized);
        const TArchiveEntry entry = Entry(TArchiveOperation::Write, Identity("42"), "x", QStringLiteral("dora"));
        // Without an archive yet, Summarize answers with no device and no error.
        recorder->Summarize(QStringLiteral("42")); // no archive yet: nothing, and no failure
        recorder->Record(entry);
        recorder->Summarize(QStringLiteral("42"));
        // The answers come by signal; once the second summary is in, the record before it is done
        // too, as the checks below expect.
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
        // Nothing is left waiting once the answers are in.
        QCOMPARE(recorder->Pending(), 0);
        // The location was asked for once for all three calls.
        QCOMPARE(asked, 1);

        // Entries handed over are kept before the recorder is gone.
        for (int i = 0; i < 20; ++i)
            recorder->Record(Entry(TArchiveOperation::Read, Identity("43"), QByteArray::number(i)));
        // Deleting the recorder waits until all twenty entries handed over are kept; a new archive
        // then finds them.
        delete recorder;
        TArchive archive(location);
        TArchiveError error;
        QCOMPARE(archive.History(QStringLiteral("43"), &error).size(), std::size_t(20));
    }

    void recorder_withoutArchiveSaysWhy() {
        TArchiveRecorder recorder([](TArchiveError* error) {
            // "off" gives a location of kind Off, an archive switched off.
            return ParseArchiveUrl(QStringLiteral("off"), error);
        });
        QSignalSpy recorded(&recorder, &TArchiveRecorder::Recorded);
        recorder.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"));
        // The answer comes at once, with no waiting, and tells why nothing was kept: Off.
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded[0][1].value<TArchiveError>().Fault, TArchiveFault::Off);
    }
};

// A QCoreApplication without a GUI is enough, and its event loop carries the recorder's signals.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
