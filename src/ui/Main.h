#pragma once
// The main window: button bar, section tree, page stack, status bar and menu.
// It creates and wires the parts that do the work (the login state, the pages,
// the connection unit, the data communication with its reply dispatcher) and
// keeps the rules that tie them together: the section tree, the preferences,
// the function keys, the enable rules and the deferred messages.

#include "Connections.h"
#include "LoginState.h"
#include "N_WaitForm.h"
#include "WindowServices.h"

#include <QMainWindow>
#include <QStringList>
#include <deque>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TComPort;
class TDataCommunication;
class TElidedLabel;
class TWindowArchive;
struct TArchiveEntry;
class TFirmware;
class TCatalogue;
class TConfigurationFlow;
class TFirmwareBackup;
class TFirmwareUpdate;
class TSettingsFileFlow;
class TRememberedAccessCode;
class TShortcutFilter;
class TStatusPanel;
class TTcpServer;
class TWindowWorkflowHost;

class TMainPage;
class TReportingPage;
class TTextSmsPage;
class TSettingsPage;
class TFirmwarePage;
struct TPacket;

class TMainFormFrm : public QMainWindow, public IWindowServices, public IWaitHost, public IConnectionHost {
    Q_OBJECT
public:
    explicit TMainFormFrm(QWidget* parent = nullptr);
    ~TMainFormFrm() override;

    // Section tree.
    void RebuildTree();
    void MainTreeViewChange(QTreeWidgetItem* node);
    void ShowPage(QWidget* page);

    // Commands of this window.
    void StatusBtnClick();
    void ParseBtnClick();
    void ChooseLanguageCmbChange();
    void AboutMenuMmiClick();
    // The hidden test button: the completion message of a firmware transfer.
    void Button4Click();
    void ExitMenuMmiClick() { close(); }
    // The tooltips that name the function keys, from the captions in force.
    void UpdateCommandHints();
    // The tooltips of the status bar's panels, in the language in force.
    void UpdateStatusHints();
    TShortcutFilter* Shortcuts() const { return m_shortcuts; }
    // Before a command replaces what the pages hold (Exit, Open, Open last,
    // Read, an archived configuration opened onto the pages): when the pages
    // hold changes neither written nor saved, asks whether to save them to a
    // settings file first, discard them, or cancel. True when the command may
    // go on: nothing to lose, the changes saved, or discarded.
    bool AskBeforeDiscardingChanges();
    // Settings files: save the pages, open a file into them, open the last
    // opened file again, compare the pages with a file.
    void SaveBtnClick();
    void OpenBtnClick();
    void OpenLastBtnClick();
    void CompareWithFileMenuMmiClick();
    // Several devices at once from one template (its own dialog).
    void ProvisionMenuMmiClick();
    // File > Archive...: the devices and their history; an entry onto the
    // pages, compared with them or saved as a settings file.
    void ArchiveMenuMmiClick();
    // Puts an entry of the archive onto the pages, as Open does with a
    // settings file. With no device connected, the entry's device (model,
    // serial number, version, IMEI) comes first, as a status reply would, so
    // that the pages adapt to its model; a connected device keeps the pages
    // adapted to it. False when a command runs (nothing changes).
    bool OpenArchiveEntry(const TArchiveEntry& entry);
    // The commissioning report of the pages: preview, print, PDF.
    void ReportMenuMmiClick();

    // Link host. The access level rule: full access unless an N20 family
    // device was logged into with another code than its installer code.
    void ApplyAccessLevel() override;
    bool SettingsRead() const override { return m_login.SettingsRead(); }
    void ShowWaitWindow() override;
    void EndWaitWindow() override;
    std::string CurrentAccessCode() const override;
    void LinkModeChanged(bool remote) override;
    // Busy state of a firmware transfer: every command and the settings page
    // off and the idle timer stopped; afterwards each command back on by the
    // window's rules (never Write without a read, no link command on a closed
    // link, OpenLastBtn only when a settings file has been opened), the idle
    // timer running again.
    void SetFirmwareTransferBusy(bool busy);
    bool FirmwareTransferBusy() const { return m_firmwareBusy; }
    // True while a command runs: wait window, firmware transfer or a modal dialog.
    bool WorkflowRunning() const;
    // A close asked for while a command ran; the window closes when it ends.
    bool CloseRequested() const { return m_pendingClose != nullptr; }
    bool Connected() const;

    // Says in the status bar, for kStatusMessageMs, that a command succeeded.
    void ShowStatusMessage(const QString& text);
    static constexpr int kStatusMessageMs = 6000;

    // Window services of the data communication.
    bool DebugVisible() const override;
    void AddDebugLine(const std::string& line) override;
    void PostMessageText(const QString& text) override;
    // Texts posted to the window and not shown yet (the link's reports from
    // inside an exchange), taken out of the queue: a workflow that reports the
    // same failure shows them in its own message, so one failure is one box.
    QStringList TakePendingMessages();
    // A command's message with what the link has posted about the same failure
    // (the device ended the connection, the port vanished) in the same box.
    QString WithPendingMessages(const QString& text);
    void HandleAbort() override;
    QString Lookup(const QString& key) override;

    // Host of the wait window.
    QWidget* WaitParent() override { return this; }
    QList<QWidget*> BusyArea() override;
    bool LinkIdle() override;

