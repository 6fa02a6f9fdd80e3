#include "BoundedFile.h"
#include "RegularFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace BoundedFile {

namespace {

TReadResult fail(TReadResult result, QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return result;
}

} // namespace

namespace {

std::string nativeName(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

} // namespace

bool CanReplace(const QString& path, QString* error) {
    std::string reason;
    if (RegularFile::CanReplace(nativeName(path), &reason))
        return true;
    if (error)
        *error = QString::fromStdString(reason);
    return false;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    // The new file is renamed over the old one: a FIFO or a device (as root,
    // /dev/null) in its place would be destroyed, so only a regular file is replaced.
    if (!CanReplace(path, error))
        return false;
    QSaveFile file(path);
    // Unbuffered: a write error must surface here. commit() does not notice a
    // failure of the flush of buffered bytes and would rename a short
    // temporary file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Renames the finished temporary file over the old one; on failure the
    // temporary file is removed and the old file stays as it was.
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

TReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error) {
    const std::string name = nativeName(path);
    RegularFile::TReader reader;
    std::string reason;
    switch (reader.Open(name, std::uint64_t(std::max<qint64>(maxBytes, 0)), &reason)) {
    case RegularFile::TOpenResult::Ok:
        break;
    case RegularFile::TOpenResult::NotFound:
    case RegularFile::TOpenResult::CannotOpen:
        return fail(TReadResult::CannotOpen, error, QString::fromStdString(reason));
    case RegularFile::TOpenResult::NotRegular:
        return fail(TReadResult::NotRegular, error, QString::fromStdString(reason));
    case RegularFile::TOpenResult::TooLarge:
        return fail(TReadResult::TooLarge, error, QString::fromStdString(reason));
    }

    QByteArray bytes;
    bytes.resize(qsizetype(reader.Size()) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) // the file grew since it was opened
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, got * 2 + 4096)));
        const std::ptrdiff_t n = reader.Read(bytes.data() + got, std::size_t(bytes.size() - got));
        if (n == -2)
            return fail(TReadResult::TooLarge, error, QString::fromStdString(RegularFile::TooLargeReason(maxBytes)));
        if (n < 0)
            return fail(TReadResult::ReadFailed, error, QStringLiteral("read error"));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(qsizetype(got));
    out = std::move(bytes);
    return TReadResult::Ok;
}

} // namespace BoundedFile
