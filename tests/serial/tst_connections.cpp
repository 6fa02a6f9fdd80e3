/*
 * Tests the serial and remote link logic of TConnections and TDataCommunication, driven through a
 * widget that owns the controls, the port and both objects. Each test builds a StandInWindow and
 * runs its start(). It then acts as the user would (clicking, choosing or typing a port, applying
 * the settings page) or as the device would, through a pseudo-terminal or an EmulatorTransport. It
 * checks the port, the controls, the settings store and the texts collected by ScriptedPrompts.
 * init gives every test a fresh settings store, prompt recorder and a 2000 ms packet timeout, and
 * cleanup undoes every global hook, so nothing one test changes reaches the next.
 */
#include "Connections.h"
#include "EmulatorTransport.h"
#include "N_Common.h"
#include "N_Language.h"
#include "PortWatcher.h"
#include "ScriptedPrompts.h"
#include "SerialTestSupport.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <memory>

namespace {

// The store key under which the chosen port is remembered as the value "Port"; tests write and
// read it directly to see what TConnections loads and saves.
const QString kPortKey = QStringLiteral("Software\\Nconfig\\MainComport");

// A stand-in for the main window: the controls the link logic drives, the host
// callbacks, the window services of the data communication, and the port.
class StandInWindow : public QWidget, public IConnectionHost, public IWindowServices {
public:
    // Each control is built by named() as a child of the window, so Qt deletes it with the window.
    // Default member initializers run in declaration order before the constructor body, so every
    // control exists before the constructor and start() use it.
    QPushButton* ConnectDisconnectBtn = named<QPushButton>("ConnectDisconnectBtn");
    QPushButton* ReadBtn = named<QPushButton>("ReadBtn");
    QPushButton* WriteBtn = named<QPushButton>("WriteBtn");
    QPushButton* StatusBtn = named<QPushButton>("StatusBtn");
    QPushButton* RestoreBtn = named<QPushButton>("RestoreBtn");
    QCheckBox* ReadAfterConnectChk = named<QCheckBox>("ReadAfterConnectChk");
    QLabel* ConnectedLab = named<QLabel>("ConnectedLab");
    QComboBox* DeviceConnectionModesCmb = named<QComboBox>("DeviceConnectionModesCmb");
    QComboBox* ComportPortCmb = named<QComboBox>("ComportPortCmb");
    QComboBox* ComportBaudRateCmb = named<QComboBox>("ComportBaudRateCmb");
    QComboBox* ComportDataBitsCmb = named<QComboBox>("ComportDataBitsCmb");
    QComboBox* ComportStopBitsCmb = named<QComboBox>("ComportStopBitsCmb");
    QComboBox* ComportParityCmb = named<QComboBox>("ComportParityCmb");
    QComboBox* ComportFlowControlCmb = named<QComboBox>("ComportFlowControlCmb");
    QLineEdit* ComportNameEdt = named<QLineEdit>("ComportNameEdt");

    // Parented to the window and declared before comm and links, which both take this pointer.
    // comm and links are members, so they are destroyed before the QObject base deletes the port.
    TComPort* MainComPort = new TComPort(this);
    // links stays null until start() runs, so every test that touches links, PostMessageText or
    // HandleAbort must call start() or a helper that calls it first.
    std::unique_ptr<TDataCommunication> comm;
    std::unique_ptr<TConnections> links;

    // What the window did.
    int statusQueries = 0;
    // These count StatusBtn and ReadBtn clicks, so a test can tell whether TConnections asked for
    // a status query or a read through the buttons rather than through comm directly.
    int reads = 0;
    int accessLevelRuns = 0;
    int waitWindows = 0;
    bool settingsRead = false;
    // Every packet comm hands back through the callback given in the constructor is appended here;
    // tests count it, or clear it to drop the status reply from connecting.
    std::vector<TPacket> delivered;
    // Runs inside ApplyAccessLevel, so a test can inspect state at the moment the access level is
    // applied. One test checks whether a message was already shown once the link closed; another
    // asserts no message is shown yet.
    std::function<void()> onAccessLevel;

    StandInWindow() {
        ConnectDisconnectBtn->setText(QStringLiteral("Connect"));
        // comm is created before links exists; its packet callback and this window as services are
        // all it needs. The button connections below give TConnections a way to query and read by
        // clicking.
        comm = std::make_unique<TDataCommunication>(
            MainComPort, [this](const TPacket& p) { delivered.push_back(p); }, this);
        connect(StatusBtn, &QPushButton::clicked, this, [this] {
            ++statusQueries;
            comm->QueryStatus();
        });
        connect(ReadBtn, &QPushButton::clicked, this, [this] {
            ++reads;
            // Uses the fixed default access code, the same one CurrentAccessCode returns, so the
            // device accepts the read.
            comm->ReadSettings(DeviceEmulator::kDefaultAccessCode, true, false);
        });
    }

    // The window's start-up share of the link.
    void start() {
        // Hands TConnections every control it drives. The construction below comes first, then the
        // remembered port is loaded, then the caption, the mode and the lock are set.
        TConnectionControls c;
        c.Window = this;
        c.ConnectDisconnectBtn = ConnectDisconnectBtn;
        c.ConnectedLab = ConnectedLab;
        c.ReadBtn = ReadBtn;
        c.WriteBtn = WriteBtn;
        c.StatusBtn = StatusBtn;
        c.RestoreBtn = RestoreBtn;
        c.ReadAfterConnectChk = ReadAfterConnectChk;
        c.DeviceConnectionModesCmb = DeviceConnectionModesCmb;
        c.ComportPortCmb = ComportPortCmb;
        c.ComportBaudRateCmb = ComportBaudRateCmb;
        c.ComportDataBitsCmb = ComportDataBitsCmb;
        c.ComportStopBitsCmb = ComportStopBitsCmb;
        c.ComportParityCmb = ComportParityCmb;
        c.ComportFlowControlCmb = ComportFlowControlCmb;
        c.ComportNameEdt = ComportNameEdt;
        links = std::make_unique<TConnections>(MainComPort, comm.get(), c, this);
        // The result is ignored here. With no remembered port the port keeps its default name,
        // which the tests expect to be COM40.
        TConnections::LoadPortSetting(*MainComPort, TConnections::kPortSettingName);
        // An empty link name leaves two spaces in the caption, as in Direct + two spaces + COM40.
        links->UpdateLinkCaption(QString());
        links->SetLinkMode(TConnections::Direct);
        // Locked, so the mode selector is disabled after start-up. startRemote unlocks it before
        // it switches to Gprs.
        links->LockLinkMode(true);
    }

