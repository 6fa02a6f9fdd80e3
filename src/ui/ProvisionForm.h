#pragma once
// File > "Provision devices...": the devices to provision (the ports the system
// lists, ports typed in, the demo device), the template and the optional values
// file, Start and Stop, and a row per device with its identity, the step it is
// at (with a progress bar) and its result. The run is TProvisionRunner's, the
// same as nconfig-cli provision's; the summary stays until the dialog is closed.

#include "ProvisionRunner.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TProvisionFrm : public QDialog {
    Q_OBJECT
public:
    // portInUse: the port the main window is connected to, if any; it cannot be
    // ticked (the port is taken). accessCode: the code in force, as sent.
    TProvisionFrm(const QString& portInUse, const std::string& accessCode, QWidget* parent = nullptr);
    ~TProvisionFrm() override;

    // Adds a typed port to the list, ticked; false when the text names no port.
    bool AddPort(const QString& typed);
    // Ticks the entry of a port (its name, or the demo device's).
    void SetTicked(const QString& port, bool ticked);
    // Whether the devices' reads and writes keep their archive entries, as the
    // window's own do (the Program option); on unless switched off.
    void SetArchiveEntries(bool on) { m_archiveEntries = on; }
    // Starts the run; false (with the reason shown) when something is missing or
    // a file is refused: then nothing was touched.
    bool Start();
    void Stop();
    bool Running() const { return m_runner && m_runner->Running(); }
    const TProvisionRunner* Runner() const { return m_runner.get(); }
    // Esc and Close: while devices run, the run is stopped and the dialog stays.
    void reject() override;

    QListWidget* PortsLst = nullptr;
    QLineEdit* TypedPortEdt = nullptr;
    QPushButton* AddPortBtn = nullptr;
    QLabel* DemoNoteLab = nullptr;
    QLineEdit* TemplateEdt = nullptr;
    QPushButton* BrowseTemplateBtn = nullptr;
    QLineEdit* ValuesEdt = nullptr;
    QPushButton* BrowseValuesBtn = nullptr;
    QLineEdit* CodeEdt = nullptr;
    QCheckBox* YesChk = nullptr;
    QCheckBox* VerifyChk = nullptr;
    QTableWidget* DevicesGrd = nullptr;
    QLabel* SummaryLab = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillPorts();
    QListWidgetItem* AddEntry(const QString& shown, const QString& port, const QString& toolTip);
    void BrowseTemplate();
    void BrowseValues();
    void UpdateControls();
    void ShowDevice(int index);
    void ShowSummary();

    QString m_portInUse;
    bool m_archiveEntries = true;
    std::unique_ptr<TProvisionRunner> m_runner;
};

// Runs the dialog over the window (modal, through the prompts).
void ProvisionDevices(const QString& portInUse, const std::string& accessCode, bool archiveEntries,
                      QWidget* parent);
