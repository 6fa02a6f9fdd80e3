/*
 * Keeps configuration entries in an SQL database reached through a backend made from the location,
 * opening it lazily through EnsureOpen. EnsureOpen connects under the object's own connection
 * name, reads the schema version, migrates an older schema, and only then marks the archive open.
 * Fail turns a driver error into a TArchiveError and, for a lost server, sets m_stale so the next
 * EnsureOpen reconnects. Writing goes through RecordMany, one transaction per call; for a shared
 * archive, Record sends what the server cannot take to the spool and holds off further waits for a
 * while. The read calls build their SQL from the fixed column lists below, and ReadEntry maps
 * those columns by position.
 */
#include "Archive.h"

#include "ArchiveSpool.h"
#include "PostgresBackend.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// The columns of an entry, in the order ReadEntry takes them.
const QString kEntryColumns = QStringLiteral(
    "e.id, e.serial, e.model, e.version, e.imei, e.account, e.taken_at, e.operation, e.operator, e.machine,"
    " e.tool_version, e.sha256");

// The latest entry of the device in the row: the one whose identity the
// device shows in lists.
const QString kDeviceRows = QStringLiteral(
    "SELECT d.serial, l.model, l.version, l.imei, l.account, l.taken_at,"
    " (SELECT COUNT(*) FROM nconfig_entry c WHERE c.serial = d.serial)"
    " FROM nconfig_device d"
    " JOIN nconfig_entry l ON l.id = (SELECT e.id FROM nconfig_entry e WHERE e.serial = d.serial"
    "  ORDER BY e.taken_at DESC, e.id DESC LIMIT 1)");

// A search finds a device by any identity it has shown.
const QString kSearchFilter = QStringLiteral(
    " WHERE d.serial IN (SELECT s.serial FROM nconfig_device_search s WHERE s.search LIKE ? ESCAPE '\\')");

// Qt keeps connections in one registry for the whole process, keyed by name. The counter gives
// each archive object its own name ("nconfig-archive-1", then "nconfig-archive-2", and so on), so
// one object's Close never removes another object's connection.
QString NewConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("nconfig-archive-%1").arg(++counter);
}

// Columns 0 to 11 are taken by position, in the order of kEntryColumns. Queries that append
// c.bytes read it as column 12. An operation name that is not recognised becomes Import rather
// than failing the read.
TArchiveEntry ReadEntry(const QSqlQuery& query) {
    TArchiveEntry entry;
    entry.Id = query.value(0).toString();
    entry.Device.Serial = query.value(1).toString();
    entry.Device.Model = query.value(2).toString();
    entry.Device.Version = query.value(3).toString();
    entry.Device.Imei = query.value(4).toString();
    entry.Device.Account = query.value(5).toString();
    entry.TakenAt = ArchiveTimeFromValue(query.value(6));
    entry.Operation = ArchiveOperationFromName(query.value(7).toString()).value_or(TArchiveOperation::Import);
    entry.Operator = query.value(8).toString();
    entry.Machine = query.value(9).toString();
    entry.ToolVersion = query.value(10).toString();
    entry.Sha256 = query.value(11).toString();
    return entry;
}

// A LIKE pattern that finds the text anywhere within one of the lines of the
// search column, its own % _ \ taken literally. Only ASCII letters are
// lowered, as in the search column.
QString ContainsPattern(const QString& text) {
    // For example, "Ab%1" becomes "%ab\%1%". The letters are lowered, the % is escaped with the
    // backslash that kSearchFilter declares as ESCAPE, and a % at each end lets the text match
    // anywhere.
    QString pattern = QStringLiteral("%");
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c.unicode() < 0x80 ? c.toLower() : c;
    }
    return pattern + QLatin1Char('%');
}

} // namespace

// Nothing is connected here. The name is fixed now, so Close can find the connection whatever
// happened since.
TArchive::TArchive(TArchiveLocation location)
    : m_location(std::move(location)), m_connectionName(NewConnectionName()) {}

TArchive::~TArchive() {
    Close();
}

// Once a backend exists, its own description is used. Before that the location decides: the path
// for SQLite, PostgresWhere for a server, and the URL when the kind is Off.
QString TArchive::Where() const {
    if (m_backend)
        return m_backend->Where();
    switch (m_location.Kind) {
    case TArchiveLocation::TKind::Sqlite: return m_location.Path;
    case TArchiveLocation::TKind::PostgreSql: return PostgresWhere(m_location);
    case TArchiveLocation::TKind::Off: break;
    }
    return m_location.Url;
}