    // Start-up, then the user chooses the port.
    void startOn(const QString& port) {
        start();
        choosePort(port);
    }

    // Start-up with the link open on the port.
    bool connectOn(const QString& port) {
        startOn(port);
        // Returns whether the serial link opened; a failed open leaves the link disconnected.
        return links->OpenSerialLink();
    }

    // The remote mode with a device reached through the send hook.
    void startRemote(EmulatorTransport& remote) {
        // The hook captures the transport by reference, so every send goes straight to that
        // EmulatorTransport. The receive handler feeds its replies back into comm->Receive,
        // closing the loop without a port.
        comm->RemoteSendHook = [&remote](const TByteArray& bytes) { remote.write(bytes); };
        remote.setReceiveHandler([this](const TByteArray& bytes) { comm->Receive(bytes); });
        links->LockLinkMode(false);
        links->SetLinkMode(TConnections::Gprs);
    }

    // Start-up with the remote link open to the device.
    bool connectRemote(EmulatorTransport& remote) {
        start();
        startRemote(remote);
        // The outcome is read back from Connected() rather than from the call.
        links->ConnectRemoteLink();
        return links->Connected();
    }

    // Chooses a port in the selector as the user does.
    void choosePort(const QString& name) {
        // If the name is not listed yet it is appended, and the new last index is used.
        int index = ComportPortCmb->findText(name);
        if (index < 0) {
            ComportPortCmb->addItem(name);
            index = ComportPortCmb->count() - 1;
        }
        ComportPortCmb->setCurrentIndex(index);
        // setCurrentIndex alone does not emit QComboBox::activated, which Qt raises only for user
        // choices. It is emitted here by hand, and the tests show TConnections reacts to it by
        // switching, saving and, when connected, reopening the port.
        emit ComportPortCmb->activated(index);
    }

    // Counts each run, then calls the test's hook if one is set.
    void ApplyAccessLevel() override {
        ++accessLevelRuns;
        if (onAccessLevel)
            onAccessLevel();
    }
    // Reports whatever the test set. connect_withReadAfterConnectReadsToo sets it true before
    // expecting WriteBtn to be enabled after the read.
    bool SettingsRead() const override { return settingsRead; }
    void ShowWaitWindow() override { ++waitWindows; }
    std::string CurrentAccessCode() const override { return DeviceEmulator::kDefaultAccessCode; }

    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    // Both forward to links, so they need start() to have run.
    void PostMessageText(const QString& text) override { links->PostMessageText(text); }
    void HandleAbort() override { links->HandleAbort(); }
    // Routes to the global Lookup function; the leading :: keeps it from calling this member
    // recursively.
    QString Lookup(const QString& key) override { return ::Lookup(key); }

protected:
    // HandleShowMessageEvent gets each event first; only when it returns false does QWidget::event
    // see it. Posted messages reach the user through this path once the event loop runs, which is
    // why many checks use QTRY_.
    bool event(QEvent* e) override { return HandleShowMessageEvent(this, e) || QWidget::event(e); }

private:
    // Creates a T parented to this window and gives it the object name; the caller gets a pointer
    // it does not own.
    template <typename T> T* named(const char* name) {
        auto* w = new T(this);
        w->setObjectName(QLatin1String(name));
        return w;
    }
};

} // namespace

// Each private slot is one QtTest case; the _data slots supply rows for the slot with the same
// name without the suffix.
class TestConnections : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startup_loadsRememberedPortIntoPortAndSelector();
    void startup_withoutRememberedPortKeepsDefault();
    void startup_locksDirectModeAndCaptionNamesPort();
    void loadPortSetting_data();
    void loadPortSetting();
    void savePortSetting_createsKeyAndFailsQuietly();
    void connectAndDisconnect_updateControlsAndQueryStatus();
    void connect_withReadAfterConnectReadsToo();
    void connect_abortToStatusQuerySkipsReadAfterConnect();
    void openFailure_showsOneMessageAndStaysDisconnected();
    void portChangeWhileConnected_reopensQueriesStatusAndRemembers();
    void portChangeWhileDisconnected_savesAndStaysClosed();
    void abortBetweenOperations_closesLinkThenShowsMessageOnce();
    void abortDuringRead_closesLinkAndShowsMessageOnce();
    void splitReply_completesTheRead();
    void unplugDuringRead_endsExchangeAndClosesLink();
    void deferredMessages_areShownLaterInPostingOrder();
    void refreshPortList_keepsConfiguredPortNamed();
    void hotPlug_refreshesListAndKeepsConfiguredPortNamed();
    void portWatcher_signalsOnceAfterABurstOfFolderChanges();
    void typedPortName_data();
    void typedPortName();
    void typedPortName_isNoChoiceWhileTheListIsOpen();
    void typedPortName_isNeverCompletedInline();
    void rememberedAbsentPort_staysNamedAndOpensByItsName();
    void demoDevice_isShownTranslatedAndRememberedByItsName();
    void applyTakesAllSixSelectors_cancelShowsSettingsInUse();
    void formClose_whileConnectedClosesPort();
    void remoteMode_connectFailureNamesReason();
    void remoteMode_connectsAndIdleTimeoutRestarts();
    void remoteMode_abortDisconnectsWithoutRestart_failedRestartNamesReason();
    void resolveHost_data();
    void resolveHost();

private:
    // Fresh per test in init and destroyed in cleanup, so every test starts with an empty settings
    // store.
    std::unique_ptr<TempSettings> m_settings;
    // Collects every message shown; tests read shown and texts() to count and compare them.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // The global PacketTimeout as it was before any test, restored after each one.
    int m_savedTimeout = 0;
};

void TestConnections::initTestCase() {
    // Loads the translations once, so Text() returns the translated strings the controls are
    // compared against.
    CreateTranslator();
    m_savedTimeout = PacketTimeout;
}

void TestConnections::init() {
    m_settings = std::make_unique<TempSettings>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    // A per-test default. Some tests lower it to 50 ms so a silent device fails quickly, or raise
    // it to 4000 ms to prove an unplug ends a read before the timeout.
    PacketTimeout = 2000;
}

