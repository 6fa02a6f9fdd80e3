#include "Main.h"

#include "Archive.h"
#include "ArchiveForm.h"
#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "ComPort.h"
#include "CompareSettingsForm.h"
#include "ReportForm.h"
#include "ConfigurationFlow.h"
#include "Connections.h"
#include "DeviceIdentity.h"
#include "ElidedLabel.h"
#include "EventCodeForm.h"
#include "FirmwareBackup.h"
#include "FirmwareUpdate.h"
#include "IntEdit.h"
#include "N_About.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"
#include "PacketParser.h"
#include "PageChanges.h"
#include "PageCommon.h"
#include "PageFirmware.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "Prompts.h"
#include "ProvisionForm.h"
#include "RememberedAccessCode.h"
#include "SectionTree.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "ShortcutFilter.h"
#include "StatusPanel.h"
#include "TcpServer.h"
#include "TextCodec.h"
#include "WindowArchive.h"
#include "WindowWorkflowHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kPreferencesKey = QStringLiteral("Software\\Nconfig");
constexpr int kClientWidth = 847;
constexpr int kClientHeight = 591;
constexpr int kButtonBarHeight = 33;
constexpr int kTreeWidth = 193;

QPushButton* BarButton(QWidget* parent, const char* name, QHBoxLayout* layout) {
    auto* button = MakeNamed<QPushButton>(parent, name);
    button->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(button);
    return button;
}

} // namespace

TMainFormFrm::TMainFormFrm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFormFrm"));
    setAttribute(Qt::WA_QuitOnClose);
    // Fixed size: single border, system menu and minimise box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CreateControls();
    FormCreate();
    layout()->activate();
    // The event code dialog is ready before the first code is edited.
    CreateStartupEventCodeForm(this);
}

TMainFormFrm::~TMainFormFrm() {
    FormDestroy();
}

// ---------------------------------------------------------------- layout

void TMainFormFrm::CreateControls() {
    CreateMenu();

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CreateButtonBar(client);
    column->addWidget(ButtonsPnl);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    MainTreeView = MakeNamed<QTreeWidget>(client, "MainTreeView");
    MainTreeView->setFixedWidth(kTreeWidth);
    MainTreeView->setHeaderHidden(true);
    MainTreeView->setRootIsDecorated(false);
    MainTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(MainTreeView);
    MainPageControl = MakeNamed<QStackedWidget>(client, "MainPageControl");
    body->addWidget(MainPageControl, 1);
    DebugPanel = MakeNamed<QFrame>(client, "DebugPanel");
    auto* debugLayout = new QVBoxLayout(DebugPanel);
    debugLayout->setContentsMargins(0, 0, 0, 0);
    DebugMemo = MakeNamed<QPlainTextEdit>(DebugPanel, "DebugMemo");
    DebugMemo->setReadOnly(true);
    debugLayout->addWidget(DebugMemo);
    DebugPanel->setFixedWidth(260);
    DebugPanel->hide(); // a developer's trace; nothing in the window shows it
    body->addWidget(DebugPanel);
    column->addLayout(body, 1);

    CreatePages();
    CreateStatusBar(client);
    CreateTestControls(client);

    setCentralWidget(client);
    client->setFixedSize(kClientWidth, kClientHeight);
    // The window follows its client area and menu bar: fixed, whatever height
    // the menu bar takes with the fonts in use.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(MainTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { MainTreeViewChange(current); });
    // A click below the last node clears the highlight but keeps the section
    // shown: keep the shown section marked.
    connect(MainTreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QTreeWidgetItem* current = MainTreeView->currentItem(); current && !current->isSelected())
            current->setSelected(true);
    });
}

void TMainFormFrm::CreateMenu() {
    FileMenuMmi = menuBar()->addMenu(QString());
    FileMenuMmi->setObjectName(QStringLiteral("FileMenuMmi"));
    // Each entry's tooltip names its function key, as the buttons' do.
    FileMenuMmi->setToolTipsVisible(true);
    // The settings file commands of the button bar (bound to their buttons in
    // BindShortcuts), then the commands the menu alone offers, then Exit.
    for (auto [action, name] : {std::pair<QAction**, const char*>{&OpenMenuMmi, "OpenMenuMmi"},
                                {&OpenLastMenuMmi, "OpenLastMenuMmi"},
                                {&SaveMenuMmi, "SaveMenuMmi"}}) {
        *action = FileMenuMmi->addAction(QString());
        (*action)->setObjectName(QString::fromLatin1(name));
    }
    CompareWithFileMenuMmi = FileMenuMmi->addAction(QString());
    CompareWithFileMenuMmi->setObjectName(QStringLiteral("CompareWithFileMenuMmi"));
    connect(CompareWithFileMenuMmi, &QAction::triggered, this, &TMainFormFrm::CompareWithFileMenuMmiClick);
    ArchiveMenuMmi = FileMenuMmi->addAction(QString());
    ArchiveMenuMmi->setObjectName(QStringLiteral("ArchiveMenuMmi"));
    connect(ArchiveMenuMmi, &QAction::triggered, this, &TMainFormFrm::ArchiveMenuMmiClick);
    ProvisionMenuMmi = FileMenuMmi->addAction(QString());
    ProvisionMenuMmi->setObjectName(QStringLiteral("ProvisionMenuMmi"));
    connect(ProvisionMenuMmi, &QAction::triggered, this, &TMainFormFrm::ProvisionMenuMmiClick);
    ReportMenuMmi = FileMenuMmi->addAction(QString());
    ReportMenuMmi->setObjectName(QStringLiteral("ReportMenuMmi"));
    ReportMenuMmi->setShortcut(QKeySequence::Print);
    connect(ReportMenuMmi, &QAction::triggered, this, &TMainFormFrm::ReportMenuMmiClick);
    NoNameMmi = FileMenuMmi->addSeparator();
    NoNameMmi->setObjectName(QStringLiteral("NoNameMmi"));
    ExitMenuMmi = FileMenuMmi->addAction(QString());
    ExitMenuMmi->setObjectName(QStringLiteral("ExitMenuMmi"));
    AboutMenuMmi = menuBar()->addAction(QString());
    AboutMenuMmi->setObjectName(QStringLiteral("AboutMenuMmi"));
    connect(ExitMenuMmi, &QAction::triggered, this, &TMainFormFrm::ExitMenuMmiClick);
    connect(AboutMenuMmi, &QAction::triggered, this, &TMainFormFrm::AboutMenuMmiClick);
}

