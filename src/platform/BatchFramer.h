#pragma once
// Framing of received bytes into the batches the data communication takes.
//
// The data communication takes every received batch as one whole packet, while a
// serial line or a TCP connection hands over bytes in arbitrary pieces. The framer
// collects them and hands over a batch
//   - as soon as the bytes hold a complete packet (8-byte header, then the header's
//     DataLength); several packets in one piece become several batches,
//   - at once when the bytes cannot start a packet (wrong identifier, reserved
//     byte or impossible length),
//   - with whatever it holds once the line has been quiet for the quiet time
//     (200 ms), unless a complete header has announced how many bytes follow:
//     then it waits for them, up to the reply time-out counted from the batch's
//     first byte. A slow line (600 baud) or a GPRS connection pauses longer than
//     the quiet time inside one reply; cutting there would turn a good reply into
//     invalid data.
// Zero bytes between packets (the link's packet terminators) are dropped.
//
// Batches are delivered on the thread that owns the framer. The delivery handler
// may Reset the framer (the link closed from inside the delivery) or destroy its
// owner: delivery stops there.

#include "DataTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class TBatchFramer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultQuietTime = 200;      // ms of quiet that end a batch
    static constexpr int kDefaultReplyTimeout = 10000; // ms a header's announced bytes may take

    using TDeliver = std::function<void(const TByteArray&)>;

    explicit TBatchFramer(TDeliver deliver, QObject* parent = nullptr);

    // Takes received bytes and delivers every batch they complete.
    void Feed(const TByteArray& bytes);
    // Delivers what is held at once, complete or not.
    void Flush() { frame(true); }
    // Forgets the bytes held; a delivery loop in progress stops after its delivery.
    void Reset();
    bool Holding() const { return !m_buffer.empty(); }

    int QuietTime() const { return m_quietTime; }
    void SetQuietTime(int ms) { m_quietTime = ms; }
    int ReplyTimeout() const { return m_replyTimeout; }
    // A time-out shorter than the quiet time leaves the quiet time in force.
    void SetReplyTimeout(int ms) { m_replyTimeout = ms; }

    // Length of the batch the bytes begin with: the whole packet when complete, all
    // the bytes when they cannot start a packet, 0 while a packet is still incomplete.
    static std::size_t CompleteBatchLength(const TByteArray& bytes);
    // The length (header and payload) announced by a complete, well-formed header at
    // the start of the bytes; 0 when the bytes do not begin with one.
    static std::size_t AnnouncedLength(const TByteArray& bytes);

private:
    void frame(bool flushAll);
    void dropTerminators();
    void arm();

    TDeliver m_deliver;
    TByteArray m_buffer;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_batchStartMs = 0; // when the first byte of the bytes held arrived
    qint64 m_lastByteMs = 0;
    quint64 m_generation = 0; // changes on Reset: stops a delivery loop
    int m_quietTime = kDefaultQuietTime;
    int m_replyTimeout = kDefaultReplyTimeout;
};
