// Read, write, status and restore on pages that are never shown, against the
// device emulator in-process and on a pseudo-terminal through the real serial
// port: the login and its questions, the validation, the packets on the wire,
// the faults of the line and of the device, and a configuration of every family
// read and written back unchanged; the copy of the device's configuration the
// read keeps, and the backup before a firmware update made from it.

#include "Catalogue.h"
#include "ComPort.h"
#include "ComPortPty.h"
#include "ConfigurationFlow.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "FirmwareBackup.h"
#include "IntEdit.h"
#include "LoginState.h"
#include "MaskEdit.h"
#include "N_Common.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "SettingsFileFlow.h"
#include "SettingsFileSupport.h"
#include "StatusPanel.h"
#include "TempSettings.h"
#include "Texts.h"
#include "WorkflowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <map>
#include <memory>
#include <optional>

// Runs the configuration workflows against the device emulator with no window shown, and checks
// what each one shows, sends and changes. Each test builds a Rig, which wires the emulator to
// TDataCommunication, either directly or through a pseudo-terminal and TComPort. The Rig also
// holds the headless pages, the catalogue over them, the login state and a scripted FlowHost. A
// test presses the flow's buttons and then checks the host's record of what was shown and asked,
// the emulator's log of parsed requests, and snapshots of the pages, the login and the device
// copy. Rig::open ends with a status query, so counts of wait windows and idle-timer switches
// include it. PacketTimeout is global and some tests shorten it, so it is reset around every test;
// the metatype declaration lets QFETCH take EmulatorFamily columns.
Q_DECLARE_METATYPE(EmulatorFamily)

namespace {

// The packet time-out the fault tests use, so that a dropped reply fails quickly. The "late" fault
// holds its reply for this plus 200, which puts the reply past the time-out.
constexpr int kShortTimeout = 300;
// The emulator's default access code. read() logs in with it, and most tests expect it on every
// request they check.
const std::string kCode = DeviceEmulator::kDefaultAccessCode; // "123400"

// The host as a test sees it: records what the workflows show and answers the
// access code question and the Yes/No questions from a script (no answer left:
// the question is closed, and No).
class FlowHost : public IWorkflowHost {
public:
    // One entry per text the workflow put in front of the user, kept in the order shown.
    struct Shown {
        QString kind; // "message", "error", "confirm", "restore"
        QString text;
        bool waitWindowOpen; // the wait window was still up while it showed
    };
    // The code and remember flag the workflow prefilled the question with, captured before the
    // script's answer replaces the code.
    struct Question {
        std::string code;
        bool remember;
    };
    // Where a refused validation asked the focus to go, and whether the field's text was to be
    // selected.
    struct Focus {
        QWidget* page;
        QWidget* field;
        bool selectAll;
    };

    // Consumed front first, one entry per question. An empty queue also counts as the question
    // being closed.
    std::deque<std::optional<std::string>> codes; // the wire code typed; nullopt closes the question
    // Consumed in order by Confirm and ConfirmRestore. An empty queue answers No.
    std::deque<bool> answers;
    std::function<void()> onQuestion;   // runs when the access code is asked for
    std::function<bool()> linkIdle;     // what the wait window follows

    QList<Shown> shown;
    QList<Question> questions;
    QList<Focus> focus;
    bool waitOpen = false;
    // Counts ShowWaitWindow calls, so a test can tell how many commands went over the link.
    int waitShown = 0;
    // Each SetIdleTimer call, in order, so a test can see the timer switched off and on around
    // each command.
    QList<bool> idleTimer;

    // Returns the shown texts in display order. An empty kind returns every kind.
    QStringList texts(const QString& kind = {}) const {
        QStringList out;
        for (const Shown& s : shown)
            if (kind.isEmpty() || s.kind == kind)
                out << s.text;
        return out;
    }

