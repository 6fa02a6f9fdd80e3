#include "FirmwareUpdate.h"

#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

QString FormatDuration(qint64 ms) {
    if (ms < 0)
        return {};
    // Rounded up: "0:00" only once nothing is left.
    const qint64 seconds = (ms + 999) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(hours ? (seconds / 60) % 60 : seconds / 60)
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (!hours)
        return minutesAndSeconds;
    return QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds.rightJustified(5, QLatin1Char('0')));
}

QString BackupFileName(const QString& modelText, const QString& serial, const QDate& date) {
    const auto part = [](const QString& text) {
        QString out = text.trimmed();
        for (QChar& c : out)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')) ||
                c.unicode() > 0x7E)
                c = QLatin1Char('_');
        return out.isEmpty() ? QStringLiteral("unknown") : out;
    };
    return part(TFirmwareUpdate::ModelCode(modelText)) + QLatin1Char('_') + part(serial) + QLatin1Char('_') +
           date.toString(Qt::ISODate) + QStringLiteral(".nst");
}

// The gauge the data communication moves: turns its positions into progress
// reports with the time left, measured from the device's acceptance of the start.
class TFirmwareUpdate::TProgressGauge final : public IGauge {
public:
    TProgressGauge(IFirmwareUpdateHost* host, int packetCount) : m_host(host) { SetMaximum(packetCount); }

    void SetMinimum(int) override {}
    void SetMaximum(int value) override {
        m_progress.PacketCount = value;
        m_progress.TotalBytes = qint64(value) * qint64(kFirmwarePacketSize);
    }
    void SetPosition(int value) override {
        if (value == 0)
            m_clock.start();
        m_progress.Accepted = true;
        m_progress.Packets = value;
        m_progress.Bytes = qint64(value) * qint64(kFirmwarePacketSize);
        m_progress.ElapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
        m_progress.RemainingMs =
            value > 0 ? m_progress.ElapsedMs * (m_progress.PacketCount - value) / value : qint64(-1);
        m_host->ShowProgress(m_progress);
    }
    // Before the start request: the file's size, nothing accepted.
    void Reset() {
        m_clock.invalidate();
        m_progress.Accepted = false;
        m_progress.Packets = 0;
        m_progress.Bytes = 0;
        m_progress.ElapsedMs = 0;
        m_progress.RemainingMs = -1;
        m_host->ShowProgress(m_progress);
    }

private:
    IFirmwareUpdateHost* m_host;
    TFirmwareProgress m_progress;
    QElapsedTimer m_clock;
};

