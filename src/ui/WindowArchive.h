#pragma once
// The archive as the main window uses it: the archive hook of its workflows
// (entries are kept on the archive's own thread, unless the Program option
// switched automatic entries off), the status bar's line that says what
// the archive holds of the connected device, or that an entry could not be
// kept and why. Nothing of the archive is touched before the first entry or
// the first device: the window's start-up never waits for it.

#include "ArchiveHook.h"
#include "ArchiveRecorder.h"

#include <QObject>
#include <functional>
#include <memory>

class QLabel;
class TElidedLabel;

class TWindowArchive final : public QObject, public IArchiveHook {
    Q_OBJECT
public:
    // automatic: whether automatic entries are on (the Program option).
    TWindowArchive(TElidedLabel* line, std::function<bool()> automatic, QObject* parent = nullptr);
    ~TWindowArchive() override;

    void Record(const TArchiveEntry& entry) override;
    void NotKept(const QString& reason) override;

    // A connected device told its identity: the line says what the archive
    // holds of it.
    void DeviceIdentified(const QString& serial);
    // The link closed: the line no longer speaks of a device.
    void DeviceGone();

    // The status bar's count of the entries a shared archive has not taken
    // yet (kept on this computer); shown while there are any.
    void SetWaitingLabel(QLabel* label) { m_waitingLabel = label; }
    // Counts them from the local spool, when the archive is a shared one;
    // nothing for any other (nothing is opened then).
    void CountWaiting();
    // The count in the language now chosen.
    void Retranslate();

    // The recorder, once the archive was first used; nothing before.
    TArchiveRecorder* Recorder() const { return m_recorder.get(); }

signals:
    // An entry was handed to the archive and its outcome is known.
    void EntryDone(const TArchiveEntry& entry, const TArchiveError& error);

private:
    TArchiveRecorder& EnsureRecorder();
    void ShowLine(const QString& text);
    void OnRecorded(const TArchiveEntry& entry, const TArchiveError& error);
    void OnWaiting(qint64 waiting);
    void OnSummarized(const QString& serial, const std::optional<TArchiveDevice>& device,
                      const TArchiveError& error);

    TElidedLabel* m_line;
    std::function<bool()> m_automatic;
    std::unique_ptr<TArchiveRecorder> m_recorder;
    QString m_serial; // the device connected, whose summary the line shows
    QLabel* m_waitingLabel = nullptr;
    qint64 m_waiting = 0;
};
