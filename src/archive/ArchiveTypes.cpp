/*
 * Holds the operation names, entry making, hashes and the timestamp text that the archive stores.
 * Operation names come from one table read in both directions, so a name and its operation map to
 * each other one to one. MakeArchiveEntry fills an entry with a fresh UUID, a time from EntryTime,
 * the build's version and the SHA-256 of the configuration. Timestamps are written as UTC text
 * with milliseconds and a trailing Z. ArchiveTimeFromText parses that form by hand and falls back
 * on Qt's parsers for any other text.
 */
#include "ArchiveTypes.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace {

const std::array<std::pair<TArchiveOperation, const char*>, 5> kOperationNames{{
    {TArchiveOperation::Read, "read"},
    {TArchiveOperation::Write, "write"},
    {TArchiveOperation::Restore, "restore"},
    {TArchiveOperation::Backup, "backup"},
    {TArchiveOperation::Import, "import"},
}};

const QString kTimestampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Now, to the millisecond, and always later than the entry made before in this
// program: entries made in one go (a read and the write after it, files
// imported together) keep their order in a device's history.
QDateTime EntryTime() {
    // Shared by every thread of the program. The compare-exchange loop makes two callers in the
    // same millisecond get distinct, increasing times.
    static std::atomic<qint64> last{0};
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 before = last.load();
    do {
        // If the last time was 1000 and the clock also says 1000, this gives 1001. When the
        // exchange fails, before is reloaded with the winner's value and the step is taken again.
        now = std::max(now, before + 1);
    } while (!last.compare_exchange_weak(before, now));
    return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
}

} // namespace

QString ArchiveOperationName(TArchiveOperation operation) {
    for (const auto& [op, name] : kOperationNames)
        if (op == operation)
            return QString::fromLatin1(name);
    // An operation not in the table gives an empty name.
    return {};
}

std::optional<TArchiveOperation> ArchiveOperationFromName(const QString& name) {
    for (const auto& [op, text] : kOperationNames)
        if (name == QLatin1String(text))
            return op;
    return std::nullopt;
}

bool ArchiveOperationWrites(TArchiveOperation operation) {
    return operation == TArchiveOperation::Write || operation == TArchiveOperation::Restore;
}

QString ArchiveSha256(const QByteArray& bytes) {
    // The hash is in lower-case hexadecimal, 64 characters, the form stored as Sha256.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TArchiveEntry MakeArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                               const QByteArray& configuration, const QString& operatorName,
                               const QString& machine) {
    TArchiveEntry entry;
    entry.Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.Device = device;
    entry.TakenAt = EntryTime();
    entry.Operation = operation;
    entry.Operator = operatorName;
    entry.Machine = machine;
    entry.ToolVersion = QStringLiteral(NCONFIG_VERSION);
    entry.Configuration = configuration;
    entry.Sha256 = ArchiveSha256(configuration);
    return entry;
}

QString ArchiveTimestamp(const QDateTime& time) {
    // Converts to UTC first, so a local time is stored as the same instant.
    return time.toUTC().toString(kTimestampFormat) + QLatin1Char('Z');
}

QDateTime ArchiveTimeFromText(const QString& text) {
    // The stored form, read by hand: lists read thousands of them.
    // "yyyy-MM-ddTHH:mm:ss.zzzZ"
    static constexpr int kLength = 24;
    if (text.size() == kLength && text[4] == QLatin1Char('-') && text[10] == QLatin1Char('T') &&
        text[19] == QLatin1Char('.') && text[23] == QLatin1Char('Z')) {
        bool ok = true;
        const auto number = [&](int from, int length) {
            int value = 0;
            for (int i = from; i < from + length; ++i) {
                // A non-digit still enters the value but clears ok, so the result is thrown away
                // below.
                const int digit = text[i].unicode() - '0';
                ok = ok && digit >= 0 && digit <= 9;
                value = value * 10 + digit;
            }
            return value;
        };
        // For "2026-03-04T14:22:05.123Z" this reads 2026, 3, 4 and then 14, 22, 5, 123. An
        // impossible value such as month 13 fails isValid and falls through.
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (ok && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    QString body = text;
    if (body.endsWith(QLatin1Char('Z')))
        body.chop(1);
    // Other texts lose a trailing Z and are tried with the stored format, then as ISO with
    // milliseconds. Either way they are taken as UTC; text that matches neither gives an invalid
    // time.
    QDateTime time = QDateTime::fromString(body, kTimestampFormat);
    if (!time.isValid())
        time = QDateTime::fromString(body, Qt::ISODateWithMs);
    time.setTimeSpec(Qt::UTC);
    return time;
}

QDateTime ArchiveTimeFromValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    return ArchiveTimeFromText(value.toString());
}
