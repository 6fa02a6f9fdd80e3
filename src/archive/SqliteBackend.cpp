#include "SqliteBackend.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 100;
// No bound on the archive's size for the look at its header: only 100 bytes are read.
constexpr std::uint64_t kAnySize = std::uint64_t(1) << 50;
constexpr std::size_t kApplicationIdOffset = 68;
const char kSqliteMagic[] = "SQLite format 3"; // followed by its NUL

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string NativeName(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// Removes a database file and the files SQLite keeps beside it.
void RemoveDatabaseFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

bool TSqliteBackend::Fail(TArchiveFault fault, const QString& detail, TArchiveError* error) const {
    if (error) {
        error->Fault = fault;
        error->Where = m_location.Path;
        error->Detail = detail;
    }
    return false;
}

bool TSqliteBackend::Connect(const QString& connectionName, bool create, TArchiveError* error) {
    const QString& path = m_location.Path;
    if (!QFileInfo::exists(path)) {
        if (!create)
            return Fail(TArchiveFault::Missing, {}, error);
        if (!MakeFolder(error) || !MakeFile(connectionName, error))
            return false;
    }
    if (!CheckOurs(error))
        return false;

    // A file the user may only read still answers questions; writing it then
    // fails with the fault ReadOnly.
    const bool readOnly = !QFileInfo(path).isWritable();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                             .arg(m_location.BusyTimeoutMs)
                             .arg(readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open())
        return SetSqlFault(error, Dialect(), db.lastError(), path);
    // Per connection: the references checked; reads from a memory map and a
    // page cache large enough for the lists of a big archive; the log of
    // writes cut back after each checkpoint.
    QSqlQuery query(db);
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA cache_size = -16000",
                               "PRAGMA mmap_size = 268435456", "PRAGMA journal_size_limit = 8388608"}) {
        if (!query.exec(QLatin1String(pragma)))
            return SetSqlFault(error, Dialect(), query.lastError(), path);
        query.finish();
    }
    return true;
}

bool TSqliteBackend::MakeFolder(TArchiveError* error) const {
    const QString folder = QFileInfo(m_location.Path).absolutePath();
    if (QFileInfo(folder).isDir())
        return true;
    // A folder named by a URL must be there: a mistyped path makes no folders.
    if (!m_location.IsDefault)
        return Fail(TArchiveFault::NoFolder, folder, error);
    // The missing folders from the first that exists down, each private.
    QStringList missing;
    QString existing = folder;
    while (!QFileInfo(existing).isDir()) {
        const QFileInfo info(existing);
        if (info.exists() || info.absolutePath() == existing)
            return Fail(TArchiveFault::NoFolder, folder, error);
        missing.prepend(info.fileName());
        existing = info.absolutePath();
    }
    QDir dir(existing);
    for (const QString& name : missing) {
        if (!dir.mkdir(name, kPrivateFolder) && !dir.exists(name))
            return Fail(TArchiveFault::CannotCreate, folder, error);
        dir.cd(name);
    }
    return true;
}

bool TSqliteBackend::MakeFile(const QString& connectionName, TArchiveError* error) const {
    const QString& path = m_location.Path;
    const QString temporary =
        path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
            return Fail(file.error() == QFileDevice::ResourceError ? TArchiveFault::DiskFull
                                                                   : TArchiveFault::CannotCreate,
                        file.errorString(), error);
    }
    const QString name = connectionName + QStringLiteral("-new");
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temporary);
        if (!db.open()) {
            SetSqlFault(error, Dialect(), db.lastError(), path);
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)) ||
                !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
                SetSqlFault(error, Dialect(), query.lastError(), path);
            } else {
                // The pragma answers with a row; a statement left open would
                // keep the migrations from committing.
                query.finish();
                made = MigrateArchive(db, Dialect(), Dialect().LatestVersion(), path, error);
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!made) {
        RemoveDatabaseFiles(temporary);
        if (error && error->Fault == TArchiveFault::Failed)
            error->Fault = TArchiveFault::CannotCreate;
        return false;
    }
    // Never over a file that appeared meanwhile: another program made the
    // archive first (or something else is there, which CheckOurs then finds).
    QFile file(temporary);
    if (!file.rename(path)) {
        RemoveDatabaseFiles(temporary);
        if (!QFileInfo::exists(path))
            return Fail(TArchiveFault::CannotCreate, file.errorString(), error);
    }
    return true;
}

bool TSqliteBackend::CheckOurs(TArchiveError* error) const {
    RegularFile::TReader reader;
    std::string reason;
    switch (reader.Open(NativeName(m_location.Path), kAnySize, &reason)) {
    case RegularFile::TOpenResult::Ok: break;
    case RegularFile::TOpenResult::NotRegular: return Fail(TArchiveFault::Foreign, QString::fromStdString(reason), error);
    default: return Fail(TArchiveFault::CannotOpen, QString::fromStdString(reason), error);
    }
    unsigned char header[kHeaderSize];
    std::size_t got = 0;
    while (got < kHeaderSize) {
        const std::ptrdiff_t n = reader.Read(header + got, kHeaderSize - got);
        if (n < 0)
            return Fail(TArchiveFault::CannotOpen, QStringLiteral("read error"), error);
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (got < kHeaderSize || std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0)
        return Fail(TArchiveFault::Foreign, QStringLiteral("not an SQLite database"), error);
    const quint32 id = quint32(header[kApplicationIdOffset]) << 24 | quint32(header[kApplicationIdOffset + 1]) << 16 |
                       quint32(header[kApplicationIdOffset + 2]) << 8 | quint32(header[kApplicationIdOffset + 3]);
    if (id != quint32(kApplicationId))
        return Fail(TArchiveFault::Foreign, QStringLiteral("another SQLite database"), error);
    return true;
}
