/*
 * Keeps entries for a shared archive in a local SQLite archive at the location's SpoolPath, and
 * hands them on. Keep records into it, and Waiting counts what it holds from its statistics.
 * Deliver loops: it reads the oldest batch, stores it in the target with RecordMany, reports it to
 * afterBatch, and only then deletes it with Remove, until the spool is empty or a step fails.
 * Remove also clears devices, identities, search texts and configurations that no entry refers to
 * any more.
 */
#include "ArchiveSpool.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The spool is a plain SQLite location whose path and URL both come from the shared location's
// SpoolPath.
TArchiveLocation SpoolLocation(const TArchiveLocation& shared) {
    TArchiveLocation location;
    location.Kind = TArchiveLocation::TKind::Sqlite;
    location.Path = shared.SpoolPath;
    location.Url = QStringLiteral("sqlite:") + shared.SpoolPath;
    // Its folders are made, private to the user, as the default archive's are.
    location.IsDefault = true;
    return location;
}

} // namespace

TArchiveSpool::TArchiveSpool(const TArchiveLocation& shared) : m_spool(SpoolLocation(shared)) {}

bool TArchiveSpool::Keep(const TArchiveEntry& entry, qint64* waiting, TArchiveError* error) {
    if (!m_spool.Record(entry, error))
        return false;
    // The entry just recorded is there, so at least 1 is reported even when counting fails and
    // Waiting answers 0.
    if (waiting)
        *waiting = std::max<qint64>(Waiting(nullptr), 1);
    return true;
}

qint64 TArchiveSpool::Waiting(TArchiveError* error) {
    TArchiveError failure;
    const std::optional<TArchive::TStatistics> figures = m_spool.Statistics(&failure);
    if (figures)
        return figures->Entries;
    // Nothing was ever kept: nothing waits.
    if (failure.Fault != TArchiveFault::Missing && error)
        *error = failure;
    return 0;
}

bool TArchiveSpool::Deliver(TArchive& target, TDelivery* result, TArchiveError* error,
                            const std::function<bool(const TDelivery&)>& afterBatch) {
    TDelivery delivery;
    for (;;) {
        TArchiveError failure;
        const std::vector<TArchiveEntry> batch = m_spool.OldestEntries(kBatch, &failure);
        // A missing spool file reads as an empty batch, which ends the delivery with success.
        if (failure.IsSet() && failure.Fault != TArchiveFault::Missing) {
            if (error)
                *error = failure;
            break;
        }
        if (batch.empty()) {
            if (result)
                *result = delivery;
            return true;
        }
        // A failing target leaves the batch in the spool, and the error comes from RecordMany.
        if (!target.RecordMany(batch, error))
            break;
        delivery.Delivered += qint64(batch.size());
        // Counted before Remove, so the batch just stored is taken off by hand. For example, 250
        // waiting with a batch of 100 reports 150.
        delivery.Waiting = Waiting(nullptr) - qint64(batch.size());
        if (afterBatch && !afterBatch(delivery))
            break;
        if (!Remove(batch, error))
            break;
    }
    // On every failure path the count is read again, so it includes a batch that was stored but
    // not removed.
    delivery.Waiting = Waiting(nullptr);
    if (result)
        *result = delivery;
    return false;
}

bool TArchiveSpool::Remove(const std::vector<TArchiveEntry>& entries, TArchiveError* error) {
    QSqlDatabase db = m_spool.Database();
    // Ids are put into the statement as SQL literals, with each quote doubled: a'b becomes 'a''b'.
    QStringList ids;
    for (const TArchiveEntry& entry : entries)
        ids << QLatin1Char('\'') + QString(entry.Id).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
    // Entries first, then what no entry holds any more (foreign keys are on).
    return RunInTransaction(
        db, SqliteDialect(),
        {QStringLiteral("DELETE FROM nconfig_entry WHERE id IN (%1)").arg(ids.join(QLatin1Char(','))),
         QStringLiteral("DELETE FROM nconfig_device_identity WHERE serial NOT IN (SELECT serial FROM nconfig_entry)"),
         QStringLiteral("DELETE FROM nconfig_device_search WHERE serial NOT IN (SELECT serial FROM nconfig_entry)"),
         QStringLiteral("DELETE FROM nconfig_device WHERE serial NOT IN (SELECT serial FROM nconfig_entry)"),
         QStringLiteral(
             "DELETE FROM nconfig_configuration WHERE sha256 NOT IN (SELECT sha256 FROM nconfig_entry)")},
        m_spool.Where(), error);
}
