#pragma once
// A private PostgreSQL server for the tests of the shared archive: initdb into
// a temporary folder, the server on a free loopback port with its Unix socket
// in that folder, run as the user "postgres" when the tests run as root (the
// server refuses root). Start it once per test executable and make a database
// per test where tests need to be apart.
//
// Logins over TCP need a password (the superuser's is kPassword), as on a real
// server; the tests' own set-up goes through the Unix socket without one.
//
// The cluster is stopped and its folder removed when the object goes, and by
// a watchdog process when the test executable dies first (a crash, a time-out
// of CTest): no server outlives its test.
//
// Outside CI a machine without the server skips these tests with a clear
// message; under CI (CI=true) that is a failure: REQUIRE_PG_CLUSTER.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <memory>

#include <pwd.h>
#include <unistd.h>

class TPgCluster {
public:
    static constexpr const char* kSuperuser = "nconfig_test";
    static constexpr const char* kPassword = "s3cret-Test-pw";

    struct TOptions {
        // Off for the tests (nothing to lose, and it is faster); on for a
        // benchmark that measures what a real server does.
        bool Fsync;
    };

    TPgCluster() = default;
    TPgCluster(const TPgCluster&) = delete;
    TPgCluster& operator=(const TPgCluster&) = delete;
    ~TPgCluster() { Remove(); }

    // Makes and starts the cluster; false with Error() set when this machine
    // cannot (no server installed, no user to run it as).
    bool Start(TOptions options = {false}) {
        m_options = options;
        const QString bin = ServerBinaries();
        if (bin.isEmpty())
            return Fail(QStringLiteral("no PostgreSQL server installed (Debian: apt-get install postgresql)"));
        m_initdb = QDir(bin).filePath(QStringLiteral("initdb"));
        m_pgctl = QDir(bin).filePath(QStringLiteral("pg_ctl"));
        m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("nconfig-pg-XXXXXX")));
        if (!m_dir->isValid())
            return Fail(QStringLiteral("no temporary folder"));
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (!user)
                return Fail(QStringLiteral("running as root, and there is no user \"postgres\" to run the server"));
            m_runAs = QStringLiteral("postgres");
            if (::chown(QFile::encodeName(m_dir->path()).constData(), user->pw_uid, user->pw_gid) != 0)
                return Fail(QStringLiteral("cannot give the temporary folder to postgres"));
        }
        StartWatchdog();
        {
            QFile pw(m_dir->filePath(QStringLiteral("pw")));
            if (!pw.open(QIODevice::WriteOnly) || pw.write(kPassword) < 0)
                return Fail(QStringLiteral("cannot write the password file"));
            pw.close();
            pw.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        if (!Run(m_initdb, {QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), QString::fromLatin1(kSuperuser),
                            QStringLiteral("--pwfile=") + m_dir->filePath(QStringLiteral("pw")),
                            QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                            QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                            QStringLiteral("--no-sync")},
                 120000))
            return false;
        QFile::remove(m_dir->filePath(QStringLiteral("pw")));
        m_port = FreePort();
        if (m_port <= 0)
            return Fail(QStringLiteral("no free port"));
        return StartServer();
    }

    // Stops the server (fast: connections are ended), and starts it again on
    // the same port.
    bool StopServer() { return m_running && Run(m_pgctl, {QStringLiteral("-D"), DataDir(), QStringLiteral("-w"),
                                                           QStringLiteral("-m"), QStringLiteral("fast"),
                                                           QStringLiteral("stop")}) && !(m_running = false); }
    bool StartServer() {
        QString settings = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2"
                                          " -c max_connections=60 -c shared_buffers=16MB")
                               .arg(m_port)
                               .arg(m_dir->path());
        if (!m_options.Fsync)
            settings += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        m_running = Run(m_pgctl, {QStringLiteral("-D"), DataDir(), QStringLiteral("-l"),
                                  m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                  QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), settings,
                                  QStringLiteral("start")},
                        90000);
        return m_running;
    }

    bool Running() const { return m_running; }
    QString Error() const { return m_error; }
    int Port() const { return m_port; }
    QString SocketDir() const { return m_dir ? m_dir->path() : QString(); }

    // The archive URL of a database on this server over loopback TCP.
    QString Url(const QString& database, const QString& user = QString::fromLatin1(kSuperuser)) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(m_port).arg(database);
    }

    // Runs statements as the superuser over the Unix socket (no password);
    // false with the server's words in Error() on the first that fails.
    bool Exec(const QString& database, const QStringList& statements) {
        bool ok = true;
        {
            QSqlDatabase db = Connection(database);
            QSqlQuery query(db);
            for (const QString& statement : statements)
                if (!query.exec(statement)) {
                    m_error = statement + QStringLiteral(": ") + query.lastError().text();
                    ok = false;
                    break;
                }
        }
        QSqlDatabase::removeDatabase(ConnectionName(database));
        return ok;
    }
    // The first value of the first row of a query, run as the superuser.
    QVariant Value(const QString& database, const QString& sql) {
        QVariant value;
        {
            QSqlDatabase db = Connection(database);
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
            else
                m_error = sql + QStringLiteral(": ") + query.lastError().text();
        }
        QSqlDatabase::removeDatabase(ConnectionName(database));
        return value;
    }
    // A new, empty database.
    bool CreateDatabase(const QString& name) {
        return Exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE \"%1\"").arg(name)});
    }

