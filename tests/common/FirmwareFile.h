#pragma once
// Writes firmware files (".prg") for tests: the version line 01.0A and an image
// of whole 520-byte packets (or one byte short of that, which no loader accepts).

#include <QString>
#include <QTemporaryDir>

#include <fstream>

inline QString WriteFirmwareFile(const QTemporaryDir& dir, const QString& name, int packets,
                                 bool valid = true) {
    const QString path = dir.filePath(name);
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "01.0A\r\n";
    static const char kHex[] = "0123456789ABCDEF";
    const int bytes = packets * 520 - (valid ? 0 : 1);
    for (int i = 0; i < bytes; ++i) {
        const int b = (i * 13 + 7) & 0xFF;
        out << kHex[b >> 4] << kHex[b & 15] << ' ';
    }
    out << "\r\n";
    return path;
}