void TestConnections::cleanup() {
    PacketTimeout = m_savedTimeout;
    // Empty functions drop the hooks some tests install, so later tests see the real host resolver
    // and port enumerator.
    SetHostResolver({});
    TComPort::SetPortEnumerator({});
    // The prompt recorder is dropped before the temporary settings it may outlive.
    m_prompts.reset();
    m_settings.reset();
}

void TestConnections::startup_loadsRememberedPortIntoPortAndSelector() {
    QVERIFY(SettingsStore::writeString(kPortKey, QStringLiteral("Port"), QStringLiteral("COM7"), true));
    StandInWindow w;
    w.start();
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM7"));
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("COM7"));
    // The selector no longer lists the default port once the remembered one is loaded.
    QCOMPARE(w.ComportPortCmb->findText(QStringLiteral("COM40")), -1); // the default before loading is gone
    // The hidden selectors show the port's settings from the start (not their
    // first entries), before the settings page is ever shown.
    QCOMPARE(w.ComportBaudRateCmb->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.ComportDataBitsCmb->currentText(), QStringLiteral("8"));
    QCOMPARE(w.ComportParityCmb->currentText(), QStringLiteral("None"));
    QCOMPARE(w.ComportStopBitsCmb->currentText(), QStringLiteral("1"));
    QCOMPARE(w.ComportFlowControlCmb->currentText(), QStringLiteral("None"));
    QCOMPARE(w.ConnectedLab->text(), QString()); // nothing shown before the first connect
    // So applying the page without touching it keeps them.
    w.links->ApplyBtnClick();
    // After an apply with untouched selectors, the port still has 9600 baud, 8 data bits, no
    // parity and one stop bit.
    QCOMPARE(w.MainComPort->BaudRate(), 9600);
    QCOMPARE(w.MainComPort->DataBits(), QSerialPort::Data8);
    QCOMPARE(w.MainComPort->Parity(), QSerialPort::NoParity);
    QCOMPARE(w.MainComPort->StopBits(), QSerialPort::OneStop);
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM7"));
}

void TestConnections::startup_withoutRememberedPortKeepsDefault() {
    StandInWindow w;
    w.start();
    // A second load finds no key, returns false and leaves the default name.
    QVERIFY(!TConnections::LoadPortSetting(*w.MainComPort, TConnections::kPortSettingName));
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM40"));
    // Starting and leaving without a port change writes nothing.
    QVERIFY(!SettingsStore::keyExists(kPortKey));
}

void TestConnections::startup_locksDirectModeAndCaptionNamesPort() {
    StandInWindow w;
    w.start();
    // LinkMode returns an int, hence the cast. The Direct mode maps to the Serial mode on comm.
    QCOMPARE(w.links->LinkMode(), int(TConnections::Direct));
    QCOMPARE(w.comm->LinkMode, TLinkMode::Serial);
    QVERIFY(!w.DeviceConnectionModesCmb->isEnabled());
    QCOMPARE(w.DeviceConnectionModesCmb->itemText(0), Text("Direct") + QStringLiteral("  COM40"));
    w.links->UpdateLinkCaption(QStringLiteral("Link"));
    // With a name, the caption is the direct text, a space, the name, a space, then the port. The
    // same name also shows in ComportNameEdt.
    QCOMPARE(w.DeviceConnectionModesCmb->itemText(0), Text("Direct") + QStringLiteral(" Link COM40"));
    QCOMPARE(w.ComportNameEdt->text(), QStringLiteral("Link"));
}

// opened reports whether the key could be read, not whether a port was found. A key without
// "Port", or with an empty value, still gives true and keeps COM40.
void TestConnections::loadPortSetting_data() {
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<QString>("stored"); // null: no value "Port" under the key
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("portAfter");
    QTest::newRow("no key") << false << QString() << false << "COM40";
    QTest::newRow("remembered port") << true << "COM7" << true << "COM7";
    QTest::newRow("key without the value") << true << QString() << true << "COM40";
    QTest::newRow("empty value names no port") << true << "" << true << "COM40";
}

void TestConnections::loadPortSetting() {
    QFETCH(bool, keyExists);
    QFETCH(QString, stored);
    QFETCH(bool, opened);
    QFETCH(QString, portAfter);
    if (keyExists)
        QVERIFY(SettingsStore::writeString(kPortKey, QStringLiteral("Other"), QStringLiteral("x"), true));
    if (!stored.isNull())
        QVERIFY(SettingsStore::writeString(kPortKey, QStringLiteral("Port"), stored, true));
    TComPort port;
    // Uses a fresh TComPort, so portAfter is either the stored name or the default COM40.
    QCOMPARE(TConnections::LoadPortSetting(port, TConnections::kPortSettingName), opened);
    QCOMPARE(port.PortName(), portAfter);
}

void TestConnections::savePortSetting_createsKeyAndFailsQuietly() {
    TComPort port;
    port.SetPortName(QStringLiteral("COM9"));
    QVERIFY(!SettingsStore::keyExists(kPortKey));
    // Saving creates the key that did not exist before.
    QVERIFY(TConnections::SavePortSetting(port, TConnections::kPortSettingName));
    QCOMPARE(SettingsStore::readString(kPortKey, QStringLiteral("Port")).value_or(QString()),
             QStringLiteral("COM9"));

    // A store that cannot be written: false, nothing shown.
    QTemporaryFile file;
    QVERIFY(file.open());
    // A folder below a regular file can never be created, so the store cannot be written or read
    // from here on.
    SettingsStore::setFolder(file.fileName() + QStringLiteral("/below-a-file"));
    QVERIFY(!TConnections::SavePortSetting(port, TConnections::kPortSettingName));
    // The failed load also leaves the port's name as it was, and neither failure shows a message.
    QVERIFY(!TConnections::LoadPortSetting(port, TConnections::kPortSettingName));
    QCOMPARE(port.PortName(), QStringLiteral("COM9"));
    QVERIFY(m_prompts->shown.isEmpty());
    // Points the store back at this test's temporary folder before cleanup.
    SettingsStore::setFolder(m_settings->path());
}

