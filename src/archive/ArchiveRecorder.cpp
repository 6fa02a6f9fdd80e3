/*
 * Runs archive jobs on one worker thread and reports each outcome back to the recorder's own
 * thread. Post resolves the location once, starts the thread, and queues a job on a context object
 * living there. That thread opens the archive on its first job. Each job queues a lambda back to
 * this object that lowers m_pending and emits the signal. The destructor queues the archive's
 * release behind every job and then waits for the thread.
 */
#include "ArchiveRecorder.h"

#include <QThread>

TArchiveRecorder::TArchiveRecorder(TLocationSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {}

TArchiveRecorder::~TArchiveRecorder() {
    if (!m_thread)
        return;
    // After every job handed over: the connection is removed on its own
    // thread, then the thread ends.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Released on the archive's thread, where its connection was opened.
            m_archive.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Returns only once every queued job and the release have run.
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

bool TArchiveRecorder::Post(std::function<void(TArchive&)> job, TArchiveError* error) {
    if (!m_resolved) {
        m_resolved = true;
        // A resolution failure is kept in m_locationError and handed to every later call.
        m_location = m_source ? m_source(&m_locationError) : std::nullopt;
        if (m_location && m_location->Kind == TArchiveLocation::TKind::Off) {
            m_locationError.Fault = TArchiveFault::Off;
            m_location.reset();
        }
    }
    // With no location, nothing is counted in m_pending and no thread is started.
    if (!m_location) {
        *error = m_locationError;
        return false;
    }
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("ArchiveThread"));
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        m_thread->start(QThread::LowPriority);
    }
    ++m_pending;
    // Copied into the job: the thread never reads m_location.
    const TArchiveLocation location = *m_location;
    QMetaObject::invokeMethod(
        m_context,
        [this, location, job = std::move(job)] {
            if (!m_archive)
                m_archive = std::make_unique<TArchive>(location);
            job(*m_archive);
        },
        Qt::QueuedConnection);
    return true;
}

void TArchiveRecorder::Record(const TArchiveEntry& entry) {
    TArchiveError error;
    const bool posted = Post(
        [this, entry](TArchive& archive) {
            TArchiveError failure;
            archive.Record(entry, &failure);
            // Queued before the outcome, so WaitingChanged arrives before Recorded.
            ReportWaiting(archive, failure);
            QMetaObject::invokeMethod(
                this,
                [this, entry, failure] {
                    --m_pending;
                    emit Recorded(entry, failure);
                },
                Qt::QueuedConnection);
        },
        &error);
    if (!posted)
        emit Recorded(entry, error);
}

void TArchiveRecorder::Summarize(const QString& serial) {
    TArchiveError error;
    const bool posted = Post(
        [this, serial](TArchive& archive) {
            TArchiveError failure;
            std::optional<TArchiveDevice> device = archive.Device(serial, &failure);
            // No archive yet: it holds nothing of the device, which is no failure.
            if (failure.Fault == TArchiveFault::Missing)
                failure = {};
            QMetaObject::invokeMethod(
                this,
                [this, serial, device, failure] {
                    --m_pending;
                    emit Summarized(serial, device, failure);
                },
                Qt::QueuedConnection);
        },
        &error);
    if (!posted)
        emit Summarized(serial, std::nullopt, error);
}

void TArchiveRecorder::ReportWaiting(TArchive& archive, const TArchiveError& recorded) {
    if (!archive.IsShared())
        return;
    // After a local keep the entry's count is used as is; otherwise the archive is asked.
    const qint64 waiting = recorded.KeptLocally ? recorded.Waiting : archive.Waiting(nullptr);
    QMetaObject::invokeMethod(
        this, [this, waiting] { emit WaitingChanged(waiting); }, Qt::QueuedConnection);
}

void TArchiveRecorder::CountWaiting() {
    TArchiveError error;
    // Without an archive nothing is signalled.
    Post(
        [this](TArchive& archive) {
            ReportWaiting(archive, {});
            QMetaObject::invokeMethod(
                this, [this] { --m_pending; }, Qt::QueuedConnection);
        },
        &error);
}