    QString Lookup(const QString& key) override { return ::Lookup(key); }
    // The prefilled values are recorded and onQuestion runs before the script is consulted, so a
    // test sees what the workflow offered and the state of the pages at that moment. A closed
    // question returns false and leaves code untouched; remember is never changed here.
    bool AskAccessCode(std::string& code, bool& remember) override {
        questions.append({code, remember});
        if (onQuestion)
            onQuestion();
        if (codes.empty())
            return false;
        const std::optional<std::string> typed = codes.front();
        codes.pop_front();
        if (!typed)
            return false;
        code = *typed;
        return true;
    }
    // The count grows even when a window is already open.
    void ShowWaitWindow() override {
        waitOpen = true;
        ++waitShown;
    }
    // The window stays marked open while linkIdle reports the link busy. A message shown after an
    // early end is then recorded with waitWindowOpen set, which the fault tests reject.
    void EndWaitWindow() override {
        if (!linkIdle || linkIdle())
            waitOpen = false;
    }
    // Each entry records whether the wait window was open at the moment it was shown.
    void ShowMessage(const QString& text) override { shown.append({QStringLiteral("message"), text, waitOpen}); }
    void ShowError(const QString& text) override { shown.append({QStringLiteral("error"), text, waitOpen}); }
    bool Confirm(const QString& text) override {
        shown.append({QStringLiteral("confirm"), text, waitOpen});
        return next();
    }
    // Caption and text are joined with '|' so one string comparison checks both.
    bool ConfirmRestore(const QString& caption, const QString& text) override {
        shown.append({QStringLiteral("restore"), caption + QLatin1Char('|') + text, waitOpen});
        return next();
    }
    void FocusField(QWidget* page, QWidget* field, bool selectAll) override { focus.append({page, field, selectAll}); }
    void SetIdleTimer(bool on) override { idleTimer << on; }
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}

private:
    // Pops the next scripted Yes/No. When the script has run out, the answer is No.
    bool next() {
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The window services of the link: posted texts are kept; "ABORT" closes the
// link, as the window does.
class LinkWindow : public IWindowServices {
public:
    // Set by Rig::open to close whichever transport it made.
    std::function<void()> closeLink;
    QStringList posted;
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    void PostMessageText(const QString& text) override { posted << text; }
    // The link is closed before the AbortReceived text is posted. The abort fault test looks for
    // that text and then skips the follow-up status query, since the link is gone.
    void HandleAbort() override {
        if (closeLink)
            closeLink();
        posted << ::Lookup(QStringLiteral("AbortReceived"));
    }
    QString Lookup(const QString& key) override { return ::Lookup(key); }
};

// A device, the link to it, the pages never shown and the workflows on them.
struct Rig {
    // Holds the configuration values and logs every request. Both kinds of transport talk to this
    // one object.
    DeviceEmulator device;
    // open makes either memory, or pty and port, never both.
    std::unique_ptr<EmulatorTransport> memory;
    std::unique_ptr<TPtyEmulatorServer> pty;
    std::unique_ptr<TComPort> port;
    LinkWindow window;
    // The pages that are never shown. The catalogue, snapshot and findChild all reach them through
    // their controls.
    THeadlessPages pages;
    TLoginState login;
    // Built in the constructor from the page controls. Its callbacks reach login and comm through
    // this.
    std::unique_ptr<TCatalogue> catalogue;
    FlowHost host;
    // comm and flow need the transport, so they are made in open. Members are destroyed in reverse
    // order, so flow and comm go before the transports and the device they use.
    std::unique_ptr<TDataCommunication> comm;
    std::unique_ptr<TConfigurationFlow> flow;

    // DeviceVersion writes into comm, which exists only after open, so the catalogue must not
    // report a version before then. ResolveHost answers every host name with "0".
    explicit Rig(EmulatorFamily family = EmulatorFamily::N20D) : device(family) {
        TCatalogueServices services;
        services.FullAccess = [this] { return login.FullAccess(); };
        services.DeviceVersion = [this](const std::string& version) { comm->DeviceVersionField = version; };
        services.ResolveHost = [](const QString&) { return QStringLiteral("0"); };
        catalogue = std::make_unique<TCatalogue>(pages.Controls(), std::move(services));
    }

    // Opens the link (in-process, or a pseudo-terminal through the serial port
    // component) and asks the device for its identity, as a connect does.
    bool open(bool overPty = false) {
        // On the pty path, the server opens first and the port opens at the server's path. Either
        // failure returns false before comm is made.
        ITransport* transport = nullptr;
        if (overPty) {
            pty = std::make_unique<TPtyEmulatorServer>(device);
            if (!pty->Open())
                return false;
            port = std::make_unique<TComPort>();
            port->SetPortName(pty->PortPath());
            if (!port->Open())
                return false;
            transport = port.get();
            window.closeLink = [this] { port->Close(); };
        } else {
            memory = std::make_unique<EmulatorTransport>(&device);
            transport = memory.get();
            window.closeLink = [this] { memory->close(); };
        }
        // Every parsed reply goes straight to the catalogue, which fills the pages. The window
        // receives posted texts and aborts.
        comm = std::make_unique<TDataCommunication>(
            transport, [this](const TPacket& packet) { catalogue->DispatchReply(packet); }, &window);
        // Both paths run in serial link mode.
        comm->LinkMode = TLinkMode::Serial;
        flow = std::make_unique<TConfigurationFlow>(*comm, *catalogue, login, host);
        // Ties the host's wait window to the link state, so EndWaitWindow leaves it open while the
        // link is busy.
        host.linkIdle = [this] { return comm->State == TCommState::Idle; };
        // The status query is the first command of every Rig. This is why later tests expect a
        // waitShown of 2 after a read, and idle-timer switches that start with false, true.
        return flow->StatusBtnClick() == TFlowResult::Done;
    }

    // A read with the device's code, as remembered.
    bool read() {
        // The code is set as remembered, so the read goes ahead without a question.
        login.SetAccessCode(kCode);
        login.SetRememberAccessCode(true);
        return flow->ReadConfiguration(false) == TFlowResult::Done;
    }

    // The pages as the builders see them, and the status bar.
    QByteArray snapshot() const {
        // Concatenates the packets the builders make from the pages with the four status panel
        // texts joined by '|'. Any change to a field or to the status bar changes the bytes.
        const TCatalogueControls& c = pages.Controls();
        return DescribePackets(BuildSettingsPackets(*catalogue)) +
               (QStringList{c.StatusDevPanel->text(), c.StatusSNPanel->text(), c.StatusVerPanel->text(),
                            c.StatusImeiPanel->text()}
                    .join(QLatin1Char('|'))
                    .toUtf8());
    }

    // Pointers into the emulator's log for the requests it could parse, filtered by command, in
    // the order received.
    std::vector<const EmulatorRequest*> requests(const std::string& command) const {
        std::vector<const EmulatorRequest*> out;
        for (const EmulatorRequest& r : device.requests())
            if (r.parsed && r.packet.Command == command)
                out.push_back(&r);
        return out;
    }
    // The packet numbers of the F4 requests, the command the write tests count, in the order sent.
    std::vector<int> writtenNumbers() const {
        std::vector<int> numbers;
        for (const EmulatorRequest* r : requests("F4"))
            numbers.push_back(r->packet.PacketNumber);
        return numbers;
    }

    TMainPage* main() const { return pages.Controls().MainTbs; }
    TReportingPage* reporting() const { return pages.Controls().GPRSGSMReportingTbs; }
};

// The groups of the device, as text.
QByteArray DeviceGroups(const DeviceEmulator& device) {
    TPacketArray packets;
    for (int g = 0; g <= 9; ++g)
        packets.push_back(TPacket{1, 1, 0, 0, "F3", device.group(g)});
    return DescribePackets(packets);
}

} // namespace

// Each private slot is one test function. A slot ending in _data fills the rows that its namesake
// fetches one at a time.
class TestReadWrite : public QObject {
    Q_OBJECT

private slots:
    // Settings and the translator are set up once, before any test looks up a text. Because of
    // this, the expected texts built with Text match what the host's Lookup returns.
    void initTestCase() {
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
    }
    // PacketTimeout is global, and the fault and device-copy tests shorten it. Resetting it before
    // and after each test keeps one test's value from reaching the next.
    void init() { PacketTimeout = kDefaultPacketTimeout; }
    void cleanup() { PacketTimeout = kDefaultPacketTimeout; }

    // ---- login -------------------------------------------------------------------