// The busy state of one transfer: entered on construction, left on destruction,
// also when the transfer ends by an error.
class TFirmwareUpdate::TRunning {
public:
    explicit TRunning(TFirmwareUpdate& owner) : m_owner(owner) {
        m_owner.m_running = true;
        m_owner.m_host->SetBusy(true);
    }
    ~TRunning() {
        m_owner.m_running = false;
        m_owner.m_host->SetBusy(false);
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    TFirmwareUpdate& m_owner;
};

TFirmwareUpdate::TFirmwareUpdate(TDataCommunication* dataCommunication, TFirmware* firmware,
                                 IFirmwareUpdateHost* host)
    : m_comm(dataCommunication), m_firmware(firmware), m_host(host) {}

QString TFirmwareUpdate::ModelCode(const QString& modelText) {
    return modelText.mid(5);
}

bool TFirmwareUpdate::ModelKnown(const QString& modelText) {
    static const QRegularExpression kModelText(QStringLiteral("^Dev: [A-Za-z0-9_.-]+$"));
    return kModelText.match(modelText).hasMatch();
}

bool TFirmwareUpdate::FileMatchesModel(const QString& path, const QString& modelText) {
    return QFileInfo(path).fileName().startsWith(ModelCode(modelText), Qt::CaseSensitive);
}

QString TFirmwareUpdate::CompletionText() {
    return Lookup(QStringLiteral("FirmwareWritten")).replace(QLatin1String("[n]"), QLatin1String("\r\n"));
}

TFirmwareUpdate::TChoice TFirmwareUpdate::SelectFirmwareFile(const QString& path) {
    if (m_running)
        return TChoice::Busy;
    // A file for another model is refused before anything changes: the page keeps
    // the file it had, and Start its state.
    if (!FileMatchesModel(path, m_host->DeviceModel())) {
        m_host->ShowError(Lookup(QStringLiteral("BadFirmwareFile")));
        return TChoice::WrongModel;
    }
    m_host->SetStartEnabled(false);
    m_host->ShowFirmwareFile(path);
    m_path = path;
    if (!m_firmware->LoadFirmware(path.toStdString())) {
        m_host->ShowError(Lookup(QStringLiteral("BadFirmwareFile")));
        return TChoice::BadFile;
    }
    m_host->SetStartEnabled(true);
    return TChoice::Accepted;
}

TFirmwareUpdate::TOutcome TFirmwareUpdate::Start() {
    if (m_running)
        return TOutcome::NotStarted;
    if (m_firmware->PacketCount() == 0) {
        m_host->ShowError(Lookup(QStringLiteral("BadFirmwareFile")));
        return TOutcome::NotStarted;
    }
    // Every file name passes the check of the choice while no device is known;
    // a firmware is only ever sent to a device that has said which model it is.
    const QString model = m_host->DeviceModel();
    if (!ModelKnown(model)) {
        m_host->ShowError(Lookup(QStringLiteral("FirmwareModelUnknown")));
        return TOutcome::ModelUnknown;
    }
    if (!FileMatchesModel(m_path, model)) {
        m_host->ShowError(Lookup(QStringLiteral("BadFirmwareFile")));
        return TOutcome::NotStarted;
    }
    TRunning running(*this);
    TOutcome outcome = TOutcome::Failed;
    QString text;
    bool failed = true;
    QString backupNote;
    try {
        if (m_backup && m_backup->Available() && m_host->WantBackup(m_backup->Question())) {
            TBackupOutcome backup;
            try {
                backup = m_backup->Run();
            } catch (const std::exception&) {
                backup.Saved = false;
            }
            if (!backup.Saved) {
                QString reason = Lookup(QStringLiteral("FirmwareBackupFailed"));
                if (!backup.Reason.isEmpty())
                    reason += QStringLiteral("\r\n") + backup.Reason;
                m_host->ShowError(reason);
                return TOutcome::BackupFailed;
            }
            backupNote =
                Lookup(QStringLiteral("FirmwareBackupSaved")).arg(QDir::toNativeSeparators(backup.FileName));
        }

        TProgressGauge gauge(m_host, m_firmware->PacketCount());
        gauge.Reset();
        const bool ok = m_comm->WriteFirmware(m_host->AccessCode(), *m_firmware, &gauge);
        const QString key = QString::fromStdString(m_comm->StatusKey);
        if (ok && key.isEmpty()) {
            outcome = TOutcome::Written;
            text = CompletionText();
            failed = false;
        } else if (ok) {
            // The device declined the version at the start ("VersionOK").
            outcome = TOutcome::VersionDeclined;
            text = Lookup(key);
            failed = false;
        } else {
            text = key.isEmpty() ? Lookup(QStringLiteral("ErrorUnknown"))
                                 : m_comm->StatusText([](const QString& k) { return Lookup(k); });
        }
    } catch (const std::exception&) {
        // Whatever went wrong inside, the transfer is over and the busy state is left.
        outcome = TOutcome::Failed;
        text = Lookup(QStringLiteral("ErrorUnknown"));
    }
    // The backup matters most when the transfer failed: say where it is either way.
    if (!backupNote.isEmpty())
        text += QStringLiteral("\r\n\r\n") + backupNote;
    if (failed)
        m_host->ShowError(text);
    else
        m_host->ShowMessage(text);
    return outcome;
}

void TFirmwareUpdate::ShowCompletion() {
    m_host->ShowMessage(CompletionText());
}