void TestConnections::connectAndDisconnect_updateControlsAndQueryStatus() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    w.startOn(dev.path());

    w.ConnectDisconnectBtn->click();
    QVERIFY(w.links->Connected());
    QVERIFY(w.MainComPort->IsOpen());
    QCOMPARE(w.ConnectDisconnectBtn->text(), Text("Disconnect"));
    QCOMPARE(w.ConnectedLab->text(), Text("Connected"));
    QVERIFY(w.StatusBtn->isEnabled() && w.ReadBtn->isEnabled() && w.RestoreBtn->isEnabled());
    QVERIFY(!w.WriteBtn->isEnabled()); // nothing read yet
    QCOMPARE(w.statusQueries, 1);
    QCOMPARE(w.reads, 0);
    // Connecting sends exactly one request, the status query, and gets one packet back.
    QCOMPARE(dev.emulator.requestCommands(), std::vector<std::string>{"F0"});
    QCOMPARE(w.delivered.size(), std::size_t(1));
    QCOMPARE(w.delivered[0].Command, std::string("F1"));
    // Applying the access level follows the status reply.
    QVERIFY(w.accessLevelRuns > 0);

    w.ConnectDisconnectBtn->click();
    QVERIFY(!w.links->Connected());
    QVERIFY(!w.MainComPort->IsOpen());
    QCOMPARE(w.ConnectDisconnectBtn->text(), Text("Connect"));
    QCOMPARE(w.ConnectedLab->text(), Text("Disconnected"));
    QVERIFY(!w.StatusBtn->isEnabled() && !w.ReadBtn->isEnabled() && !w.WriteBtn->isEnabled() &&
            !w.RestoreBtn->isEnabled());
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::connect_withReadAfterConnectReadsToo() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    w.startOn(dev.path());
    w.ReadAfterConnectChk->setChecked(true);
    w.settingsRead = true;
    // Opening directly, not by clicking, still follows the check box. The status request comes
    // first, then the read request, which the click of ReadBtn sends.
    QVERIFY(w.links->OpenSerialLink());
    QCOMPARE(w.statusQueries, 1);
    QCOMPARE(w.reads, 1);
    QCOMPARE(dev.emulator.requestCommands().front(), std::string("F0"));
    QCOMPARE(dev.emulator.requestCommands().at(1), std::string("F2"));
    QVERIFY(w.WriteBtn->isEnabled());
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::connect_abortToStatusQuerySkipsReadAfterConnect() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    w.startOn(dev.path());
    w.ReadAfterConnectChk->setChecked(true);
    // The device answers the first request, the status query, with an abort.
    dev.emulator.injectFault(EmulatorFault::Abort, 1);
    w.ConnectDisconnectBtn->click();
    QCOMPARE(w.statusQueries, 1);
    QCOMPARE(w.reads, 0); // the link is gone, ReadBtn with it
    QCOMPARE(dev.emulator.requestCommands(), std::vector<std::string>{"F0"});
    QVERIFY(!w.links->Connected());
    QVERIFY(!w.MainComPort->IsOpen());
    QCOMPARE(w.ConnectDisconnectBtn->text(), Text("Connect"));
    QCOMPARE(w.ConnectedLab->text(), Text("Disconnected"));
    // The abort text is posted, so it appears only once the event loop runs.
    QTRY_COMPARE(m_prompts->texts(), QStringList{Text("AbortReceived")});
}

void TestConnections::openFailure_showsOneMessageAndStaysDisconnected() {
    StandInWindow w;
    // A path that cannot exist, so opening the port fails.
    w.startOn(QStringLiteral("/nonexistent/ttyNowhere"));
    // Any texts from start-up are dropped, so only those caused by the click are counted.
    m_prompts->shown.clear();
    const QString caption = w.ConnectDisconnectBtn->text();
    const QString label = w.ConnectedLab->text();

    w.ConnectDisconnectBtn->click();
    QCOMPARE(m_prompts->texts(), QStringList{Text("ErrorOpenComport")});
    QVERIFY(!w.links->Connected());
    // A failed open leaves the caption and the label exactly as they were.
    QCOMPARE(w.ConnectDisconnectBtn->text(), caption);
    QCOMPARE(w.ConnectedLab->text(), label);
    QCOMPARE(w.statusQueries, 0);
    QVERIFY(!w.ReadBtn->isEnabled());
}