void TMainFormFrm::CreateButtonBar(QWidget* parent) {
    ButtonsPnl = MakeNamed<QFrame>(parent, "ButtonsPnl");
    ButtonsPnl->setFixedHeight(kButtonBarHeight);
    auto* row = new QHBoxLayout(ButtonsPnl);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    ConnectDisconnectBtn = BarButton(ButtonsPnl, "ConnectDisconnectBtn", row);
    ReadBtn = BarButton(ButtonsPnl, "ReadBtn", row);
    OpenLastBtn = BarButton(ButtonsPnl, "OpenLastBtn", row);
    WriteBtn = BarButton(ButtonsPnl, "WriteBtn", row);
    OpenBtn = BarButton(ButtonsPnl, "OpenBtn", row);
    SaveBtn = BarButton(ButtonsPnl, "SaveBtn", row);
    StatusBtn = BarButton(ButtonsPnl, "StatusBtn", row);
    Button4 = BarButton(ButtonsPnl, "Button4", row);
    row->addStretch(1);
    StatusBtn->hide();
    Button4->hide();
    // Commands that need a connection, a read or an opened file start disabled.
    for (QPushButton* button : {ReadBtn, OpenLastBtn, WriteBtn, StatusBtn})
        button->setEnabled(false);
    for (QPushButton* button : {ConnectDisconnectBtn, ReadBtn, OpenLastBtn, WriteBtn, OpenBtn, SaveBtn})
        button->setMinimumWidth(112);
    connect(StatusBtn, &QPushButton::clicked, this, &TMainFormFrm::StatusBtnClick);
    connect(Button4, &QPushButton::clicked, this, &TMainFormFrm::Button4Click);
}

void TMainFormFrm::CreatePages() {
    MainTbs = new TMainPage(MainPageControl);
    GPRSGSMReportingTbs = new TReportingPage(MainPageControl);
    LanguageTbs = new TBlankPage("LanguageTbs", MainPageControl);
    TextSMSreportingTbs = new TTextSmsPage(MainPageControl);
    UsersZonesTbs = new TBlankPage("UsersZonesTbs", MainPageControl);
    FirmwareTbs = new TFirmwarePage(MainPageControl);
    ComportTbs = new TSettingsPage(MainPageControl);
    GPRSTbs = new TBlankPage("GPRSTbs", MainPageControl);
    ModemTbs = new TBlankPage("ModemTbs", MainPageControl);
    EmptyTbs = new TBlankPage("EmptyTbs", MainPageControl);
    CMSPhonesTbs = new TBlankPage("CMSPhonesTbs", MainPageControl);
    InputOutputTbs = new TBlankPage("InputOutputTbs", MainPageControl);
    for (QWidget* page :
         {static_cast<QWidget*>(MainTbs), static_cast<QWidget*>(GPRSGSMReportingTbs), LanguageTbs,
          static_cast<QWidget*>(TextSMSreportingTbs), UsersZonesTbs, static_cast<QWidget*>(FirmwareTbs),
          static_cast<QWidget*>(ComportTbs), GPRSTbs, ModemTbs, EmptyTbs, CMSPhonesTbs, InputOutputTbs})
        MainPageControl->addWidget(page);
}

void TMainFormFrm::CreateStatusBar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setFixedHeight(22);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 1, 6, 1);
    row->setSpacing(2);
    StatusDevPanel = new TStatusPanel("StatusDevPanel", bar);
    StatusImeiPanel = new TStatusPanel("StatusImeiPanel", bar);
    StatusSNPanel = new TStatusPanel("StatusSNPanel", bar);
    StatusVerPanel = new TStatusPanel("StatusVerPanel", bar);
    for (QWidget* panel : {StatusDevPanel, StatusImeiPanel, StatusSNPanel, StatusVerPanel})
        row->addWidget(panel);
    NoLangStatusMessageLab = MakeNamed<QLabel>(bar, "NoLangStatusMessageLab");
    NoLangStatusMessageLab->setContentsMargins(4, 0, 4, 0);
    // The line takes the room that is left and never widens the bar.
    NoLangStatusMessageLab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(NoLangStatusMessageLab, 1);
    StatusMessageTmr = new QTimer(this);
    StatusMessageTmr->setObjectName(QStringLiteral("StatusMessageTmr"));
    StatusMessageTmr->setSingleShot(true);
    StatusMessageTmr->setInterval(kStatusMessageMs);
    connect(StatusMessageTmr, &QTimer::timeout, this, [this] {
        NoLangStatusMessageLab->clear();
        NoLangStatusMessageLab->setToolTip(QString());
        for (QWidget* panel : {StatusDevPanel, StatusImeiPanel, StatusSNPanel, StatusVerPanel})
            panel->show();
    });
    NoLangRemotePeerLab = MakeNamed<QLabel>(bar, "NoLangRemotePeerLab");
    NoLangRemotePeerLab->setFrameShape(QFrame::StyledPanel);
    NoLangRemotePeerLab->setFrameShadow(QFrame::Sunken);
    NoLangRemotePeerLab->setContentsMargins(4, 0, 4, 0);
    NoLangRemotePeerLab->hide();
    // The link's state is never cut: the stretch before it gives way first.
    NoLangRemotePeerLab->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(NoLangRemotePeerLab);
    NoLangArchiveWaitingLab = MakeNamed<QLabel>(bar, "NoLangArchiveWaitingLab");
    NoLangArchiveWaitingLab->setFrameShape(QFrame::StyledPanel);
    NoLangArchiveWaitingLab->setFrameShadow(QFrame::Sunken);
    NoLangArchiveWaitingLab->setContentsMargins(4, 0, 4, 0);
    NoLangArchiveWaitingLab->hide();
    row->addWidget(NoLangArchiveWaitingLab);
    row->addSpacing(6);
    ConnectedLab = MakeNamed<QLabel>(bar, "ConnectedLab");
    ConnectedLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ConnectedLab->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(ConnectedLab);
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(bar);
    // The archive's line, the whole width of the window under the panels.
    auto* archiveLine = new TElidedLabel(parent);
    archiveLine->setObjectName(QStringLiteral("NoLangArchiveLab"));
    archiveLine->setContentsMargins(4, 0, 6, 1);
    archiveLine->setFixedHeight(archiveLine->fontMetrics().height() + 3);
    NoLangArchiveLab = archiveLine;
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(archiveLine);
}

