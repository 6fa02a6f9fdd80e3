#include "ArchiveSchema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kSchemaTable = QStringLiteral("nconfig_schema");

// SQLite's result codes (the low byte of an extended code).
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoErr = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADb = 26,
};

TArchiveFault ClassifySqlite(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok)
        return TArchiveFault::Failed;
    switch (code) {
    case SqliteBusy:
    case SqliteLocked: return TArchiveFault::Locked;
    case SqliteReadOnly: return TArchiveFault::ReadOnly;
    case SqliteFull: return TArchiveFault::DiskFull;
    case SqliteCantOpen: return TArchiveFault::CannotOpen;
    case SqliteNotADb:
    case SqliteCorrupt: return TArchiveFault::Foreign;
    default: return TArchiveFault::Failed;
    }
}

// The types a kind of database keeps times, counts and bytes in, and the few
// words in which the kinds differ: the options of a table that is only its
// key, and the expression of a line break.
struct TColumnTypes {
    const char* Time;
    const char* Count;
    const char* Bytes;
    const char* KeyTable;
    const char* LineBreak;
};

// The migrations, the same for every kind but for the column types.
std::vector<QStringList> MakeMigrations(const TColumnTypes& types) {
    const auto sql = [&](const char* text) {
        return QString::fromLatin1(text)
            .replace(QLatin1String("$TIME"), QLatin1String(types.Time))
            .replace(QLatin1String("$COUNT"), QLatin1String(types.Count))
            .replace(QLatin1String("$BYTES"), QLatin1String(types.Bytes))
            .replace(QLatin1String("$KEYTABLE"), QLatin1String(types.KeyTable))
            .replace(QLatin1String("$LF"), QLatin1String(types.LineBreak));
    };
    std::vector<QStringList> migrations;
    // 1: the entries, the devices they belong to and the configurations they hold.
    migrations.push_back({
        sql("CREATE TABLE nconfig_schema ("
            " version INTEGER PRIMARY KEY,"
            " applied_at $TIME NOT NULL,"
            " tool_version TEXT NOT NULL)"),
        sql("CREATE TABLE nconfig_device ("
            " serial TEXT PRIMARY KEY)"),
        sql("CREATE TABLE nconfig_configuration ("
            " sha256 TEXT PRIMARY KEY,"
            " size $COUNT NOT NULL,"
            " bytes $BYTES NOT NULL)"),
        sql("CREATE TABLE nconfig_entry ("
            " id TEXT PRIMARY KEY,"
            " serial TEXT NOT NULL REFERENCES nconfig_device (serial),"
            " model TEXT NOT NULL,"
            " version TEXT NOT NULL,"
            " imei TEXT NOT NULL,"
            " account TEXT NOT NULL,"
            " taken_at $TIME NOT NULL,"
            " operation TEXT NOT NULL"
            "  CHECK (operation IN ('read', 'write', 'restore', 'backup', 'import')),"
            " operator TEXT NOT NULL,"
            " machine TEXT NOT NULL,"
            " tool_version TEXT NOT NULL,"
            " sha256 TEXT NOT NULL REFERENCES nconfig_configuration (sha256))"),
    });
    // 2: finding devices fast: a device's entries by time, and every identity
    // a device has shown (taken from the entries already there).
    migrations.push_back({
        sql("CREATE INDEX nconfig_entry_by_device ON nconfig_entry (serial, taken_at, id)"),
        sql("CREATE TABLE nconfig_device_identity ("
            " serial TEXT NOT NULL REFERENCES nconfig_device (serial),"
            " model TEXT NOT NULL,"
            " imei TEXT NOT NULL,"
            " account TEXT NOT NULL,"
            " PRIMARY KEY (serial, model, imei, account))"),
        // "WHERE true" tells SQLite's parser that ON CONFLICT is not a join's ON.
        sql("INSERT INTO nconfig_device_identity (serial, model, imei, account)"
            " SELECT DISTINCT serial, model, imei, account FROM nconfig_entry WHERE true"
            " ON CONFLICT DO NOTHING"),
    });
    // 3: searching in one column: the identities a device has shown, each as
    // one lower-case text (serial number, account, IMEI and model on lines of
    // their own, see ArchiveSearchText), so that a search is one comparison
    // per identity.
    migrations.push_back({
        sql("CREATE TABLE nconfig_device_search ("
            " serial TEXT NOT NULL REFERENCES nconfig_device (serial),"
            " search TEXT NOT NULL,"
            " PRIMARY KEY (serial, search))$KEYTABLE"),
        sql("INSERT INTO nconfig_device_search (serial, search)"
            " SELECT DISTINCT serial, lower(serial || $LF || account || $LF || imei || $LF || model)"
            " FROM nconfig_device_identity WHERE true"
            " ON CONFLICT DO NOTHING"),
    });
    return migrations;
}

