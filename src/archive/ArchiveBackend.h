#pragma once
// A kind of database the archive can live in, chosen by the URL's scheme. A
// backend opens the connection and knows what is particular to its kind: how a
// new archive is made, how an archive of ours is told from anything else before
// anything is written, and the dialect of its SQL. Everything else (the
// schema's versions, recording, the queries) is the store's, the same for
// every kind.

#include "ArchiveLocation.h"
#include "ArchiveSchema.h"

#include <memory>

class TArchiveBackend {
public:
    virtual ~TArchiveBackend() = default;

    virtual const TArchiveDialect& Dialect() const = 0;
    // What messages name: the file, or the server and database.
    virtual QString Where() const = 0;

    // Opens the Qt Sql connection `connectionName` (on the calling thread) on
    // the archive. With create, a missing archive is made, with the latest
    // schema; without, a missing archive is the fault Missing. What is there
    // is checked to be an archive of ours before anything is written to it
    // (Foreign otherwise, left exactly as it was).
    virtual bool Connect(const QString& connectionName, bool create, TArchiveError* error) = 0;

    // Whether a database that holds no version table may be given the schema
    // (a new database on a server); when not, such a database is not ours.
    virtual bool AdoptsEmptyDatabase() const = 0;
};

// The backend of the location's kind; nothing, with the fault set, for the
// archive switched off or a kind this build cannot reach.
std::unique_ptr<TArchiveBackend> MakeArchiveBackend(const TArchiveLocation& location, TArchiveError* error);
