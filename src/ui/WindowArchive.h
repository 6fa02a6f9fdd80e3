#pragma once
// The archive as the main window uses it: the archive hook of its workflows
// (entries are kept on the archive's own thread, unless the Program option
// switched automatic entries off), and the status bar's line that says what
// the archive holds of the connected device, or that an entry could not be
// kept and why. Nothing of the archive is touched before the first entry or
// the first device: the window's start-up never waits for it.

#include "ArchiveHook.h"
#include "ArchiveRecorder.h"

#include <QObject>
#include <functional>
#include <memory>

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

    // The recorder, once the archive was first used; nothing before.
    TArchiveRecorder* Recorder() const { return m_recorder.get(); }

signals:
    // An entry was handed to the archive and its outcome is known.
    void EntryDone(const TArchiveEntry& entry, const TArchiveError& error);

private:
    TArchiveRecorder& EnsureRecorder();
    void ShowLine(const QString& text);
    void OnRecorded(const TArchiveEntry& entry, const TArchiveError& error);
    void OnSummarized(const QString& serial, const std::optional<TArchiveDevice>& device,
                      const TArchiveError& error);

    TElidedLabel* m_line;
    std::function<bool()> m_automatic;
    std::unique_ptr<TArchiveRecorder> m_recorder;
    QString m_serial; // the device connected, whose summary the line shows
};
