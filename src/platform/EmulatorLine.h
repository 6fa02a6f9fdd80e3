#pragma once
// The device's end of a line to the tool, as the device emulator plays it: what
// the tool wrote is fed to the emulator, and its replies go back with their
// delays, split gaps and, when set, paced at a line speed. Subclasses move the
// bytes: TPtyEmulatorServer on a pseudo-terminal, TTcpEmulatorClient over a TCP
// connection to the tool (the remote device).

#include "DeviceEmulator.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>

class TEmulatorLine : public QObject {
    Q_OBJECT
public:
    // The speed of a 9600 baud line: 10 bits per byte with start and stop bit.
    static constexpr int kBytesPerSecond9600 = 960;

    // Serves `emulator` (not owned; must outlive the line).
    explicit TEmulatorLine(DeviceEmulator& emulator, QObject* parent = nullptr);
    ~TEmulatorLine() override;

    DeviceEmulator& Emulator() { return m_emulator; }

    // Bytes per second in both directions; 0 (the default) for no pacing.
    void SetPace(int bytesPerSecond) { m_pace = bytesPerSecond; }
    // Pause between the two pieces of a split reply (default 50 ms).
    void SetSplitGap(int ms) { m_splitGapMs = ms; }
    // The device's own time to answer: every reply leaves this long after its
    // request arrived (default 0).
    void SetReplyDelay(int ms) { m_replyDelayMs = ms; }

    // Writes bytes the tool did not ask for (an unsolicited "ABORT", two packets in
    // one transfer) after `delayMs`, in order with the replies.
    void PushUnsolicited(const TByteArray& bytes, int delayMs = 0);

    // Called for every request the emulator received, in order.
    std::function<void(const EmulatorRequest&)> OnRequest;

    // Bytes read from the tool / written to the tool so far.
    qint64 BytesIn() const { return m_bytesIn; }
    qint64 BytesOut() const { return m_bytesOut; }
    // Replies written so far, and the time the device took for them: from the
    // arrival of the request to the last byte of its reply written, summed (µs).
    // Readable from another thread.
    qint64 RepliesWritten() const { return m_replies.load(); }
    qint64 ReplyTimeUs() const { return m_replyTimeUs.load(); }

protected:
    // Bytes the tool wrote, as they arrived.
    void FromTool(const TByteArray& bytes);
    // Replies and unsolicited bytes not yet written are dropped, and so is an
    // incomplete request (the line went away).
    void DropPending();
    // Writes to the tool; returns false when the line is gone.
    virtual bool WriteToTool(const TByteArray& bytes) = 0;
    // The device answered a restart ("FB") and the answer has left: a real device
    // now restarts.
    virtual void Restarted() {}
    // The device's Unplug fault came due, after the replies before it left: the
    // line goes away for the tool as an unplugged cable does.
    virtual void Unplugged() {}

private:
    enum class Kind { ToDevice, ToTool, Restart, Unplug };
    struct Pending {
        qint64 dueUs;
        Kind kind;
        TByteArray bytes;
        qint64 requestAtUs = -1; // ToTool: when the request this answers arrived; -1 unsolicited
        bool lastPiece = false;  // ToTool: the last piece of a reply
    };
    void schedule(Pending item);
    void arm();
    void runDue();
    void answer(const Pending& request);
    qint64 transferUs(std::size_t bytes) const;
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }

    DeviceEmulator& m_emulator;
    int m_pace = 0;
    int m_splitGapMs = 50;
    int m_replyDelayMs = 0;
    std::deque<Pending> m_pending; // sorted by dueUs
    qint64 m_inFreeUs = 0;         // paced line towards the device busy until then (µs)
    qint64 m_outFreeUs = 0;        // paced line towards the tool busy until then (µs)
    QElapsedTimer m_clock;
    QTimer* m_timer; // a child, so that the line can move to another thread
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    std::atomic<qint64> m_replies{0};
    std::atomic<qint64> m_replyTimeUs{0};
};
