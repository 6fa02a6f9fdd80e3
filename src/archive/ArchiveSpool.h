#pragma once
// The local spool of a shared archive: while the server cannot be reached,
// entries wait here, in an SQLite archive of the same schema in the user's
// data folder (private to the user, like the default archive), one spool per
// server and database. They are delivered, oldest first, at the next
// successful use of the shared archive and by nconfig-cli archive sync.
//
// Delivery is idempotent: a batch is stored in the shared archive in one
// transaction (an entry whose id is there already is not stored again), and
// only then removed from the spool. Interrupted at any point, a delivery run
// again stores every entry exactly once. Two programs delivering at once do no
// harm either.
//
// The spool file is never removed, only emptied: another program may have it
// open.

#include "Archive.h"

#include <functional>

class TArchiveSpool {
public:
    // The spool of the shared archive at `shared` (its SpoolPath).
    explicit TArchiveSpool(const TArchiveLocation& shared);

    // Keeps an entry; `waiting` receives the number of entries waiting now.
    bool Keep(const TArchiveEntry& entry, qint64* waiting, TArchiveError* error);
    // Entries waiting; 0 when nothing was ever kept.
    qint64 Waiting(TArchiveError* error);

    using TDelivery = TArchive::TDelivery;
    // Entries in one batch.
    static constexpr int kBatch = 100;
    // Delivers the waiting entries to `target`, batch by batch. afterBatch
    // (when given) hears of each batch stored in the shared archive, before it
    // is removed here; it stops the delivery by returning false (the batch
    // then stays, and is delivered again, harmlessly, next time).
    bool Deliver(TArchive& target, TDelivery* result, TArchiveError* error,
                 const std::function<bool(const TDelivery&)>& afterBatch = {});

private:
    bool Remove(const std::vector<TArchiveEntry>& entries, TArchiveError* error);

    TArchive m_spool;
};
