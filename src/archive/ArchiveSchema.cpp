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

TArchiveDialect MakeSqliteDialect() {
    TArchiveDialect dialect;
    dialect.BeginWrite = QStringLiteral("BEGIN IMMEDIATE");
    dialect.Classify = ClassifySqlite;
    // 1: the entries, the devices they belong to and the configurations they hold.
    dialect.Migrations.push_back({
        QStringLiteral("CREATE TABLE nconfig_schema ("
                       " version INTEGER PRIMARY KEY,"
                       " applied_at TEXT NOT NULL,"
                       " tool_version TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE nconfig_device ("
                       " serial TEXT PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE nconfig_configuration ("
                       " sha256 TEXT PRIMARY KEY,"
                       " size INTEGER NOT NULL,"
                       " bytes BLOB NOT NULL)"),
        QStringLiteral("CREATE TABLE nconfig_entry ("
                       " id TEXT PRIMARY KEY,"
                       " serial TEXT NOT NULL REFERENCES nconfig_device (serial),"
                       " model TEXT NOT NULL,"
                       " version TEXT NOT NULL,"
                       " imei TEXT NOT NULL,"
                       " account TEXT NOT NULL,"
                       " taken_at TEXT NOT NULL,"
                       " operation TEXT NOT NULL"
                       "  CHECK (operation IN ('read', 'write', 'restore', 'backup', 'import')),"
                       " operator TEXT NOT NULL,"
                       " machine TEXT NOT NULL,"
                       " tool_version TEXT NOT NULL,"
                       " sha256 TEXT NOT NULL REFERENCES nconfig_configuration (sha256))"),
    });
    // 2: finding devices fast: a device's entries by time, and every identity
    // a device has shown (taken from the entries already there).
    dialect.Migrations.push_back({
        QStringLiteral("CREATE INDEX nconfig_entry_by_device ON nconfig_entry (serial, taken_at, id)"),
        QStringLiteral("CREATE TABLE nconfig_device_identity ("
                       " serial TEXT NOT NULL REFERENCES nconfig_device (serial),"
                       " model TEXT NOT NULL,"
                       " imei TEXT NOT NULL,"
                       " account TEXT NOT NULL,"
                       " PRIMARY KEY (serial, model, imei, account))"),
        // "WHERE true" tells SQLite's parser that ON CONFLICT is not a join's ON.
        QStringLiteral("INSERT INTO nconfig_device_identity (serial, model, imei, account)"
                       " SELECT DISTINCT serial, model, imei, account FROM nconfig_entry WHERE true"
                       " ON CONFLICT DO NOTHING"),
    });
    return dialect;
}

} // namespace

const TArchiveDialect& SqliteDialect() {
    static const TArchiveDialect dialect = MakeSqliteDialect();
    return dialect;
}

bool SetSqlFault(TArchiveError* error, const TArchiveDialect& dialect, const QSqlError& sqlError,
                 const QString& where) {
    if (error) {
        error->Fault = dialect.Classify ? dialect.Classify(sqlError) : TArchiveFault::Failed;
        error->Where = where;
        error->Detail = sqlError.text().trimmed();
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

bool MigrateArchive(QSqlDatabase& db, const TArchiveDialect& dialect, int target, const QString& where,
                    TArchiveError* error) {
    for (;;) {
        QSqlQuery query(db);
        if (!query.exec(dialect.BeginWrite))
            return SetSqlFault(error, dialect, query.lastError(), where);
        // Read inside the transaction: another program may have migrated since.
        const int version = ReadSchemaVersion(db, dialect, where, error);
        const auto stop = [&](bool result) {
            query.exec(result ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            return result;
        };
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
