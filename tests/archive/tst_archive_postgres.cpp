// The shared archive on a real PostgreSQL server: a private cluster, started
// once for this executable, with a database per test where they must be apart.
//
// The executable is also its own helper process: "--write URL SERIAL N" keeps N
// entries, "--deliver URL SPOOL" delivers a spool (the concurrency and the
// interrupted delivery run real processes).

#include "Archive.h"
#include "ArchiveBehaviour.h"
#include "ArchiveLocation.h"
#include "ArchiveRecorder.h"
#include "ArchiveSpool.h"
#include "PgCluster.h"
#include "N_Language.h"
#include "PostgresBackend.h"
#include "RunTool.h"
#include "Texts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

// Every role the tests log in as, with its password (in the password file).
const QString kOwner = QStringLiteral("nconfig_owner");
// Tests the shared archive against a live PostgreSQL cluster that initTestCase starts once, giving
// each test that needs it a fresh database through NewDatabase or FreshArchive and a spool file
// named after the same counter. main first hands the arguments to RunHelper, and only when that
// returns -1 does the test object run; otherwise the process is a --write or --deliver helper that
// the tests start with StartHelper to get real concurrent or killable processes. Logins read their
// passwords from a private pgpass file, and tests that need another password override PGPASSWORD
// with Environment, since libpq prefers that variable to the file. Tests that stop the server
// create a ServerBack first so the next test finds it running again.
const QString kTechnician = QStringLiteral("anna");
// One password shared by the owner, the technician and the role "bare": written to pgpass in
// initTestCase, set on the README's roles by ALTER ROLE, and given to "bare" when it is created.
const QString kRolePassword = QStringLiteral("role-pw-7781");

// Aborts the whole executable with qFatal on a URL that does not parse, rather than failing one
// test; helper processes use it too, so a bad URL there ends the helper without an exit code of 0
// or 1.
TArchiveLocation Location(const QString& url, const QString& spool) {
    TArchiveError error;
    std::optional<TArchiveLocation> location = ParseArchiveUrl(url, &error);
    if (!location)
        qFatal("bad URL %s", qPrintable(url));
    location->SpoolPath = spool;
    return *location;
}

// Runs one scalar query on the given database through the cluster and reads the answer as a 64-bit
// integer, as the COUNT queries below need.
qint64 Count(TPgCluster& cluster, const QString& database, const QString& sql) {
    return cluster.Value(database, sql).toLongLong();
}

// Sets an environment variable for the life of the object.
class Environment {
public:
    // Records whether the variable was set and its old value before overwriting it, so the
    // destructor can tell "was unset" from "was empty"; m_name keeps the pointer it was given,
    // which is why callers pass string literals.
    Environment(const char* name, const QByteArray& value)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name)) {
        qputenv(name, value);
    }
    // Restores the earlier value or unsets the variable, also undoing any qputenv of the same name
    // made while the object lived (as the "database" case of the connect test does).
    ~Environment() {
        if (m_set)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_set;
    QByteArray m_before;
};

// The SQL an administrator runs, as the README gives it: its block after the
// line that names it, with psql's "\connect" switching the database.
QList<QPair<QString, QStringList>> ReadmeRoleSql() {
    // The README is found through the source directory fixed at build time; a missing file gives
    // an empty list, which the test then reports.
    QFile file(QStringLiteral(NCONFIG_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Only the first ```sql fence counts; the opening marker with its newline is 7 characters, so
    // the block's text starts at start + 7.
    const qsizetype start = text.indexOf(QStringLiteral("```sql\n"));
    // Searching from start + 6 (the fence's own newline) skips the opening backticks and finds the
    // closing fence; if start is -1 the search result is ignored by the check below.
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 6);
    if (start < 0 || end < 0)
        return {};
    // Statements before any "\connect" run in the "postgres" database, so the first step is always
    // that one, even with no statements.
    QList<QPair<QString, QStringList>> steps{{QStringLiteral("postgres"), {}}};
    QString statement;
    // Splits the text between the fences into lines; the closing fence itself is excluded by the
    // length end - start - 7.
    for (const QString& line : text.mid(start + 7, end - start - 7).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // SQL comment lines and blank lines are neither statements nor parts of one.
        if (trimmed.startsWith(QLatin1String("--")) || trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1String("\\connect "))) {
            // "\connect " is 9 characters, so mid(9) is the database name; later statements go to
            // this new step.
            steps.append({trimmed.mid(9).trimmed(), {}});
            continue;
        }
        // Lines are gathered until one ends in a semicolon, so a statement may span lines; text
        // after the last semicolon never becomes a statement.
        statement += line + QLatin1Char('\n');
        // The statement is trimmed and its final semicolon chopped, e.g. "CREATE ROLE a\n
        // LOGIN;\n" becomes "CREATE ROLE a\n  LOGIN", and is added to the current database's step.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            steps.last().second << statement.trimmed().chopped(1);
            statement.clear();
        }
    }
    return steps;
}