QSqlDatabase TArchive::Database() const {
    // Passing false stops Qt from opening the connection. While the archive is not open, a
    // default, invalid QSqlDatabase is returned.
    return m_open ? QSqlDatabase::database(m_connectionName, false) : QSqlDatabase();
}

void TArchive::Close() {
    // m_open is cleared first, so Database gives an invalid handle even when no connection is
    // registered.
    m_open = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // This handle lives in its own block. Qt warns and keeps the connection when
        // removeDatabase is called while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Always returns false, so callers can write "return Fail(...)". It uses m_backend's dialect, so
// it is only reached after EnsureOpen has made the backend.
bool TArchive::Fail(const QSqlError& sqlError, TArchiveError* error) {
    TArchiveError failure;
    SetSqlFault(&failure, m_backend->Dialect(), sqlError, Where());
    // A server that dropped the connection: the next call connects again
    // (not now: the caller's queries still use this one).
    if (failure.Fault == TArchiveFault::Unreachable)
        m_stale = true;
    if (error)
        *error = failure;
    return false;
}

bool TArchive::Open(bool create, TArchiveError* error) {
    return EnsureOpen(create, error);
}

bool TArchive::EnsureOpen(bool create, TArchiveError* error) {
    // An open connection that Fail has not marked stale is reused. Any other state is closed and
    // built again.
    if (m_open && !m_stale)
        return true;
    Close();
    m_stale = false;
    // The backend is made once and kept through reconnections. Only the connection is dropped and
    // opened again.
    if (!m_backend && !(m_backend = MakeArchiveBackend(m_location, error)))
        return false;
    if (!m_backend->Connect(m_connectionName, create, error)) {
        Close();
        return false;
    }
    const TArchiveDialect& dialect = m_backend->Dialect();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // A negative version means ReadSchemaVersion has already set the error, and 0 means an
        // empty database. For example: 0 with a backend that does not adopt empty databases gives
        // Foreign; 0 without create gives Missing; 0 with create migrates from 0 to the latest
        // version. A version of 3 when the latest is 2 gives NewerSchema.
        const int version = ReadSchemaVersion(db, dialect, Where(), error);
        TArchiveFault fault = TArchiveFault::None;
        if (version < 0)
            ok = false;
        else if (version == 0 && !m_backend->AdoptsEmptyDatabase())
            fault = TArchiveFault::Foreign;
        else if (version == 0 && !create)
            fault = TArchiveFault::Missing;
        else if (version > dialect.LatestVersion())
            fault = TArchiveFault::NewerSchema;
        else if (version < dialect.LatestVersion()) {
            ok = MigrateArchive(db, dialect, dialect.LatestVersion(), Where(), error);
            // A role that may only add and read entries, in a database nobody
            // prepared: the administrator has to make the schema.
            if (!ok && version == 0 && error && error->Fault == TArchiveFault::NoRights)
                error->Fault = TArchiveFault::NoSchema;
        }
        // A fault from the chain above overwrites the error's fields. Detail carries the version
        // found only for NewerSchema, for example "3".
        if (fault != TArchiveFault::None) {
            ok = false;
            if (error) {
                error->Fault = fault;
                error->Where = Where();
                error->Detail = fault == TArchiveFault::NewerSchema ? QString::number(version) : QString();
            }
        }
    }
    // Any failure drops the connection, so the next call starts again from nothing.
    if (!ok) {
        Close();
        return false;
    }
    // On success the schema is the latest one, whether it was found so or migrated to it.
    m_schemaVersion = dialect.LatestVersion();
    m_open = true;
    return true;
}

TArchiveSpool& TArchive::Spool() {
    // Made on first use and kept for the archive object's lifetime.
    if (!m_spool)
        m_spool = std::make_unique<TArchiveSpool>(m_location);
    return *m_spool;
}

