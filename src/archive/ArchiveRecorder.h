#pragma once
// The archive for a program with a window: entries are kept, and questions
// answered, on a thread of their own, so that a busy, slow or locked archive
// never holds up the window or a device command. Calls return at once; the
// outcome comes back as a signal on the caller's thread.
//
// Nothing happens at construction: the thread starts and the archive opens
// with the first call (the window's start-up never waits for it). The location
// is asked for then, once. Entries handed over are kept, in order, before the
// object is gone.

#include "Archive.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

class TArchiveRecorder : public QObject {
    Q_OBJECT
public:
    // Where the archive is: asked on the first call, on the caller's thread.
    using TLocationSource = std::function<std::optional<TArchiveLocation>(TArchiveError*)>;

    explicit TArchiveRecorder(TLocationSource source, QObject* parent = nullptr);
    ~TArchiveRecorder() override;

    // Keeps the entry; Recorded follows.
    void Record(const TArchiveEntry& entry);
    // What the archive holds of a device (nothing when it holds nothing of it,
    // or there is no archive yet); Summarized follows.
    void Summarize(const QString& serial);
    // How many entries wait in the spool of a shared archive; WaitingChanged
    // follows (for a shared archive only: no other has a spool).
    void CountWaiting();
    // Calls handed over whose outcome has not been signalled yet.
    int Pending() const { return m_pending; }
    // The location in use; nothing before the first call or when it could not
    // be resolved.
    const std::optional<TArchiveLocation>& Location() const { return m_location; }

signals:
    void Recorded(const TArchiveEntry& entry, const TArchiveError& error);
    void Summarized(const QString& serial, const std::optional<TArchiveDevice>& device,
                    const TArchiveError& error);
    // The entries waiting for a shared archive, after every entry kept and
    // every CountWaiting.
    void WaitingChanged(qint64 waiting);

private:
    // Runs job on the archive's thread (starting it when needed); false when
    // there is no archive to run it on (error set).
    bool Post(std::function<void(TArchive&)> job, TArchiveError* error);
    // On the archive's thread: tells the caller's thread what waits.
    void ReportWaiting(TArchive& archive, const TArchiveError& recorded);

    TLocationSource m_source;
    bool m_resolved = false;
    std::optional<TArchiveLocation> m_location;
    TArchiveError m_locationError;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;     // lives on m_thread: the jobs' receiver
    std::unique_ptr<TArchive> m_archive; // used on m_thread only
    std::atomic<int> m_pending{0};
};
