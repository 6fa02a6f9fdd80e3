#pragma once
// The archive's schema and its versions. Each kind of database has a dialect:
// the statements of every migration in its own SQL, kept in one place. The
// statements that store and query entries are the same for every kind (plain
// SQL with INSERT ... ON CONFLICT DO NOTHING, which SQLite 3.24 and later and
// PostgreSQL both have).
//
// Versions count the migrations: version n is what the first n migrations
// make of an empty database. Each migration runs in one transaction and adds
// its row to "nconfig_schema" (version, when, by which tool version): a newer
// schema is told by a version beyond the last migration the tool knows, and is
// never touched. Rows are only ever added, so a role that may only insert and
// select can use an archive as it is.
//
// The tables (every name begins with "nconfig_", so a shared database may hold
// other things beside them):
// SQLite keeps times as ISO 8601 texts in UTC ("2026-03-04T14:22:05.123Z"),
// PostgreSQL as timestamptz; configurations are a BLOB and a bytea.
//
//   nconfig_schema            version, applied_at, tool_version
//   nconfig_device            serial: one row per device, made once
//   nconfig_configuration     sha256, size, bytes: each distinct configuration once
//   nconfig_entry             id (UUID), serial, model, version, imei, account,
//                             taken_at, operation, operator, machine,
//                             tool_version, sha256
//   nconfig_device_identity   serial, model, imei, account: every identity a
//                             device has shown (version 2)
//   nconfig_device_search     serial, search: each identity as one lower-case
//                             text to search in (version 3, see ArchiveSearchText)
// What is known of a device beyond its serial (first and last seen, the number
// of entries, when it was last written and by whom) is derived from its
// entries: no row is ever updated or deleted.

#include "ArchiveTypes.h"

#include <QStringList>
#include <vector>

class QSqlDatabase;
class QSqlError;

struct TArchiveDialect {
    // Migrations in order: Migrations[n - 1] brings version n - 1 to n.
    std::vector<QStringList> Migrations;
    int LatestVersion() const { return int(Migrations.size()); }
    // The statement that opens a transaction which is going to write: it
    // takes the write lock at once, so two writers queue instead of failing.
    QString BeginWrite;
    // The fault a database error of this kind of database stands for.
    TArchiveFault (*Classify)(const QSqlError& error) = nullptr;
    // A query answering whether the table of versions exists (one row, one
    // truth value), asked before it is read where reading a missing table
    // would spoil the transaction; empty: the table is simply read.
    QString VersionTableExists;
    // Taken before migrating and given back after, so that programs migrating
    // at once take turns; empty where the write lock of BeginWrite does it.
    QString MigrationLock;
    QString MigrationUnlock;
};

const TArchiveDialect& SqliteDialect();
const TArchiveDialect& PostgresDialect();

// The version of the archive's schema: 0 for a database without the table of
// versions (empty, or not an archive), -1 with the error set when it cannot be
// read.
int ReadSchemaVersion(QSqlDatabase& db, const TArchiveDialect& dialect, const QString& where,
                      TArchiveError* error);

// Brings the schema from its version (read again inside the transaction, as
// another program may have migrated meanwhile) up to `target`, one migration
// after the other, each in its own transaction. A schema newer than `target`
// is left alone and reported (NewerSchema).
bool MigrateArchive(QSqlDatabase& db, const TArchiveDialect& dialect, int target, const QString& where,
                    TArchiveError* error);

// An identity as the search column holds it: serial number, account, IMEI and
// model on lines of their own, ASCII letters in lower case (as the databases'
// LOWER() makes them).
QString ArchiveSearchText(const TDeviceIdentity& device);

// Sets the error from a database error (its fault by the dialect, its words as
// the detail); returns false, for the callers' returns.
bool SetSqlFault(TArchiveError* error, const TArchiveDialect& dialect, const QSqlError& sqlError,
                 const QString& where);

// Runs statements one after the other inside a write transaction; rolls back
// and sets the error on the first that fails.
bool RunInTransaction(QSqlDatabase& db, const TArchiveDialect& dialect, const QStringList& statements,
                      const QString& where, TArchiveError* error);