    void read_triesARememberedCodeFirstAndAsksOtherwise_data() {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("questions");
        QTest::addColumn<std::string>("offered"); // the code the question was prefilled from
        // With the code remembered, the scripted code stays unused and no question is counted.
        // When the code is not remembered, the question is prefilled with a code other than the
        // login's, and with remember off.
        QTest::newRow("remembered: no question") << true << 0 << std::string();
        QTest::newRow("not remembered: asked first") << false << 1 << std::string("817260");
    }
    void read_triesARememberedCodeFirstAndAsksOtherwise() {
        QFETCH(bool, remember);
        QFETCH(int, questions);
        QFETCH(std::string, offered);
        Rig rig;
        QVERIFY(rig.open());
        rig.login.SetAccessCode(kCode);
        rig.login.SetRememberAccessCode(remember);
        // A code is scripted even for the remembered row; the question count shows whether it was
        // used.
        rig.host.codes = {kCode};
        const QByteArray before = rig.snapshot();

        QCOMPARE(rig.flow->ReadBtnClick(), TFlowResult::Done);
        QCOMPARE(rig.host.questions.size(), questions);
        if (questions) {
            QCOMPARE(rig.host.questions.first().code, offered);
            QCOMPARE(rig.host.questions.first().remember, false);
        }
        // Exactly one read request, carrying the right code. An extra one would mean a retry or a
        // second read.
        QCOMPARE(rig.requests("F2").size(), std::size_t(1));
        QCOMPARE(rig.requests("F2").front()->code, kCode);
        QVERIFY(rig.host.shown.isEmpty());
        QVERIFY(rig.login.SettingsRead());
        QVERIFY(rig.snapshot() != before);
        QCOMPARE(rig.reporting()->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(!rig.host.waitOpen);
        // Each command switches the idle timer off while it runs and back on afterwards.
        QCOMPARE(rig.host.idleTimer, (QList<bool>{false, true, false, true})); // status, then read
    }

    void read_wrongCodeThenRightCode_pagesChangeOnlyWithTheRightOne() {
        Rig rig;
        QVERIFY(rig.open());
        // The first code typed is refused by the device, and the second is accepted.
        rig.host.codes = {std::string("999900"), kCode};
        const QByteArray before = rig.snapshot();
        QList<QByteArray> atQuestion;
        // A snapshot at each question. Both equal the one taken before the read, so the refused
        // reply changed nothing on the pages.
        rig.host.onQuestion = [&] { atQuestion << rig.snapshot(); };

        QCOMPARE(rig.flow->ReadBtnClick(), TFlowResult::Done);
        QCOMPARE(rig.host.texts(), QStringList{Text("ErrorWrongPassword")});
        // The wrong-code message is shown only after the wait window has closed.
        QVERIFY(!rig.host.shown.first().waitWindowOpen);
        // The refused read also makes the link post its receive error.
        QCOMPARE(rig.window.posted, QStringList{Text("ErrorReceivingPackets")});
        QCOMPARE(atQuestion, (QList<QByteArray>{before, before}));
        const auto reads = rig.requests("F2");
        QCOMPARE(reads.size(), std::size_t(2));
        QCOMPARE(reads[0]->code, std::string("999900"));
        QCOMPARE(reads[1]->code, kCode);
        // The login keeps the code that worked, not the refused one.
        QCOMPARE(rig.login.AccessCode(), kCode);
        QVERIFY(rig.login.SettingsRead());
        QVERIFY(rig.snapshot() != before);
    }

    void read_cancelledQuestion_sendsNothingAndChangesNothing() {
        Rig rig;
        QVERIFY(rig.open());
        const QByteArray before = rig.snapshot();
        // Drops the status query from the log, so an empty log proves the cancelled read sent
        // nothing.
        rig.device.clearRequests();
        QCOMPARE(rig.flow->ReadBtnClick(), TFlowResult::Cancelled);
        QVERIFY(rig.device.requests().empty());
        QCOMPARE(rig.host.questions.size(), 1);
        QVERIFY(rig.host.shown.isEmpty());
        QCOMPARE(rig.snapshot(), before);
        QVERIFY(!rig.login.SettingsRead());
        // The cancelled question leaves the login's code at kDefaultAccessCode.
        QCOMPARE(rig.login.AccessCode(), std::string(kDefaultAccessCode));
        QVERIFY(!rig.host.waitOpen);
    }

    // The access level rule after a read: an N20 family device gives full access
    // only to its installer code (the second code field); other models always.
    void read_accessLevelFollowsTheInstallerCode_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("installerCode");
        QTest::addColumn<bool>("full");
        // Each row stores installerCode in field 028 on the device before the link opens. An empty
        // value leaves that field as the emulator made it.
        QTest::newRow("N20D, installer code") << EmulatorFamily::N20D << "1234" << true;
        QTest::newRow("N20D, user code") << EmulatorFamily::N20D << "5678" << false;
        QTest::newRow("NF20, user code") << EmulatorFamily::NF20 << "5678" << false;
        QTest::newRow("N05, other second code") << EmulatorFamily::N05 << "5678" << true;
        QTest::newRow("N3, no second code") << EmulatorFamily::N3 << "" << true;
    }
    void read_accessLevelFollowsTheInstallerCode() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, installerCode);
        QFETCH(bool, full);
        // The family decides which emulator model is built, and so which fields and rules the read
        // meets.
        Rig rig(family);
        if (!installerCode.isEmpty())
            rig.device.setValue("028", installerCode.toStdString());
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        QCOMPARE(rig.login.FullAccess(), full);
    }

    // ---- validation --------------------------------------------------------------

    void write_validationRefusesWithItsMessageAndFocus_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("installerCode"); // "5678": a user-level login
        QTest::addColumn<QString>("field");         // the field changed, by name
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("cidPing");
        QTest::addColumn<QString>("key"); // "" when the write goes ahead
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("selectAll");
        // In the rows, an empty key means the write must go through. For example, "123" in
        // AccessCodeEdt with the installer logged in is refused with WrongAccessCodeLength as a
        // message, and the focus goes to MainTbs with the text selected.
        QTest::newRow("access code of three digits")
            << EmulatorFamily::N20D << "1234" << "AccessCodeEdt" << "123" << false << "WrongAccessCodeLength"
            << "message"
            << "MainTbs" << true;
        // With field 028 set to 5678, the login is user-level, and even a two-digit access code
        // gets past validation.
        QTest::newRow("user-level login: the access code is not checked")
            << EmulatorFamily::N20D << "5678" << "AccessCodeEdt" << "12" << false << ""
            << ""
            << "" << false;
        // On N05, a two-character module ID is refused while three characters pass. The N20D row
        // shows that an empty module ID is not checked on that model.
        QTest::newRow("N05 module ID of two characters")
            << EmulatorFamily::N05 << "" << "moduleIdEdt" << "A1" << false << "wrongModuleIdLength"
            << "error"
            << "GPRSGSMReportingTbs" << false;
        QTest::newRow("N05 module ID of three characters") << EmulatorFamily::N05 << "" << "moduleIdEdt"
                                                           << "0A1" << false << ""
                                                           << ""
                                                           << "" << false;
        // These three rows turn the Contact ID ping on and empty one of its fields, so each
        // field's own length error is expected. Without the ping, an empty code passes.
        QTest::newRow("N05 Contact ID ping without code")
            << EmulatorFamily::N05 << "" << "cidCodeEdt" << "" << true << "wrongCidCodeLength"
            << "error"
            << "GPRSGSMReportingTbs" << false;
        QTest::newRow("N05 Contact ID ping without group")
            << EmulatorFamily::N05 << "" << "cidGroupEdt" << "" << true << "wrongCidGroupLength"
            << "error"
            << "GPRSGSMReportingTbs" << false;
        QTest::newRow("N05 Contact ID ping without zone")
            << EmulatorFamily::N05 << "" << "cidZoneEdt" << "" << true << "wrongCidZoneLength"
            << "error"
            << "GPRSGSMReportingTbs" << false;
        QTest::newRow("N05 empty Contact ID code without ping") << EmulatorFamily::N05 << "" << "cidCodeEdt"
                                                                << "" << false << ""
                                                                << ""
                                                                << "" << false;
        QTest::newRow("N20D module ID is not checked") << EmulatorFamily::N20D << "" << "moduleIdEdt"
                                                       << "" << false << ""
                                                       << ""
                                                       << "" << false;
    }
    void write_validationRefusesWithItsMessageAndFocus() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, installerCode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, cidPing);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(QString, page);
        QFETCH(bool, selectAll);
        Rig rig(family);
        if (!installerCode.isEmpty())
            rig.device.setValue("028", installerCode.toStdString());
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        if (cidPing)
            rig.reporting()->cidPingChk()->setChecked(true);
        // The pages share MainTbs's parent, so a search there finds a field on any page by its
        // object name.
        auto* edit = rig.pages.Controls().MainTbs->parentWidget()->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setText(value);
        // The state to compare against after a refusal: the typed value must survive the refused
        // write.
        const QByteArray typed = rig.snapshot();

        const TFlowResult result = rig.flow->WriteBtnClick();
        // Messages and errors are collected together, so a second refusal of either kind makes the
        // count check fail.
        const QStringList refusals = rig.host.texts(QStringLiteral("message")) + rig.host.texts(QStringLiteral("error"));
        if (key.isEmpty()) {
            QCOMPARE(result, TFlowResult::Done);
            QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('|'))));
            QVERIFY(!rig.requests("F4").empty());
            return;
        }
        QCOMPARE(result, TFlowResult::Refused);
        // The expected text is looked up from the row's key, and only the shown texts of the row's
        // kind are compared.
        QCOMPARE(rig.host.texts(kind), QStringList{Text(key.toLatin1().constData())});
        QCOMPARE(refusals.size(), 1);
        QCOMPARE(rig.host.focus.size(), 1);
        QCOMPARE(rig.host.focus.first().field, static_cast<QWidget*>(edit));
        // The focus names both the field and the page that holds it, by object name, and whether
        // the field's text should be selected.
        QCOMPARE(rig.host.focus.first().page->objectName(), page);
        QCOMPARE(rig.host.focus.first().selectAll, selectAll);
        QVERIFY(rig.requests("F4").empty());
        QCOMPARE(rig.snapshot(), typed); // the values stay as typed
        QCOMPARE(edit->text(), value);
    }

    void write_emptyApnAsksAndTheAnswerDecides_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes writes") << true;
        QTest::newRow("No returns to the pages") << false;
    }
    void write_emptyApnAsksAndTheAnswerDecides() {
        QFETCH(bool, yes);
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        rig.reporting()->APNedt()->clear();
        // One scripted answer, given to the empty-APN question.
        rig.host.answers = {yes};
        QCOMPARE(rig.flow->WriteBtnClick(), yes ? TFlowResult::Done : TFlowResult::Refused);
        QCOMPARE(rig.host.texts(QStringLiteral("confirm")), QStringList{Text("emptyApnOrPanelType")});
        QCOMPARE(rig.requests("F4").empty(), !yes);
        // Field 030 on the device holds the APN. After Yes it has been written empty; after No it
        // keeps the value the read found.
        QCOMPARE(rig.device.value("030"), std::optional<std::string>(yes ? "" : "internet"));
    }

    void write_oddHexKeyOnN05_stopsBeforeAnythingIsSent() {
        Rig rig(EmulatorFamily::N05);
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        // The read leaves hex mode on for this model, which is the precondition for the
        // three-character key to be refused.
        QVERIFY(rig.reporting()->hexCh1()->isChecked());
        rig.reporting()->EncryptionKeyEdt()->setText(QStringLiteral("ABC"));
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Refused);
        QCOMPARE(rig.host.texts(QStringLiteral("error")), QStringList{Text("badEncryptionLength")});
        QVERIFY(rig.requests("F4").empty());
        QCOMPARE(rig.host.waitShown, 2); // the status query and the read only
    }

    void write_textTheCodePageCannotCarry_stopsBeforeAnythingIsSent_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("APN") << "APNedt";
        QTest::newRow("account name") << "AccountNameEdt";
    }
    void write_textTheCodePageCannotCarry_stopsBeforeAnythingIsSent() {
        QFETCH(QString, field);
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        auto* edit = rig.pages.Controls().MainTbs->parentWidget()->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // An accented letter and a CJK character, the kind of text the write refuses to send.
        edit->setText(QStringLiteral("caf\u00E9 \u4E2D"));
        // The expected error comes from the catalogue itself, and it must not be empty for the
        // comparison to mean anything.
        const QString message = rig.catalogue->UnencodableTextMessage();
        QVERIFY(!message.isEmpty());
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Refused);
        QCOMPARE(rig.host.texts(QStringLiteral("error")), QStringList{message});
        QVERIFY(rig.requests("F4").empty());
        QCOMPARE(rig.host.waitShown, 2); // the status query and the read only
    }

    void write_neverSendsPagesThatWereNotRead() {
        Rig rig;
        QVERIFY(rig.open());
        // Without a read, the write is refused without showing anything and without sending
        // anything.
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Refused);
        QVERIFY(rig.requests("F4").empty());
        QVERIFY(rig.host.shown.isEmpty());
    }

    // ---- writing -----------------------------------------------------------------

    // Packet n carries group n - 1; a group the builders leave empty is not sent
    // and the packets after it keep their numbers, all announced as "of 6".
    void write_skipsEmptyGroupsAndKeepsTheNumbers() {
        Rig rig;
        // Group 5 is emptied on the device before the link opens, so the read leaves the builders
        // nothing for it.
        rig.device.setGroup(5, {}); // no special event codes
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        // Index g holds the items for packet g + 1.
        const auto groups = rig.flow->BuildWriteGroups();
        QVERIFY(groups[5].empty());
        std::vector<int> expected;
        // Collects the numbers of the packets that should go out. If every other group has items,
        // the list is 1 to 5, and packet 6, which would carry group 5, is left out.
        for (int n = 1; n <= 6; ++n)
            if (!groups[static_cast<std::size_t>(n - 1)].empty())
                expected.push_back(n);
        QVERIFY(!expected.empty() && expected.front() == 1);

        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Done);
        QCOMPARE(rig.writtenNumbers(), expected);
        for (const EmulatorRequest* r : rig.requests("F4")) {
            QCOMPARE(int(r->packet.PacketCount), 6);
            QCOMPARE(r->code, kCode);
            // Each packet carries exactly the items the builders made for its group.
            QCOMPARE(r->packet.Items, groups[static_cast<std::size_t>(r->packet.PacketNumber - 1)]);
        }
        QVERIFY(rig.host.questions.isEmpty()); // a write does not ask on its first attempt
        QVERIFY(!rig.host.waitOpen);
    }

    void write_refusedThenRetriedWithTheAskedCode() {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        rig.device.setAccessCode("432100"); // someone changed it meanwhile
        rig.host.codes = {std::string("432100")};
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Done);
        // Both messages are shown, in this order, even though the retried write ends Done.
        QCOMPARE(rig.host.texts(QStringLiteral("message")), (QStringList{Text("ErrorWrongPassword"), Text("ErrorSettingsWriteFailed")}));
        QCOMPARE(rig.host.questions.size(), 1);
        // The question is prefilled with the code that was refused.
        QCOMPARE(rig.host.questions.first().code, kCode);
        // The refused first packet, then the whole write again from packet 1.
        const auto writes = rig.requests("F4");
        QVERIFY(writes.size() >= 2);
        QCOMPARE(writes.front()->code, kCode);
        QCOMPARE(int(writes.front()->packet.PacketNumber), 1);
        // Packet 1 appears twice in a row: the retry starts over instead of resuming.
        QCOMPARE(int(writes.at(1)->packet.PacketNumber), 1);
        std::vector<int> retried;
        // Every packet after the refused one carries the newly typed code. Their numbers match the
        // non-empty groups, so the retry sends the whole set once.
        for (std::size_t i = 1; i < writes.size(); ++i) {
            QCOMPARE(writes[i]->code, std::string("432100"));
            retried.push_back(writes[i]->packet.PacketNumber);
        }
        std::vector<int> groupsToSend;
        const auto groups = rig.flow->BuildWriteGroups();
        for (int n = 1; n <= 6; ++n)
            if (!groups[static_cast<std::size_t>(n - 1)].empty())
                groupsToSend.push_back(n);
        QCOMPARE(retried, groupsToSend);
    }

    // After a write the login follows a code changed on the page: the installer
    // code on the models that have that field, else the access code itself.
    void write_loginFollowsTheCodeOfItsField_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("installerCode"); // on the device before the read
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("code"); // the login's code afterwards
        // The code column follows the typed value. Four digits gain two trailing zeros, so 4321
        // becomes 432100; shorter values are first padded with leading zeros, so 12 becomes
        // 001200.
        QTest::newRow("N20D installer changes the installer code")
            << EmulatorFamily::N20D << "1234" << "AccessCode2Edt" << "4321" << std::string("432100");
        QTest::newRow("N20D installer code of two digits, sent zero-filled")
            << EmulatorFamily::N20D << "1234" << "AccessCode2Edt" << "12" << std::string("001200");
        // A user-level login keeps its own code, whatever is typed in the installer field.
        QTest::newRow("N20D user: the user code") << EmulatorFamily::N20D << "5678" << "AccessCode2Edt"
                                                  << "9999" << std::string("123400");
        QTest::newRow("N05 follows the second code")
            << EmulatorFamily::N05 << "1234" << "AccessCode2Edt" << "4321" << std::string("432100");
        QTest::newRow("N3 without a second code keeps its code")
            << EmulatorFamily::N3 << "" << "AccessCode2Edt" << "0" << std::string("123400");
        QTest::newRow("N3 follows its access code")
            << EmulatorFamily::N3 << "" << "AccessCodeEdt" << "4321" << std::string("432100");
    }
    void write_loginFollowsTheCodeOfItsField() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, installerCode);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(std::string, code);
        Rig rig(family);
        if (!installerCode.isEmpty())
            rig.device.setValue("028", installerCode.toStdString());
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        // The field is found on the main page by object name, and its text is replaced before the
        // write.
        rig.main()->findChild<TIntEdit*>(field)->setText(typed);
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Done);
        QCOMPARE(rig.login.AccessCode(), code);
        // The next read goes ahead with it, without a question, where the device
        // took the code over.
        rig.device.setAccessCode(code);
        QCOMPARE(rig.flow->ReadBtnClick(), TFlowResult::Done);
        // Neither the write nor the following read asked for a code.
        QVERIFY(rig.host.questions.isEmpty());
    }

    void writePacket_tooMuchForOnePacket_isRefusedWithTheCodecsKey() {
        Rig rig;
        QVERIFY(rig.open());
        rig.device.clearRequests();
        // A single item of 70000 characters, far beyond what one packet can carry.
        const TPacketDataArray items{{"030", std::string(70000, 'a')}};
        // The arguments are the code, the items, packet number 1 and a total of 6. The call fails
        // at once.
        QVERIFY(!rig.comm->WritePacket(kCode, items, 1, 6));
        QCOMPARE(rig.comm->StatusKey, std::string("ErrorPacketTooLong"));
        // The refusal leaves the link idle and not busy, and nothing reaches the device.
        QCOMPARE(rig.comm->State, TCommState::Idle);
        QVERIFY(!rig.comm->IsBusy());
        QVERIFY(rig.device.requests().empty());

        // The write workflow shows it like any refusal.
        QVERIFY(rig.read());
        // Three fields of 30000 characters each make the write's packet too long.
        for (QLineEdit* edit : {rig.reporting()->APNedt(), rig.reporting()->UserEdt(), rig.reporting()->PasswordEdt()})
            edit->setText(QString(30000, QLatin1Char('x')));
        // The result is Failed, not Refused: the packet builder refused it, not the validation.
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Failed);
        QCOMPARE(rig.host.texts(QStringLiteral("message")), (QStringList{Text("ErrorPacketTooLong"), Text("ErrorSettingsWriteFailed")}));
        QVERIFY(rig.requests("F4").empty());
    }

    // ---- restore -----------------------------------------------------------------

    void restore_yesRestoresAndShowsTheFactorySettings_noSendsNothing_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void restore_yesRestoresAndShowsTheFactorySettings_noSendsNothing() {
        QFETCH(bool, yes);
        Rig rig;
        // Set before the link opens, so the read shows a value that differs from the factory one.
        rig.device.setValue("030", "custom.apn");
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        QCOMPARE(rig.reporting()->APNedt()->text(), QStringLiteral("custom.apn"));
        // Clears the log, so an empty log proves that No sent nothing.
        rig.device.clearRequests();
        rig.host.answers = {yes};
        QCOMPARE(rig.flow->RestoreBtnClick(), yes ? TFlowResult::Done : TFlowResult::Cancelled);
        // The restore question carries its own caption, checked together with its text.
        QCOMPARE(rig.host.texts(QStringLiteral("restore")), QStringList{Text("Confirm") + '|' + Text("ConfirmReset")});
        QVERIFY(rig.host.questions.isEmpty()); // the code in force, no question
        if (!yes) {
            QVERIFY(rig.device.requests().empty());
            QCOMPARE(rig.reporting()->APNedt()->text(), QStringLiteral("custom.apn"));
            return;
        }
        QCOMPARE(rig.requests("F5").size(), std::size_t(1));
        QCOMPARE(rig.requests("F5").front()->code, kCode);
        // After Yes, both the device and the pages hold the factory APN, and the pages count as
        // read.
        QCOMPARE(rig.device.value("030"), std::optional<std::string>("internet"));
        QCOMPARE(rig.reporting()->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(rig.login.SettingsRead());
    }

    // ---- faults ------------------------------------------------------------------

    // Each fault of the line or the device, during each command: the command
    // ends with the link idle and the fault's message, nothing of the pages
    // changed, the wait window gone, within the time-out; a failed restore is
    // not tried again; and the line serves the next command.
    void faults_endIdleWithTheirMessage_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("reply"); // counted from the command's first reply
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("key");
        const struct {
            const char* command;
            int reply;
        } commands[] = {{"read", 3}, {"write", 1}, {"restore", 2}, {"status", 1}};
        const struct {
            const char* fault;
            const char* key;
        } faults[] = {{"drop", "ErrorNoResponse"},       {"late", "ErrorNoResponse"},
                      {"corrupt", "ReceivedInvalidData"}, {"split", "ReceivedInvalidData"},
                      {"abort", "ErrorAbort"},            {"wrong", "ErrorWrongPassword"},
                      {"crcerror", "ErrorCRC"},           {"unplug", "NoConnectionToObject"}};
        for (const auto& c : commands)
            for (const auto& f : faults) {
                // Only unplug needs the pseudo-terminal, since the in-process link has no port to
                // pull.
                const bool serial = QByteArray(f.fault) == "unplug";
                // The status query sends no access code: "WRONG" names itself.
                const bool noCode = QByteArray(c.command) == "status" && QByteArray(f.fault) == "wrong";
                // Rows are named as "command, fault", for example "read, drop".
                QTest::addRow("%s, %s", c.command, f.fault)
                    << QString::fromLatin1(c.command) << QString::fromLatin1(f.fault) << c.reply << serial
                    << QString::fromLatin1(noCode ? "UnexpectedReply" : f.key);
            }
        // The same over the real serial port: a reply in two pieces is joined there.
        QTest::newRow("read, drop (serial)") << "read" << "drop" << 3 << true << "ErrorNoResponse";
        // An empty key means the command must succeed. Over the serial port, a reply split in two
        // is still read whole.
        QTest::newRow("read, split (serial)") << "read" << "split" << 3 << true << "";
        QTest::newRow("write, corrupt (serial)") << "write" << "corrupt" << 1 << true << "ReceivedInvalidData";
    }
    void faults_endIdleWithTheirMessage() {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(int, reply);
        QFETCH(bool, serial);
        QFETCH(QString, key);
        // Serial rows are skipped where pseudo-terminals are not supported.
        if (serial && !TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        Rig rig;
        QVERIFY(rig.open(serial));
        // Every command except status starts after a read. The log and the posted texts are
        // cleared after it, so only this command's traffic is checked.
        if (command != QLatin1String("status"))
            QVERIFY(rig.read());
        rig.device.clearRequests();
        rig.window.posted.clear();
        // Only the restore consumes this answer; the other commands leave it unused.
        rig.host.answers = {true}; // the restore question
        const QByteArray before = rig.snapshot();
        // An unplugged port is noticed by the port itself, well within a second.
        PacketTimeout = fault == QLatin1String("unplug") ? 3000 : kShortTimeout;
        int seen = 0;
        // OnRequest counts the requests that reach the pty. At the reply-th request, it queues an
        // unplug on the event loop, and that reply is also delayed by 200, so the port goes away
        // while the reply is still pending.
        if (fault == QLatin1String("unplug")) {
            rig.pty->OnRequest = [&](const EmulatorRequest&) {
                if (++seen == reply)
                    QTimer::singleShot(0, rig.pty.get(), [&] { rig.pty->Unplug(); });
            };
            rig.device.injectFault(EmulatorFault::Delay, reply, 200);
        } else if (fault == QLatin1String("late")) {
            // The reply comes 200 after the time-out has already expired.
            rig.device.injectFault(EmulatorFault::Delay, reply, kShortTimeout + 200);
        } else {
            // Other faults are injected by name. An unknown name makes injectFault return false,
            // which fails the row.
            QVERIFY(rig.device.injectFault(fault.toStdString(), reply));
        }

        // Times the whole command, which must finish well within 5000.
        QElapsedTimer clock;
        clock.start();
        TFlowResult result = TFlowResult::Busy;
        if (command == QLatin1String("read"))
            result = rig.flow->ReadBtnClick();
        else if (command == QLatin1String("write"))
            result = rig.flow->WriteBtnClick();
        else if (command == QLatin1String("restore"))
            result = rig.flow->RestoreBtnClick();
        else
            result = rig.flow->StatusBtnClick();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.comm->State, TCommState::Idle);
        QVERIFY(!rig.comm->IsBusy());
        QVERIFY(!rig.host.waitOpen);
        // No message may have been shown while the wait window was still open.
        for (const FlowHost::Shown& s : rig.host.shown)
            QVERIFY2(!s.waitWindowOpen, qPrintable(s.text));

        const QStringList messages = rig.host.texts(QStringLiteral("message"));
        // Success rows expect Done and no message at all.
        if (key.isEmpty()) {
            QCOMPARE(result, TFlowResult::Done);
            QVERIFY(messages.isEmpty());
            return;
        }
        QCOMPARE(result, TFlowResult::Failed);
        QVERIFY(!messages.isEmpty());
        // For status with the "wrong" fault, the expected text is UnexpectedReply, filled in with
        // the "WRONG" that was received and the "F1" that was expected.
        const QString text = key == QLatin1String("UnexpectedReply")
                                 ? Text("UnexpectedReply").arg(QStringLiteral("\"WRONG\""), QStringLiteral("\"F1\""))
                                 : Text(key.toLatin1().constData());
        QCOMPARE(messages.first(), text);
        // Nothing of a reply that did not come whole reached the pages.
        QCOMPARE(rig.snapshot(), before);
        // A failed write shows its fault and then the write-failed message, and asks once for a
        // code; with no scripted code, the question is closed.
        if (command == QLatin1String("write")) {
            QCOMPARE(messages, (QStringList{text, Text("ErrorSettingsWriteFailed")}));
            QCOMPARE(rig.host.questions.size(), 1); // then the question, closed here
        } else if (command == QLatin1String("read")) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(rig.host.questions.size(), 1);
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY(rig.host.questions.isEmpty());
        }
        if (command == QLatin1String("restore"))
            QCOMPARE(rig.requests("F5").size(), std::size_t(1)); // not tried again
        if (command == QLatin1String("read") || command == QLatin1String("restore"))
            QVERIFY(rig.window.posted.contains(Text("ErrorReceivingPackets")));
        if (fault == QLatin1String("abort"))
            QVERIFY(rig.window.posted.contains(Text("AbortReceived")));

        // A late reply comes and goes without harm; then the line serves again.
        QTest::qWait(fault == QLatin1String("late") ? 400 : 50);
        if (fault == QLatin1String("unplug") || fault == QLatin1String("abort"))
            return; // the link is closed
        // With the faults cleared, a status query must succeed and show nothing, which proves the
        // line still works.
        rig.device.clearFaults();
        rig.host.shown.clear();
        QCOMPARE(rig.flow->StatusBtnClick(), TFlowResult::Done);
        QVERIFY(rig.host.shown.isEmpty());
    }

    // ---- every family ------------------------------------------------------------

    // A configuration read and written back unchanged reaches the device as it
    // was: every item sent carries the value the device had, the device's
    // groups are the same afterwards, and group 0 is sent whole.
    void roundTrip_everyFamily_reachesTheDeviceUnchanged_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("version");
        QTest::newRow("N20") << EmulatorFamily::N20 << "";
        QTest::newRow("N20D") << EmulatorFamily::N20D << "";
        QTest::newRow("N20_3G") << EmulatorFamily::N20_3G << "";
        QTest::newRow("NF20") << EmulatorFamily::NF20 << "";
        QTest::newRow("N20F") << EmulatorFamily::N20F << "";
        QTest::newRow("N05") << EmulatorFamily::N05 << "";
        QTest::newRow("N3") << EmulatorFamily::N3 << "";
        // A version row sets the version and then restores factory values, so the read meets the
        // values for that version.
        QTest::newRow("N3 1.27") << EmulatorFamily::N3 << "Ver: 1.27";
        QTest::newRow("N20D 1.12") << EmulatorFamily::N20D << "Ver: 1.12";
    }
    void roundTrip_everyFamily_reachesTheDeviceUnchanged() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, version);
        Rig rig(family);
        if (!version.isEmpty()) {
            rig.device.setVersion(version.toStdString());
            rig.device.restoreFactory();
        }
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        // Taken from the device after the read, so a write that sends values back unchanged leaves
        // it equal.
        const QByteArray before = DeviceGroups(rig.device);
        rig.device.clearRequests();

        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Done);
        QCOMPARE(DeviceGroups(rig.device), before);
        // Maps every item id on the device to its value. An id repeated in a later group
        // overwrites the earlier one.
        std::map<std::string, std::string> values;
        for (int g = 0; g <= 9; ++g)
            for (const TPacketData& item : rig.device.group(g))
                values[item.Id] = item.Value;
        for (const EmulatorRequest* r : rig.requests("F4")) {
            // Packet n carries group n - 1.
            const int group = r->packet.PacketNumber - 1;
            QByteArray sentIds, deviceIds;
            for (const TPacketData& item : r->packet.Items) {
                QVERIFY2(values.count(item.Id), item.Id.c_str());
                // Every item sent must carry the value the device already has.
                QCOMPARE(QByteArray::fromStdString(item.Value), QByteArray::fromStdString(values[item.Id]));
                sentIds += QByteArray::fromStdString(item.Id) + ' ';
            }
            for (const TPacketData& item : rig.device.group(group))
                deviceIds += QByteArray::fromStdString(item.Id) + ' ';
            QCOMPARE(sentIds, deviceIds); // the whole group, in the device's order
        }
        QVERIFY(!rig.requests("F4").empty());
        QCOMPARE(rig.requests("F4").front()->packet.PacketNumber, std::uint8_t(1)); // group 0
    }

    // ---- the device's copy and the backup before a firmware update ------------

    // The copy holds what the device holds: typing and an opened settings file
    // change the pages, not the copy; a write carries what it sent into it; a
    // failed write or restore, and a closed link, leave no copy.
    void deviceCopy_followsTheDeviceNotThePages() {
        Rig rig;
        rig.device.setValue("030", "device.apn");
        QVERIFY(rig.open());
        // There is no copy until a read succeeds.
        QVERIFY(!rig.flow->DeviceCopy());
        QVERIFY(rig.read());
        QVERIFY(rig.flow->DeviceCopy());
        const QByteArray atRead = DescribePackets(*rig.flow->DeviceCopy());
        // Right after the read, the copy equals what the builders make from the pages.
        QCOMPARE(atRead, DescribePackets(BuildSettingsPackets(*rig.catalogue)));
        QVERIFY(atRead.contains("030:device.apn"));

        rig.reporting()->APNedt()->setText(QStringLiteral("typed.apn"));
        // Delivers item 100 as an opened settings file would, changing the pages without touching
        // the device.
        rig.catalogue->DispatchReply("F3", {{"100", "From a file"}});
        // The pages have moved away from the read, but the copy has not.
        QVERIFY(DescribePackets(BuildSettingsPackets(*rig.catalogue)) != atRead);
        QCOMPARE(DescribePackets(*rig.flow->DeviceCopy()), atRead);

        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Done);
        QVERIFY(rig.flow->DeviceCopy());
        // After a successful write, the copy holds exactly what was sent, including the typed APN
        // and the item from the file.
        QCOMPARE(DescribePackets(*rig.flow->DeviceCopy()), DescribePackets(BuildSettingsPackets(*rig.catalogue)));
        QVERIFY(DescribePackets(*rig.flow->DeviceCopy()).contains("030:typed.apn"));
        QVERIFY(DescribePackets(*rig.flow->DeviceCopy()).contains("100:From a file"));

        // Refused, then the question closed: what the device holds is not known.
        rig.device.setAccessCode("432100");
        // The question after the refusal is closed, so the write fails.
        rig.host.codes = {std::nullopt};
        QCOMPARE(rig.flow->WriteBtnClick(), TFlowResult::Failed);
        QVERIFY(!rig.flow->DeviceCopy());

        rig.device.setAccessCode(kCode);
        QVERIFY(rig.read());
        QVERIFY(rig.flow->DeviceCopy());
        // A restore whose reply is lost may have restored the device all the same.
        PacketTimeout = kShortTimeout;
        // The restore's reply is dropped, and the restore fails after the short time-out.
        rig.device.injectFault(EmulatorFault::Drop);
        rig.host.answers = {true};
        QCOMPARE(rig.flow->RestoreBtnClick(), TFlowResult::Failed);
        QVERIFY(!rig.flow->DeviceCopy());

        QVERIFY(rig.read());
        // ForgetDeviceCopy drops the copy even after a successful read.
        rig.flow->ForgetDeviceCopy();
        QVERIFY(!rig.flow->DeviceCopy());
    }

    void backup_savesTheDevicesCopyOrReadsFirst_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QStringList>("typed"); // codes typed at the questions; "" closes one
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("reads");         // read requests the backup sent
        QTest::addColumn<QString>("reasonKey"); // "" when saved
        // A code of "" closes a question. When no read happened, a closed question sends no read
        // and gives FirmwareBackupReadCancelled.
        QTest::newRow("read in this connection: saved without a read")
            << true << true << QStringList{} << 0 << 0 << "";
        QTest::newRow("not read: read first with the remembered code")
            << false << true << QStringList{} << 0 << 1 << "";
        QTest::newRow("not read: read first, the code asked")
            << false << false << QStringList{"123400"} << 1 << 1 << "";
        QTest::newRow("not read: the question closed")
            << false << false << QStringList{""} << 1 << 0 << "FirmwareBackupReadCancelled";
        // A refused code followed by a closed question sends one read and gives
        // FirmwareBackupNotRead.
        QTest::newRow("not read: refused, then the question closed")
            << false << false << QStringList{"999900", ""} << 2 << 1 << "FirmwareBackupNotRead";
    }
    void backup_savesTheDevicesCopyOrReadsFirst() {
        QFETCH(bool, readBefore);
        QFETCH(bool, remember);
        QFETCH(QStringList, typed);
        QFETCH(int, questions);
        QFETCH(int, reads);
        QFETCH(QString, reasonKey);
        Rig rig;
        rig.device.setValue("030", "device.apn");
        QVERIFY(rig.open());
        if (readBefore)
            QVERIFY(rig.read());
        // Set after any read, so remember alone decides whether the backup's own read asks for a
        // code.
        rig.login.SetAccessCode(kCode);
        rig.login.SetRememberAccessCode(remember);
        // The pages no longer show the device: a field typed, a file opened.
        rig.reporting()->APNedt()->setText(QStringLiteral("typed.apn"));
        rig.catalogue->DispatchReply("F3", {{"100", "From a file"}});
        for (const QString& code : typed)
            rig.host.codes.push_back(code.isEmpty() ? std::nullopt : std::optional(code.toStdString()));
        // Clears the log, so the read count covers only requests made by the backup.
        rig.device.clearRequests();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("N20D_000123456_2024-05-31.nst"));
        int targets = 0;
        // Counts the calls to the target function. Exactly one call across Question and Run means
        // the file saved is the one the question named.
        TFirmwareBackup backup(*rig.flow, [&] {
            ++targets;
            return target;
        });

        const QString question = backup.Question();
        QVERIFY(question.startsWith(Text("FirmwareBackupOffer")));
        QVERIFY(question.contains(Text("FirmwareBackupTarget").arg(QDir::toNativeSeparators(target))));
        // The question says a read comes first only when there is no copy to save.
        QCOMPARE(question.contains(Text("FirmwareBackupReadFirst")), !readBefore);
        QCOMPARE(backup.NeedsRead(), !readBefore);

        const TBackupOutcome outcome = backup.Run();
        QCOMPARE(targets, 1); // the file the question named
        QCOMPARE(rig.host.questions.size(), questions);
        QCOMPARE(int(rig.requests("F2").size()), reads);
        QVERIFY(rig.requests("FA").empty());
        // A non-empty reason means nothing was saved. The reason is checked against the text for
        // its key, no file exists, and no copy remains.
        QCOMPARE(outcome.Saved, reasonKey.isEmpty());
        if (!reasonKey.isEmpty()) {
            QCOMPARE(outcome.Reason, Text(reasonKey.toLatin1().constData()));
            QVERIFY(!QFile::exists(target));
            QVERIFY(!rig.flow->DeviceCopy());
            return;
        }
        QVERIFY(outcome.Reason.isEmpty());
        QCOMPARE(outcome.FileName, target);
        // The device's configuration, as a settings file holds it, whatever the pages show.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The file holds the copy formatted as a settings file. Each line is the id followed by
        // the value and CRLF, as with 030device.apn.
        QCOMPARE(saved, QByteArray::fromStdString(TSettingsFile::Format(*rig.flow->DeviceCopy())));
        QVERIFY(saved.contains("030device.apn\r\n"));
        // Neither the typed APN nor the item from the file reaches the backup.
        QVERIFY(!saved.contains("typed.apn"));
        QVERIFY(!saved.contains("From a file"));
        QVERIFY(!saved.contains("\r\n012"));
    }

    // The file's folder is made when missing; a folder that cannot be made, or
    // a file that cannot be written, is named in the reason and nothing is saved.
    void backup_makesTheFolderOrSaysWhyNot() {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.read());
        QTemporaryDir dir;
        // Two nested folders that do not exist yet; the first Run has to make both.
        QString target = dir.filePath(QStringLiteral("Nconfig backups/inner/N20D.nst"));
        TFirmwareBackup backup(*rig.flow, [&] { return target; });
        TBackupOutcome outcome = backup.Run();
        QVERIFY(outcome.Saved);
        QVERIFY(QFile::exists(target));

        // A plain file named blocker, so a folder with that name cannot be made. The reason then
        // names the absolute path of the missing folder.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        target = dir.filePath(QStringLiteral("blocker/N20D.nst"));
        outcome = backup.Run();
        QVERIFY(!outcome.Saved);
        QCOMPARE(outcome.Reason,
                 Text("FirmwareBackupNoFolder").arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));

        // A folder where the file would go.
        target = dir.filePath(QStringLiteral("taken.nst"));
        // A folder stands where the file would go, so the write fails and the reason names the
        // file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.nst")));
        outcome = backup.Run();
        QVERIFY(!outcome.Saved);
        QCOMPARE(outcome.Reason, Text("FirmwareBackupNotWritten").arg(QDir::toNativeSeparators(target)));
        // The only read request is the one before the first Run.
        QVERIFY(rig.requests("F2").size() == 1); // the copy served every try
    }

    void backupFreePath_neverNamesAnExistingFile() {
        QTemporaryDir dir;
        const QString name = QStringLiteral("N20D_000123456_2024-05-31.nst");
        // A name that is not taken is returned unchanged inside the folder.
        QCOMPARE(TFirmwareBackup::FreePath(dir.path(), name), dir.filePath(name));
        // With the plain name and its _2 variant both taken, FreePath moves on to _3.
        for (const QString& taken : {name, QStringLiteral("N20D_000123456_2024-05-31_2.nst")}) {
            QFile file(dir.filePath(taken));
            // Opening for writing creates an empty file, which is enough to take the name.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(TFirmwareBackup::FreePath(dir.path(), name),
                 dir.filePath(QStringLiteral("N20D_000123456_2024-05-31_3.nst")));
        QVERIFY(TFirmwareBackup::DefaultFolder().endsWith(QStringLiteral("/Nconfig backups")));
    }

private:
    // Held for the whole run and released when the test object is destroyed.
    std::unique_ptr<TempSettings> m_settings;
};

// Creates the application object that the widgets need and runs every slot in order.
QTEST_MAIN(TestReadWrite)
#include "tst_readwrite.moc"
