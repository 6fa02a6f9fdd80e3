#pragma once
// The archive: opens lazily, on the first call that needs it, in the thread
// that calls (Qt Sql connections belong to a thread; an archive object is used
// by one thread only). Every connection has a name of its own and is removed
// when the object goes.
//
// History is append-only: entries are only ever inserted, never updated or
// deleted. A device and a configuration are inserted once, whoever comes
// first (INSERT ... ON CONFLICT DO NOTHING); an entry is keyed by its id, so
// an entry delivered twice is stored once. Identical configurations are
// stored once, by their SHA-256, and shared by the entries that hold them.
//
// Every call that can fail returns false (or nothing) and sets the error; a
// failure never throws.
//
// A shared archive (on a server) has a local spool: an entry the server could
// not take is kept there (Record says so in the error: KeptLocally, Waiting),
// and waiting entries are delivered at the next successful use. A connection
// the server dropped (a restart, the network gone) is opened again once, at
// the next call.

#include "ArchiveBackend.h"
#include "ArchiveLocation.h"
#include "ArchiveTypes.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TArchiveSpool;

class TArchive {
public:
    explicit TArchive(TArchiveLocation location);
    ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    const TArchiveLocation& Location() const { return m_location; }
    // The file, or the server and database, for messages.
    QString Where() const;

    // Opens the archive (done by every call below when needed). With create
    // a missing archive is made; without, its absence is the fault Missing.
    // An archive of an older schema is brought up to date; one of a newer
    // schema, or anything that is not an archive of ours, is left as it was.
    bool Open(bool create, TArchiveError* error);
    bool IsOpen() const { return m_open; }
    // The schema version of the open archive.
    int SchemaVersion() const { return m_schemaVersion; }

    // Keeps an entry (made, when missing, with the latest schema). True also
    // when an entry with this id is already kept (it is not stored again).
    // An entry without a serial number has no device to belong to: NoSerial.
    // A shared archive that cannot take it: false, the entry kept in the
    // spool (error->KeptLocally, error->Waiting) when the spool could take it.
    // After a server that did not answer, entries go straight to the spool
    // for kUnreachableBackOffMs: a command that keeps several entries waits
    // for the server once.
    bool Record(const TArchiveEntry& entry, TArchiveError* error);
    static constexpr int kUnreachableBackOffMs = 30000;

    // Whether the archive is shared (on a server), with a local spool.
    bool IsShared() const { return m_location.Kind == TArchiveLocation::TKind::PostgreSql; }
    // Entries waiting in the spool of a shared archive (0 for any other).
    qint64 Waiting(TArchiveError* error);
    struct TDelivery {
        qint64 Delivered = 0;
        qint64 Waiting = 0;
    };
    // Delivers the spool's entries to the shared archive (making its schema
    // when missing and the role may). afterBatch as TArchiveSpool::Deliver.
    bool DeliverWaiting(TDelivery* result, TArchiveError* error,
                        const std::function<bool(const TDelivery&)>& afterBatch = {});

    // The oldest entries with their configurations, at most limit of them.
    std::vector<TArchiveEntry> OldestEntries(int limit, TArchiveError* error);

    // Devices by serial number, each with its identity as its latest entry
    // gives it and its number of entries. search (when not empty) keeps the
    // devices that have ever shown it, case-insensitively, as a part of their
    // serial number, account, IMEI or model. limit < 0: all of them.
    std::vector<TArchiveDevice> Devices(const QString& search, int limit, int offset, TArchiveError* error);
    // The same rows as a query, executed, for a model that fetches them as
    // they are shown: serial, model, version, IMEI, account, time of the
    // latest entry (as stored), number of entries. Inactive on failure.
    QSqlQuery DevicesQuery(const QString& search, bool forwardOnly, TArchiveError* error);
    enum TDeviceColumn { SerialColumn, ModelColumn, VersionColumn, ImeiColumn, AccountColumn, LastTakenColumn,
                         EntriesColumn };
    // One device, with when it was last written and by whom; nothing (and no
    // error) when the archive holds nothing of it.
    std::optional<TArchiveDevice> Device(const QString& serial, TArchiveError* error);
    // A device's entries, oldest first, without their configurations.
    std::vector<TArchiveEntry> History(const QString& serial, TArchiveError* error);
    // One entry with its configuration, by its id or a unique beginning of it
    // (at least kMinIdPrefix characters). The bytes are checked against their
    // hash (Damaged when they differ).
    std::optional<TArchiveEntry> Entry(const QString& id, TArchiveError* error);
    static constexpr int kMinIdPrefix = 8;
    // Whether the text can name an entry: an id or at least kMinIdPrefix of
    // its first characters (hexadecimal digits and "-", either letter case).
    static bool IsEntryId(const QString& id);

    // Figures of the whole archive: entries, distinct configurations, the
    // bytes of all entries' configurations, and the bytes stored for them.
    struct TStatistics {
        qint64 Devices = 0;
        qint64 Entries = 0;
        qint64 Configurations = 0;
        qint64 EntryBytes = 0;
        qint64 StoredBytes = 0;
    };
    std::optional<TStatistics> Statistics(TArchiveError* error);

    // The open connection, for models that read the archive directly (the
    // window's lists); invalid until Open succeeded. Query objects made on it
    // must be gone before the archive object is.
    QSqlDatabase Database() const;

    // Keeps many entries in one transaction (generating a large archive for a
    // benchmark); the same rules as Record.
    bool RecordMany(const std::vector<TArchiveEntry>& entries, TArchiveError* error);

private:
    bool EnsureOpen(bool create, TArchiveError* error);
    bool Fail(const class QSqlError& sqlError, TArchiveError* error);
    void Close();
    TArchiveSpool& Spool();
    // Delivers what waits, when anything does; failures wait for next time.
    void DeliverQuietly();

    TArchiveLocation m_location;
    std::unique_ptr<TArchiveBackend> m_backend;
    QString m_connectionName;
    bool m_open = false;
    bool m_stale = false; // the server dropped the connection
    int m_schemaVersion = 0;
    std::unique_ptr<TArchiveSpool> m_spool;
    QElapsedTimer m_unreachable; // since the server last did not answer
    TArchiveError m_unreachableError;
};