// Starts the server again at the end of a test that stopped it, whatever
// became of the test.
class ServerBack {
public:
    explicit ServerBack(TPgCluster& cluster) : m_cluster(cluster) {}
    // Runs when the test's scope ends, including the early return of a failed QVERIFY, and starts
    // the server only if it is not already running.
    ~ServerBack() {
        if (!m_cluster.Running())
            m_cluster.StartServer();
    }

private:
    TPgCluster& m_cluster;
};

// Runs `arguments` of this executable as a helper process.
QProcess* StartHelper(const QStringList& arguments) {
    // The caller owns the returned process; the tests hold it in a unique_ptr so it is deleted at
    // the end of the test.
    auto* process = new QProcess;
    // The helper's stderr goes straight to the test's stderr, so RunHelper's failure line shows up
    // in the test output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

} // namespace

class TestArchivePostgres : public TArchiveBehaviour {
    Q_OBJECT

    TPgCluster m_cluster;
    // Holds the pgpass file and every spool file; all of them go when the test object is
    // destroyed.
    QTemporaryDir m_folder;
    // Counter behind the database names t1, t2, …; SpoolFile reads it too, so a spool made right
    // after NewDatabase shares its number, and several helpers or archives given SpoolFile() in
    // one test share one spool file.
    int m_databases = 0;