void TMainFormFrm::CreateTestControls(QWidget* parent) {
    // Developer controls: a hex packet entry fed to the reply dispatcher and the
    // test buttons. Hidden; nothing in the window shows them.
    auto* tests = new QFrame(parent);
    auto* row = new QHBoxLayout(tests);
    Edit1 = MakeNamed<QLineEdit>(tests, "Edit1");
    ParseBtn = MakeNamed<QPushButton>(tests, "ParseBtn");
    Button1 = MakeNamed<QPushButton>(tests, "Button1");
    Button2 = MakeNamed<QPushButton>(tests, "Button2");
    Button3 = MakeNamed<QPushButton>(tests, "Button3");
    for (QWidget* control :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(ParseBtn), static_cast<QWidget*>(Button1),
          static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3)})
        row->addWidget(control);
    tests->hide();
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(tests);
    connect(ParseBtn, &QPushButton::clicked, this, &TMainFormFrm::ParseBtnClick);
}

// ---------------------------------------------------------------- creation and destruction

void TMainFormFrm::FormCreate() {
    QSpinBox* timeout = FirmwareTbs->PacketTimeoutSpn();
    timeout->setValue(PacketTimeout);
    connect(timeout, &QSpinBox::valueChanged, this, [](int value) { PacketTimeout = value; });

    MainTbs->AccessCodeEdt()->setText(QStringLiteral("0"));
    TShowMessageEvent::Type(); // registered once, before anything can post
    m_fillingLanguages = false;

    CreateTranslator();
    Translator()->RegisterForm(this);
    FillLanguageCombo();

    // The catalogue prepares the model's grids and lists for no model yet.
    TCatalogueControls pages;
    pages.MainTbs = MainTbs;
    pages.GPRSGSMReportingTbs = GPRSGSMReportingTbs;
    pages.TextSMSreportingTbs = TextSMSreportingTbs;
    pages.ComportTbs = ComportTbs;
    pages.StatusDevPanel = StatusDevPanel;
    pages.StatusImeiPanel = StatusImeiPanel;
    pages.StatusSNPanel = StatusSNPanel;
    pages.StatusVerPanel = StatusVerPanel;
    TCatalogueServices services;
    services.Lookup = [this](const QString& key) { return Lookup(key); };
    services.FullAccess = [this] { return m_login.FullAccess(); };
    services.DeviceVersion = [this](const std::string& version) {
        if (m_dataComm)
            m_dataComm->DeviceVersionField = version;
    };
    m_catalogue = new TCatalogue(pages, std::move(services), this);
    connect(&m_catalogue->Changes(), &TPageChanges::ModifiedChanged, this, &TMainFormFrm::UpdateWindowTitle);

    ConnectedLab->clear();
    connect(&m_login, &TLoginState::settingsReadChanged, this, &TMainFormFrm::OnSettingsReadChanged);
    m_login.SetSettingsRead(false);
    ShowPage(MainTbs);

    connect(&m_login, &TLoginState::accessLevelChanged, this, [this](bool full) {
        RebuildTree();
        m_catalogue->ApplyAccessLevel(full);
    });
    m_login.SetAccessLevel(true);

    m_firmware = std::make_unique<TFirmware>();

    m_mainComPort = new TComPort(this);
    m_mainComPort->setObjectName(QStringLiteral("MainComPort"));
    m_tcpServer = new TTcpServer(this);
    m_tcpServer->setObjectName(QStringLiteral("IdTCPServer1"));
    {
        std::lock_guard<std::mutex> lock(LinkLock());
        m_dataComm = std::make_unique<TDataCommunication>(
            m_mainComPort, [this](const TPacket& packet) { DispatchPacket(packet); }, this, m_tcpServer);
        SetDataCommunication(m_dataComm.get());
    }
    WireWorkflows();

    connect(&m_login, &TLoginState::rememberChanged, this,
            [this](bool remember) { MainTbs->SaveAccessCodeChk()->setChecked(remember); });
    // Both check boxes share the handler: the remember flag follows its box.
    for (QCheckBox* box : {MainTbs->SaveAccessCodeChk(), MainTbs->ReadAfterConnectChk()})
        connect(box, &QCheckBox::clicked, this, [this] {
            const bool checked = MainTbs->SaveAccessCodeChk()->isChecked();
            if (checked != m_login.Remember())
                m_login.SetRememberAccessCode(checked);
        });

    m_login.SetAccessCode(kDefaultAccessCode);
    m_rememberedCode = new TRememberedAccessCode(m_login, kPreferencesKey, this);
    ReadPreferences();
    CreateConnections();
    TConnections::LoadPortSetting(*m_mainComPort, TConnections::kPortSettingName);
    TConnections::LoadRemoteSetting(*m_tcpServer);
    m_connections->SetTcpServer(m_tcpServer);
    m_connections->UpdateLinkCaption(QString());
    m_connections->SetLinkMode(TConnections::Direct);

    // The remote mode has a transport: the selector is offered.
    m_connections->LockLinkMode(false);

    m_firmwareUpdate = std::make_unique<TFirmwareUpdate>(m_dataComm.get(), m_firmware.get(), FirmwareTbs);
    FirmwareTbs->Attach(m_firmwareUpdate.get(),
                        {[this] { return StatusDevPanel->text(); }, [this] { return CurrentAccessCode(); },
                         [this](bool busy) { SetFirmwareTransferBusy(busy); },
                         [this](const QString& text) { return WithPendingMessages(text); }});
    // Before a firmware update the device's configuration is offered to be saved,
    // in a folder of the user's documents, named after the device and the day.
    m_firmwareBackup = std::make_unique<TFirmwareBackup>(*m_flow, [this] {
        return TFirmwareBackup::FreePath(
            TFirmwareBackup::DefaultFolder(),
            BackupFileName(StatusDevPanel->text(), StatusSNPanel->text(), QDate::currentDate()));
    }, [this] { return Connected(); });
    m_firmwareUpdate->SetConfigurationBackup(m_firmwareBackup.get());
    // Every successful read, write, restore and backup keeps an entry in the
    // archive, unless the Program option says otherwise.
    m_archive = std::make_unique<TWindowArchive>(NoLangArchiveLab,
                                                 [this] { return MainTbs->AutoArchiveChk()->isChecked(); });
    m_archive->SetWaitingLabel(NoLangArchiveWaitingLab);
    m_flow->SetArchive(m_archive.get());
    // Entries a shared archive did not take in an earlier session are counted
    // once the window is up (from the local spool: no server is asked).
    QTimer::singleShot(0, m_archive.get(), &TWindowArchive::CountWaiting);

    connect(ComportTbs->ChooseLanguageCmb(), &QComboBox::currentIndexChanged, this,
            [this](int) { ChooseLanguageCmbChange(); });
    m_messageRetry = new QTimer(this);
    m_messageRetry->setSingleShot(true);
    m_messageRetry->setInterval(50);
    connect(m_messageRetry, &QTimer::timeout, this, &TMainFormFrm::ShowPendingMessages);
    CreateSettingsFileCommands();
    BindShortcuts();
    UpdateStatusHints();
}