void TestConnections::portChangeWhileConnected_reopensQueriesStatusAndRemembers() {
    PtyDevice first;
    PtyDevice second;
    REQUIRE_PTY(first);
    REQUIRE_PTY(second);
    StandInWindow w;
    QVERIFY(w.connectOn(first.path()));
    QCOMPARE(first.emulator.requestCommands().size(), std::size_t(1));

    // Choosing another port while connected moves the link. The new port gets one status query,
    // the old one gets nothing more, and the new path is saved.
    w.choosePort(second.path());
    QVERIFY(w.links->Connected());
    QVERIFY(w.MainComPort->IsOpen());
    QCOMPARE(w.MainComPort->PortName(), second.path());
    QCOMPARE(w.statusQueries, 2);
    QCOMPARE(second.emulator.requestCommands(), std::vector<std::string>{"F0"});
    QCOMPARE(first.emulator.requestCommands().size(), std::size_t(1)); // the old port is left alone
    QCOMPARE(SettingsStore::readString(kPortKey, QStringLiteral("Port")).value_or(QString()), second.path());
    QCOMPARE(w.ConnectedLab->text(), Text("Connected"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::portChangeWhileDisconnected_savesAndStaysClosed() {
    StandInWindow w;
    // The demo device needs no pseudo-terminal, so this test runs everywhere.
    w.startOn(kDemoPortName);
    QVERIFY(!w.MainComPort->IsOpen());
    QVERIFY(!w.links->Connected());
    QCOMPARE(w.ConnectedLab->text(), Text("Disconnected"));
    QCOMPARE(w.statusQueries, 0);
    QCOMPARE(SettingsStore::readString(kPortKey, QStringLiteral("Port")).value_or(QString()), kDemoPortName);
    QCOMPARE(w.DeviceConnectionModesCmb->itemText(0), Text("Direct") + QStringLiteral("  ") + kDemoPortName);

    // The next start opens the remembered port.
    StandInWindow next;
    next.start();
    QCOMPARE(next.MainComPort->PortName(), kDemoPortName);
    QVERIFY(next.links->OpenSerialLink());
    QCOMPARE(next.delivered.size(), std::size_t(1));
}

void TestConnections::abortBetweenOperations_closesLinkThenShowsMessageOnce() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    QVERIFY(w.connectOn(dev.path()));
    // -1 stays if the access level is never applied while disconnected. Otherwise it records how
    // many texts were shown at that moment.
    int shownWhenClosed = -1;
    w.onAccessLevel = [&] {
        if (!w.links->Connected())
            shownWhenClosed = int(m_prompts->shown.size());
    };

    // The device sends the abort on its own, not as an answer.
    dev.server->PushUnsolicited(DeviceEmulator::BuildReply("ABORT"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.links->Connected(), 2000);
    QVERIFY(!w.MainComPort->IsOpen());
    QCOMPARE(w.ConnectDisconnectBtn->text(), Text("Connect"));
    // The link is already closed when the access level runs, but no text has been shown yet.
    QCOMPARE(shownWhenClosed, 0); // the text waits for the event loop
    QTRY_COMPARE(m_prompts->texts(), QStringList{Text("AbortReceived")});
    // A short extra wait shows the abort text is not shown a second time.
    QTest::qWait(50);
    QCOMPARE(m_prompts->shown.size(), 1);
}

void TestConnections::abortDuringRead_closesLinkAndShowsMessageOnce() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    QVERIFY(w.connectOn(dev.path()));
    dev.emulator.injectFault(EmulatorFault::Abort, 2); // the second packet of the read

    // The read fails at the injected abort, and comm ends idle with ErrorAbort as its status key.
    QVERIFY(!w.comm->ReadSettings(DeviceEmulator::kDefaultAccessCode, true, false));
    QCOMPARE(w.comm->StatusKey, std::string("ErrorAbort"));
    QCOMPARE(w.comm->State, TCommState::Idle);
    QVERIFY(!w.links->Connected());
    QVERIFY(!w.MainComPort->IsOpen());
    // Two texts follow, in this order: the abort notice, then the receive error from the failed
    // read.
    QTRY_COMPARE(m_prompts->shown.size(), 2);
    QCOMPARE(m_prompts->texts().count(Text("AbortReceived")), 1);
    QCOMPARE(m_prompts->texts().at(1), Text("ErrorReceivingPackets"));
}

void TestConnections::splitReply_completesTheRead() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    // Split replies arrive in pieces 50 ms apart.
    dev.server->SetSplitGap(50);
    StandInWindow w;
    QVERIFY(w.connectOn(dev.path()));
    // Drops the status reply from connecting, so only the read's packets are counted.
    w.delivered.clear();
    // The first and third packets of the read arrive split. The read still completes, and its
    // first packet is F3.
    dev.emulator.injectFault(EmulatorFault::Split, 1);
    dev.emulator.injectFault(EmulatorFault::Split, 3);

    QVERIFY(w.comm->ReadSettings(DeviceEmulator::kDefaultAccessCode, true, false));
    QVERIFY(w.delivered.size() > 2);
    QCOMPARE(w.delivered.front().Command, std::string("F3"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::unplugDuringRead_endsExchangeAndClosesLink() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    StandInWindow w;
    QVERIFY(w.connectOn(dev.path()));
    // Packet 2 is delayed 5000 ms, beyond the 4000 ms timeout set below. The unplug after 150 ms
    // must end the read well within 2000 ms, so the end comes from the lost port, not from the
    // timeout.
    dev.emulator.injectFault(EmulatorFault::Delay, 2, 5000); // the second packet never comes in time
    PacketTimeout = 4000;
    QTimer::singleShot(150, dev.server.get(), [&] { dev.server->Unplug(); });

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!w.comm->ReadSettings(DeviceEmulator::kDefaultAccessCode, true, false));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(w.comm->State, TCommState::Idle);
    QCOMPARE(w.comm->StatusKey, std::string("NoConnectionToObject"));
    QVERIFY(!w.links->Connected());
    QVERIFY(!w.MainComPort->IsOpen());
    QCOMPARE(w.ConnectedLab->text(), Text("Disconnected"));
    QCOMPARE(w.ConnectDisconnectBtn->text(), Text("Connect"));
    // The port-lost text is posted, and it is shown exactly once.
    QTRY_VERIFY(m_prompts->texts().contains(Text("PortLost")));
    QCOMPARE(m_prompts->texts().count(Text("PortLost")), 1);
}

void TestConnections::deferredMessages_areShownLaterInPostingOrder() {
    StandInWindow w;
    w.start();
    w.links->PostMessageText(QStringLiteral("first"));
    w.links->PostMessageText(QStringLiteral("second"));
    // Posting shows nothing at once. Both texts appear from the event loop in the order posted, as
    // plain messages.
    QVERIFY(m_prompts->shown.isEmpty());
    QTRY_COMPARE(m_prompts->texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(m_prompts->shown.at(0).kind, QStringLiteral("message"));
}

void TestConnections::refreshPortList_keepsConfiguredPortNamed() {
    StandInWindow w;
    w.start();
    // A port name that is not listed still shows in the selector after a refresh.
    w.MainComPort->SetPortName(QStringLiteral("COM99"));
    w.links->RefreshPortList();
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("COM99"));
    QVERIFY(w.ComportPortCmb->findText(kDemoPortName) >= 0);
    // Nothing runs on a timer while the link is idle: the list is walked on notice only.
    for (const QTimer* timer : w.links->findChildren<QTimer*>())
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
}

void TestConnections::hotPlug_refreshesListAndKeepsConfiguredPortNamed() {
    QList<TPortInfo> present;
    const auto port = [](const char* name) {
        TPortInfo info;
        info.Name = QLatin1String(name);
        return info;
    };
    present = {port("COM1"), port("COM3")};
    int walks = 0;
    // Counts every walk of the port list and returns whatever present holds at that moment.
    TComPort::SetPortEnumerator([&] {
        ++walks;
        return present;
    });
    QVERIFY(SettingsStore::writeString(kPortKey, QStringLiteral("Port"), QStringLiteral("COM3"), true));
    StandInWindow w;
    w.start();
    // Start-up walks the list exactly once.
    QCOMPARE(walks, 1); // the list and the set the check compares against come from one walk
    // Without a notice from the system the list is never walked again.
    QTest::qWait(3 * TPortWatcher::kSettleMs);
    QCOMPARE(walks, 1);
    const auto items = [&] {
        QStringList out;
        for (int i = 0; i < w.ComportPortCmb->count(); ++i)
            out << w.ComportPortCmb->itemText(i);
        return out;
    };
    QCOMPARE(items(), (QStringList{"COM1", "COM3", kDemoPortName}));

    // An adapter is plugged in: it appears, the selection stays.
    // The system's notices come in a burst: one walk once it has settled.
    present = {port("COM1"), port("COM3"), port("COM10")};
    // Five notices in a row lead to one walk once they settle, so walks goes from 1 to 2.
    for (int i = 0; i < 5; ++i)
        w.links->PortWatcher()->Notify();
    QTRY_COMPARE(items(), (QStringList{"COM1", "COM3", "COM10", kDemoPortName}));
    QCOMPARE(walks, 2);
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("COM3"));

    // The adapter in use is removed: the selector still names it.
    present = {port("COM1"), port("COM10")};
    w.links->PortWatcher()->Notify();
    // The removed port in use is kept as the selection, appended after the demo entry, and the
    // port keeps its name.
    QTRY_COMPARE(items(), (QStringList{"COM1", "COM10", kDemoPortName, "COM3"}));
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("COM3"));
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM3"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::portWatcher_signalsOnceAfterABurstOfFolderChanges() {
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // Watches only the temporary folder, so the test controls every change.
    TPortWatcher watcher(QStringList{dev.path()}, nullptr);
    QCOMPARE(watcher.WatchedFolders(), QStringList{dev.path()});
    QSignalSpy changed(&watcher, &TPortWatcher::PortsMayHaveChanged);
    // An adapter arrives: its node and a link to it.
    QFile node(dev.filePath(QStringLiteral("ttyUSB0")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QVERIFY(QFile::link(node.fileName(), dev.filePath(QStringLiteral("serial-link"))));
    // Creating the node and a link to it count as one burst, giving one signal. Waiting two settle
    // periods proves no second signal follows.
    QTRY_COMPARE(changed.count(), 1);
    QTest::qWait(2 * TPortWatcher::kSettleMs);
    QCOMPARE(changed.count(), 1);
    // It goes.
    QVERIFY(QFile::remove(node.fileName()));
    QTRY_COMPARE(changed.count(), 2);
    // The system's own watch is of the device folder.
#ifndef Q_OS_WIN
    TPortWatcher system;
    // Checked only where /dev can be read.
    if (QFileInfo(QStringLiteral("/dev")).isReadable())
        QCOMPARE(system.WatchedFolders(), QStringList{QStringLiteral("/dev")});
#endif
}

// An empty port column means the typed text is refused. The Windows rows show trimming,
// upper-casing and stripping the device path prefix. The others show trimming only. The demo
// device is matched by name regardless of case, and control characters are refused.
void TestConnections::typedPortName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("port"); // empty: refused
#ifdef Q_OS_WIN
    QTest::newRow("COM port") << "COM12" << "COM12";
    QTest::newRow("lower case") << " com5 " << "COM5";
    QTest::newRow("device path") << "\\\\.\\COM21" << "COM21";
    QTest::newRow("not a COM port") << "/dev/ttyUSB0" << "";
#else
    QTest::newRow("pseudo-terminal") << "/dev/pts/7" << "/dev/pts/7";
    QTest::newRow("blanks around") << "  /dev/ttyUSB3 " << "/dev/ttyUSB3";
    QTest::newRow("device name") << "ttyACM1" << "ttyACM1";
#endif
    QTest::newRow("demo device by name") << "demo DEVICE" << kDemoPortName;
    QTest::newRow("empty") << "   " << "";
    QTest::newRow("control character") << "tty\x01" << "";
}

void TestConnections::typedPortName() {
    QFETCH(QString, typed);
    QFETCH(QString, port);
    typed.replace(QStringLiteral("\\x01"), QString(QChar(1)));
    StandInWindow w;
    w.start();
    QVERIFY(w.ComportPortCmb->isEditable());
    const QString before = w.MainComPort->PortName();
    // Typed into the selector's field and confirmed with Enter.
    w.ComportPortCmb->setEditText(typed);
    // Emitting editingFinished stands for confirming with Enter.
    emit w.ComportPortCmb->lineEdit()->editingFinished();
    if (port.isEmpty()) {
        QCOMPARE(w.MainComPort->PortName(), before);
        QCOMPARE(m_prompts->texts(), QStringList{Text("InvalidPortName")});
        QCOMPARE(w.ComportPortCmb->currentText(), before); // the field names the port in use again
        QVERIFY(!SettingsStore::keyExists(kPortKey));
        return;
    }
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(w.MainComPort->PortName(), port);
    QCOMPARE(SettingsStore::readString(kPortKey, QStringLiteral("Port")).value_or(QString()), port);
    // The field shows the display name, which for the demo device is its translation, not the port
    // name.
    QCOMPARE(w.ComportPortCmb->currentText(), TConnections::PortDisplayName(port));
    // Confirmed again (leaving the field): nothing more happens.
    emit w.ComportPortCmb->lineEdit()->editingFinished();
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestConnections::typedPortName_isNoChoiceWhileTheListIsOpen() {
    StandInWindow w;
    // The window must be shown so the popup can become visible.
    w.show();
    w.start();
    // Half typed, then the list is opened: the field loses the focus to the list.
    w.ComportPortCmb->setEditText(QStringLiteral("/dev/tty"));
    w.ComportPortCmb->showPopup();
    QVERIFY(w.ComportPortCmb->view()->isVisible());
    // Finishing the edit while the list is open chooses nothing; the port keeps COM40 and nothing
    // is saved.
    emit w.ComportPortCmb->lineEdit()->editingFinished();
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM40"));
    QVERIFY(!SettingsStore::keyExists(kPortKey));
    // The choice from the list is taken.
    const int demo = w.ComportPortCmb->findData(kDemoPortName);
    w.ComportPortCmb->hidePopup();
    w.ComportPortCmb->setCurrentIndex(demo);
    emit w.ComportPortCmb->activated(demo);
    QCOMPARE(w.MainComPort->PortName(), kDemoPortName);
    QVERIFY(m_prompts->shown.isEmpty());
}

// What is typed is what is used: a listed port that begins with the typed text
// is offered below the field, not filled in.
void TestConnections::typedPortName_isNeverCompletedInline() {
    // The system lists one port whose name begins with the text typed below.
    TComPort::SetPortEnumerator([] {
        TPortInfo port;
        port.Name = QStringLiteral("/dev/pts/12");
        return QList<TPortInfo>{port};
    });
    StandInWindow w;
    w.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.ComportPortCmb->findText(QStringLiteral("/dev/pts/12")) >= 0);
    QLineEdit* field = w.ComportPortCmb->lineEdit();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("/dev/pts/1"));
    QCOMPARE(field->text(), QStringLiteral("/dev/pts/1"));
    // Return goes to whichever widget has focus, as it would for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(w.MainComPort->PortName(), QStringLiteral("/dev/pts/1"));
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("/dev/pts/1"));
}