bool TArchive::Record(const TArchiveEntry& entry, TArchiveError* error) {
    // Nothing to connect for an entry that belongs to no device.
    if (!IsShared() || entry.Device.Serial.trimmed().isEmpty())
        return RecordMany({entry}, error);
    // Only a shared archive, with an entry that has a serial number, reaches this point.
    TArchiveError failure;
    // For example, if the server failed at 0 s, a Record at 10 s goes straight to the spool with
    // the stored error. A Record at 31 s tries the server again.
    if (m_unreachable.isValid() && !m_unreachable.hasExpired(kUnreachableBackOffMs)) {
        // The server did not answer a moment ago: no second wait for it.
        failure = m_unreachableError;
    } else {
        // A retry is only worth making when a connection was open before this call. When the first
        // RecordMany fails as Unreachable, Fail has set m_stale, so the second EnsureOpen really
        // reconnects.
        const bool wasOpen = m_open;
        if (EnsureOpen(true, &failure)) {
            // Entries already waiting go in before this one, as far as the server takes them.
            // Their failures are ignored here.
            DeliverQuietly();
            if (RecordMany({entry}, &failure))
                return true;
            // A connection the server dropped since it was opened: once more, anew.
            if (wasOpen && failure.Fault == TArchiveFault::Unreachable && EnsureOpen(true, &failure) &&
                RecordMany({entry}, &failure))
                return true;
        }
        // Only Unreachable and UnknownHost restart the back-off. Other failures, such as Foreign
        // or NoRights, try the server again at the next Record.
        m_unreachable.invalidate();
        if (failure.Fault == TArchiveFault::Unreachable || failure.Fault == TArchiveFault::UnknownHost) {
            m_unreachable.start();
            m_unreachableError = failure;
        }
    }
    {
        qint64 waiting = 0;
        // Every failure of a shared archive ends here, EnsureOpen failures included. KeptLocally
        // says whether the spool took the entry, and Waiting is the spool's count after it did.
        failure.KeptLocally = Spool().Keep(entry, &waiting, nullptr);
        failure.Waiting = waiting;
    }
    if (error)
        *error = failure;
    return false;
}

qint64 TArchive::Waiting(TArchiveError* error) {
    // A local archive has no spool, and none is made just to count it.
    return IsShared() ? Spool().Waiting(error) : 0;
}

bool TArchive::DeliverWaiting(TDelivery* result, TArchiveError* error,
                              const std::function<bool(const TDelivery&)>& afterBatch) {
    // A local archive has nothing to deliver: an empty result and success.
    if (!IsShared()) {
        if (result)
            *result = {};
        return true;
    }
    if (!EnsureOpen(true, error)) {
        // When the server cannot be reached, nothing was delivered and the spool's whole count
        // still waits.
        if (result)
            *result = {0, Spool().Waiting(nullptr)};
        return false;
    }
    return Spool().Deliver(*this, result, error, afterBatch);
}

void TArchive::DeliverQuietly() {
    // Counting first avoids a delivery attempt when the spool is empty. Errors go nowhere, so the
    // entries simply wait for the next time.
    if (Spool().Waiting(nullptr) > 0)
        Spool().Deliver(*this, nullptr, nullptr);
}

std::vector<TArchiveEntry> TArchive::OldestEntries(int limit, TArchiveError* error) {
    std::vector<TArchiveEntry> entries;
    if (!EnsureOpen(false, error))
        return entries;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // The limit is put into the SQL text, not bound, and a negative limit becomes LIMIT 0. The
    // join leaves out an entry whose configuration row is absent.
    query.prepare(QStringLiteral("SELECT %1, c.bytes FROM nconfig_entry e"
                                 " JOIN nconfig_configuration c ON c.sha256 = e.sha256"
                                 " ORDER BY e.taken_at, e.id LIMIT %2")
                      .arg(kEntryColumns)
                      .arg(std::max(limit, 0)));
    if (!query.exec()) {
        Fail(query.lastError(), error);
        return entries;
    }
    while (query.next()) {
        entries.push_back(ReadEntry(query));
        entries.back().Configuration = query.value(12).toByteArray();
    }
    // A fetch error part of the way through still returns the entries read so far, together with
    // the error.
    if (query.lastError().isValid())
        Fail(query.lastError(), error);
    return entries;
}

