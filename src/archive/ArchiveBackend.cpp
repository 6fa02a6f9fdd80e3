/*
 * Makes the backend for the location's kind, each built from the location alone; for Off, or a
 * kind no case returns, it returns nothing and sets the fault Off, naming the URL.
 */
#include "ArchiveBackend.h"

#include "PostgresBackend.h"
#include "SqliteBackend.h"

std::unique_ptr<TArchiveBackend> MakeArchiveBackend(const TArchiveLocation& location, TArchiveError* error) {
    TArchiveFault fault = TArchiveFault::Off;
    switch (location.Kind) {
    case TArchiveLocation::TKind::Sqlite: return std::make_unique<TSqliteBackend>(location);
    case TArchiveLocation::TKind::PostgreSql: return std::make_unique<TPostgresBackend>(location);
    case TArchiveLocation::TKind::Off: fault = TArchiveFault::Off; break;
    }
    if (error) {
        error->Fault = fault;
        error->Where = location.Url;
        error->Detail.clear();
    }
    return nullptr;
}