    // A failed creation is only warned about; the name is still returned so the test fails at its
    // own checks against that database.
    QString NewDatabase() {
        const QString name = QStringLiteral("t%1").arg(++m_databases);
        if (!m_cluster.CreateDatabase(name))
            qWarning("%s", qPrintable(m_cluster.Error()));
        return name;
    }
    static TToolRun Cli(const QStringList& arguments) { return RunTool(QStringLiteral("nconfig-cli"), arguments); }
    QString SpoolFile() { return m_folder.filePath(QStringLiteral("spool-%1.sqlite").arg(m_databases)); }

protected:
    // Each call gives an empty database on the shared cluster and the spool file of the same
    // number.
    TArchiveLocation FreshArchive() override {
        const QString database = NewDatabase();
        return Location(m_cluster.Url(database), SpoolFile());
    }

private slots:
    // The translator is made before anything can produce a message; the QPSQL driver check guards
    // every later connection.
    void initTestCase() {
        CreateTranslator();
        m_cluster.Start();
        REQUIRE_PG_CLUSTER(m_cluster);
        QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
        // Passwords come from libpq's own password file, as a technician's do.
        const QString passfile = m_folder.filePath(QStringLiteral("pgpass"));
        // Each line follows libpq's host:port:database:user:password form, with "*" matching any
        // database; the superuser gets the cluster's password, the other two the shared role
        // password.
        QFile file(passfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const QString& user : {QString::fromLatin1(TPgCluster::kSuperuser), kOwner, kTechnician})
            file.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                           .arg(m_cluster.Port())
                           .arg(user, user == QLatin1String(TPgCluster::kSuperuser)
                                          ? QString::fromLatin1(TPgCluster::kPassword)
                                          : kRolePassword)
                           .toUtf8());
        file.close();
        // libpq ignores a password file that group or others may read, so it must be owner-only.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        qputenv("PGPASSFILE", QFile::encodeName(passfile));
        // Unset so that libpq falls back to the file; an inherited PGPASSWORD would take
        // precedence over it.
        qunsetenv("PGPASSWORD");
    }

    // --- the schema
    void firstUse_makesTheSchemaOnceWhateverTheRace() {
        // Four helpers with serials S0 to S3 write one entry each to the same database and share
        // one spool file, so exactly 4 entries and one row per schema version are expected.
        const TArchiveLocation location = FreshArchive();
        // Four programs open the empty database at once: one makes the schema.
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < 4; ++i)
            writers.emplace_back(StartHelper({QStringLiteral("--write"), location.Url, QStringLiteral("S%1").arg(i),
                                              QStringLiteral("1"), SpoolFile()}));
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }
        // nconfig_schema holds one row per applied version, so its count equals the latest version
        // only if no step ran twice.
        const QString database = location.Database;
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_schema")),
                 qint64(PostgresDialect().LatestVersion()));
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")), qint64(4));
        // PostgreSQL's own types: times and bytes.
        QCOMPARE(m_cluster.Value(database, QStringLiteral("SELECT data_type FROM information_schema.columns"
                                                          " WHERE table_name = 'nconfig_entry'"
                                                          " AND column_name = 'taken_at'"))
                     .toString(),
                 QStringLiteral("timestamp with time zone"));
        QCOMPARE(m_cluster.Value(database, QStringLiteral("SELECT data_type FROM information_schema.columns"
                                                          " WHERE table_name = 'nconfig_configuration'"
                                                          " AND column_name = 'bytes'"))
                     .toString(),
                 QStringLiteral("bytea"));
        // Opened again: nothing to do.
        TArchive archive(location);
        TArchiveError error;
        // Opening once more without the flag must leave the version rows as they are.
        QVERIFY2(archive.Open(false, &error), qPrintable(error.Detail));
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_schema")),
                 qint64(PostgresDialect().LatestVersion()));
    }

    void newerSchema_isLeftAlone() {
        // Open(true) makes the schema first, so the row for version 99 lands in an existing table.
        const TArchiveLocation location = FreshArchive();
        TArchiveError error;
        {
            TArchive archive(location);
            QVERIFY2(archive.Open(true, &error), qPrintable(error.Detail));
        }
        // A version above the latest the code knows makes the database look newer than the tool.
        QVERIFY(m_cluster.Exec(location.Database, {QStringLiteral("INSERT INTO nconfig_schema VALUES"
                                                                  " (99, now(), '9.0')")}));
        TArchive archive(location);
        // Recording must refuse, report the newer version number as the detail and store nothing
        // on the server.
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NewerSchema);
        QCOMPARE(error.Detail, QStringLiteral("99"));
        QCOMPARE(Count(m_cluster, location.Database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")),
                 qint64(0));
    }

    // --- the administrator's role that may only add and read
    void restrictedRole_addsAndReadsWithTheReadmesSql() {
        // Each step pairs a database with its statements, run in order.
        const QList<QPair<QString, QStringList>> steps = ReadmeRoleSql();
        // At least the "postgres" step and one "\connect" step are needed for the README's SQL to
        // count as given.
        QVERIFY2(steps.size() >= 2, "the README gives the administrator's SQL in an ```sql block");
        for (const auto& [database, statements] : steps)
            QVERIFY2(m_cluster.Exec(database, statements), qPrintable(m_cluster.Error()));
        // The README makes the roles; their passwords are set here so that they match the pgpass
        // lines written in initTestCase.
        QVERIFY(m_cluster.Exec(QStringLiteral("postgres"),
                               {QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(kOwner, kRolePassword),
                                QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(kTechnician, kRolePassword)}));
        const QString spool = m_folder.filePath(QStringLiteral("spool-roles.sqlite"));
        // The technician and the owner below share this spool, so whatever the technician could
        // not deliver is there to be sent later.
        const TArchiveLocation technician = Location(m_cluster.Url(QStringLiteral("nconfig"), kTechnician), spool);
        TArchiveError error;

        // Before the administrator made the schema: the technician may not,
        // and the entry waits on this computer.
        const TArchiveEntry early = Entry(TArchiveOperation::Read, Identity("100"), Configuration("0001"));
        {
            TArchive archive(technician);
            // With no schema yet the entry cannot go in, so it is kept locally, with exactly one
            // waiting.
            QVERIFY(!archive.Record(early, &error));
            QCOMPARE(error.Fault, TArchiveFault::NoSchema);
            QVERIFY(error.KeptLocally);
            QCOMPARE(error.Waiting, qint64(1));
        }
        {
            // Only the owner may make the schema; Open(true) does it here.
            TArchive owner(Location(m_cluster.Url(QStringLiteral("nconfig"), kOwner), spool));
            QVERIFY2(owner.Open(true, &error), qPrintable(error.Detail));
        }
        TArchive archive(technician);
        const TArchiveEntry later = Entry(TArchiveOperation::Write, Identity("100"), Configuration("0002"));
        // This record succeeds and must also deliver the early entry first, leaving nothing
        // waiting and two entries in the device's history.
        QVERIFY2(archive.Record(later, &error), qPrintable(error.Detail));
        QCOMPARE(archive.Waiting(&error), qint64(0)); // the early one went first
        QCOMPARE(archive.History(QStringLiteral("100"), &error).size(), std::size_t(2));
        QCOMPARE(archive.Entry(early.Id, &error)->Configuration, Configuration("0001"));
        // A filter of "10" finds the one device "100"; recording "later" once more must also
        // succeed, since a second delivery must not need an UPDATE this role lacks.
        QCOMPARE(archive.Devices(QStringLiteral("10"), -1, 0, &error).size(), std::size_t(1));
        // Delivering an entry again is no update.
        QVERIFY(archive.Record(later, &error));

        // What the role may not do, the tool never needs.
        QSqlDatabase db = archive.Database();
        // Reuses the archive's own connection, logged in as the technician, to try what the role
        // was not granted.
        QSqlQuery query(db);
        for (const QString& sql : {QStringLiteral("UPDATE nconfig_entry SET operator = 'x'"),
                                   QStringLiteral("DELETE FROM nconfig_entry"),
                                   QStringLiteral("CREATE TABLE nconfig_other (x INTEGER)")}) {
            QVERIFY2(!query.exec(sql), qPrintable(sql));
            // 42501 is PostgreSQL's SQLSTATE for insufficient privilege, so each statement fails
            // for want of rights rather than for some other error.
            QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
        }
    }

    void noRights_isSaidAsSuch() {
        // The default login makes the schema and one entry, so only the rights are missing for
        // "bare".
        const TArchiveLocation owner = FreshArchive();
        TArchiveError error;
        {
            TArchive archive(owner);
            QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        }
        // A login that may connect but was granted nothing on the tables.
        QVERIFY(m_cluster.Exec(QStringLiteral("postgres"),
                               {QStringLiteral("CREATE ROLE bare LOGIN PASSWORD '%1'").arg(kRolePassword)}));
        // pgpass has no line for "bare", so its password comes from PGPASSWORD for the rest of the
        // test.
        Environment password("PGPASSWORD", kRolePassword.toUtf8());
        // SpoolFile() gives the same file as the owner's location, since no database was made in
        // between.
        TArchive archive(Location(m_cluster.Url(owner.Database, QStringLiteral("bare")), SpoolFile()));
        QVERIFY(archive.Devices({}, -1, 0, &error).empty());
        QCOMPARE(error.Fault, TArchiveFault::NoRights);
        // The error must name the database where the rights were missing.
        QVERIFY(error.Where.contains(owner.Database));
    }

    // --- what goes wrong when connecting
    void connectFailures_nameServerAndDatabaseNeverThePassword_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<TArchiveFault>("fault");
        QTest::newRow("wrong password") << "password" << TArchiveFault::LoginRefused;
        QTest::newRow("unknown role") << "role" << TArchiveFault::LoginRefused;
        QTest::newRow("no such database") << "database" << TArchiveFault::NoDatabase;
        QTest::newRow("nobody listening") << "refused" << TArchiveFault::Unreachable;
    }
    void connectFailures_nameServerAndDatabaseNeverThePassword() {
        // "what" picks which part of the connection is wrong: the password, the role, the database
        // or the port.
        QFETCH(QString, what);
        QFETCH(TArchiveFault, fault);
        // A wrong password passed through PGPASSWORD, which overrides the pgpass file, so the same
        // secret can be looked for in the error afterwards.
        const QByteArray secret = "Wr0ng-Pw-4471";
        Environment password("PGPASSWORD", secret);
        // By default the right role and database with the wrong password; the "role" and
        // "database" cases change the URL instead.
        QString url = m_cluster.Url(QStringLiteral("postgres"));
        if (what == QLatin1String("role"))
            url = m_cluster.Url(QStringLiteral("postgres"), QStringLiteral("nobody_here"));
        else if (what == QLatin1String("database"))
            url = m_cluster.Url(QStringLiteral("no_such_db"));
        // Listening on port 0 takes a free port; closing the server at once leaves that port with
        // nobody on it, so the connection is refused.
        QTcpServer closed; // a port nobody listens on: taken, then let go
        if (what == QLatin1String("refused")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            const quint16 port = closed.serverPort();
            closed.close();
            url = QStringLiteral("postgresql://someone@127.0.0.1:%1/nconfig").arg(port);
        }
        // With the right password the failure can only come from the database name.
        if (what == QLatin1String("database")) // the right password, a wrong name
            qputenv("PGPASSWORD", TPgCluster::kPassword);
        // Open(true) must fail with the expected fault for every case.
        TArchive archive(Location(url, SpoolFile()));
        TArchiveError error;
        QVERIFY(!archive.Open(true, &error));
        QCOMPARE(error.Fault, fault);
        QVERIFY2(error.Where.startsWith(QStringLiteral("postgresql://")), qPrintable(error.Where));
        QVERIFY(error.Where.contains(QStringLiteral("127.0.0.1:")));
        QVERIFY(error.Where.endsWith(QLatin1Char('/') + ParseArchiveUrl(url)->Database));
        // Neither the wrong password nor the real one may appear in the detail.
        QVERIFY(!error.Detail.contains(QString::fromLatin1(secret)));
        QVERIFY(!error.Detail.contains(QString::fromLatin1(TPgCluster::kPassword)));
    }

    // A server that takes the connection and never answers holds nobody for
    // longer than the bound.
    void silentServer_isGivenUpWithinTheBound() {
        // Listening, never accepting: the system completes the handshake and
        // the server then says nothing.
        QTcpServer silent;
        // The server never accepts, but the system completes the handshake for the pending
        // connection, so the client waits for an answer that never comes.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        TArchiveLocation location =
            Location(QStringLiteral("postgresql://someone@127.0.0.1:%1/nconfig").arg(silent.serverPort()), SpoolFile());
        // A 2-second bound; the check against 4000 ms leaves room for scheduling and the local
        // spool write.
        location.ConnectTimeoutSeconds = 2;
        TArchive archive(location);
        TArchiveError error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "x"), &error));
        // Measures the whole Record, connection attempt and local keeping together.
        const qint64 took = clock.elapsed();
        QCOMPARE(error.Fault, TArchiveFault::Unreachable);
        QVERIFY(error.KeptLocally);
        QVERIFY2(took < 4000, qPrintable(QString::number(took)));
        // The next entry of the same command does not wait for it again.
        clock.restart();
        // A second record on the same archive must not wait out the bound again, so it is held to
        // under 1000 ms.
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity("1"), "y"), &error));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(error.Fault, TArchiveFault::Unreachable);
        QVERIFY(error.KeptLocally);
        // Both entries now wait; a location parsed from a URL with no timeout of its own gets
        // connect_timeout=5 in the backend's options.
        QCOMPARE(error.Waiting, qint64(2));
        // The default bound is the one the tool uses.
        QVERIFY(TPostgresBackend(ParseArchiveUrl(QStringLiteral("postgresql://h/d")).value())
                    .ConnectOptions()
                    .contains(QStringLiteral("connect_timeout=5")));
    }

    // --- the spool
    void spool_serverStoppedMidCommandThenStartedThenDelivered() {
        // The first entry goes in while the server runs, so the archive already has an open
        // connection when the server stops.
        const TArchiveLocation location = FreshArchive();
        const QString database = location.Database;
        TArchive archive(location);
        TArchiveError error;
        const TArchiveEntry before = Entry(TArchiveOperation::Read, Identity("77"), Configuration("0001"));
        QVERIFY2(archive.Record(before, &error), qPrintable(error.Detail));

        // Created before the stop so the server is restarted even if a check below fails early.
        ServerBack back(m_cluster);
        QVERIFY2(m_cluster.StopServer(), qPrintable(m_cluster.Error()));
        const TArchiveEntry first = Entry(TArchiveOperation::Write, Identity("77"), Configuration("0002"));
        const TArchiveEntry second = Entry(TArchiveOperation::Read, Identity("78"), Configuration("0002"));
        // Each entry recorded while the server is down is kept locally, counting 1 and then 2
        // waiting.
        QVERIFY(!archive.Record(first, &error));
        QCOMPARE(error.Fault, TArchiveFault::Unreachable);
        QVERIFY(error.KeptLocally);
        QCOMPARE(error.Waiting, qint64(1));
        QVERIFY(!archive.Record(second, &error));
        QCOMPARE(error.Waiting, qint64(2));
        // Delivering with the server down fails and leaves both entries in the spool.
        QVERIFY(!archive.DeliverWaiting(nullptr, &error));
        QCOMPARE(archive.Waiting(&error), qint64(2));
        // The restart breaks the archive's earlier connection; the delivery below must open a new
        // one.
        QVERIFY2(m_cluster.StartServer(), qPrintable(m_cluster.Error()));

        // The connection the stop dropped is opened anew; the waiting entries go.
        TArchive::TDelivery delivery;
        // Both waiting entries arrive, leaving 3 entries in all, with the first one's id stored
        // once.
        QVERIFY2(archive.DeliverWaiting(&delivery, &error), qPrintable(error.Detail));
        QCOMPARE(delivery.Delivered, qint64(2));
        QCOMPARE(delivery.Waiting, qint64(0));
        // "0001" and "0002" are the only configurations among the three entries, so the two that
        // share "0002" must share one nconfig_configuration row as well.
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")), qint64(3));
        QCOMPARE(Count(m_cluster, database,
                       QStringLiteral("SELECT COUNT(*) FROM nconfig_entry WHERE id = '%1'").arg(first.Id)),
                 qint64(1));
        // Identical bytes stay one row on the server too.
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_configuration")), qint64(2));
        // The time of the entry comes from when it was taken, not from when it was delivered.
        QCOMPARE(archive.Entry(second.Id, &error)->TakenAt, second.TakenAt);
        // The spool is empty, and stays a valid, private archive file.
        TArchiveError spoolError;
        // A separate error object shows that reading the empty spool sets no error at all.
        QCOMPARE(archive.Waiting(&spoolError), qint64(0));
        QVERIFY(!spoolError.IsSet());
        // Neither group nor others may read the spool file.
        QCOMPARE(QFileInfo(location.SpoolPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void spool_deliveredAtTheNextSuccessfulUse() {
        // The spool is filled directly and closed, as if an earlier command had left three entries
        // behind.
        const TArchiveLocation location = FreshArchive();
        {
            // Entries an earlier command kept here.
            TArchiveSpool spool(location);
            TArchiveError error;
            for (int i = 0; i < 3; ++i)
                QVERIFY(spool.Keep(Entry(TArchiveOperation::Read, Identity("5"), QByteArray::number(i)), nullptr,
                                   &error));
        }
        TArchive archive(location);
        TArchiveError error;
        // One successful record delivers the waiting entries as well, so nothing waits and device
        // "5" has 3 + 1 = 4 entries.
        QVERIFY(archive.Record(Entry(TArchiveOperation::Write, Identity("5"), "new"), &error));
        QCOMPARE(archive.Waiting(&error), qint64(0));
        QCOMPARE(archive.History(QStringLiteral("5"), &error).size(), std::size_t(4));
    }

    // A delivery stopped at its worst moment (the batch stored on the server,
    // not yet removed here) and run again stores every entry once; so does a
    // delivering process killed anywhere.
    void spool_interruptedDeliveryStoresEveryEntryOnce() {
        const TArchiveLocation location = FreshArchive();
        // Three full batches and 17 more, so the delivery needs four batches with a partial last
        // one.
        constexpr int kEntries = 3 * TArchiveSpool::kBatch + 17;
        QStringList ids;
        {
            TArchiveSpool spool(location);
            TArchiveError error;
            for (int i = 0; i < kEntries; ++i) {
                const TArchiveEntry entry =
                    Entry(TArchiveOperation::Read, Identity(QString::number(i % 7)), QByteArray::number(i % 50));
                ids << entry.Id;
                QVERIFY(spool.Keep(entry, nullptr, &error));
            }
        }
        TArchive archive(location);
        TArchiveError error;
        TArchive::TDelivery delivery;
        // The callback returns false after the first batch, which stops the delivery once that
        // batch is on the server but before it is removed from the spool.
        QVERIFY(!archive.DeliverWaiting(&delivery, &error, [](const TArchive::TDelivery&) { return false; }));
        // One batch was stored, yet all entries still wait here: the state in which a second
        // delivery could store entries twice.
        QCOMPARE(delivery.Delivered, qint64(TArchiveSpool::kBatch));
        QCOMPARE(delivery.Waiting, qint64(kEntries)); // the batch stayed here as well

        // A delivering process killed while it works, then run to the end.
        std::unique_ptr<QProcess> killed(StartHelper({QStringLiteral("--deliver"), location.Url, location.SpoolPath}));
        // The helper delivers from the same spool in its own process.
        QVERIFY(killed->waitForStarted());
        // Waits until the server holds more than one batch, meaning the helper stored at least one
        // batch beyond the first, or until the helper has ended; the wait gives up after 30
        // seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return Count(m_cluster, location.Database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")) >
                           TArchiveSpool::kBatch ||
                       killed->state() == QProcess::NotRunning;
            },
            30000));
        // The helper must still be running so that the SIGKILL lands part-way through its
        // delivery; SIGKILL gives it no chance to clean up.
        QCOMPARE(killed->state(), QProcess::Running); // half-way, not done
        ::kill(pid_t(killed->processId()), SIGKILL);
        // Collects the killed process before the last delivery starts.
        killed->waitForFinished();

        // The final delivery runs after both interruptions and must leave nothing waiting.
        QVERIFY2(archive.DeliverWaiting(&delivery, &error), qPrintable(error.Detail));
        QCOMPARE(delivery.Waiting, qint64(0));
        // As many rows as entries and as many distinct ids: no entry is missing and none is stored
        // twice.
        QCOMPARE(Count(m_cluster, location.Database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")),
                 qint64(kEntries));
        QCOMPARE(Count(m_cluster, location.Database, QStringLiteral("SELECT COUNT(DISTINCT id) FROM nconfig_entry")),
                 qint64(kEntries));
        // Configurations cycle through i % 50, so exactly 50 distinct configurations exist.
        QCOMPARE(Count(m_cluster, location.Database, QStringLiteral("SELECT COUNT(*) FROM nconfig_configuration")),
                 qint64(50));
        // The last entry kept (i = kEntries - 1) must carry the configuration (kEntries - 1) % 50.
        QCOMPARE(archive.Entry(ids.last(), &error)->Configuration, QByteArray::number((kEntries - 1) % 50));
    }

    // The window's recorder tells how many entries wait, after each entry and
    // when asked, without reaching for the server to count.
    void recorder_tellsWhatWaits() {
        // The server is stopped before the recorder is made, so every entry has to be kept
        // locally.
        TArchiveLocation location = FreshArchive();
        ServerBack back(m_cluster);
        QVERIFY(m_cluster.StopServer());
        // The recorder asks this function for the location each time it needs one; it always
        // succeeds here.
        TArchiveRecorder recorder([&](TArchiveError*) { return std::optional(location); });
        QSignalSpy waiting(&recorder, &TArchiveRecorder::WaitingChanged);
        QSignalSpy recorded(&recorder, &TArchiveRecorder::Recorded);
        // One count and two records are asked for; each gives one WaitingChanged, three in all.
        recorder.CountWaiting();
        recorder.Record(Entry(TArchiveOperation::Read, Identity("9"), "a"));
        recorder.Record(Entry(TArchiveOperation::Read, Identity("9"), "b"));
        // The signals arrive later, not during the calls, so the test waits up to 20 seconds for
        // all three.
        QVERIFY(QTest::qWaitFor([&] { return waiting.size() == 3; }, 20000));
        QCOMPARE(waiting[0][0].toLongLong(), qint64(0));
        QCOMPARE(waiting[1][0].toLongLong(), qint64(1));
        QCOMPARE(waiting[2][0].toLongLong(), qint64(2));
        // The second Recorded signal carries the error of the second entry, which says it was kept
        // locally.
        QVERIFY(recorded[1][1].value<TArchiveError>().KeptLocally);
    }

    // --- the command line
    // The administrator makes the schema; entries kept on this computer while
    // the server was away wait until archive sync delivers them.
    void cli_initThenSyncDeliversWhatWaits() {
        // The tool is a separate build target; without it the test is skipped rather than failed.
        if (!QFile::exists(ToolPath(QStringLiteral("nconfig-cli"))))
            QSKIP("nconfig-cli not built");
        const QString database = NewDatabase();
        const QString url = m_cluster.Url(database);
        // The spool the tool uses: the default one, in the data folder.
        const TArchiveLocation location = ParseArchiveUrl(url).value();
        const QString where = PostgresWhere(location);
        // init prints the ready message with the server location and the latest schema version.
        TToolRun run = Cli({"archive", "init", "--archive", url});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), ConsoleText("ArchiveReady").arg(where).arg(PostgresDialect().LatestVersion()));
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_schema")),
                 qint64(PostgresDialect().LatestVersion()));
        // A second init on a made schema must also succeed.
        QCOMPARE(Cli({"archive", "init", "--archive", url}).exitCode, 0); // again: nothing to do

        const TArchiveEntry entry = Entry(TArchiveOperation::Write, Identity("CLI-1"), Configuration("0ABC"));
        {
            // Two entries are put straight into the default spool, as if kept while the server was
            // away.
            TArchiveSpool spool(location);
            TArchiveError error;
            for (const TArchiveEntry& kept : {entry, Entry(TArchiveOperation::Read, Identity("CLI-2"), "x")})
                QVERIFY(spool.Keep(kept, nullptr, &error));
        }
        {
            ServerBack back(m_cluster);
            QVERIFY(m_cluster.StopServer());
            // sync with the server down exits with 1 and says two entries still wait.
            run = Cli({"archive", "sync", "--archive", url});
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(ConsoleText("ArchiveStillWaiting").arg(2)), qPrintable(run.err));
        }
        // The server was restarted when the block ended, so this sync delivers both.
        run = Cli({"archive", "sync", "--archive", url});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), ConsoleText("ArchiveDelivered").arg(2).arg(where));
        TArchive archive(location);
        TArchiveError error;
        QCOMPARE(archive.Entry(entry.Id, &error)->Configuration, Configuration("0ABC"));
        QCOMPARE(archive.Waiting(&error), qint64(0));
        // A third sync has nothing left to deliver and reports 0.
        run = Cli({"archive", "sync", "--archive", url});
        QCOMPARE(run.out.trimmed(), ConsoleText("ArchiveDelivered").arg(0).arg(where));
    }

    void cli_refusals_nameServerAndDatabaseNeverThePassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("key");
        // The superuser with a wrong password is refused at login.
        QTest::newRow("wrong password") << TPgCluster::kSuperuser << "ArchiveLoginRefused";
        // "bare" logs in with its right password but can neither find nor make the schema in a new
        // database.
        QTest::newRow("no schema and no right to make it") << "bare" << "ArchiveNoSchema";
    }
    void cli_refusals_nameServerAndDatabaseNeverThePassword() {
        QFETCH(QString, user);
        QFETCH(QString, key);
        if (!QFile::exists(ToolPath(QStringLiteral("nconfig-cli"))))
            QSKIP("nconfig-cli not built");
        // "bare" gets its real password, so the refusal comes from the missing schema, not from
        // the login.
        const QByteArray secret = user == QLatin1String("bare") ? kRolePassword.toUtf8() : QByteArray("Wr0ng-Pw-4471");
        const QString database = NewDatabase();
        // The role is made only if missing, because the cluster outlives each test and
        // noRights_isSaidAsSuch may have made it already.
        QVERIFY(m_cluster.Exec(QStringLiteral("postgres"),
                               {QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'bare')"
                                               " THEN CREATE ROLE bare LOGIN PASSWORD '%1'; END IF; END $$")
                                    .arg(kRolePassword)}));
        // The password reaches the tool through PGPASSWORD, which the tool's process inherits.
        Environment password("PGPASSWORD", secret);
        const QString url = m_cluster.Url(database, user);
        const TToolRun run = Cli({"archive", "init", "--archive", url});
        QCOMPARE(run.exitCode, 1);
        const QString where = PostgresWhere(ParseArchiveUrl(url).value());
        // The refusal's message is filled with the server and database location.
        QVERIFY2(run.err.contains(ConsoleText(key).arg(where)), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("127.0.0.1:%1/%2").arg(m_cluster.Port()).arg(database)),
                 qPrintable(run.err));
        // The secret must appear in neither output stream.
        QVERIFY(!run.err.contains(QString::fromUtf8(secret)));
        QVERIFY(!run.out.contains(QString::fromUtf8(secret)));
    }

    // --- many writers at once
    void concurrency_eightProcessesOf500Entries() {
        const TArchiveLocation location = FreshArchive();
        {
            // The schema is made before the writers start, so they race only for device and
            // configuration rows.
            TArchive archive(location);
            TArchiveError error;
            QVERIFY2(archive.Open(true, &error), qPrintable(error.Detail));
        }
        // 8 × 500 = 4000 entries; with serial "shared" each helper writes devices i % 10 and
        // configurations i % 20.
        constexpr int kProcesses = 8;
        constexpr int kEach = 500;
        std::vector<std::unique_ptr<QProcess>> writers;
        // Every process writes the same devices, to race for their rows.
        for (int i = 0; i < kProcesses; ++i)
            writers.emplace_back(StartHelper({QStringLiteral("--write"), location.Url, QStringLiteral("shared"),
                                              QString::number(kEach), SpoolFile()}));
        // Each helper gets 4 minutes and must end normally with exit code 0.
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(240000));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        const QString database = location.Database;
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_entry")),
                 qint64(kProcesses * kEach));
        // All processes write the same 10 serials and 20 configurations, so duplicates would show
        // as more rows.
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_device")), qint64(10));
        QCOMPARE(Count(m_cluster, database, QStringLiteral("SELECT COUNT(*) FROM nconfig_configuration")), qint64(20));
        TArchiveError error;
        TArchive archive(location);
        // All eight helpers share one spool, and it must be empty: no entry had to wait.
        QCOMPARE(archive.Waiting(&error), qint64(0)); // nothing had to wait
    }
};

