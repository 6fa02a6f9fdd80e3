#pragma once
// Names that a reader of user-named files must refuse at once, without waiting
// for data or reading without end: a FIFO nobody writes to, an endless device,
// a folder, and a (sparse) file one byte larger than the reader's bound.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The kinds every platform has; the FIFO and the device only on Unix.
inline QStringList UnsafeFileKinds() {
#ifdef Q_OS_UNIX
    return {QStringLiteral("folder"), QStringLiteral("huge"), QStringLiteral("fifo"), QStringLiteral("device")};
#else
    return {QStringLiteral("folder"), QStringLiteral("huge")};
#endif
}

// Makes the thing of that kind named `name` in dir (the device is /dev/zero)
// and returns its path; empty when it could not be made.
inline QString MakeUnsafeFile(const QString& kind, const QTemporaryDir& dir, const QString& name, qint64 bound) {
    const QString path = dir.filePath(name);
    if (kind == QLatin1String("folder"))
        return QDir(dir.path()).mkdir(name) ? path : QString();
    if (kind == QLatin1String("huge")) {
        QFile file(path);
        // Sparse: takes no room on the disk, and no time to make.
        return file.open(QIODevice::WriteOnly) && file.resize(bound + 1) ? path : QString();
    }
#ifdef Q_OS_UNIX
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
#endif
    return QString();
}