void TestConnections::rememberedAbsentPort_staysNamedAndOpensByItsName() {
    PtyDevice dev;
    REQUIRE_PTY(dev);
    // A pseudo-terminal: the system never lists it.
    TComPort::SetPortEnumerator([] { return QList<TPortInfo>{}; });
    QVERIFY(SettingsStore::writeString(kPortKey, QStringLiteral("Port"), dev.path(), true));
    StandInWindow w;
    w.start();
    QCOMPARE(w.ComportPortCmb->currentText(), dev.path());
    // A notice, the settle time and an explicit refresh all keep the remembered name in the
    // selector.
    w.links->PortWatcher()->Notify();
    QTest::qWait(2 * TPortWatcher::kSettleMs);
    w.links->RefreshPortList();
    QCOMPARE(w.ComportPortCmb->currentText(), dev.path());
    // The selected entry is the first with this name, so the name is not listed twice.
    QCOMPARE(w.ComportPortCmb->findText(dev.path()), w.ComportPortCmb->currentIndex());
    QVERIFY(w.links->OpenSerialLink());
    QCOMPARE(w.statusQueries, 1);
    QCOMPARE(w.delivered.size(), std::size_t(1)); // the device answered the status query
    QCOMPARE(w.MainComPort->PortName(), dev.path());
}

