#pragma once
// A shared archive in a PostgreSQL database (Qt's QPSQL driver on libpq).
//
// - Nconfig keeps no password: libpq finds it (PGPASSWORD, the password file
//   ~/.pgpass or PGPASSFILE, a service file), and no message ever shows one.
// - Connecting is bounded (libpq's connect_timeout, through the driver's
//   connect options), and a connection whose server went away is given up
//   within seconds (TCP keep-alives and a user time-out) instead of the
//   system's many minutes: the archive never holds up a device command.
// - A database without the version table is given the schema on first use
//   when the role may create tables; a role that may only add and read
//   entries uses a database an administrator prepared (nconfig-cli archive
//   init), and never needs more.
// - The server's own constraints make concurrent writers safe: devices and
//   configurations are inserted with ON CONFLICT DO NOTHING, migrations hold
//   an advisory lock.

#include "ArchiveBackend.h"

class TPostgresBackend final : public TArchiveBackend {
public:
    explicit TPostgresBackend(TArchiveLocation location) : m_location(std::move(location)) {}

    const TArchiveDialect& Dialect() const override { return PostgresDialect(); }
    QString Where() const override;
    bool Connect(const QString& connectionName, bool create, TArchiveError* error) override;
    bool AdoptsEmptyDatabase() const override { return true; }

    // The options handed to the driver (libpq's connection parameters,
    // separated by ";"): the time-outs and the URL's own options.
    QString ConnectOptions() const;

private:
    TArchiveLocation m_location;
};

// The server and database as messages name them: the URL without its options
// ("postgresql://anna@db.example.com:5432/nconfig").
QString PostgresWhere(const TArchiveLocation& location);
