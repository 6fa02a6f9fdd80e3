/*
 * Runs the device side of a line. Bytes from the tool are fed to the DeviceEmulator, and its
 * replies, restarts and unplugs become Pending items kept in m_pending, sorted by due time. One
 * single-shot timer is armed for the earliest item; runDue handles every item that has come due
 * and then re-arms. At a pace above 0, m_inFreeUs and m_outFreeUs record when each direction of
 * the line is next free, so transfers queue behind one another. All times are microseconds on
 * m_clock.
 */
#include "EmulatorLine.h"

#include <algorithm>

TEmulatorLine::TEmulatorLine(DeviceEmulator& emulator, QObject* parent)
    : QObject(parent), m_emulator(emulator), m_timer(new QTimer(this)) {
    m_clock.start();
    m_timer->setSingleShot(true);
    // The device's reply time is measured against it: no 5 % slack.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TEmulatorLine::runDue);
}

TEmulatorLine::~TEmulatorLine() = default;

void TEmulatorLine::PushUnsolicited(const TByteArray& bytes, int delayMs) {
    // The bytes never start before the outgoing line is free, so they follow any reply already
    // queued. Example at 960 bytes/s: 96 bytes on a line free from 200000 µs take 100000 µs, so
    // m_outFreeUs becomes 300000 and, paced, the item is due then.
    const qint64 due = std::max(nowUs() + qint64(delayMs) * 1000, m_outFreeUs);
    m_outFreeUs = due + transferUs(bytes.size());
    schedule({m_pace > 0 ? m_outFreeUs : due, Kind::ToTool, bytes});
}

// Resetting both free times lets the next transfer start at once rather than behind transfers that
// will never happen.
void TEmulatorLine::DropPending() {
    m_pending.clear();
    m_timer->stop();
    m_inFreeUs = 0;
    m_outFreeUs = 0;
    m_emulator.discardPartial();
}

qint64 TEmulatorLine::transferUs(std::size_t bytes) const {
    // Example: 48 bytes at 960 bytes/s give 48 * 1000000 / 960 = 50000 µs. Multiplying before
    // dividing keeps small counts from rounding to 0.
    return m_pace > 0 ? static_cast<qint64>(bytes) * 1000000 / m_pace : 0;
}

void TEmulatorLine::FromTool(const TByteArray& bytes) {
    if (bytes.empty())
        return;
    m_bytesIn += static_cast<qint64>(bytes.size());
    const qint64 now = nowUs();
    // At a paced speed the device has the bytes only once they have crossed the line.
    m_inFreeUs = std::max(now, m_inFreeUs) + transferUs(bytes.size());
    if (m_pace <= 0) {
        // Unpaced, the bytes are answered at once, not a timer tick later.
        answer({now, Kind::ToDevice, bytes, now});
        arm();
        return;
    }
    // requestAtUs keeps the moment the bytes began to arrive, so the measured reply time includes
    // their transfer in.
    schedule({m_inFreeUs, Kind::ToDevice, bytes, now});
}

void TEmulatorLine::schedule(Pending item) {
    // upper_bound places the item after every item with the same due time, so items due together
    // leave in the order they were scheduled.
    const auto pos = std::upper_bound(m_pending.begin(), m_pending.end(), item.dueUs,
                                      [](qint64 due, const Pending& p) { return due < p.dueUs; });
    m_pending.insert(pos, std::move(item));
    arm();
}

void TEmulatorLine::arm() {
    if (m_pending.empty()) {
        m_timer->stop();
        return;
    }
    // Round up: a timer that fires early would only be re-armed.
    const qint64 waitUs = std::max<qint64>(0, m_pending.front().dueUs - nowUs());
    // The division rounds up to whole milliseconds: a wait of 1500 µs becomes 2 ms.
    m_timer->start(static_cast<int>((waitUs + 999) / 1000));
}

void TEmulatorLine::answer(const Pending& request) {
    // Both counts are taken before feeding, so the requests and any restart these bytes caused can
    // be told apart afterwards.
    const std::size_t before = m_emulator.requests().size();
    const int restartsBefore = m_emulator.restarts();
    const std::vector<EmulatorReply> replies = m_emulator.feed(request.bytes);
    if (OnRequest)
        for (std::size_t i = before; i < m_emulator.requests().size(); ++i)
            OnRequest(m_emulator.requests()[i]);
    // The request arrived at requestAtUs; its reply leaves after the device's time.
    qint64 start = std::max(nowUs(), request.dueUs + qint64(m_replyDelayMs) * 1000);
    for (const EmulatorReply& reply : replies) {
        // Each reply's own delay adds to the running start, so the replies to one request follow
        // one another.
        start += qint64(reply.delayMs) * 1000;
        if (reply.unplug) {
            // An unplug is due no earlier than the moment the outgoing line is free, so the
            // replies already on the line leave before it.
            schedule({std::max(start, m_outFreeUs), Kind::Unplug, {}});
            continue;
        }
        for (std::size_t p = 0; p < reply.pieces.size(); ++p) {
            if (p > 0)
                start += qint64(m_splitGapMs) * 1000;
            const TByteArray& piece = reply.pieces[p];
            const bool last = p + 1 == reply.pieces.size();
            if (m_pace <= 0) {
                schedule({start, Kind::ToTool, piece, request.requestAtUs, last});
                continue;
            }
            // Paced: the piece leaves in small chunks at the line's speed.
            constexpr std::size_t kChunk = 16;
            // Each chunk of up to 16 bytes is due when its last byte would have crossed the line.
            // Only the chunk that ends the reply's last piece marks the reply as finished.
            for (std::size_t off = 0; off < piece.size(); off += kChunk) {
                const std::size_t len = std::min(kChunk, piece.size() - off);
                m_outFreeUs = std::max(start, m_outFreeUs) + transferUs(len);
                schedule({m_outFreeUs, Kind::ToTool,
                          TByteArray(piece.begin() + static_cast<std::ptrdiff_t>(off),
                                     piece.begin() + static_cast<std::ptrdiff_t>(off + len)),
                          request.requestAtUs, last && off + len >= piece.size()});
            }
            // The next piece or reply begins only after this one has left.
            start = m_outFreeUs;
        }
    }
    if (m_emulator.restarts() > restartsBefore)
        schedule({start, Kind::Restart, {}});
}

void TEmulatorLine::runDue() {
    // A handler may schedule new items; any that are already due are taken in the same loop.
    while (!m_pending.empty() && m_pending.front().dueUs <= nowUs()) {
        Pending item = std::move(m_pending.front());
        m_pending.pop_front();
        switch (item.kind) {
        case Kind::ToDevice:
            answer(item);
            break;
        case Kind::ToTool:
            // When the write fails, the bytes count neither as written nor as a reply.
            if (!WriteToTool(item.bytes))
                break;
            m_bytesOut += static_cast<qint64>(item.bytes.size());
            if (item.lastPiece && item.requestAtUs >= 0) {
                // A reply is counted only when its last piece is written and only when it is tied
                // to a request; unsolicited bytes carry -1.
                ++m_replies;
                m_replyTimeUs += nowUs() - item.requestAtUs;
            }
            break;
        case Kind::Restart:
            Restarted();
            break;
        case Kind::Unplug:
            Unplugged();
            break;
        }
    }
    // Re-arming after the loop covers both a handler that emptied the queue and items still in the
    // future.
    arm();
}