void TestConnections::demoDevice_isShownTranslatedAndRememberedByItsName() {
    StandInWindow w;
    w.start();
    const auto demoIndex = [&] { return w.ComportPortCmb->findData(kDemoPortName); };
    QVERIFY(demoIndex() >= 0);
    QCOMPARE(w.ComportPortCmb->itemText(demoIndex()), Text("DemoDevice"));
    // The entry shows the translation; the port and the store keep the name.
    TNLanguage* language = Translator();
    QVERIFY(language);
    // The destructor restores the earlier language even if a check below returns early.
    struct RestoreLanguage {
        QString name;
        ~RestoreLanguage() { ChangeLanguage(name, nullptr); }
    } restore{language->CurrentLanguage()};
    QVERIFY(ChangeLanguage(QStringLiteral("Deutsch"), nullptr));
    // Without Retranslate the entries would keep the old text.
    w.links->Retranslate();
    const QString german = Text("DemoDevice");
    QVERIFY(german != kDemoPortName);
    QCOMPARE(w.ComportPortCmb->itemText(demoIndex()), german);
    // Choosing the translated entry still sets and stores the untranslated port name, while the
    // caption shows the translation.
    w.choosePort(german);
    QCOMPARE(w.MainComPort->PortName(), kDemoPortName);
    QCOMPARE(SettingsStore::readString(kPortKey, QStringLiteral("Port")).value_or(QString()), kDemoPortName);
    QCOMPARE(w.DeviceConnectionModesCmb->itemText(0), Text("Direct") + QStringLiteral("  ") + german);
    QVERIFY(w.links->OpenSerialLink());
}

void TestConnections::applyTakesAllSixSelectors_cancelShowsSettingsInUse() {
    StandInWindow w;
    w.start();
    // A failed QVERIFY inside the lambda returns only from the lambda; QtTest still records the
    // failure.
    const auto choose = [](QComboBox* combo, const char* text) {
        const int index = combo->findText(QLatin1String(text));
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
    };
    choose(w.ComportBaudRateCmb, "19200");
    choose(w.ComportDataBitsCmb, "7");
    choose(w.ComportStopBitsCmb, "2");
    choose(w.ComportParityCmb, "Even");
    choose(w.ComportFlowControlCmb, "Hardware");
    // The port is chosen by index only, without activated, so only the apply should take it over.
    w.ComportPortCmb->addItem(QStringLiteral("COM5"));
    w.ComportPortCmb->setCurrentIndex(w.ComportPortCmb->count() - 1);
    w.links->ApplyBtnClick();
    QCOMPARE(w.MainComPort->PortName(), QStringLiteral("COM5"));
    QCOMPARE(w.MainComPort->BaudRate(), 19200);
    QCOMPARE(w.MainComPort->DataBits(), QSerialPort::Data7);
    QCOMPARE(w.MainComPort->StopBits(), QSerialPort::TwoStop);
    QCOMPARE(w.MainComPort->Parity(), QSerialPort::EvenParity);
    QCOMPARE(w.MainComPort->FlowControl(), QSerialPort::HardwareControl);
    QVERIFY(m_prompts->shown.isEmpty()); // closing a closed link is no failure

    // Changed on the page but not applied: showing the page again shows what is in use.
    choose(w.ComportBaudRateCmb, "115200");
    choose(w.ComportParityCmb, "None");
    w.ComportPortCmb->setCurrentIndex(0);
    w.ComportNameEdt->setText(QStringLiteral("typed"));
    // Cancel puts every selector back to what the port uses and empties the name field.
    w.links->CancelBtnClick();
    QCOMPARE(w.ComportBaudRateCmb->currentText(), QStringLiteral("19200"));
    QCOMPARE(w.ComportParityCmb->currentText(), QStringLiteral("Even"));
    QCOMPARE(w.ComportPortCmb->currentText(), QStringLiteral("COM5"));
    QCOMPARE(w.ComportNameEdt->text(), QString());
    QCOMPARE(w.MainComPort->BaudRate(), 19200);
}

void TestConnections::formClose_whileConnectedClosesPort() {
    StandInWindow w;
    QVERIFY(w.connectOn(kDemoPortName));
    QVERIFY(w.MainComPort->IsOpen());
    w.links->FormClose();
    QVERIFY(!w.MainComPort->IsOpen());
    QVERIFY(!w.links->Connected());
}