bool TArchive::RecordMany(const std::vector<TArchiveEntry>& entries, TArchiveError* error) {
    // All serials are checked before anything is opened or written. One blank serial rejects the
    // whole batch.
    for (const TArchiveEntry& entry : entries)
        if (entry.Device.Serial.trimmed().isEmpty()) {
            if (error) {
                error->Fault = TArchiveFault::NoSerial;
                error->Where = Where();
                error->Detail.clear();
            }
            return false;
        }
    if (!EnsureOpen(true, error))
        return false;
    QSqlDatabase db = Database();
    QSqlQuery begin(db);
    // The dialect's BeginWrite opens the transaction that the COMMIT or ROLLBACK below closes.
    if (!begin.exec(m_backend->Dialect().BeginWrite))
        return Fail(begin.lastError(), error);
    bool ok = true;
    QSqlError failure;
    {
        // The five queries are prepared once and run again for each entry. The values added with
        // addBindValue fill their placeholders by position. ON CONFLICT DO NOTHING turns an
        // existing device, configuration, entry id, identity or search row into a no-op, so
        // delivering an entry twice still succeeds.
        QSqlQuery device(db), configuration(db), row(db), identity(db), search(db);
        ok = device.prepare(QStringLiteral("INSERT INTO nconfig_device (serial) VALUES (?) ON CONFLICT DO NOTHING")) &&
             configuration.prepare(QStringLiteral("INSERT INTO nconfig_configuration (sha256, size, bytes)"
                                                  " VALUES (?, ?, ?) ON CONFLICT DO NOTHING")) &&
             row.prepare(QStringLiteral(
                 "INSERT INTO nconfig_entry (id, serial, model, version, imei, account, taken_at, operation,"
                 " operator, machine, tool_version, sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                 " ON CONFLICT DO NOTHING")) &&
             identity.prepare(QStringLiteral("INSERT INTO nconfig_device_identity (serial, model, imei, account)"
                                             " VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING")) &&
             search.prepare(QStringLiteral(
                 "INSERT INTO nconfig_device_search (serial, search) VALUES (?, ?) ON CONFLICT DO NOTHING"));
        for (std::size_t i = 0; ok && i < entries.size(); ++i) {
            const TArchiveEntry& entry = entries[i];
            const TDeviceIdentity& d = entry.Device;
            // The hash is the bytes' own, whatever the entry says.
            const QString sha256 = ArchiveSha256(entry.Configuration);
            device.addBindValue(d.Serial);
            configuration.addBindValue(sha256);
            configuration.addBindValue(qint64(entry.Configuration.size()));
            configuration.addBindValue(entry.Configuration);
            for (const QVariant& value :
                 {QVariant(entry.Id), QVariant(d.Serial), QVariant(d.Model), QVariant(d.Version), QVariant(d.Imei),
                  QVariant(d.Account), QVariant(ArchiveTimestamp(entry.TakenAt)),
                  QVariant(ArchiveOperationName(entry.Operation)), QVariant(entry.Operator),
                  QVariant(entry.Machine), QVariant(entry.ToolVersion), QVariant(sha256)})
                row.addBindValue(value);
            for (const QString& value : {d.Serial, d.Model, d.Imei, d.Account})
                identity.addBindValue(value);
            search.addBindValue(d.Serial);
            search.addBindValue(ArchiveSearchText(d));
            // The device and configuration rows are inserted before the entry row that names them.
            // The first failing insert stops both loops.
            for (QSqlQuery* query : {&device, &configuration, &row, &identity, &search})
                if (!query->exec()) {
                    ok = false;
                    failure = query->lastError();
                    break;
                }
        }
        // When a prepare failed, no exec ran and failure was never set, so it is taken from the
        // queries' own last errors.
        if (!ok && !failure.isValid())
            failure = device.lastError().isValid() ? device.lastError() : row.lastError();
    }
    QSqlQuery end(db);
    // COMMIT runs only when every insert succeeded. A failed COMMIT also falls through to the
    // rollback.
    if (ok && !end.exec(QStringLiteral("COMMIT"))) {
        ok = false;
        failure = end.lastError();
    }
    if (!ok) {
        // The rollback undoes the whole batch: no entry of this call stays stored.
        end.exec(QStringLiteral("ROLLBACK"));
        return Fail(failure, error);
    }
    return true;
}

QSqlQuery TArchive::DevicesQuery(const QString& search, bool forwardOnly, TArchiveError* error) {
    if (!EnsureOpen(false, error))
        return QSqlQuery();
    // A search that is blank after trimming adds no filter and lists every device, ordered by
    // serial number.
    QString sql = kDeviceRows;
    const QString text = search.trimmed();
    if (!text.isEmpty())
        sql += kSearchFilter;
    sql += QStringLiteral(" ORDER BY d.serial");
    QSqlQuery query(Database());
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql)) {
        Fail(query.lastError(), error);
        return QSqlQuery();
    }
    // A line break cannot be typed into a search; one would match across two
    // of the identity's texts.
    if (!text.isEmpty())
        query.addBindValue(ContainsPattern(QString(text).remove(QLatin1Char('\n'))));
    if (!query.exec()) {
        Fail(query.lastError(), error);
        return QSqlQuery();
    }
    return query;
}