TArchiveDialect MakeSqliteDialect() {
    TArchiveDialect dialect;
    dialect.BeginWrite = QStringLiteral("BEGIN IMMEDIATE");
    dialect.Classify = ClassifySqlite;
    // Times as ISO 8601 texts in UTC, which sort as the times do.
    dialect.Migrations = MakeMigrations({"TEXT", "INTEGER", "BLOB", " WITHOUT ROWID", "char(10)"});
    return dialect;
}

// PostgreSQL's SQLSTATE codes (and their classes, the first two characters).
TArchiveFault ClassifyPostgres(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    const QString text = error.databaseText();
    const auto says = [&](const char* words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (state.isEmpty()) {
        // No answer of the server's own: libpq's words on a failed connection.
        if (says("password authentication failed") || says("no password supplied") ||
            says("authentication failed for user") || (says("role \"") && says("does not exist")))
            return TArchiveFault::LoginRefused;
        if (says("could not translate host name"))
            return TArchiveFault::UnknownHost;
        if (says("database \"") && says("does not exist"))
            return TArchiveFault::NoDatabase;
        if (says("permission denied for database"))
            return TArchiveFault::NoRights;
        return TArchiveFault::Unreachable;
    }
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        return TArchiveFault::LoginRefused;
    if (state == QLatin1String("3D000"))
        return TArchiveFault::NoDatabase;
    if (state == QLatin1String("42501"))
        return TArchiveFault::NoRights;
    if (state == QLatin1String("42P01"))
        return TArchiveFault::Missing;
    if (state == QLatin1String("53100"))
        return TArchiveFault::DiskFull;
    if (state == QLatin1String("25006"))
        return TArchiveFault::ReadOnly;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return TArchiveFault::Locked;
    // Connection exceptions, and the server shutting down or starting up.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return TArchiveFault::Unreachable;
    return TArchiveFault::Failed;
}

TArchiveDialect MakePostgresDialect() {
    TArchiveDialect dialect;
    dialect.BeginWrite = QStringLiteral("BEGIN");
    dialect.Classify = ClassifyPostgres;
    // Found through the search path, as the unqualified names of every statement are.
    dialect.VersionTableExists = QStringLiteral("SELECT to_regclass('nconfig_schema') IS NOT NULL");
    // "NCFA", the key of the lock every Nconfig migrating a database takes.
    dialect.MigrationLock = QStringLiteral("SELECT pg_advisory_lock(1313031745)");
    dialect.MigrationUnlock = QStringLiteral("SELECT pg_advisory_unlock(1313031745)");
    dialect.Migrations = MakeMigrations({"TIMESTAMPTZ", "BIGINT", "BYTEA", "", "chr(10)"});
    return dialect;
}

} // namespace

const TArchiveDialect& SqliteDialect() {
    static const TArchiveDialect dialect = MakeSqliteDialect();
    return dialect;
}

QString ArchiveSearchText(const TDeviceIdentity& device) {
    QString text = device.Serial + QLatin1Char('\n') + device.Account + QLatin1Char('\n') + device.Imei +
                   QLatin1Char('\n') + device.Model;
    for (QChar& c : text)
        if (c.unicode() < 0x80)
            c = c.toLower();
    return text;
}

const TArchiveDialect& PostgresDialect() {
    static const TArchiveDialect dialect = MakePostgresDialect();
    return dialect;
}