// The helper processes.
int RunHelper(const QStringList& arguments) {
    // arguments[0] is the program, so "--write" needs six items: program, flag, URL, serial
    // prefix, count and spool.
    if (arguments.size() >= 6 && arguments[1] == QLatin1String("--write")) {
        // --write URL SERIAL-PREFIX N SPOOL: N entries over 10 devices and 20
        // configurations (SERIAL-PREFIX "shared": the same for every process).
        TArchive archive(Location(arguments[2], arguments[5]));
        // A count that is not a number reads as 0, and then no entry is written and the helper
        // exits with 0.
        const int count = arguments[4].toInt();
        for (int i = 0; i < count; ++i) {
            // "shared" spreads entries over serials "0" to "9"; any other prefix is used as the
            // serial of every entry.
            const QString serial = arguments[3] == QLatin1String("shared") ? QString::number(i % 10)
                                                                            : arguments[3];
            TArchiveError error;
            // The first entry that cannot be recorded ends the helper with 1, after its index,
            // fault and detail are printed to stderr.
            if (!archive.Record(Entry(TArchiveOperation::Read, Identity(serial), QByteArray::number(i % 20)), &error)) {
                std::fprintf(stderr, "entry %d: %d %s\n", i, int(error.Fault), qPrintable(error.Detail));
                return 1;
            }
        }
        return 0;
    }
    // "--deliver URL SPOOL" delivers what waits in the spool and exits with 0 on success and 1 on
    // failure.
    if (arguments.size() >= 4 && arguments[1] == QLatin1String("--deliver")) {
        TArchive archive(Location(arguments[2], arguments[3]));
        TArchiveError error;
        return archive.DeliverWaiting(nullptr, &error) ? 0 : 1;
    }
    // -1 tells main that these arguments ask for no helper.
    return -1;
}

// The application object comes first because the helpers and the tests both use Qt.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A helper's result, 0 or 1, becomes the process's exit code.
    const int helper = RunHelper(app.arguments());
    if (helper >= 0)
        return helper;
    // The original argc and argv go to QTest, so its own command-line options still work.
    TestArchivePostgres test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archive_postgres.moc"
