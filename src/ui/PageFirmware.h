#pragma once
// Page "FirmwareTbs": choosing a firmware file and loading it into the device.
// The page shows the firmware update (src/workflows) and hands it the user's
// choices; what it needs of the window (device model, access code, busy state)
// comes through TFirmwarePageLinks.

#include "FirmwareUpdate.h"

#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct TFirmwarePageLinks {
    std::function<QString()> DeviceModel;    // text of the status panel "StatusDevPanel"
    std::function<std::string()> AccessCode; // the current six-character code
    std::function<void(bool)> SetBusy;       // the window's busy state of a transfer
    // An outcome with what the link posted about it meanwhile (one box).
    std::function<QString(const QString&)> WithPendingMessages;
};

class TFirmwarePage : public QWidget, public IFirmwareUpdateHost {
    Q_OBJECT
public:
    explicit TFirmwarePage(QWidget* parent = nullptr);

    // Wires Browse and Start to the update; both must outlive the page's use.
    void Attach(TFirmwareUpdate* update, TFirmwarePageLinks links);

    // Shows the file dialog "OpenDialog"; a confirmed choice goes to SelectFirmwareFile.
    void BrowseFirmFileBtnClick();
    void StartBtnClick();

    QLabel* fwNoteLab() const { return m_noteLab; }
    QLineEdit* FirmwareFileNameLab() const { return m_fileNameLab; }
    QPushButton* BrowseFirmFileBtn() const { return m_browseBtn; }
    QPushButton* StartBtn() const { return m_startBtn; }
    QProgressBar* FirmwareUpdateGauge() const { return m_gauge; }
    QFrame* NoLangFwStepsPnl() const { return m_stepsPnl; }
    // What the chosen file holds, or why it was refused (set by the update).
    QLabel* NoLangFirmwareFactsLab() const { return m_factsLab; }
    // The second step tells to keep the cable plugged in; over the remote
    // link its other text, to keep the device's GPRS connection, is shown.
    void SetRemoteMode(bool remote);
    QLabel* step2DescLab() const { return m_step2Lab; }
    QLabel* step2DescRemoteLab() const { return m_step2RemoteLab; }
    QSpinBox* PacketTimeoutSpn() const { return m_packetTimeoutSpn; }

    // The file dialog "OpenDialog": its title, its filter (as the platform
    // layer writes filters) and its default extension.
    static QString OpenDialogTitle();
    static QString OpenDialogFilter();
    static QString OpenDialogExtension();

    // Host of the firmware update.
    QString DeviceModel() const override;
    std::string AccessCode() const override;
    void ShowFirmwareFile(const QString& path) override;
    void ShowFirmwareFacts(const QStringList& lines, bool refused) override;
    void SetStartEnabled(bool enabled) override;
    void SetBusy(bool busy) override;
    void ShowProgress(const TFirmwareProgress& progress) override;
    bool WantBackup(const QString& question) override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;

private:
    QString WithPending(const QString& text) const;

    TFirmwareUpdate* m_update = nullptr;
    TFirmwarePageLinks m_links;
    QLabel* m_noteLab;
    QLineEdit* m_fileNameLab;
    QLabel* m_factsLab;
    QLabel* m_step2Lab = nullptr;
    QLabel* m_step2RemoteLab = nullptr;
    QPushButton* m_browseBtn;
    QPushButton* m_startBtn;
    QProgressBar* m_gauge;
    QFrame* m_stepsPnl;
    QSpinBox* m_packetTimeoutSpn;
};