bool SetSqlFault(TArchiveError* error, const TArchiveDialect& dialect, const QSqlError& sqlError,
                 const QString& where) {
    if (error) {
        error->Fault = dialect.Classify ? dialect.Classify(sqlError) : TArchiveFault::Failed;
        error->Where = where;
        // The database's first line says it; the rest is hints and the driver's own words.
        const QString first = sqlError.databaseText().trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        error->Detail = first.isEmpty() ? sqlError.text().trimmed() : first;
    }
    return false;
}

bool RunInTransaction(QSqlDatabase& db, const TArchiveDialect& dialect, const QStringList& statements,
                      const QString& where, TArchiveError* error) {
    QSqlQuery query(db);
    if (!query.exec(dialect.BeginWrite))
        return SetSqlFault(error, dialect, query.lastError(), where);
    for (const QString& statement : statements)
        if (!query.exec(statement)) {
            const QSqlError failure = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            return SetSqlFault(error, dialect, failure, where);
        }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError failure = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        return SetSqlFault(error, dialect, failure, where);
    }
    return true;
}

int ReadSchemaVersion(QSqlDatabase& db, const TArchiveDialect& dialect, const QString& where,
                      TArchiveError* error) {
    QSqlQuery query(db);
    if (!dialect.VersionTableExists.isEmpty()) {
        if (!query.exec(dialect.VersionTableExists) || !query.next()) {
            SetSqlFault(error, dialect, query.lastError(), where);
            return -1;
        }
        if (!query.value(0).toBool())
            return 0;
    }
    if (query.exec(QStringLiteral("SELECT MAX(version) FROM nconfig_schema")) && query.next())
        return query.value(0).toInt();
    const QSqlError failure = query.lastError();
    // Not a failure when the table is not there at all: the database holds no
    // archive (yet).
    if (!db.tables(QSql::Tables).contains(kSchemaTable, Qt::CaseInsensitive) && !db.lastError().isValid())
        return 0;
    SetSqlFault(error, dialect, failure, where);
    return -1;
}

namespace {

bool MigrateLocked(QSqlDatabase& db, const TArchiveDialect& dialect, int target, const QString& where,
                   TArchiveError* error) {
    for (;;) {
        QSqlQuery query(db);
        if (!query.exec(dialect.BeginWrite))
            return SetSqlFault(error, dialect, query.lastError(), where);
        const auto stop = [&](bool result) {
            query.exec(result ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            return result;
        };
        // Read inside the transaction: another program may have migrated since.
        const int version = ReadSchemaVersion(db, dialect, where, error);
        if (version < 0)
            return stop(false);
        if (version > target) {
            if (error) {
                error->Fault = TArchiveFault::NewerSchema;
                error->Where = where;
                error->Detail = QString::number(version);
            }
            return stop(false);
        }
        if (version == target)
            return stop(true);
        for (const QString& statement : dialect.Migrations[std::size_t(version)])
            if (!query.exec(statement)) {
                const QSqlError failure = query.lastError();
                stop(false);
                return SetSqlFault(error, dialect, failure, where);
            }
        query.prepare(QStringLiteral(
            "INSERT INTO nconfig_schema (version, applied_at, tool_version) VALUES (?, ?, ?)"));
        query.addBindValue(version + 1);
        query.addBindValue(ArchiveTimestamp(QDateTime::currentDateTimeUtc()));
        query.addBindValue(QStringLiteral(NCONFIG_VERSION));
        if (!query.exec() || !query.exec(QStringLiteral("COMMIT"))) {
            const QSqlError failure = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            return SetSqlFault(error, dialect, failure, where);
        }
    }
}

} // namespace

bool MigrateArchive(QSqlDatabase& db, const TArchiveDialect& dialect, int target, const QString& where,
                    TArchiveError* error) {
    if (dialect.MigrationLock.isEmpty())
        return MigrateLocked(db, dialect, target, where, error);
    // Taken before the transaction begins: a transaction that began before
    // another program's migration committed would not see its tables.
    QSqlQuery lock(db);
    if (!lock.exec(dialect.MigrationLock))
        return SetSqlFault(error, dialect, lock.lastError(), where);
    const bool ok = MigrateLocked(db, dialect, target, where, error);
    lock.exec(dialect.MigrationUnlock);
    return ok;
}