private:
    static QString ServerBinaries() {
        // Debian keeps them per major version, off the PATH.
        QString best;
        QVersionNumber bestVersion;
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString bin = root.filePath(version + QStringLiteral("/bin"));
            const QVersionNumber number = QVersionNumber::fromString(version);
            if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && number > bestVersion) {
                best = bin;
                bestVersion = number;
            }
        }
        if (best.isEmpty()) {
            const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
            if (!initdb.isEmpty())
                best = QFileInfo(initdb).absolutePath();
        }
        return best;
    }

    static int FreePort() {
        QTcpServer server;
        return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : -1;
    }

    QString DataDir() const { return m_dir->filePath(QStringLiteral("data")); }

    bool Fail(const QString& why) {
        m_error = why;
        return false;
    }

    bool Run(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir->path());
        if (m_runAs.isEmpty())
            process.start(program, arguments);
        else
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"),
                                                                  program} + arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return Fail(QFileInfo(program).fileName() + QStringLiteral(" did not finish"));
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            QString log;
            QFile file(m_dir->filePath(QStringLiteral("server.log")));
            if (file.open(QIODevice::ReadOnly))
                log = QString::fromUtf8(file.readAll().right(2000));
            return Fail(QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                        QString::fromUtf8(process.readAll()) + log);
        }
        return true;
    }

    // Stops the server and removes the folder once this process is gone,
    // however it went.
    void StartWatchdog() {
        const QString stop = (m_runAs.isEmpty() ? QString() : QStringLiteral("runuser -u %1 -- ").arg(m_runAs)) +
                             QStringLiteral("'%1' -D '%2' -m immediate stop").arg(m_pgctl, DataDir());
        const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                              "[ -d '%2' ] || exit 0; %3 >/dev/null 2>&1; rm -rf '%4'")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(DataDir(), stop, m_dir->path());
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    }

    void Remove() {
        if (!m_dir)
            return;
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith(QStringLiteral("pgcluster-")))
                QSqlDatabase::removeDatabase(name);
        if (m_running)
            Run(m_pgctl, {QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), QStringLiteral("immediate"),
                          QStringLiteral("-w"), QStringLiteral("stop")});
        m_running = false;
        m_dir.reset();
    }

    static QString ConnectionName(const QString& database) { return QStringLiteral("pgcluster-") + database; }
    QSqlDatabase Connection(const QString& database) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ConnectionName(database));
        db.setHostName(m_dir->path());
        db.setPort(m_port);
        db.setUserName(QString::fromLatin1(kSuperuser));
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open())
            m_error = db.lastError().text();
        return db;
    }

    TOptions m_options{false};
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_initdb;
    QString m_pgctl;
    QString m_runAs;
    QString m_error;
    int m_port = 0;
    bool m_running = false;
};

// In a test's initTestCase (or a test): a cluster that could not start skips
// the tests outside CI, and fails them under CI, where the server is installed.
#define REQUIRE_PG_CLUSTER(cluster)                                                                       \
    do {                                                                                                  \
        if (!(cluster).Running()) {                                                                       \
            const QByteArray why = "PostgreSQL tests need a server: " + (cluster).Error().toUtf8();       \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                      \
                QFAIL(why.constData());                                                                   \
            QSKIP(why.constData());                                                                       \
        }                                                                                                 \
    } while (false)