void TMainFormFrm::CreateSettingsFileCommands() {
    m_settingsFileFlow = std::make_unique<TSettingsFileFlow>(*m_catalogue, this);
    // Open last is offered exactly when a settings file has been opened.
    connect(m_settingsFileFlow.get(), &TSettingsFileFlow::LastFileNameChanged, this,
            [this](const QString& name) { OpenLastBtn->setEnabled(!name.isEmpty() && !m_firmwareBusy); });
    connect(m_settingsFileFlow.get(), &TSettingsFileFlow::FileSaved, this, [this](const QString& fileName) {
        ShowStatusMessage(Lookup(QStringLiteral("SettingsSaved")).arg(QDir::toNativeSeparators(fileName)));
    });
    connect(m_settingsFileFlow.get(), &TSettingsFileFlow::FileOpened, this, [this](const QString& fileName) {
        ShowStatusMessage(Lookup(QStringLiteral("SettingsOpened")).arg(QDir::toNativeSeparators(fileName)));
    });
    connect(SaveBtn, &QPushButton::clicked, this, &TMainFormFrm::SaveBtnClick);
    connect(OpenBtn, &QPushButton::clicked, this, &TMainFormFrm::OpenBtnClick);
    connect(OpenLastBtn, &QPushButton::clicked, this, &TMainFormFrm::OpenLastBtnClick);
}

void TMainFormFrm::FormDestroy() {
    qApp->removeEventFilter(m_shortcuts);
    if (TNWaitFrm* wait = WaitWindow(); wait && wait->parent() == this)
        delete wait;
    if (Translator())
        Translator()->UnregisterForm(this);
    WritePreferences();
    MainTreeView->clear();
    m_firmwareUpdate.reset();
    m_firmwareBackup.reset();
    if (m_flow)
        m_flow->SetArchive(nullptr);
    m_archive.reset(); // after the entries handed over are kept
    m_firmware.reset();
    m_settingsFileFlow.reset();
    // Destroying a shown window hides it, which takes the focus from the port
    // field: its reaction would then reach the link freed below.
    delete m_connections;
    m_connections = nullptr;
    {
        std::lock_guard<std::mutex> lock(LinkLock());
        SetDataCommunication(nullptr);
        m_dataComm.reset();
    }
}