// For example, offset 20 with limit 10 yields the 21st to the 30th device. Any negative limit
// yields all the devices after the offset.
std::vector<TArchiveDevice> TArchive::Devices(const QString& search, int limit, int offset, TArchiveError* error) {
    std::vector<TArchiveDevice> devices;
    QSqlQuery query = DevicesQuery(search, true, error);
    if (!query.isActive())
        return devices;
    // Rows are made as they are fetched: those before the offset cost little.
    for (int skipped = 0; skipped < offset && query.next(); ++skipped) {
    }
    while ((limit < 0 || int(devices.size()) < limit) && query.next()) {
        TArchiveDevice device;
        device.Device.Serial = query.value(SerialColumn).toString();
        device.Device.Model = query.value(ModelColumn).toString();
        device.Device.Version = query.value(VersionColumn).toString();
        device.Device.Imei = query.value(ImeiColumn).toString();
        device.Device.Account = query.value(AccountColumn).toString();
        device.LastTakenAt = ArchiveTimeFromValue(query.value(LastTakenColumn));
        device.Entries = query.value(EntriesColumn).toLongLong();
        devices.push_back(std::move(device));
    }
    if (query.lastError().isValid())
        Fail(query.lastError(), error);
    return devices;
}

std::optional<TArchiveDevice> TArchive::Device(const QString& serial, TArchiveError* error) {
    if (!EnsureOpen(false, error))
        return std::nullopt;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // The three queries reuse one QSqlQuery object, and each prepare replaces the last one.
    query.prepare(QStringLiteral(
        "SELECT COUNT(*), MIN(taken_at), MAX(taken_at) FROM nconfig_entry WHERE serial = ?"));
    query.addBindValue(serial);
    if (!query.exec() || !query.next()) {
        Fail(query.lastError(), error);
        return std::nullopt;
    }
    TArchiveDevice device;
    device.Entries = query.value(0).toLongLong();
    // A serial with no entries gives nothing and leaves the error untouched.
    if (device.Entries == 0)
        return std::nullopt;
    device.FirstTakenAt = ArchiveTimeFromValue(query.value(1));
    device.LastTakenAt = ArchiveTimeFromValue(query.value(2));

    // Entries taken at the same time are ordered by id, so exactly one latest entry is chosen.
    query.prepare(QStringLiteral("SELECT model, version, imei, account FROM nconfig_entry WHERE serial = ?"
                                 " ORDER BY taken_at DESC, id DESC LIMIT 1"));
    query.addBindValue(serial);
    if (!query.exec() || !query.next()) {
        Fail(query.lastError(), error);
        return std::nullopt;
    }
    device.Device = {serial, query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString()};

    query.prepare(QStringLiteral("SELECT taken_at, operator FROM nconfig_entry"
                                 " WHERE serial = ? AND operation IN ('write', 'restore')"
                                 " ORDER BY taken_at DESC, id DESC LIMIT 1"));
    query.addBindValue(serial);
    if (!query.exec()) {
        Fail(query.lastError(), error);
        return std::nullopt;
    }
    // Only write and restore entries count. Without one, LastWrittenAt and LastWrittenBy keep
    // their defaults.
    if (query.next()) {
        device.LastWrittenAt = ArchiveTimeFromValue(query.value(0));
        device.LastWrittenBy = query.value(1).toString();
    }
    return device;
}

