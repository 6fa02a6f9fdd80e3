#include "BoundedFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace BoundedFile {

namespace {

TReadResult fail(TReadResult result, QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return result;
}

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

} // namespace

#ifdef Q_OS_UNIX

TReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // Look before opening: opening some devices has side effects of its own.
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return fail(TReadResult::CannotOpen, error, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(TReadResult::NotRegular, error, QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));

    // Non-blocking, so that a name swapped for a FIFO in between cannot make the open wait.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(TReadResult::CannotOpen, error, QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(TReadResult::NotRegular, error, QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));

    // Read one byte more than allowed, to notice a file that grew since fstat.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(TReadResult::ReadFailed, error, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));
    bytes.resize(qsizetype(got));
    out = std::move(bytes);
    return TReadResult::Ok;
}

#else

TReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error) {
    const QFileInfo info(path);
    if (!info.exists())
        return fail(TReadResult::CannotOpen, error, QStringLiteral("no such file"));
    if (!info.isFile())
        return fail(TReadResult::NotRegular, error, QStringLiteral("not a regular file"));
    if (info.size() > maxBytes)
        return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TReadResult::CannotOpen, error, file.errorString());
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(TReadResult::ReadFailed, error, file.errorString());
    if (bytes.size() > maxBytes)
        return fail(TReadResult::TooLarge, error, tooLarge(maxBytes));
    out = std::move(bytes);
    return TReadResult::Ok;
}

#endif

} // namespace BoundedFile
