#pragma once
// Short text forms of packet lists for table-driven tests: "[010:A|011:B][]" is
// two packets, the first with the items 010 = "A" and 011 = "B", the second empty.

#include "PacketParser.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray DescribePackets(const TPacketArray& packets) {
    QByteArray out;
    for (const TPacket& packet : packets) {
        out += '[';
        for (std::size_t i = 0; i < packet.Items.size(); ++i) {
            if (i)
                out += '|';
            out += QByteArray::fromStdString(packet.Items[i].Id) + ':' +
                   QByteArray::fromStdString(packet.Items[i].Value);
        }
        out += ']';
    }
    return out;
}

inline TPacketArray PacketsFrom(const QByteArray& description) {
    TPacketArray packets;
    for (const QByteArray& block : description.split(']')) {
        if (!block.startsWith('['))
            continue;
        TPacket& packet = packets.emplace_back();
        packet.Command = "F3";
        const QByteArray body = block.mid(1);
        if (body.isEmpty())
            continue;
        for (const QByteArray& item : body.split('|')) {
            const qsizetype colon = item.indexOf(':');
            packet.Items.push_back({item.left(colon).toStdString(), item.mid(colon + 1).toStdString()});
        }
    }
    return packets;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process may grow beyond maxBytes: a write past
// the limit fails (EFBIG) as it would on a full disk, also for root. The signal
// the kernel sends with it is ignored, so the write merely fails.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t maxBytes) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        rlimit limit = m_previous;
        limit.rlim_cur = maxBytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};
#endif