void TMainFormFrm::CreateConnections() {
    TConnectionControls controls;
    controls.Window = this;
    controls.ConnectDisconnectBtn = ConnectDisconnectBtn;
    controls.ConnectedLab = ConnectedLab;
    controls.ReadBtn = ReadBtn;
    controls.WriteBtn = WriteBtn;
    controls.StatusBtn = StatusBtn;
    controls.RestoreBtn = MainTbs->RestoreBtn();
    controls.ReadAfterConnectChk = MainTbs->ReadAfterConnectChk();
    controls.DeviceConnectionModesCmb = ComportTbs->DeviceConnectionModesCmb();
    controls.ComportPortCmb = ComportTbs->ComportPortCmb();
    controls.ComportBaudRateCmb = ComportTbs->ComportBaudRateCmb();
    controls.ComportDataBitsCmb = ComportTbs->ComportDataBitsCmb();
    controls.ComportStopBitsCmb = ComportTbs->ComportStopBitsCmb();
    controls.ComportParityCmb = ComportTbs->ComportParityCmb();
    controls.ComportFlowControlCmb = ComportTbs->ComportFlowControlCmb();
    controls.ComportNameEdt = ComportTbs->ComportNameEdt();
    controls.ListenAddressEdt = ComportTbs->ListenAddressEdt();
    controls.ListenPortSpn = ComportTbs->ListenPortSpn();
    controls.RemotePeerLab = NoLangRemotePeerLab;
    m_connections = new TConnections(m_mainComPort, m_dataComm.get(), controls, this, this);
    m_connections->setObjectName(QStringLiteral("Connections"));
}

void TMainFormFrm::BindShortcuts() {
    m_shortcuts = new TShortcutFilter([this] { return WorkflowRunning(); }, this);
    m_shortcuts->Bind(Qt::Key_F2, ConnectDisconnectBtn);
    m_shortcuts->Bind(Qt::Key_F8, ConnectDisconnectBtn);
    m_shortcuts->Bind(Qt::Key_F3, OpenBtn);
    m_shortcuts->Bind(Qt::Key_F4, OpenLastBtn);
    m_shortcuts->Bind(Qt::Key_F5, SaveBtn);
    m_shortcuts->Bind(Qt::Key_F6, WriteBtn);
    m_shortcuts->Bind(Qt::Key_F7, ReadBtn);
    m_shortcuts->Bind(Qt::Key_F9, FirmwareTbs->StartBtn());
    m_shortcuts->Bind(Qt::Key_F11, MainTbs->RestoreBtn());
    m_shortcuts->BindMenuEntry(OpenMenuMmi, OpenBtn);
    m_shortcuts->BindMenuEntry(OpenLastMenuMmi, OpenLastBtn);
    m_shortcuts->BindMenuEntry(SaveMenuMmi, SaveBtn);
    m_shortcuts->UpdateHints();
    qApp->installEventFilter(m_shortcuts);
}

void TMainFormFrm::UpdateCommandHints() {
    if (m_shortcuts)
        m_shortcuts->UpdateHints();
}

// ---------------------------------------------------------------- preferences

void TMainFormFrm::ReadPreferences() {
    // Nothing is read (and the defaults stay) while the key does not exist.
    if (const auto remember = SettingsStore::readBool(kPreferencesKey, QStringLiteral("Remember")))
        m_login.SetRememberAccessCode(*remember);
    if (const auto readAfter = SettingsStore::readBool(kPreferencesKey, QStringLiteral("ReadAfterConnect")))
        MainTbs->ReadAfterConnectChk()->setChecked(*readAfter);
    if (const auto verify = SettingsStore::readBool(kPreferencesKey, QStringLiteral("VerifyAfterWrite")))
        MainTbs->VerifyAfterWriteChk()->setChecked(*verify);
    if (const auto archive = SettingsStore::readBool(kPreferencesKey, QStringLiteral("AutoArchive")))
        MainTbs->AutoArchiveChk()->setChecked(*archive);
    // The remembered code: from the credential store (asynchronously) or the
    // preferences.
    m_rememberedCode->Load();
}

void TMainFormFrm::WritePreferences() {
    // The key comes into existence with the first saved port; until then
    // nothing is written.
    SettingsStore::writeBool(kPreferencesKey, QStringLiteral("Remember"), m_login.Remember(), false);
    SettingsStore::writeBool(kPreferencesKey, QStringLiteral("ReadAfterConnect"),
                             MainTbs->ReadAfterConnectChk()->isChecked(), false);
    SettingsStore::writeBool(kPreferencesKey, QStringLiteral("VerifyAfterWrite"),
                             MainTbs->VerifyAfterWriteChk()->isChecked(), false);
    SettingsStore::writeBool(kPreferencesKey, QStringLiteral("AutoArchive"), MainTbs->AutoArchiveChk()->isChecked(),
                             false);
    m_rememberedCode->Save();
}

void TMainFormFrm::AwaitRememberedCode() {
    if (m_rememberedCode)
        m_rememberedCode->AwaitLoaded();
}

// ---------------------------------------------------------------- section tree

void TMainFormFrm::RebuildTree() {
    const std::string model = TextCodec::fromQString(StatusDevPanel->text());
    const QStringList keys = SectionKeys(m_login.FullAccess(), StartsWithAny(model, N20Family),
                                         ComportTbs->TextSMSReportingChk()->isChecked());
    FillSectionTree(MainTreeView, keys, [this](const QString& key) { return Lookup(key); });
}

void TMainFormFrm::MainTreeViewChange(QTreeWidgetItem* node) {
    const QString key = SectionKey(node);
    if (key.isEmpty())
        return;
    const QString pageName = PageForSectionKey(key);
    if (pageName.isEmpty()) {
        // A group node without a page of its own: its first section stands for it.
        if (node->childCount() > 0)
            MainTreeView->setCurrentItem(node->child(0));
        return;
    }
    ShowPage(MainPageControl->findChild<QWidget*>(pageName, Qt::FindDirectChildrenOnly));
    if (key == QLatin1String("SettingsTvi") && m_connections)
        m_connections->CancelBtnClick(); // show the port settings in use
}

