#pragma once
// Reading a whole small file that the user picked: a settings file, a firmware
// file, a language file; and writing one whole. Whatever the name points at, the read neither blocks
// nor takes unbounded memory: anything but a regular file (a FIFO, a device, a
// folder) is refused without waiting for data, and so is a file larger than the
// caller's bound, before its contents are read.

#include <QByteArray>
#include <QString>

namespace BoundedFile {

enum class TReadResult {
    Ok,
    CannotOpen, // missing, no permission, ...
    NotRegular, // a folder, FIFO, socket or device
    TooLarge,   // more than the bound (also when the file grows while it is read)
    ReadFailed, // an I/O error while reading
};

// Reads the file at path whole into out when it is a regular file of at most
// maxBytes bytes. On failure out is left as it was and, when error is given, it
// receives a short English reason for logs and command-line tools.
TReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error = nullptr);

// True when a file may be written whole at path, replacing what is there: see
// RegularFile::CanReplace. A FIFO, a device or a folder gives false and, when
// error is given, a short English reason.
bool CanReplace(const QString& path, QString* error = nullptr);

// Writes bytes as the whole file at path, or nothing at all: they go to a
// temporary file beside it, which is renamed over the old file only when every
// byte was written, so a failed save leaves the previous file intact. Only a
// regular file is replaced (see CanReplace). On failure, error (when given)
// receives a short English reason.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace BoundedFile