    TLoginState& Login() { return m_login; }
    // Waits (bounded) until the remembered access code has come from the
    // credential store, if it is still on its way.
    void AwaitRememberedCode();
    TRememberedAccessCode* RememberedCode() const { return m_rememberedCode; }
    TDataCommunication* DataComm() const { return m_dataComm.get(); }
    TConnections* Connections() const { return m_connections; }
    TComPort* MainComPort() const { return m_mainComPort; }
    TTcpServer* TcpServer() const { return m_tcpServer; }
    TFirmware* Firmware() const { return m_firmware.get(); }
    TCatalogue* Catalogue() const { return m_catalogue; }
    TFirmwareUpdate* FirmwareUpdate() const { return m_firmwareUpdate.get(); }
    TSettingsFileFlow* SettingsFileFlow() const { return m_settingsFileFlow.get(); }
    TConfigurationFlow* Flow() const { return m_flow.get(); }
    TWindowArchive* WindowArchive() const { return m_archive.get(); }

    // Controls, by their names.
    QMenu* FileMenuMmi = nullptr;
    QAction* OpenMenuMmi = nullptr;
    QAction* OpenLastMenuMmi = nullptr;
    QAction* SaveMenuMmi = nullptr;
    QAction* CompareWithFileMenuMmi = nullptr;
    QAction* ProvisionMenuMmi = nullptr;
    QAction* ArchiveMenuMmi = nullptr;
    QAction* ReportMenuMmi = nullptr;
    QAction* NoNameMmi = nullptr;
    QAction* ExitMenuMmi = nullptr;
    QAction* AboutMenuMmi = nullptr;
    QFrame* ButtonsPnl = nullptr;
    QPushButton* ConnectDisconnectBtn = nullptr;
    QPushButton* ReadBtn = nullptr;
    QPushButton* OpenLastBtn = nullptr;
    QPushButton* WriteBtn = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* StatusBtn = nullptr;
    QPushButton* Button4 = nullptr;
    QTreeWidget* MainTreeView = nullptr;
    QStackedWidget* MainPageControl = nullptr;
    TMainPage* MainTbs = nullptr;
    TReportingPage* GPRSGSMReportingTbs = nullptr;
    QWidget* LanguageTbs = nullptr;
    TTextSmsPage* TextSMSreportingTbs = nullptr;
    QWidget* UsersZonesTbs = nullptr;
    TFirmwarePage* FirmwareTbs = nullptr;
    TSettingsPage* ComportTbs = nullptr;
    QWidget* GPRSTbs = nullptr;
    QWidget* ModemTbs = nullptr;
    QWidget* EmptyTbs = nullptr;
    QWidget* CMSPhonesTbs = nullptr;
    QWidget* InputOutputTbs = nullptr;
    TStatusPanel* StatusDevPanel = nullptr;
    TStatusPanel* StatusImeiPanel = nullptr;
    TStatusPanel* StatusSNPanel = nullptr;
    TStatusPanel* StatusVerPanel = nullptr;
    QLabel* ConnectedLab = nullptr;
    // A command's success, for a few seconds (StatusMessageTmr clears it).
    QLabel* NoLangStatusMessageLab = nullptr;
    QTimer* StatusMessageTmr = nullptr;
    QLabel* NoLangRemotePeerLab = nullptr; // the remote link's state; hidden in the direct mode
    QLabel* NoLangArchiveWaitingLab = nullptr; // entries waiting for the shared archive; hidden when none
    // The archive's line under the panels: what it holds of the device
    // connected, or why an entry was not kept.
    TElidedLabel* NoLangArchiveLab = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* ParseBtn = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* DebugPanel = nullptr;
    QPlainTextEdit* DebugMemo = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void CreateButtonBar(QWidget* parent);
    void CreatePages();
    void CreateStatusBar(QWidget* parent);
    void CreateTestControls(QWidget* parent);
    void FormCreate();
    void FormDestroy();
    void CreateConnections();
    void CreateSettingsFileCommands();
    void BindShortcuts();
    void FillLanguageCombo();
    void ReadPreferences();
    void WritePreferences();
    void ShowPendingMessages();
    // The window's caption, with a trailing "*" while the pages hold changes.
    void UpdateWindowTitle();
    void OnSettingsReadChanged(bool settingsRead);
    void DispatchPacket(const TPacket& packet);
    // Read, Write, Restore, the status query and the test buttons run the
    // configuration workflows.
    void WireWorkflows();

    TLoginState m_login;
    TRememberedAccessCode* m_rememberedCode = nullptr;
    TComPort* m_mainComPort = nullptr;
    TTcpServer* m_tcpServer = nullptr;
    TConnections* m_connections = nullptr;
    TCatalogue* m_catalogue = nullptr;
    std::unique_ptr<TDataCommunication> m_dataComm;
    std::unique_ptr<TFirmware> m_firmware;
    std::unique_ptr<TFirmwareUpdate> m_firmwareUpdate;
    std::unique_ptr<TSettingsFileFlow> m_settingsFileFlow;
    std::unique_ptr<TWindowWorkflowHost> m_flowHost;
    std::unique_ptr<TConfigurationFlow> m_flow;
    std::unique_ptr<TFirmwareBackup> m_firmwareBackup; // uses m_flow
    std::unique_ptr<TWindowArchive> m_archive;         // the flow's archive hook
    TShortcutFilter* m_shortcuts = nullptr;
    bool m_fillingLanguages = false;
    bool m_firmwareBusy = false;
    bool m_holdMessages = false; // while TakePendingMessages collects them
    std::deque<QString> m_pendingMessages;
    QTimer* m_messageRetry = nullptr;
    QTimer* m_pendingClose = nullptr; // made by the first close asked for while a command runs
};
