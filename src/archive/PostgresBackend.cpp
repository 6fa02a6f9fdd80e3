/*
 * Opens a PostgreSQL archive connection through Qt's QPSQL driver and names it for messages.
 * Connect first checks that the driver is present. It then sets host, port, database, user and the
 * options from ConnectOptions, opens the connection, and lowers the notice level. Database errors
 * are turned into faults by the PostgreSQL dialect.
 */
#include "PostgresBackend.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

const QString kDriver = QStringLiteral("QPSQL");
// libpq's shortest connect_timeout.
constexpr int kMinConnectTimeout = 2;
// A connection whose server stopped answering is given up after this long.
constexpr int kUserTimeoutMs = 5000;

} // namespace

// Built only from user, host, port and database, so neither the URL's options nor a password
// appear in messages.
QString PostgresWhere(const TArchiveLocation& location) {
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(location.User);
    url.setHost(location.Host);
    url.setPort(location.Port);
    url.setPath(QLatin1Char('/') + location.Database);
    return url.toString();
}

QString TPostgresBackend::Where() const {
    return PostgresWhere(m_location);
}

QString TPostgresBackend::ConnectOptions() const {
    QStringList options{
        QStringLiteral("connect_timeout=%1").arg(std::max(m_location.ConnectTimeoutSeconds, kMinConnectTimeout)),
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=10"),
        QStringLiteral("keepalives_interval=2"),
        QStringLiteral("keepalives_count=3"),
        QStringLiteral("tcp_user_timeout=%1").arg(kUserTimeoutMs),
    };
    bool named = false;
    // The URL's own options follow the defaults, in the location's order.
    for (const auto& [key, value] : m_location.Options) {
        options << key + QLatin1Char('=') + value;
        named = named || key == QLatin1String("application_name");
    }
    // Nconfig is named only when the URL gave no application_name of its own.
    if (!named)
        options << QStringLiteral("application_name=Nconfig");
    return options.join(QLatin1Char(';'));
}

// The create flag is not used: a database without the schema is still connected, and the backend
// adopts empty databases.
bool TPostgresBackend::Connect(const QString& connectionName, bool /*create*/, TArchiveError* error) {
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        if (error) {
            error->Fault = TArchiveFault::UnsupportedScheme;
            error->Where = Where();
            error->Detail = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        }
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connectionName);
    db.setHostName(m_location.Host);
    db.setPort(m_location.Port);
    db.setDatabaseName(m_location.Database);
    db.setUserName(m_location.User);
    db.setConnectOptions(ConnectOptions());
    if (!db.open())
        return SetSqlFault(error, Dialect(), db.lastError(), Where());
    // Notices (a table that exists, a lock awaited) are the server's chatter,
    // not the user's business.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET client_min_messages = warning")))
        return SetSqlFault(error, Dialect(), query.lastError(), Where());
    return true;
}