void TMainFormFrm::ShowPage(QWidget* page) {
    if (page)
        MainPageControl->setCurrentWidget(page);
}

// ---------------------------------------------------------------- enable rules

void TMainFormFrm::OnSettingsReadChanged(bool settingsRead) {
    // A read inside a firmware transfer (its configuration backup) leaves Write
    // to the end of the transfer.
    WriteBtn->setEnabled(settingsRead && Connected() && !m_firmwareBusy);
}

bool TMainFormFrm::Connected() const {
    return m_connections && m_connections->Connected();
}

void TMainFormFrm::SetFirmwareTransferBusy(bool busy) {
    QPushButton* restoreBtn = MainTbs->RestoreBtn();
    const QList<QWidget*> commands{ConnectDisconnectBtn,
                                   ReadBtn,
                                   OpenLastBtn,
                                   WriteBtn,
                                   OpenBtn,
                                   SaveBtn,
                                   StatusBtn,
                                   restoreBtn,
                                   FirmwareTbs->StartBtn(),
                                   FirmwareTbs->BrowseFirmFileBtn(),
                                   ComportTbs};
    m_firmwareBusy = busy;
    // The menus go off with the buttons (each menu, so that the wait window of
    // a read inside the transfer does not bring them back when it goes).
    for (QAction* menu : menuBar()->actions())
        menu->setEnabled(!busy);
    if (m_connections)
        m_connections->SetIdleTimer(!busy);
    for (QWidget* control : commands)
        control->setEnabled(!busy);
    if (busy)
        return;
    // Everything comes back on, except what would offer a command that cannot
    // work now: the link commands when the transfer ended with the link closed,
    // writing before a configuration was read, reopening the last settings file
    // when none has been opened (it could only fail), and Start without a valid
    // file.
    const bool connected = Connected();
    ReadBtn->setEnabled(connected);
    StatusBtn->setEnabled(connected);
    WriteBtn->setEnabled(connected && m_login.SettingsRead());
    restoreBtn->setEnabled(connected && m_connections->LinkMode() == TConnections::Direct);
    OpenLastBtn->setEnabled(!m_settingsFileFlow->LastFileName().isEmpty());
    FirmwareTbs->StartBtn()->setEnabled(m_firmware && m_firmware->PacketCount() > 0);
}

bool TMainFormFrm::WorkflowRunning() const {
    return WaitWindow() != nullptr || m_firmwareBusy || QApplication::activeModalWidget() != nullptr ||
           (m_dataComm && m_dataComm->IsBusy());
}

void TMainFormFrm::ApplyAccessLevel() {
    if (!m_flow)
        return;
    // Called on every change of the connection. Once the link is closed, the
    // next device may be another one: what was read of this one is no longer
    // the configuration of the device connected, and its identity in the
    // status bar is the last device's (grey, until a device answers again).
    if (!Connected()) {
        m_flow->ForgetDeviceCopy();
        for (TStatusPanel* panel : {StatusDevPanel, StatusImeiPanel, StatusSNPanel, StatusVerPanel})
            panel->SetStale(true);
        if (m_archive)
            m_archive->DeviceGone();
    }
    m_flow->ApplyAccessLevel();
}

void TMainFormFrm::UpdateStatusHints() {
    const QString staleNote = Lookup(QStringLiteral("StatusLastDeviceTip"));
    StatusDevPanel->SetHint(Lookup(QStringLiteral("StatusDevTip")), staleNote);
    StatusImeiPanel->SetHint(Lookup(QStringLiteral("StatusImeiTip")), staleNote);
    StatusSNPanel->SetHint(Lookup(QStringLiteral("StatusSNTip")), staleNote);
    StatusVerPanel->SetHint(Lookup(QStringLiteral("StatusVerTip")), staleNote);
    NoLangRemotePeerLab->setToolTip(Lookup(QStringLiteral("StatusRemoteTip")));
    ConnectedLab->setToolTip(Lookup(QStringLiteral("StatusConnectedTip")));
}

// ---------------------------------------------------------------- commands

void TMainFormFrm::StatusBtnClick() {
    // The device's identity has arrived: the archive says what it holds of it.
    if (m_flow->StatusBtnClick() == TFlowResult::Done && Connected())
        m_archive->DeviceIdentified(StatusSNPanel->text());
}

