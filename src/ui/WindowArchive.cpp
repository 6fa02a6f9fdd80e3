#include "WindowArchive.h"

#include "ArchiveSettings.h"
#include "ElidedLabel.h"
#include "N_Language.h"

#include <QLabel>

TWindowArchive::TWindowArchive(TElidedLabel* line, std::function<bool()> automatic, QObject* parent)
    : QObject(parent), m_line(line), m_automatic(std::move(automatic)) {}

TWindowArchive::~TWindowArchive() = default;

TArchiveRecorder& TWindowArchive::EnsureRecorder() {
    if (!m_recorder) {
        m_recorder = std::make_unique<TArchiveRecorder>(
            [](TArchiveError* error) { return ResolveArchive(std::nullopt, error); });
        connect(m_recorder.get(), &TArchiveRecorder::Recorded, this, &TWindowArchive::OnRecorded);
        connect(m_recorder.get(), &TArchiveRecorder::Summarized, this, &TWindowArchive::OnSummarized);
        connect(m_recorder.get(), &TArchiveRecorder::WaitingChanged, this, &TWindowArchive::OnWaiting);
    }
    return *m_recorder;
}

void TWindowArchive::ShowLine(const QString& text) {
    if (m_line)
        m_line->SetFullText(text);
}

void TWindowArchive::Record(const TArchiveEntry& entry) {
    if (m_automatic && !m_automatic())
        return;
    EnsureRecorder().Record(entry);
}

void TWindowArchive::NotKept(const QString& reason) {
    if (m_automatic && !m_automatic())
        return;
    ShowLine(ArchiveNotKeptText(reason));
}

void TWindowArchive::DeviceIdentified(const QString& serial) {
    // A device without a serial number has nothing filed under it.
    if (serial.trimmed().isEmpty()) {
        DeviceGone();
        return;
    }
    m_serial = serial;
    EnsureRecorder().Summarize(serial);
    // nconfig-cli archive sync may have delivered what waited meanwhile.
    CountWaiting();
}

void TWindowArchive::CountWaiting() {
    if (!m_recorder) {
        // Before the archive's first use: only a shared archive has a spool.
        TArchiveError unresolved; // said when an entry is kept, not here
        const std::optional<TArchiveLocation> location = ResolveArchive(std::nullopt, &unresolved);
        if (!location || location->Kind != TArchiveLocation::TKind::PostgreSql)
            return;
    }
    EnsureRecorder().CountWaiting();
}

void TWindowArchive::OnWaiting(qint64 waiting) {
    m_waiting = waiting;
    Retranslate();
}

void TWindowArchive::Retranslate() {
    if (!m_waitingLabel)
        return;
    m_waitingLabel->setText(Lookup(QStringLiteral("ArchiveWaiting")).arg(m_waiting));
    m_waitingLabel->setToolTip(Lookup(QStringLiteral("ArchiveWaitingHint")));
    m_waitingLabel->setVisible(m_waiting > 0);
}

void TWindowArchive::DeviceGone() {
    m_serial.clear();
    ShowLine(QString());
}

void TWindowArchive::OnRecorded(const TArchiveEntry& entry, const TArchiveError& error) {
    emit EntryDone(entry, error);
    // Switched off by "off": nothing is kept, and nothing needs saying.
    if (error.Fault == TArchiveFault::Off)
        return;
    if (error.IsSet()) {
        ShowLine(ArchiveNotKeptText(error));
        return;
    }
    // The line follows what the archive now holds of the device.
    if (!m_serial.isEmpty() && entry.Device.Serial == m_serial)
        m_recorder->Summarize(m_serial);
}

void TWindowArchive::OnSummarized(const QString& serial, const std::optional<TArchiveDevice>& device,
                                  const TArchiveError& error) {
    // An answer about a device that is no longer connected says nothing now.
    if (serial != m_serial || error.Fault == TArchiveFault::Off)
        return;
    ShowLine(error.IsSet() ? ArchiveFaultText(error) : ArchiveDeviceSummaryText(device));
}
