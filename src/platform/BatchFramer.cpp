#include "BatchFramer.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr std::uint8_t kIdentifier = 0x02;
constexpr std::size_t kHeaderSize = 8;

} // namespace

TBatchFramer::TBatchFramer(TDeliver deliver, QObject* parent)
    : QObject(parent), m_deliver(std::move(deliver)) {
    m_clock.start();
    m_timer.setSingleShot(true);
    // A coarse timer may fire 5 % early: the line must really have been quiet.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { frame(true); });
}

std::size_t TBatchFramer::CompleteBatchLength(const TByteArray& bytes) {
    if (bytes.empty())
        return 0;
    if (bytes[0] != kIdentifier)
        return bytes.size();
    if (bytes.size() >= 4 && bytes[3] != 0x00)
        return bytes.size();
    if (bytes.size() < kHeaderSize)
        return 0;
    const std::size_t length = bytes[4] | (bytes[5] << 8);
    // A payload is whole cipher blocks of 8 bytes, at least one.
    if (length == 0 || length % 8 != 0)
        return bytes.size();
    if (bytes.size() < kHeaderSize + length)
        return 0;
    return kHeaderSize + length;
}

std::size_t TBatchFramer::AnnouncedLength(const TByteArray& bytes) {
    if (bytes.size() < kHeaderSize || bytes[0] != kIdentifier || bytes[3] != 0x00)
        return 0;
    const std::size_t length = bytes[4] | (bytes[5] << 8);
    if (length == 0 || length % 8 != 0)
        return 0;
    return kHeaderSize + length;
}

void TBatchFramer::Feed(const TByteArray& bytes) {
    if (bytes.empty())
        return;
    const qint64 now = m_clock.elapsed();
    if (m_buffer.empty())
        m_batchStartMs = now;
    m_lastByteMs = now;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    frame(false);
}

void TBatchFramer::Reset() {
    ++m_generation;
    m_timer.stop();
    m_buffer.clear();
}

void TBatchFramer::dropTerminators() {
    // Zero bytes between packets are the link's packet terminators, never the
    // start of a packet: they carry nothing and are dropped.
    const auto firstNonZero =
        std::find_if(m_buffer.begin(), m_buffer.end(), [](std::uint8_t b) { return b != 0; });
    m_buffer.erase(m_buffer.begin(), firstNonZero);
}

void TBatchFramer::frame(bool flushAll) {
    const QPointer<TBatchFramer> self(this);
    const quint64 generation = m_generation;
    dropTerminators();
    while (!m_buffer.empty()) {
        std::size_t length = CompleteBatchLength(m_buffer);
        if (length == 0) {
            if (!flushAll)
                break;
            length = m_buffer.size();
        }
        // Take the batch out before delivering: the handler may run a nested event
        // loop that receives more bytes, or close the link.
        TByteArray batch(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
        // What is left arrived with the latest piece.
        m_batchStartMs = m_lastByteMs;
        if (m_deliver)
            m_deliver(batch);
        if (!self || generation != m_generation)
            return;
        dropTerminators();
    }
    arm();
}

void TBatchFramer::arm() {
    if (m_buffer.empty()) {
        m_timer.stop();
        return;
    }
    // The quiet time after the last byte ends the batch, unless a header has said
    // how long it is: then the announced bytes get up to the reply time-out.
    qint64 due = m_lastByteMs + m_quietTime;
    if (AnnouncedLength(m_buffer) > 0)
        due = std::max(due, m_batchStartMs + m_replyTimeout);
    m_timer.start(static_cast<int>(std::max<qint64>(0, due - m_clock.elapsed())));
}