void TMainFormFrm::WireWorkflows() {
    m_flowHost = std::make_unique<TWindowWorkflowHost>(*this);
    m_flow = std::make_unique<TConfigurationFlow>(*m_dataComm, *m_catalogue, m_login, *m_flowHost);
    // A success says so in the status bar; a failure has said why already.
    const auto saySuccess = [this](TFlowResult result, const char* key) {
        if (result == TFlowResult::Done)
            ShowStatusMessage(Lookup(QString::fromLatin1(key)));
    };
    connect(ReadBtn, &QPushButton::clicked, this, [this, saySuccess] {
        if (AskBeforeDiscardingChanges())
            saySuccess(m_flow->ReadBtnClick(), "SettingsRead");
    });
    connect(WriteBtn, &QPushButton::clicked, this,
            [this, saySuccess] { saySuccess(m_flow->WriteBtnClick(), "SettingsWritten"); });
    connect(MainTbs->RestoreBtn(), &QPushButton::clicked, this,
            [this, saySuccess] { saySuccess(m_flow->RestoreBtnClick(), "FactorySettingsRestored"); });
    connect(MainTbs->VerifyAfterWriteChk(), &QCheckBox::toggled, this,
            [this](bool on) { m_flow->SetVerifyAfterWrite(on); });
    connect(Button1, &QPushButton::clicked, this, [this] { m_flow->Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { m_flow->Button3Click(); });
    // Opens the port behind the window's back: its connection state and buttons
    // stay as they are.
    connect(Button2, &QPushButton::clicked, this, [this] {
        if (m_mainComPort->Open())
            m_dataComm->LinkMode = TLinkMode::Serial;
    });
}

void TMainFormFrm::ParseBtnClick() {
    try {
        const TPacket packet =
            PacketParserInstance().Parse(HexToBytes(TextCodec::fromQString(Edit1->text())));
        DebugMemo->clear();
        DebugMemo->appendPlainText(TextCodec::toQString(packet.Command));
        DispatchPacket(packet);
    } catch (const EPacketError& error) {
        Prompts().error(this, Lookup(QString::fromStdString(error.key())));
    }
}

void TMainFormFrm::AboutMenuMmiClick() {
    ShowAbout();
}

void TMainFormFrm::Button4Click() {
    m_firmwareUpdate->ShowCompletion();
}

void TMainFormFrm::SaveBtnClick() {
    m_settingsFileFlow->Save();
}

void TMainFormFrm::OpenBtnClick() {
    if (AskBeforeDiscardingChanges())
        m_settingsFileFlow->Open();
}

void TMainFormFrm::OpenLastBtnClick() {
    if (AskBeforeDiscardingChanges())
        m_settingsFileFlow->OpenLast();
}

bool TMainFormFrm::AskBeforeDiscardingChanges() {
    TPageChanges& changes = m_catalogue->Changes();
    changes.Check(); // an edit of a moment ago counts
    if (!changes.Modified())
        return true;
    switch (Prompts().saveDiscardCancel(this, Lookup(QStringLiteral("UnsavedChanges")))) {
    case IPrompts::TKeepChanges::Save:
        // Goes on only when the file was written: a cancelled or failed save
        // loses nothing.
        return m_settingsFileFlow->Save();
    case IPrompts::TKeepChanges::Discard:
        return true;
    case IPrompts::TKeepChanges::Cancel:
        break;
    }
    return false;
}

void TMainFormFrm::UpdateWindowTitle() {
    setWindowTitle(Lookup(QStringLiteral("MainForm")) +
                   (m_catalogue && m_catalogue->Changes().Modified() ? QStringLiteral(" *") : QString()));
}

void TMainFormFrm::CompareWithFileMenuMmiClick() {
    // The menu bar is not part of the busy area: while a command waits for the
    // device the compare must not open, nor take values over into the pages.
    if (WorkflowRunning())
        return;
    CompareWithSettingsFile(*m_catalogue, this);
}

void TMainFormFrm::ReportMenuMmiClick() {
    // As the compare: nothing while a command waits for the device (the pages
    // are changing under it).
    if (WorkflowRunning())
        return;
    ShowReport(*m_catalogue, this);
}

void TMainFormFrm::ProvisionMenuMmiClick() {
    // As the compare: never while a command waits for the device.
    if (WorkflowRunning())
        return;
    ProvisionDevices(Connected() ? m_mainComPort->PortName() : QString(), m_login.AccessCode(),
                     MainTbs->AutoArchiveChk()->isChecked(), this);
}

void TMainFormFrm::ArchiveMenuMmiClick() {
    // As the compare: nothing while a command waits for the device.
    if (WorkflowRunning())
        return;
    TArchiveError error;
    const std::optional<TArchiveLocation> location = ArchiveToLookInto(std::nullopt, &error);
    if (!location) {
        Prompts().message(this, ArchiveFaultText(error));
        return;
    }
    TArchive archive(*location);
    if (!archive.Open(false, &error)) {
        Prompts().message(this, ArchiveFaultText(error));
        return;
    }
    TArchiveFrm::TActions actions;
    actions.Open = [this](const TArchiveEntry& entry) { return OpenArchiveEntry(entry); };
    actions.Compare = [this](const TArchiveEntry& entry, QWidget* parent) {
        CompareWithConfiguration(*m_catalogue, parent, ArchiveEntrySource(ArchiveEntryText(entry)),
                                 TSettingsFile::Parse(entry.Configuration.toStdString()));
    };
    TArchiveFrm form(archive, std::move(actions), this);
    Prompts().exec(form);
}

bool TMainFormFrm::OpenArchiveEntry(const TArchiveEntry& entry) {
    // Every way from the archive onto the pages comes through here; edits on
    // the pages are not lost without a question, as with Open.
    if (WorkflowRunning() || !AskBeforeDiscardingChanges())
        return false;
    if (!Connected()) {
        TPacketDataArray identity{{"000", TextCodec::fromQString(entry.Device.Model)},
                                  {"001", TextCodec::fromQString(entry.Device.Serial)},
                                  {"002", TextCodec::fromQString(entry.Device.Version)}};
        if (!entry.Device.Imei.isEmpty())
            identity.push_back({"003", TextCodec::fromQString(entry.Device.Imei)});
        m_catalogue->DispatchReply("F1", identity);
        // The sections and installer's fields follow the model, at the level in force.
        m_login.SetAccessLevel(m_login.FullAccess());
    }
    PutSettingsOnPages(*m_catalogue, TSettingsFile::Parse(entry.Configuration.toStdString()));
    return true;
}

void TMainFormFrm::DispatchPacket(const TPacket& packet) {
    m_catalogue->DispatchReply(packet);
}

// ---------------------------------------------------------------- language

void TMainFormFrm::FillLanguageCombo() {
    ::FillLanguageCombo(ComportTbs->ChooseLanguageCmb(), m_fillingLanguages);
}

void TMainFormFrm::ChooseLanguageCmbChange() {
    if (m_fillingLanguages)
        return;
    if (!ChangeLanguage(ComportTbs->ChooseLanguageCmb()->currentText(), this))
        return;
    ConnectedLab->setText(Lookup(Connected() ? QStringLiteral("Connected") : QStringLiteral("Disconnected")));
    // Translating the window again gave the button the caption of its own key,
    // which offers to connect; while the link is up it must offer to disconnect.
    ConnectDisconnectBtn->setText(
        Lookup(Connected() ? QStringLiteral("Disconnect") : QStringLiteral("Connect")));
    m_connections->Retranslate();
    m_connections->UpdateRemoteStatus();
    m_catalogue->Retranslate();
    UpdateCommandHints();
    UpdateStatusHints();
    m_archive->Retranslate();
    UpdateWindowTitle(); // the caption again, with its mark of changes
}

void TMainFormFrm::ShowStatusMessage(const QString& text) {
    // For its few seconds the line takes the place of the device's identity,
    // as a status bar's message does: the bar has no room for both.
    for (QWidget* panel : {StatusDevPanel, StatusImeiPanel, StatusSNPanel, StatusVerPanel})
        panel->hide();
    NoLangStatusMessageLab->parentWidget()->layout()->activate();
    NoLangStatusMessageLab->setText(NoLangStatusMessageLab->fontMetrics().elidedText(
        text, Qt::ElideMiddle, NoLangStatusMessageLab->contentsRect().width()));
    NoLangStatusMessageLab->setToolTip(text); // whole, where a long file name is cut
    StatusMessageTmr->start();
}

// ---------------------------------------------------------------- window services

bool TMainFormFrm::DebugVisible() const {
    return DebugPanel->isVisible() && DebugMemo->isVisible();
}

void TMainFormFrm::AddDebugLine(const std::string& line) {
    DebugMemo->appendPlainText(TextCodec::toQString(line));
}

void TMainFormFrm::PostMessageText(const QString& text) {
    m_connections->PostMessageText(text);
}

void TMainFormFrm::HandleAbort() {
    m_connections->HandleAbort();
}

QString TMainFormFrm::Lookup(const QString& key) {
    return ::Lookup(key);
}

void TMainFormFrm::ShowWaitWindow() {
    ::ShowWaitWindow(this);
}

void TMainFormFrm::EndWaitWindow() {
    // Goes only when the link is idle, as at its own check.
    if (TNWaitFrm* wait = WaitWindow())
        wait->CheckStateTmrTimer();
}

std::string TMainFormFrm::CurrentAccessCode() const {
    // The remembered code may still be on its way from the credential store.
    if (m_rememberedCode)
        m_rememberedCode->AwaitLoaded();
    return m_login.AccessCode();
}

void TMainFormFrm::LinkModeChanged(bool remote) {
    FirmwareTbs->SetRemoteMode(remote);
}

QList<QWidget*> TMainFormFrm::BusyArea() {
    // The menu bar with the buttons: About, Compare or Exit opened beside a
    // command that waits for the device would keep its wait window up, or
    // change the pages under it.
    return {menuBar(), ButtonsPnl, MainTreeView, MainPageControl};
}

bool TMainFormFrm::LinkIdle() {
    return !m_dataComm || m_dataComm->State == TCommState::Idle;
}

bool TMainFormFrm::event(QEvent* event) {
    if (event->type() == TShowMessageEvent::Type()) {
        m_pendingMessages.push_back(static_cast<TShowMessageEvent*>(event)->Text);
        ShowPendingMessages();
        return true;
    }
    return QMainWindow::event(event);
}

QStringList TMainFormFrm::TakePendingMessages() {
    m_holdMessages = true;
    QCoreApplication::sendPostedEvents(this, TShowMessageEvent::Type());
    m_holdMessages = false;
    QStringList texts(m_pendingMessages.begin(), m_pendingMessages.end());
    m_pendingMessages.clear();
    m_messageRetry->stop();
    return texts;
}

QString TMainFormFrm::WithPendingMessages(const QString& text) {
    QString all = text;
    for (const QString& pending : TakePendingMessages())
        if (!all.split(QLatin1Char('\n')).contains(pending))
            all += QLatin1Char('\n') + pending;
    return all;
}

void TMainFormFrm::ShowPendingMessages() {
    if (m_holdMessages)
        return;
    // A text posted from inside an exchange waits until the exchange is over:
    // a message box must not open while the link still waits for the device.
    if (m_dataComm && m_dataComm->IsBusy()) {
        if (!m_pendingMessages.empty())
            m_messageRetry->start();
        return;
    }
    while (!m_pendingMessages.empty()) {
        const QString text = m_pendingMessages.front();
        m_pendingMessages.pop_front();
        Prompts().message(this, text);
    }
}

void TMainFormFrm::closeEvent(QCloseEvent* event) {
    // Closing while a command talks to the device would pull the link away
    // from under it (a firmware transfer cut short leaves a device without
    // firmware): the request is kept, and the window closes once the command
    // has ended and its outcome message has been read.
    if (WorkflowRunning()) {
        event->ignore();
        if (!m_pendingClose) {
            m_pendingClose = new QTimer(this);
            m_pendingClose->setInterval(100); // as often as the wait window checks the link
            connect(m_pendingClose, &QTimer::timeout, this, [this] {
                if (!WorkflowRunning()) {
                    m_pendingClose->stop();
                    close();
                }
            });
            m_pendingClose->start();
        }
        return;
    }
    if (!AskBeforeDiscardingChanges()) {
        event->ignore();
        return;
    }
    m_connections->FormClose();
    event->accept();
}