std::vector<TArchiveEntry> TArchive::History(const QString& serial, TArchiveError* error) {
    std::vector<TArchiveEntry> entries;
    if (!EnsureOpen(false, error))
        return entries;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // The same ordering as OldestEntries, by time and then id, but without the configuration
    // bytes.
    query.prepare(QStringLiteral("SELECT %1 FROM nconfig_entry e WHERE e.serial = ? ORDER BY e.taken_at, e.id")
                      .arg(kEntryColumns));
    query.addBindValue(serial);
    if (!query.exec()) {
        Fail(query.lastError(), error);
        return entries;
    }
    while (query.next())
        entries.push_back(ReadEntry(query));
    if (query.lastError().isValid())
        Fail(query.lastError(), error);
    return entries;
}

bool TArchive::IsEntryId(const QString& id) {
    static const QRegularExpression idCharacters(QStringLiteral("^[0-9a-fA-F-]+$"));
    const QString text = id.trimmed();
    // For example, "3f2a9c1e" passes, while "3f2a9c1" (seven characters) and "xyz12345" fail.
    // Because only hex digits and "-" are allowed, a prefix can hold no LIKE wildcard.
    return text.size() >= kMinIdPrefix && idCharacters.match(text).hasMatch();
}

std::optional<TArchiveEntry> TArchive::Entry(const QString& id, TArchiveError* error) {
    const auto fail = [&](TArchiveFault fault) {
        if (error) {
            error->Fault = fault;
            error->Where = Where();
            error->Detail = id;
        }
        return std::nullopt;
    };
    // The text is lowered before the check and the query, so either letter case names the same
    // entry.
    const QString wanted = id.trimmed().toLower();
    if (!IsEntryId(wanted))
        return fail(TArchiveFault::NoSuchEntry);
    if (!EnsureOpen(false, error))
        return std::nullopt;
    constexpr int kUuidLength = 36;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // Exactly 36 characters compares with "=". A shorter prefix uses LIKE with a trailing %. LIMIT
    // 2 is enough to tell one match from several.
    query.prepare(QStringLiteral("SELECT %1, c.bytes FROM nconfig_entry e"
                                 " JOIN nconfig_configuration c ON c.sha256 = e.sha256"
                                 " WHERE e.id %2 ? ORDER BY e.id LIMIT 2")
                      .arg(kEntryColumns, wanted.size() == kUuidLength ? QStringLiteral("=") : QStringLiteral("LIKE")));
    query.addBindValue(wanted.size() == kUuidLength ? wanted : wanted + QLatin1Char('%'));
    if (!query.exec()) {
        Fail(query.lastError(), error);
        return std::nullopt;
    }
    if (!query.next()) {
        if (query.lastError().isValid()) {
            Fail(query.lastError(), error);
            return std::nullopt;
        }
        return fail(TArchiveFault::NoSuchEntry);
    }
    TArchiveEntry entry = ReadEntry(query);
    entry.Configuration = query.value(12).toByteArray();
    // A second row means the prefix fits more than one entry.
    if (query.next())
        return fail(TArchiveFault::AmbiguousEntry);
    // The bytes are hashed again and compared with the hash the entry was stored with.
    if (ArchiveSha256(entry.Configuration) != entry.Sha256)
        return fail(TArchiveFault::Damaged);
    return entry;
}

std::optional<TArchive::TStatistics> TArchive::Statistics(TArchiveError* error) {
    if (!EnsureOpen(false, error))
        return std::nullopt;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // EntryBytes counts a shared configuration once for each entry that holds it, while
    // StoredBytes counts it once. For example, two entries sharing 1000 bytes give 2000 and 1000.
    // COALESCE turns the sums of an empty archive into 0.
    if (!query.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM nconfig_device), (SELECT COUNT(*) FROM nconfig_entry),"
            " (SELECT COUNT(*) FROM nconfig_configuration),"
            " (SELECT COALESCE(SUM(c.size), 0) FROM nconfig_entry e"
            "  JOIN nconfig_configuration c ON c.sha256 = e.sha256),"
            " (SELECT COALESCE(SUM(size), 0) FROM nconfig_configuration)")) ||
        !query.next()) {
        Fail(query.lastError(), error);
        return std::nullopt;
    }
    TStatistics statistics;
    statistics.Devices = query.value(0).toLongLong();
    statistics.Entries = query.value(1).toLongLong();
    statistics.Configurations = query.value(2).toLongLong();
    statistics.EntryBytes = query.value(3).toLongLong();
    statistics.StoredBytes = query.value(4).toLongLong();
    return statistics;
}