void TestConnections::remoteMode_connectFailureNamesReason() {
    StandInWindow w;
    w.start();
    w.links->LockLinkMode(false);
    w.links->SetLinkMode(TConnections::Gprs);
    // The Gprs mode maps to the Tcp mode on comm.
    QCOMPARE(w.comm->LinkMode, TLinkMode::Tcp);

    // No transport to send through: every attempt fails at once, not after the time-out.
    QElapsedTimer clock;
    clock.start();
    w.ConnectDisconnectBtn->click();
    // With no send hook set, the attempt fails at once, well under a second. It shows one wait
    // window, names the reason and leaves the idle timer stopped.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!w.links->Connected());
    QCOMPARE(w.waitWindows, 1);
    QCOMPARE(m_prompts->texts(), QStringList{Text("CannotConnectToObject") + QStringLiteral(": ") +
                                             Text("NoConnectionToObject")});
    QVERIFY(!w.links->tmrTCPTimeout()->isActive());

    // A device that does not answer: the reason is that it did not answer.
    EmulatorTransport remote;
    w.startRemote(remote);
    remote.emulator().setSilent(true);
    // One attempt with a 50 ms timeout keeps the silent device's failure short.
    w.comm->RemoteAttempts = 1;
    PacketTimeout = 50;
    m_prompts->shown.clear();
    w.ConnectDisconnectBtn->click();
    QVERIFY(!w.links->Connected());
    QCOMPARE(m_prompts->texts(),
             QStringList{Text("CannotConnectToObject") + QStringLiteral(": ") + Text("ErrorNoResponse")});
}

void TestConnections::remoteMode_connectsAndIdleTimeoutRestarts() {
    StandInWindow w;
    EmulatorTransport remote;
    QVERIFY(w.connectRemote(remote));
    QVERIFY(!w.RestoreBtn->isEnabled()); // restore is for the direct link only
    QVERIFY(w.links->tmrTCPTimeout()->isActive());
    // The idle timer runs while the remote link is open: 360000 ms, six minutes.
    QCOMPARE(w.links->tmrTCPTimeout()->interval(), 360000);

    // Calling the timer's slot directly counts as the timeout. It disconnects, restarts the device
    // once and shows the idle timeout text.
    w.links->tmrTCPTimeoutTimer();
    QVERIFY(!w.links->Connected());
    QVERIFY(!w.links->tmrTCPTimeout()->isActive());
    QCOMPARE(remote.emulator().restarts(), 1);
    QCOMPARE(m_prompts->texts(), QStringList{Text("TCPIdleTimeout")});

    // In the direct mode the idle timer never runs.
    w.links->SetLinkMode(TConnections::Direct);
    // Asking for the idle timer in the direct mode leaves it stopped.
    w.links->SetIdleTimer(true);
    QVERIFY(!w.links->tmrTCPTimeout()->isActive());
}

void TestConnections::remoteMode_abortDisconnectsWithoutRestart_failedRestartNamesReason() {
    StandInWindow w;
    EmulatorTransport remote;
    QVERIFY(w.connectRemote(remote));
    const int waits = w.waitWindows;

    // "ABORT": disconnected silently, no wait window, no restart; the text follows.
    remote.pushUnsolicited(DeviceEmulator::BuildReply("ABORT"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.links->Connected(), 2000);
    QVERIFY(!w.links->tmrTCPTimeout()->isActive());
    QCOMPARE(w.waitWindows, waits);
    QCOMPARE(remote.emulator().restarts(), 0);
    QTRY_COMPARE(m_prompts->texts(), QStringList{Text("AbortReceived")});
    m_prompts->shown.clear();

    // A restart the device does not answer: already disconnected, then the reason.
    w.links->ConnectRemoteLink();
    QVERIFY(w.links->Connected());
    w.comm->RemoteAttempts = 1;
    PacketTimeout = 50;
    // The device stays silent for the next packet, so the restart that follows the click gets no
    // answer.
    remote.emulator().injectFault(EmulatorFault::Silent, 1);
    // Checks that no text has been shown yet when the access level runs, so the link is already
    // down before the reason is shown.
    w.onAccessLevel = [&] { QVERIFY(m_prompts->shown.isEmpty()); };
    w.ConnectDisconnectBtn->click();
    QVERIFY(!w.links->Connected());
    // Two more wait windows appear across the reconnect and the failed restart.
    QCOMPARE(w.waitWindows, waits + 2);
    QCOMPARE(m_prompts->texts(),
             QStringList{Text("CannotRestartObject") + QStringLiteral(": ") + Text("ErrorNoResponse")});
}

// A dotted IPv4 address is returned as given; the lookup result for it is ignored. Otherwise the
// first IPv4 address found is returned, and "0" is returned for an unknown host, an IPv6-only
// answer or an empty name.
void TestConnections::resolveHost_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dotted address as it is") << "192.168.1.20" << QStringList{"10.0.0.1"} << "192.168.1.20";
    QTest::newRow("unknown host") << "no.such.host" << QStringList{} << "0";
    QTest::newRow("first IPv4 address")
        << "cloud.example" << QStringList{"2001:db8::1", "203.0.113.5", "203.0.113.6"} << "203.0.113.5";
    QTest::newRow("IPv6 only") << "v6.example" << QStringList{"2001:db8::1"} << "0";
    QTest::newRow("empty name") << "" << QStringList{"10.0.0.1"} << "0";
}

void TestConnections::resolveHost() {
    QFETCH(QString, name);
    QFETCH(QStringList, resolved);
    QFETCH(QString, expected);
    int lookups = 0;
    // The hook counts its calls and turns the row's strings into addresses.
    SetHostResolver([&](const QString&) {
        ++lookups;
        QList<QHostAddress> out;
        for (const QString& a : resolved)
            out.append(QHostAddress(a));
        return out;
    });
    QCOMPARE(TConnections::ResolveHost(name), expected);
    // Each resolve asks the resolver at most once; a dotted address may need no lookup at all.
    QVERIFY(lookups <= 1);
}

#include "tst_connections.moc"

// Returns a new TestConnections each call; the caller owns it.
QObject* NewTestConnections() {
    return new TestConnections;
}
