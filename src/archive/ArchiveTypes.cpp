#include "ArchiveTypes.h"

#include <QCryptographicHash>
#include <QUuid>

#include <array>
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

} // namespace

QString ArchiveOperationName(TArchiveOperation operation) {
    for (const auto& [op, name] : kOperationNames)
        if (op == operation)
            return QString::fromLatin1(name);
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
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TArchiveEntry MakeArchiveEntry(TArchiveOperation operation, const TDeviceIdentity& device,
                               const QByteArray& configuration, const QString& operatorName,
                               const QString& machine) {
    TArchiveEntry entry;
    entry.Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.Device = device;
    entry.TakenAt = QDateTime::currentDateTimeUtc();
    entry.Operation = operation;
    entry.Operator = operatorName;
    entry.Machine = machine;
    entry.ToolVersion = QStringLiteral(NCONFIG_VERSION);
    entry.Configuration = configuration;
    entry.Sha256 = ArchiveSha256(configuration);
    return entry;
}

QString ArchiveTimestamp(const QDateTime& time) {
    return time.toUTC().toString(kTimestampFormat) + QLatin1Char('Z');
}

QDateTime ArchiveTimeFromText(const QString& text) {
    QString body = text;
    if (body.endsWith(QLatin1Char('Z')))
        body.chop(1);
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
