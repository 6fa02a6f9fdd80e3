// The window's Read, Write, Restore and the read after connect, followed as a
// user goes through them: the buttons and function keys, the access code
// dialog, the messages, the focus of a refused field, the wait window and the
// enable rules, against the demo device in-process and over a pseudo-terminal;
// and the backup of the configuration before a firmware update, which reads
// the device when this connection has not.

#include "Catalogue.h"
#include "ComPort.h"
#include "ComPortPty.h"
#include "ConfigurationFlow.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "FactoryFile.h"
#include "FirmwareBackup.h"
#include "FirmwareFile.h"
#include "FirmwareUpdate.h"
#include "IntEdit.h"
#include "Main.h"
#include "MaskEdit.h"
#include "N_Common.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "N_WaitForm.h"
#include "PageFirmware.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "ScriptedPrompts.h"
#include "SectionTree.h"
#include "SettingsFileFlow.h"
#include "StatusPanel.h"
#include "TempSettings.h"
#include "Texts.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Runs the main window through Read, Write, Restore, Open, the guard on unsaved changes and the
// backup before a firmware update, each against an emulated device. Every test builds a new window
// and a DemoLink attached to it, or a pseudo-terminal server. init swaps in temporary settings and
// a ScriptedPrompts object, so each question the window asks is recorded in m_prompts and answered
// from what the test queued: dialog scripts, confirm answers, file names and keep-changes answers.
// The checks compare three things: the requests the emulator logged, the pages as Snapshot renders
// them, and the enabled state of the buttons.
const std::string kCode = DeviceEmulator::kDefaultAccessCode; // typed "1234"

// The pages as the builders see them, and the status bar.
QByteArray Snapshot(TMainFormFrm& window) {
    // One line per settings packet that BuildSettingsPackets makes from the catalogue, each item
    // written as "id=value;", then the four identity panels joined by '|'. Two equal snapshots
    // mean the pages, as a write would send them, and the status bar are unchanged. Order matters:
    // the same values in another order would compare unequal.
    QByteArray out;
    for (const TPacket& packet : BuildSettingsPackets(*window.Catalogue())) {
        for (const TPacketData& item : packet.Items)
            out += QByteArray::fromStdString(item.Id + "=" + item.Value + ";");
        out += '\n';
    }
    // The panels always come in this order, so snapshots taken at different moments line up field
    // by field.
    for (TStatusPanel* panel :
         {window.StatusDevPanel, window.StatusSNPanel, window.StatusVerPanel, window.StatusImeiPanel})
        out += panel->text().toUtf8() + '|';
    return out;
}

// Connect, then Read with the device's code remembered, as a user does.
bool ConnectAndRead(TMainFormFrm& window) {
    // The code goes in through a click on the remember box, then SetAccessCode, so the later Read
    // finds a remembered code and shows no dialog.
    window.MainTbs->SaveAccessCodeChk()->click();
    window.Login().SetAccessCode(kCode);
    // Short-circuits: each step runs only if the one before succeeded. Write being enabled at the
    // end is taken as the sign that a read finished, since the window enables Write only after
    // one.
    return ClickAndWait(window.ConnectDisconnectBtn) && window.Connected() && ClickAndWait(window.ReadBtn) &&
           window.WriteBtn->isEnabled();
}

// Returns a copy of the command of every request the emulator logged, in arrival order. The tests
// rely on that order through front() and at().
std::vector<std::string> Commands(const DeviceEmulator& device) {
    return device.requestCommands();
}

// Counts exact matches only, adding each comparison as 0 or 1. For logged commands F0, F2, F2,
// Count(device, "F2") gives 2.
int Count(const DeviceEmulator& device, const std::string& command) {
    int n = 0;
    for (const std::string& c : device.requestCommands())
        n += c == command;
    return n;
}

// The access code dialog as the user answers it: what it offered, then the
// code typed and OK (or the dialog closed).
std::function<int(QDialog&)> Answer(const QString& typed, std::function<void(QDialog&)> look = {}) {
    // typed and look are captured by value, so the script outlives this call while it waits in the
    // dialogScripts queue.
    return [typed, look](QDialog& dialog) {
        if (look)
            look(dialog);
        // A null QString, as from QString(), closes the dialog with Rejected and never touches its
        // fields. An empty but non-null string would instead type nothing and press OK.
        if (typed.isNull())
            return int(QDialog::Rejected);
        // Selecting all first makes the typed keys replace whatever the dialog offered rather than
        // append to it.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // The click goes through the dialog's own OK handling, so the returned result is Accepted
        // only if the dialog itself accepted.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        return dialog.result();
    };
}

} // namespace

// Each private slot is a Qt Test case. init and cleanup wrap every case, and every data row of a
// data-driven case counts as its own case.
class TestReadWriteWindow : public QObject {
    Q_OBJECT

private slots:
    // A new TempSettings and ScriptedPrompts per case keep remembered codes, recorded prompts and
    // unused answers from leaking into the next case. PacketTimeout is global, and several cases
    // shorten it.
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        PacketTimeout = kDefaultPacketTimeout;
    }
    // The timeout is reset before anything else, so a case that failed midway still leaves the
    // default behind. Prompts and settings are dropped in the reverse order of their creation.
    void cleanup() {
        PacketTimeout = kDefaultPacketTimeout;
        // Polls until the wait window is gone and fails the case if one stays, rather than
        // carrying it into the next case.
        QTRY_VERIFY(WaitWindow() == nullptr);
        m_prompts.reset();
        m_settings.reset();
    }

    // ---- reading -------------------------------------------------------------------

    void readAfterConnect_withRememberedCode_readsWithoutAQuestion() {
        // With Read after connect checked, the connect click alone performs the read. No question
        // is expected, because the code is remembered.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        window.MainTbs->ReadAfterConnectChk()->setChecked(true);

        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        const std::vector<std::string> commands = Commands(link.device);
        QCOMPARE(commands.front(), std::string("F0")); // the status query first
        // The read request comes right after the status query, with no other request between them,
        // and carries the remembered code.
        QCOMPARE(commands.at(1), std::string("F2"));
        QCOMPARE(link.device.requests().at(1).code, kCode);
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(m_prompts->shown.isEmpty());
        QVERIFY(window.WriteBtn->isEnabled());
        QVERIFY(window.Login().FullAccess());
        // Five top-level keys is the full tree of a full-access login. The user-level case below
        // expects three.
        QCOMPARE(TreeKeys(window.MainTreeView).size(), 5);
        QVERIFY(window.ButtonsPnl->isEnabled() && window.MainPageControl->isEnabled());
    }

    // A code that is in force but not remembered must not be offered in the dialog. The user
    // retypes it, and the typed code then replaces the one in force.
    void readKey_withoutRememberedCode_asksWithAnEmptyField() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        // SetAccessCode without the remember click: the code is in force for the window but is
        // kept out of the dialog.
        window.Login().SetAccessCode("555500"); // not remembered: not offered
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // Connecting alone leaves Write disabled until a read has filled the pages.
        QVERIFY(!window.WriteBtn->isEnabled());
        QString offered = QStringLiteral("unset");
        bool remembered = true;
        bool waitWindowDuringQuestion = true;
        // The look callback runs before the answer is typed, so it records what the dialog offered
        // and whether the wait window was up while the user was asked.
        m_prompts->dialogScripts.push_back(Answer(QStringLiteral("1234"), [&](QDialog& dialog) {
            offered = dialog.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"))->text();
            remembered = dialog.findChild<QCheckBox*>(QStringLiteral("RememberChk"))->isChecked();
            waitWindowDuringQuestion = WaitWindow() != nullptr;
        }));

        // F7 on the tree starts the same read as the Read button.
        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F7));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("AccessCodeFrm")});
        QCOMPARE(offered, QString());
        QVERIFY(!remembered);
        QVERIFY(!waitWindowDuringQuestion);
        // Exactly one read request, carrying the typed code, and the window keeps the typed code
        // as its access code from then on.
        QCOMPARE(Count(link.device, "F2"), 1);
        QCOMPARE(link.device.requests().at(1).code, kCode);
        QCOMPARE(window.Login().AccessCode(), kCode);
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(window.WriteBtn->isEnabled());
    }

    // The wrong code 9999 is refused by the device and the code is asked again. The second script
    // snapshots the pages at that moment to prove the failed attempt changed nothing.
    void read_wrongCodeThenRightCode_pagesChangeOnlyWithTheRightOne() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        const QByteArray before = Snapshot(window);
        QByteArray atSecondQuestion;
        bool waitWindowAtSecondQuestion = true;
        m_prompts->dialogScripts.push_back(Answer(QStringLiteral("9999")));
        m_prompts->dialogScripts.push_back(Answer(QStringLiteral("1234"), [&](QDialog&) {
            atSecondQuestion = Snapshot(window);
            waitWindowAtSecondQuestion = WaitWindow() != nullptr;
        }));

        QVERIFY(ClickAndWait(window.ReadBtn));
        // Only the first three prompts are compared, because the link's own message arrives later
        // from the event loop.
        QCOMPARE(m_prompts->texts().mid(0, 3), (QStringList{QStringLiteral("AccessCodeFrm"), Text("ErrorWrongPassword"),
                                                            QStringLiteral("AccessCodeFrm")}));
        QCOMPARE(atSecondQuestion, before);
        QVERIFY(!waitWindowAtSecondQuestion);
        // After the right code the pages do differ from the snapshot taken after connect, so the
        // read did fill them.
        QVERIFY(Snapshot(window) != before);
        QVERIFY(window.WriteBtn->isEnabled());
        // The link's own report comes after the exchange, from the event loop.
        QTRY_VERIFY(m_prompts->texts(QStringLiteral("message")).contains(Text("ErrorReceivingPackets")));
    }

    // With no dialog script queued, ScriptedPrompts closes the code dialog. The request log is
    // cleared after connect so the status query does not count.
    void read_cancelledQuestion_sendsNothing() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        const QByteArray before = Snapshot(window);
        link.device.clearRequests();
        QVERIFY(ClickAndWait(window.ReadBtn)); // no script: the dialog is closed
        QVERIFY(link.device.requests().empty());
        QCOMPARE(Snapshot(window), before);
        // Write stays off because no read completed. Read stays on so the user can try again.
        QVERIFY(!window.WriteBtn->isEnabled());
        QVERIFY(window.ReadBtn->isEnabled());
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("AccessCodeFrm")});
    }

    // Codes 028 and 029 are set apart from the code typed, so the login is user level and the tree
    // shrinks to three keys. Write is still allowed at that level.
    void read_userLevelLoginOnN20Family_reducesTheTree() {
        DemoLink link;
        link.device.setValue("028", "5678"); // the installer code is another
        link.device.setValue("029", "0000"); // and the user may not see text SMS reporting
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        QVERIFY(!window.Login().FullAccess());
        QCOMPARE(TreeKeys(window.MainTreeView), (QStringList{"MainTvi", "SettingsTvi", "FirmwareTvi"}));
        QVERIFY(window.WriteBtn->isEnabled());

        // With the installer code the whole tree comes back.
        link.device.setValue("028", "1234");
        // The same remembered code now matches 028, so a second Read with no question restores
        // full access.
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(window.Login().FullAccess());
        QCOMPARE(TreeKeys(window.MainTreeView).size(), 5);
    }

    // A failed read leaves every page as it was and the wait window goes.
    void failedRead_changesNothing_data() {
        // fault is the name handed to injectFault, key is the text key of the first message
        // expected, and connectedAfter says whether the link survives the fault. Only the abort
        // row drops the connection.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("connectedAfter");
        QTest::newRow("dropped reply") << "drop" << "ErrorNoResponse" << true;
        QTest::newRow("corrupt reply") << "corrupt" << "ReceivedInvalidData" << true;
        QTest::newRow("WRONG") << "wrong" << "ErrorWrongPassword" << true;
        QTest::newRow("CRCERROR") << "crcerror" << "ErrorCRC" << true;
        QTest::newRow("ABORT") << "abort" << "ErrorAbort" << false;
    }
    void failedRead_changesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, key);
        QFETCH(bool, connectedAfter);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        const QByteArray before = Snapshot(window);
        // A short timeout makes the dropped-reply row fail quickly. cleanup puts the default back.
        PacketTimeout = 300;
        QVERIFY(link.device.injectFault(fault.toStdString(), 3)); // the third packet of the read
        QVERIFY(ClickAndWait(window.ReadBtn));
        // Only the first message is compared, because a fault can be followed by further messages.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")).first(), Text(key.toLatin1().constData()));
        // The access code dialog is shown exactly once over the whole failed read. With no script
        // queued it is closed.
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList{QStringLiteral("AccessCodeFrm")});
        // A fault on the third packet must not leave the first two applied to the pages.
        QCOMPARE(Snapshot(window), before);
        QCOMPARE(window.Connected(), connectedAfter);
        QVERIFY(!window.WriteBtn->isEnabled());
        // Read stays usable only when the link survived. Write is off in every row, because the
        // read did not complete.
        QCOMPARE(window.ReadBtn->isEnabled(), connectedAfter);
        // The busy state is fully unwound: the panel and tree are enabled and the data link is
        // back to Idle.
        QVERIFY(window.ButtonsPnl->isEnabled() && window.MainTreeView->isEnabled());
        QCOMPARE(window.DataComm()->State, TCommState::Idle);
    }

    // A function key pressed (or the compare or provisioning chosen from the
    // menu) while a read waits for the device does nothing.
    void functionKeysDuringARead_startNothing() {
        // The read is held up on its second reply. A timer fires inside ClickAndWait's event loop
        // while the read is still pending, presses the function keys and triggers the menu
        // actions, and then the log is checked: there should be one read and no write or restore.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        link.device.clearRequests();
        // Delays the second reply of the read, so that the 50 ms timer below fires while the read
        // is still waiting.
        link.device.injectFault(EmulatorFault::Delay, 2, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool pressed = false;
        bool menusOff = false;
        QTimer::singleShot(50, &window, [&] {
            // Records that the wait window was up when the keys were pressed. This proves the keys
            // arrived during the read and not after it.
            pressed = WaitWindow() != nullptr;
            for (Qt::Key key : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F11})
                QTest::keyClick(window.MainTreeView, key);
            // The menu bar is off like the buttons: a click on About opens nothing.
            menusOff = !window.menuBar()->isEnabled();
            QTest::mouseClick(window.menuBar(), Qt::LeftButton, {},
                              window.menuBar()->actionGeometry(window.AboutMenuMmi).center());
            window.CompareWithFileMenuMmi->trigger();
            window.ArchiveMenuMmi->trigger();
            window.ProvisionMenuMmi->trigger();
        });
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(pressed);
        QVERIFY(menusOff);
        // The menu bar is enabled again once the read ends.
        QVERIFY(window.menuBar()->isEnabled());
        // One F2 is the read itself. No F4 (write) and no F5 (restore) reached the device, and no
        // prompt was shown, so the compare and provisioning actions opened nothing either.
        QCOMPARE(Count(link.device, "F2"), 1);
        QCOMPARE(Count(link.device, "F4"), 0);
        QCOMPARE(Count(link.device, "F5"), 0);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // ---- writing -------------------------------------------------------------------

    void write_sendsTheEditedPages() {
        // Changes one field after a read and writes with F6. The value must reach the device, and
        // the packets must be numbered out of a total of six.
        DemoLink link;
        link.device.setGroup(5, {}); // no special event codes: that group is not sent
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("apn.example"));
        window.show();
        window.DebugPanel->show(); // the diagnostic log gets the write's timing
        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F6));
        QCOMPARE(link.device.value("030"), std::optional<std::string>("apn.example"));
        std::vector<int> numbers;
        for (const EmulatorRequest& request : link.device.requests())
            if (request.parsed && request.packet.Command == "F4") {
                // PacketCount stays 6 on every write packet, even though the packet for the
                // emptied group is skipped. This is why the next check looks for a missing number
                // 6.
                QCOMPARE(int(request.packet.PacketCount), 6);
                numbers.push_back(request.packet.PacketNumber);
            }
        // Numbering starts at 1, and no packet numbered 6 was sent, because group 5 was emptied.
        QVERIFY(!numbers.empty() && numbers.front() == 1);
        QVERIFY(std::find(numbers.begin(), numbers.end(), 6) == numbers.end());
        const QStringList debug = window.DebugMemo->toPlainText().split(QLatin1Char('\n'));
        // The regexes are anchored at both ends, so exactly one line is just the first packet's
        // timing and exactly one line is the total, each followed only by digits.
        QCOMPARE(debug.filter(QRegularExpression(QStringLiteral("^1 packet write time: \\d+$"))).size(), 1);
        QCOMPARE(debug.filter(QRegularExpression(QStringLiteral("^Total settings write time: \\d+$"))).size(), 1);
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList());
        // Empty, because the access code was remembered by ConnectAndRead.
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList()); // no question on the first attempt
        QVERIFY(window.WriteBtn->isEnabled());
        QVERIFY(window.ButtonsPnl->isEnabled());
    }

    // Writing with an empty access point name asks first; Enter answers No,
    // and No sends nothing.
    void write_emptyApnQuestion_defaultsToNo() {
        // No confirm answer is queued, and the device must receive no F4 after the empty APN
        // question.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        window.GPRSGSMReportingTbs->APNedt()->clear();
        link.device.clearRequests();
        QVERIFY(ClickAndWait(window.WriteBtn));
        const QList<ScriptedPrompts::Shown> asked = m_prompts->of(QStringLiteral("confirm"));
        // Asked exactly once, with No as the default button, so Enter alone sends nothing.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, Text("emptyApnOrPanelType"));
        QCOMPARE(asked.first().defaultButton, QStringLiteral("No"));
        QCOMPARE(Count(link.device, "F4"), 0);
    }

    // Read, Disconnect, Connect, Write: the status query of the new connection
    // gives the pages the model again and must leave them as they are, so the
    // write gives the device back what it had. Connecting another device of
    // the family instead copies the configuration to it.
    void reconnect_keepsThePagesAndWriteChangesNothing_data() {
        // false reconnects to the same emulator. true attaches a second one that keeps its factory
        // configuration.
        QTest::addColumn<bool>("anotherDevice");
        QTest::newRow("the same device") << false;
        QTest::newRow("another device of the family") << true;
    }
    // Checks that a reconnect keeps the pages and that the write that follows hands the device
    // back exactly its own groups. With another device of the family, that write copies the first
    // device's configuration to it.
    void reconnect_keepsThePagesAndWriteChangesNothing() {
        QFETCH(bool, anotherDevice);
        DemoLink link;
        // Names, telephones, event ticks and input/output choices of a device
        // in use, none of them the factory's.
        for (const auto& [id, value] : std::vector<std::pair<std::string, std::string>>{
                 {"024", "02"}, {"025", "03"}, {"081", "37061230000"}, {"091", "37069870000"},
                 {"095", "1010"}, {"097", "0111"}, {"203", "004 Garage"}, {"305", "006 Ann"},
                 {"331", "032 Zoe"}, {"410", "011 Back door"}})
            link.device.setValue(id, value);
        // Taken before the window ever touches the device, so the comparison is against what the
        // device held at the start.
        std::array<TPacketDataArray, 6> before;
        for (int group = 0; group < 6; ++group)
            before[std::size_t(group)] = link.device.group(group);
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        // The pages right after the read, to compare with the pages after the new connection's
        // status query.
        const QByteArray read = Snapshot(window);

        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(!window.Connected());
        DemoLink other; // a device with the factory's configuration
        // A reference, so the same checks below read the requests and groups of whichever device
        // the write reached.
        DemoLink& target = anotherDevice ? other : link;
        if (anotherDevice)
            other.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        QCOMPARE(Snapshot(window), read);
        QVERIFY(window.WriteBtn->isEnabled());
        QCOMPARE(window.windowTitle(), Text("MainForm")); // nothing the user changed

        target.device.clearRequests();
        QVERIFY(ClickAndWait(window.WriteBtn));
        // All six groups are written, one F4 each.
        QCOMPARE(Count(target.device, "F4"), 6);
        for (int group = 0; group < 6; ++group)
            QVERIFY2(target.device.group(group) == before[std::size_t(group)],
                     qPrintable(QStringLiteral("group %1").arg(group)));
        // The whole round trip passes without any message.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList());
    }

    void write_refusedField_isShownWithTheFocus_data() {
        // model picks the emulator family; field is the object name of the edit; value is what is
        // typed into it; key and kind name the one prompt expected; page is the object name of the
        // page that must be shown.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("page");
        QTest::newRow("access code") << "N20D" << "AccessCodeEdt" << "123" << "WrongAccessCodeLength" << "message"
                                     << "MainTbs";
        QTest::newRow("module ID") << "N05" << "moduleIdEdt" << "A1" << "wrongModuleIdLength" << "error"
                                   << "GPRSGSMReportingTbs";
    }
    // A value too short for its field makes the write refuse before anything is sent, and the
    // refused field's page is brought up with the focus on that edit.
    void write_refusedField_isShownWithTheFocus() {
        QFETCH(QString, model);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(QString, page);
        DemoLink link;
        link.device.setFamily(model == QLatin1String("N05") ? EmulatorFamily::N05 : EmulatorFamily::N20D);
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ConnectAndRead(window));
        // Another page is selected first, so showing the refused field's page is a real change of
        // page.
        window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(3)); // Settings
        // Found by object name anywhere in the window, whichever page it sits on.
        auto* edit = window.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setText(value);
        link.device.clearRequests();

        QVERIFY(ClickAndWait(window.WriteBtn));
        // Exactly one prompt of the row's kind, holding the row's text.
        QCOMPARE(m_prompts->texts(kind), QStringList{Text(key.toLatin1().constData())});
        QCOMPARE(window.MainPageControl->currentWidget()->objectName(), page);
        QCOMPARE(PageForSectionKey(SectionKey(window.MainTreeView->currentItem())), page); // marked in the tree
        // The focus is checked on the window, which is why the window is shown and exposed at the
        // start.
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(edit));
        QCOMPARE(edit->text(), value);
        // Only the access code field selects its whole text, so the user can type over it.
        if (field == QLatin1String("AccessCodeEdt"))
            QCOMPARE(edit->selectedText(), value);
        // The refusal happens before any packet, so the device log stays empty.
        QVERIFY(link.device.requests().empty());
    }

    // ---- restore -------------------------------------------------------------------

    void restore_yesRestores_noSendsNothing_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    // The device's APN is changed first, so the APN read back after a restore shows whether the
    // factory values returned.
    void restore_yesRestores_noSendsNothing() {
        QFETCH(bool, yes);
        DemoLink link;
        link.device.setValue("030", "custom.apn");
        TMainFormFrm window;
        link.Attach(window);
        window.Login().SetAccessCode(kCode); // in force, not remembered: the restore does not ask
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // Restore is available right after connect, while Write is not, because no read has
        // happened yet.
        QVERIFY(window.MainTbs->RestoreBtn()->isEnabled());
        QVERIFY(!window.WriteBtn->isEnabled());
        link.device.clearRequests();
        // The single queued answer decides the restore question.
        m_prompts->confirmAnswers = {yes};
        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F11));
        QCOMPARE(m_prompts->texts(QStringLiteral("systemYesNo")), QStringList{Text("ConfirmReset")});
        // Every setting of the device is lost on Yes: Enter answers No.
        QCOMPARE(m_prompts->of(QStringLiteral("systemYesNo")).first().defaultButton, QStringLiteral("No"));
        // No code dialog: the code in force is used as it is.
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList());
        if (!yes) {
            QVERIFY(link.device.requests().empty());
            QVERIFY(!window.WriteBtn->isEnabled());
            return;
        }
        // The restore's F5 comes first and carries the code in force.
        QCOMPARE(Commands(link.device).front(), std::string("F5"));
        QCOMPARE(link.device.requests().front().code, kCode);
        // After Yes the pages show the factory APN again and Write is enabled, so the pages were
        // refilled after the restore.
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(window.WriteBtn->isEnabled());
    }

    // ---- success ---------------------------------------------------------------------

    // Read, Write, Save, Open and Restore say in the status bar that they
    // succeeded, for a few seconds; a command that failed says nothing there.
    void statusLine_saysWhatSucceededForAFewSeconds() {
        // The code is remembered, so Read and Write run without a dialog. The window is shown,
        // because the status line's visibility and width are measured.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel* line = window.NoLangStatusMessageLab;
        QVERIFY(line->text().isEmpty());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(line->text().isEmpty()); // connecting is no command of the pages

        QVERIFY(ClickAndWait(window.ReadBtn));
        QCOMPARE(line->text(), Text("SettingsRead"));
        // For its few seconds the line takes the place of the identity panels.
        QVERIFY(!window.StatusDevPanel->isVisible());
        QVERIFY(window.StatusMessageTmr->isActive());
        // The message stays for kStatusMessageMs, the interval of the running StatusMessageTmr.
        QCOMPARE(window.StatusMessageTmr->interval(), TMainFormFrm::kStatusMessageMs);

        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("site.apn"));
        QVERIFY(ClickAndWait(window.WriteBtn));
        QCOMPARE(line->text(), Text("SettingsWritten"));

        // m_dir lives for the whole test object, so each case uses a file name of its own.
        const QString path = m_dir.filePath(QStringLiteral("status-line.nst"));
        // One file name is queued for each file dialog, so the list is refilled before Open.
        m_prompts->fileNames = {path};
        window.SaveBtn->click();
        // The tooltip keeps the full message with the native path, while the text itself may be
        // cut to fit.
        QCOMPARE(line->toolTip(), Text("SettingsSaved").arg(QDir::toNativeSeparators(path)));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width()); // a long path is cut
        m_prompts->fileNames = {path};
        window.OpenBtn->click();
        QCOMPARE(line->toolTip(), Text("SettingsOpened").arg(QDir::toNativeSeparators(path)));

        // One Yes, used by the restore question.
        m_prompts->confirmAnswers = {true};
        QVERIFY(ClickAndWait(window.MainTbs->RestoreBtn()));
        QCOMPARE(line->text(), Text("FactorySettingsRestored"));

        // A write the device refuses: the line says nothing of it.
        line->clear();
        // The device refuses the first packet of the write.
        link.device.injectFault(EmulatorFault::Wrong, 1);
        m_prompts->dialogScripts.push_back(Answer(QString())); // the code asked again: closed
        QVERIFY(ClickAndWait(window.WriteBtn));
        // The refusal produced a message, yet the success line stayed empty.
        QVERIFY(!m_prompts->texts(QStringLiteral("message")).isEmpty());
        QVERIFY(line->text().isEmpty());

        // A few seconds later the line is empty again.
        window.StatusMessageTmr->setInterval(50);
        // ShowStatusMessage sets the text and starts the shortened timer. QTRY then polls until
        // the timer has cleared it.
        window.ShowStatusMessage(QStringLiteral("done"));
        QCOMPARE(line->text(), QStringLiteral("done"));
        QTRY_VERIFY(line->text().isEmpty());
        // Once the line clears, the identity panels return with the model.
        QVERIFY(window.StatusDevPanel->isVisible());
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));
    }

    // ---- files from elsewhere -----------------------------------------------------

    // Open with the device's pages on the window: a file that is no settings
    // file is refused with its message; a file saved from another model is
    // opened only when the user says so after the list of what does not fit.
    // Refused or declined, the pages, the last file name and Open last stay.
    void openingAForeignFile_changesNothingUnlessAccepted_data() {
        // file chooses what is written to disk: "text" writes plain text, and N05 writes that
        // model's factory settings file. yes answers the question the foreign file raises.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("yes");
        QTest::newRow("a text file") << "text" << false;
        QTest::newRow("another model's file, declined") << "N05" << false;
        QTest::newRow("another model's file, accepted") << "N05" << true;
    }
    // The window holds a read of the N20D device, so the pages that an accepted foreign file
    // replaces are real device values.
    void openingAForeignFile_changesNothingUnlessAccepted() {
        QFETCH(QString, file);
        QFETCH(bool, yes);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ConnectAndRead(window));
        const QByteArray before = Snapshot(window);

        const QString path = m_dir.filePath(QStringLiteral("foreign-%1.nst").arg(file));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The text file is not a settings file. The other rows get the N05 factory file, a valid
        // settings file of another model.
        out.write(file == QLatin1String("text") ? QByteArray("# Nconfig\n\nmake run    # builds and starts\n")
                                                : FactorySettingsFile(EmulatorFamily::N05));
        out.close();
        m_prompts->fileNames = {path};
        m_prompts->confirmAnswers = {yes};
        window.OpenBtn->click();

        // A text file is refused outright with a message that names it, and no question is asked.
        if (file == QLatin1String("text")) {
            QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                     QStringList{Text("NotASettingsFile").arg(QDir::toNativeSeparators(path))});
            QVERIFY(m_prompts->of(QStringLiteral("confirm")).isEmpty());
        } else {
            // One question, defaulting to No, that opens by naming the window's model, lists eight
            // mismatches each as "\n- ", and ends by offering to open anyway.
            const QList<ScriptedPrompts::Shown> asked = m_prompts->of(QStringLiteral("confirm"));
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().defaultButton, QStringLiteral("No"));
            QVERIFY(asked.first().text.startsWith(Text("FileDoesNotFit").arg(QStringLiteral("N20D"))));
            QVERIFY(asked.first().text.endsWith(Text("OpenAnyway")));
            QCOMPARE(asked.first().text.count(QStringLiteral("\n- ")), 8);
        }
        // The pages change exactly when the user accepted.
        QCOMPARE(Snapshot(window) == before, !yes);
        // Open last and the remembered file name change only when the file was opened. A fresh
        // window had neither, so a refusal leaves them off and empty.
        QCOMPARE(window.OpenLastBtn->isEnabled(), yes);
        QCOMPARE(window.SettingsFileFlow()->LastFileName(), yes ? path : QString());
        if (yes)
            QCOMPARE(window.GPRSGSMReportingTbs->EncryptionKeySpn()->text(), QStringLiteral("0123456789ABCDEF"));
    }

    // ---- changes not yet written or saved ----------------------------------------

    // The title marks pages that hold changes neither written nor saved (an
    // edit taken back is none); Exit, Open, Open last and Read ask before they
    // discard them: Save (to a settings file, then the command goes on),
    // Discard (it goes on), Cancel (nothing happens). Pages without changes
    // are not asked about.
    void unsavedChanges_areMarkedAndAskedForBeforeACommandDiscardsThem_data() {
        // Twelve rows, four commands times three answers. The answer is stored as an int and cast
        // back.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        for (const char* command : {"Exit", "Open", "Open last", "Read"}) {
            QTest::addRow("%s, Save", command) << command << int(IPrompts::TKeepChanges::Save);
            QTest::addRow("%s, Discard", command) << command << int(IPrompts::TKeepChanges::Discard);
            QTest::addRow("%s, Cancel", command) << command << int(IPrompts::TKeepChanges::Cancel);
        }
    }
    // Read, then Save and Open the same file, so the window starts with no unsaved change and with
    // Open last available. Then an edit is typed, undone and typed again.
    void unsavedChanges_areMarkedAndAskedForBeforeACommandDiscardsThem() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        const auto keep = IPrompts::TKeepChanges(answer);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        const QString title = Text("MainForm");
        QCOMPARE(window.windowTitle(), title);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        const QString file = m_dir.filePath(QStringLiteral("unsaved-site.nst"));
        // Removed first, because every row of this case shares m_dir and the same file name.
        QFile::remove(file);
        m_prompts->fileNames = {file};
        window.SaveBtn->click();
        m_prompts->fileNames = {file};
        window.OpenBtn->click(); // Open last is offered from now on
        QCOMPARE(window.windowTitle(), title);

        window.show();
        // The window must be active for the typed keys to land in the APN edit.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("GPRS&GSMreportingTvi")));
        QLineEdit* apn = window.GPRSGSMReportingTbs->APNedt();
        apn->setFocus();
        QTRY_VERIFY(apn->hasFocus());
        // End puts the cursor after the current text, so ".x" is appended to the value read.
        QTest::keyClick(apn, Qt::Key_End);
        QTest::keyClicks(apn, QStringLiteral(".x"));
        // QTRY, because the title follows the edit from the event loop rather than at once.
        QTRY_COMPARE(window.windowTitle(), title + QStringLiteral(" *"));
        QTest::keyClick(apn, Qt::Key_Backspace);
        QTest::keyClick(apn, Qt::Key_Backspace);
        // Two backspaces remove ".x" and give back the value that was read, which counts as no
        // change.
        QTRY_COMPARE(window.windowTitle(), title); // taken back: nothing to lose
        QTest::keyClicks(apn, QStringLiteral(".edited"));
        QTRY_COMPARE(window.windowTitle(), title + QStringLiteral(" *"));

        m_prompts->shown.clear();
        m_prompts->keepChangesAnswers = {keep};
        const QString savedTo = m_dir.filePath(QStringLiteral("unsaved-kept.nst"));
        QFile::remove(savedTo);
        // The save dialog's name is queued first, because the question is answered before Open
        // asks for its own file.
        if (keep == IPrompts::TKeepChanges::Save)
            m_prompts->fileNames.push_back(savedTo);
        if (command == QLatin1String("Open"))
            m_prompts->fileNames.push_back(file);
        link.device.clearRequests();
        // Only Read talks to the device, so only Read waits through ClickAndWait. The others run
        // at once.
        if (command == QLatin1String("Exit"))
            window.ExitMenuMmi->trigger();
        else if (command == QLatin1String("Open"))
            window.OpenBtn->click();
        else if (command == QLatin1String("Open last"))
            window.OpenLastBtn->click();
        else
            QVERIFY(ClickAndWait(window.ReadBtn));

        // Asked exactly once, with Save as the default button.
        const QList<ScriptedPrompts::Shown> asked = m_prompts->of(QStringLiteral("saveDiscardCancel"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, Text("UnsavedChanges"));
        QCOMPARE(asked.first().defaultButton, QStringLiteral("Save"));
        const bool wentOn = keep != IPrompts::TKeepChanges::Cancel;
        // Exit hides the window when it went on. Read sends one F2 only when it went on.
        if (command == QLatin1String("Exit"))
            QCOMPARE(window.isVisible(), !wentOn);
        else if (command == QLatin1String("Read"))
            QCOMPARE(Count(link.device, "F2"), wentOn ? 1 : 0);
        // When the command went on, Open, Open last and Read all replace the edit with "internet",
        // the value held by both the device and the saved file. After Exit, or after Cancel, the
        // edited value stays.
        QCOMPARE(apn->text(), wentOn && command != QLatin1String("Exit") ? QStringLiteral("internet")
                                                                          : QStringLiteral("internet.edited"));
        if (keep == IPrompts::TKeepChanges::Save) {
            QFile saved(savedTo);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The saved file holds the edited value as the id directly followed by the value,
            // ending in CRLF.
            QVERIFY(saved.readAll().contains("030internet.edited\r\n"));
        } else {
            QVERIFY(!QFile::exists(savedTo));
        }
        // Saved, or replaced by what the command brought: nothing left to lose.
        const bool kept = keep == IPrompts::TKeepChanges::Save || (wentOn && command != QLatin1String("Exit"));
        QCOMPARE(window.windowTitle(), kept ? title : title + QStringLiteral(" *"));
        // After Cancel, or after Exit, there is nothing further to check.
        if (!wentOn || command == QLatin1String("Exit"))
            return;
        // Nothing to lose now: the next command asks nothing.
        m_prompts->shown.clear();
        // The changes are gone, so this Read asks nothing.
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(m_prompts->of(QStringLiteral("saveDiscardCancel")).isEmpty());
    }

    // ---- hidden test buttons -------------------------------------------------------

    void testButtons_statusAndReadWithTheTestCode() {
        // The hidden buttons: Button3 reads with the test code and asks nothing, Button1 asks the
        // device for its status, and Button2 opens the port without connecting the window.
        DemoLink link;
        // The emulator accepts only the test code, so the read below proves that code was sent.
        link.device.setAccessCode(TConfigurationFlow::kTestAccessCode);
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.Button3->click();
        QCOMPARE(Commands(link.device).at(1), std::string("F2"));
        QCOMPARE(link.device.requests().at(1).code, std::string(TConfigurationFlow::kTestAccessCode));
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(m_prompts->shown.isEmpty());

        // A short timeout and a silent device make Button1 fail quickly, with an untranslated
        // message.
        PacketTimeout = 200;
        link.device.setSilent(true);
        window.Button1->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList{QStringLiteral("Can not get status")});

        // The third opens the port behind the window's back: its state stays.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // Disconnected first, so that Button2 is seen to open the port itself.
        QVERIFY(!window.MainComPort()->IsOpen());
        window.Button2->click();
        QVERIFY(window.MainComPort()->IsOpen());
        // The port is open but the window still counts itself disconnected, so Read stays off and
        // the link mode is serial.
        QVERIFY(!window.Connected());
        QVERIFY(!window.ReadBtn->isEnabled());
        QCOMPARE(window.DataComm()->LinkMode, TLinkMode::Serial);
    }

    // ---- over the serial port ------------------------------------------------------

    void pseudoTerminal_readWriteThenUnplugDuringARead() {
        // Skipped on systems where the emulator cannot create a pseudo-terminal.
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        DeviceEmulator device(EmulatorFamily::N20D);
        TPtyEmulatorServer server(device);
        QVERIFY(server.Open());
        TMainFormFrm window;
        // The window's serial port is pointed at the pseudo-terminal the server opened, so every
        // packet crosses a real serial device.
        window.MainComPort()->SetPortName(server.PortPath());
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        // Read after connect is checked, so the connect below also reads the pages.
        window.MainTbs->ReadAfterConnectChk()->setChecked(true);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(window.WriteBtn->isEnabled());

        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("apn.serial"));
        QVERIFY(ClickAndWait(window.WriteBtn));
        QCOMPARE(device.value("030"), std::optional<std::string>("apn.serial"));

        // The adapter goes while the device works on the second packet of a read.
        const QByteArray before = Snapshot(window);
        device.clearRequests();
        // Delays the second reply, so the adapter is gone while the device still works on it.
        device.injectFault(EmulatorFault::Delay, 2, 300);
        // Runs for every request the server receives. When the second one arrives, the unplug is
        // queued with a zero timer, so it happens from the event loop after this callback returns.
        server.OnRequest = [&](const EmulatorRequest&) {
            if (device.requests().size() == 2)
                QTimer::singleShot(0, &server, [&] { server.Unplug(); });
        };
        m_prompts->shown.clear();
        QVERIFY(ClickAndWait(window.ReadBtn));
        // The read's own failure comes first. The report of the lost port follows later from the
        // event loop, hence the QTRY at the end.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")).first(), Text("NoConnectionToObject"));
        QCOMPARE(Snapshot(window), before);
        QVERIFY(!window.Connected());
        // A lost port disconnects the window, so Read and Write are both off while the buttons
        // panel stays usable.
        QVERIFY(!window.ReadBtn->isEnabled() && !window.WriteBtn->isEnabled());
        QVERIFY(window.ButtonsPnl->isEnabled());
        QTRY_VERIFY(m_prompts->texts(QStringLiteral("message")).contains(Text("PortLost")));
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves pictures of a read as
    // the user sees it (the code question, the wait window, the pages read, a
    // refused field) for a look by eye.
    void readWriteScreenshots_whenRequested() {
        // Runs only when the variable names a folder. Nothing is asserted about the pictures.
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // The script shows the dialog, waits, saves a picture of it, and then answers it with the
        // code through Answer.
        m_prompts->dialogScripts.push_back([&](QDialog& dialog) {
            dialog.show();
            QTest::qWait(100);
            dialog.grab().save(folder + QStringLiteral("/read-question.png"));
            return Answer(QStringLiteral("1234"))(dialog);
        });
        // Delays the third reply, so the timer below finds the read still in progress.
        link.device.injectFault(EmulatorFault::Delay, 3, 400);
        QTimer::singleShot(250, &window, [&] {
            window.grab().save(folder + QStringLiteral("/read-waiting.png"));
            if (WaitWindow())
                WaitWindow()->grab().save(folder + QStringLiteral("/read-wait-window.png"));
        });
        QVERIFY(ClickAndWait(window.ReadBtn));
        QTest::qWait(50);
        window.grab().save(folder + QStringLiteral("/read-main.png"));
        // The second top-level item, to picture a page other than the first.
        window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(1));
        QTest::qWait(50);
        window.grab().save(folder + QStringLiteral("/read-reporting.png"));
        // Too short an access code, so the following write is refused and pictured.
        window.MainTbs->AccessCodeEdt()->setText(QStringLiteral("12"));
        QVERIFY(ClickAndWait(window.WriteBtn));
        QTest::qWait(50);
        window.grab().save(folder + QStringLiteral("/write-refused.png"));
    }

    // ---- the backup before a firmware update ---------------------------------------

    // Start offers the backup before anything of the update is sent. Accepted,
    // it saves what this connection read of the device, or reads it first when
    // the connection has not (a settings file opened in its place does not
    // count); a backup that fails sends nothing. The busy state covers it all.
    void firmwareBackup_offeredBeforeTheFirstPacket_data() {
        // The tree gives the pages three starting points: read in this connection, read before a
        // reconnect, or filled from a file. In the rows, a null code closes the dialog, and an
        // empty reason key means the update went ahead.
        QTest::addColumn<QString>("before"); // "read", "reconnected", "file": what the pages hold
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");     // the code typed when asked; null closes the dialog
        QTest::addColumn<bool>("blockFolder");  // a file where the backups' folder would go
        QTest::addColumn<QString>("reasonKey"); // why it failed; "" when saved (or declined)
        QTest::newRow("declined") << "read" << false << QString() << false << "";
        QTest::newRow("read in this connection: saved, no read")
            << "read" << true << QString() << false << "";
        QTest::newRow("read before a reconnect: read first")
            << "reconnected" << true << QStringLiteral("1234") << false << "";
        QTest::newRow("a settings file in place of a read: read first")
            << "file" << true << QStringLiteral("1234") << false << "";
        QTest::newRow("the read cancelled: nothing is sent")
            << "file" << true << QString() << false << "FirmwareBackupReadCancelled";
        QTest::newRow("the folder cannot be made: nothing is sent")
            << "read" << true << QString() << true << "FirmwareBackupNoFolder";
    }
    // Starts the update with F9 and checks the offer, the requests sent, the backup file and its
    // content, the closing message or error, and the enable rules afterwards.
    void firmwareBackup_offeredBeforeTheFirstPacket() {
        QFETCH(QString, before);
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(bool, blockFolder);
        QFETCH(QString, reasonKey);
        // The user's documents folder, for this test only.
        QTemporaryDir home;
        // HOME points at a temporary folder and XDG_CONFIG_HOME is unset, so DefaultFolder
        // resolves under it. The scope guard puts both back even when a QVERIFY returns early.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const auto restoreEnvironment = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            // A null saved value means the variable was unset, so it is unset again rather than
            // set to an empty value.
            if (savedConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedConfig);
        });
        const QString folder = TFirmwareBackup::DefaultFolder();
        // Stops the case before anything is written if the backup folder did not follow the
        // changed HOME.
        QVERIFY2(folder.startsWith(home.path()), qPrintable(folder));
        // A plain file at the backup folder's path, with its parent made first, so the folder
        // itself cannot be created.
        if (blockFolder) {
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        DemoLink link;
        link.device.setValue("030", "device.apn");
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // The code is put in force after connect and is not remembered, so each read below still
        // shows the code dialog.
        window.Login().SetAccessCode(kCode);
        if (before == QLatin1String("file")) {
            // The pages filled from a settings file, as Open does.
            window.Catalogue()->DispatchReply("F3", {{"030", "file.apn"}});
        } else {
            // The read in this connection is answered with the code.
            m_prompts->dialogScripts.push_back(Answer(QStringLiteral("1234")));
            QVERIFY(ClickAndWait(window.ReadBtn));
            // Disconnecting and connecting keeps the pages, but this connection has not read the
            // device.
            if (before == QLatin1String("reconnected")) {
                QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
                QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
                QVERIFY(window.Connected());
            }
        }
        // Typed after the read: the backup holds the device's value, not this.
        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("typed.apn"));
        // A backup needs a read of this connection. Pages read before a reconnect, or filled from
        // a file, need a read first.
        const bool readFirst = before != QLatin1String("read");
        QDialog* dialogSeen = nullptr;
        bool busyDuringRead = false;
        // The script is queued only when a read is expected. It records that the dialog appeared
        // and that the busy state was up with Read and Start off while the user was asked.
        if (readFirst)
            m_prompts->dialogScripts.push_back(Answer(typed, [&](QDialog& dialog) {
                dialogSeen = &dialog;
                busyDuringRead = window.FirmwareTransferBusy() && !window.ReadBtn->isEnabled() &&
                                 !window.FirmwareTbs->StartBtn()->isEnabled();
            }));
        // The firmware file is written with 2 as its last argument, and a sent update must deliver
        // exactly two firmware packets.
        QCOMPARE(window.FirmwareUpdate()->SelectFirmwareFile(
                     WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2)),
                 TFirmwareUpdate::TChoice::Accepted);
        m_prompts->shown.clear();
        m_prompts->confirmAnswers = {accept};
        link.device.clearRequests();

        // F9 starts the update. qWaitFor returns once the wait window is gone, which is when the
        // whole flow has finished.
        QTest::keyClick(window.MainTreeView, Qt::Key_F9);
        QVERIFY(QTest::qWaitFor([] { return WaitWindow() == nullptr; }));

        // The offer names the file and says whether the device is read first.
        const QString expected =
            folder + QStringLiteral("/N20D_000123456_%1.nst").arg(QDate::currentDate().toString(Qt::ISODate));
        const QStringList offers = m_prompts->texts(QStringLiteral("confirm"));
        QCOMPARE(offers.size(), 1);
        QVERIFY(offers.first().startsWith(Text("FirmwareBackupOffer")));
        QVERIFY2(offers.first().contains(QDir::toNativeSeparators(expected)), qPrintable(offers.first()));
        QCOMPARE(offers.first().contains(Text("FirmwareBackupReadFirst")), readFirst);
        // Asked before anything was busy.
        QVERIFY(!window.FirmwareTransferBusy());

        const std::vector<std::string> commands = Commands(link.device);
        const bool sent = reasonKey.isEmpty();
        // The read for the backup reaches the device only when the offer was accepted, a read was
        // needed and a code was typed.
        QCOMPARE(Count(link.device, "F2"), accept && readFirst && !typed.isNull() ? 1 : 0);
        QCOMPARE(dialogSeen != nullptr, accept && readFirst);
        QCOMPARE(busyDuringRead, accept && readFirst);
        // One start request FA, and two firmware packets, only when nothing failed.
        QCOMPARE(Count(link.device, "FA"), sent ? 1 : 0);
        QCOMPARE(int(link.device.firmwarePackets().size()), sent ? 2 : 0);
        if (sent) {
            // The read, if any, before the start request.
            QCOMPARE(std::find(commands.begin(), commands.end(), std::string("FA")) - commands.begin(),
                     std::ptrdiff_t(accept && readFirst ? Count(link.device, "F2") + Count(link.device, "FF") : 0));
        }
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.nst")}, QDir::Files);
        // Declined, or failed: no backup file is left. Otherwise exactly the expected file exists.
        if (!accept || !sent) {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(' ')));
        } else {
            QCOMPARE(files, QStringList{QFileInfo(expected).fileName()});
            QFile file(expected);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            // The backup holds the device's APN, neither the value typed afterwards nor the value
            // from the file.
            QVERIFY(saved.contains("030device.apn\r\n"));
            QVERIFY(!saved.contains("typed.apn") && !saved.contains("file.apn"));
        }
        if (sent) {
            // value(0) gives an empty string when no message was shown, so the check fails instead
            // of reading past the end.
            const QString message = m_prompts->texts(QStringLiteral("message")).value(0);
            QVERIFY(message.startsWith(TFirmwareUpdate::CompletionText()));
            // The closing message names the backup file only when one was made.
            QCOMPARE(message.contains(Text("FirmwareBackupSaved").arg(QDir::toNativeSeparators(expected))), accept);
        } else {
            const QStringList errors = m_prompts->texts(QStringLiteral("error"));
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().startsWith(Text("FirmwareBackupFailed")));
            // The reason may hold "%1", so only its text before that placeholder is compared. With
            // no placeholder, indexOf returns -1 and left(-1) keeps the whole text.
            const QString reason = Text(reasonKey.toLatin1().constData());
            QVERIFY2(errors.first().contains(reason.left(reason.indexOf(QLatin1String("%1")))),
                     qPrintable(errors.first()));
        }
        // The window's rules afterwards: Write only after a read; a read made for
        // the backup counts.
        QVERIFY(window.ReadBtn->isEnabled());
        // Write needs a read: every row but "file" read earlier, and a "file" row gains one only
        // when the backup's read got a code. Example: the cancelled row stays off.
        QCOMPARE(window.WriteBtn->isEnabled(), before != QLatin1String("file") || (accept && !typed.isNull()));
        QVERIFY(window.FirmwareTbs->StartBtn()->isEnabled());
    }

    // With the link closed there is no device to back up: nothing is offered,
    // and the transfer fails at once.
    void firmwareBackup_notOfferedWithTheLinkClosed() {
        // The firmware file is chosen while connected, and then the link is closed before Start is
        // clicked.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.FirmwareUpdate()->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 1));
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(!window.Connected());
        QVERIFY(window.FirmwareTbs->StartBtn()->isEnabled());
        m_prompts->shown.clear();
        link.device.clearRequests();
        window.FirmwareTbs->StartBtn()->click();
        // A single error and nothing else: no backup offer, no requests, and the window is not
        // left busy.
        QCOMPARE(m_prompts->texts(), QStringList{Text("NoConnectionToObject")});
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        QVERIFY(link.device.requests().empty());
        QVERIFY(!window.FirmwareTransferBusy());
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves in every language
    // what the safety of the pages looks like: the text SMS page read and then
    // after a reconnect, the question for a file of another model, the message
    // for a file that is no settings file, the success line after a write, and
    // the question before unsaved changes are discarded (the title with "*").
    // Message boxes are shown for real and drawn over the window, as the user
    // sees them.
    void pageSafetyScreenshots_whenRequested() {
        // Runs only when the variable names a folder. It uses real message boxes in place of the
        // scripted ones, in every language.
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        // Each answer is fixed: a foreign file is declined, unsaved changes are kept, the code
        // dialog gets the code, and both file dialogs return file.
        class ShowingPrompts final : public IPrompts {
        public:
            // Set before each command whose box is to be pictured.
            QString shot; // the file the next box is saved to
            void message(QWidget* parent, const QString& text) override {
                QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Nconfig"), text, QMessageBox::Ok, parent);
                save(box, parent);
            }
            void error(QWidget* parent, const QString& text) override { message(parent, text); }
            // Declines, so the foreign file leaves the pages as they were.
            bool confirm(QWidget* parent, const QString& text, TAnswer answer) override {
                save(*NewYesNoBox(parent, QStringLiteral("Nconfig"), text, answer), parent);
                return false;
            }
            bool systemYesNo(QWidget*, const QString&, const QString&, TAnswer) override { return false; }
            // Cancel keeps the unsaved changes and stops the read that asked.
            TKeepChanges saveDiscardCancel(QWidget* parent, const QString& text) override {
                save(*NewSaveDiscardCancelBox(parent, QStringLiteral("Nconfig"), text), parent);
                return TKeepChanges::Cancel;
            }
            int exec(QDialog& dialog) override { return Answer(QStringLiteral("1234"))(dialog); }
            QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return file; }
            QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return file; }
            QString file;

        private:
            // Shows the box without exec, waits, grabs the parent's window, darkens it with a
            // translucent fill, and draws the box centred over it. With no parent, a blank image
            // the size of the box is used.
            void save(QMessageBox& box, QWidget* parent) {
                box.show();
                QTest::qWait(100);
                QWidget* window = parent ? parent->window() : nullptr;
                QImage shot = window ? window->grab().toImage() : QImage(box.size(), QImage::Format_RGB32);
                QPainter painter(&shot);
                const QPixmap boxShot = box.grab();
                painter.fillRect(shot.rect(), QColor(0, 0, 0, 40));
                painter.drawPixmap((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
                painter.end();
                shot.save(this->shot);
            }
        } prompts;
        // SetPrompts takes effect for the whole application. The scope guard gives the scripted
        // prompts back even when a check fails.
        SetPrompts(&prompts);
        const auto restorePrompts = qScopeGuard([this] { SetPrompts(m_prompts.get()); });
        CreateTranslator();
        // A new link and window for each language, so every picture starts from the same read.
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            const QString prefix = folder + QStringLiteral("/i27-%1-").arg(language);
            DemoLink link;
            link.device.setValue("091", "37069870000");
            link.device.setValue("095", "1010");
            link.device.setValue("305", "006 Ann");
            link.device.setValue("410", "011 Back door");
            TMainFormFrm window;
            link.Attach(window);
            // The remember flag is set directly here, in place of the checkbox click used
            // elsewhere.
            window.Login().SetRememberAccessCode(true);
            window.Login().SetAccessCode(kCode);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QVERIFY(ClickAndWait(window.ReadBtn));
            window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("TextSMSreportingTvi")));
            QTest::qWait(50);
            window.grab().save(prefix + QStringLiteral("read.png"));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QTest::qWait(50);
            window.grab().save(prefix + QStringLiteral("reconnected.png"));

            prompts.file = m_dir.filePath(QStringLiteral("N05_site.nst"));
            QFile foreign(prompts.file);
            QVERIFY(foreign.open(QIODevice::WriteOnly));
            foreign.write(FactorySettingsFile(EmulatorFamily::N05));
            foreign.close();
            prompts.shot = prefix + QStringLiteral("foreign-file.png");
            // Opens the N05 file, which raises the declined question.
            window.OpenBtn->click();
            prompts.file = m_dir.filePath(QStringLiteral("README.md"));
            QFile text(prompts.file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("# Nconfig\n\nmake run\n");
            text.close();
            prompts.shot = prefix + QStringLiteral("not-a-settings-file.png");
            // Opens the text file, which raises the refusal message.
            window.OpenBtn->click();

            window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("GPRS&GSMreportingTvi")));
            QVERIFY(ClickAndWait(window.WriteBtn));
            QTest::qWait(50);
            window.grab().save(prefix + QStringLiteral("written.png"));
            window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("site.apn"));
            QTRY_VERIFY(window.windowTitle().endsWith(QStringLiteral(" *")));
            prompts.shot = prefix + QStringLiteral("unsaved-changes.png");
            // Raises the unsaved-changes box. Cancel stops the read, so a plain click is enough.
            window.ReadBtn->click();
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        }
        // Goes back to the first language, so later cases see the default texts.
        UseLanguage(Translator()->LanguageNames().value(0));
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves in every language the
    // backup's offer, the firmware page during the transfer that follows it and
    // the closing message, as real message boxes show them.
    void firmwareBackupScreenshots_whenRequested() {
        // Runs only when the variable names a folder. It pictures the backup offer, the transfer
        // and the closing message in every language.
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        // Message boxes shown for real, grabbed, then answered Yes.
        class ShowingPrompts final : public IPrompts {
        public:
            QString shotPrefix;
            void message(QWidget* parent, const QString& text) override {
                show(QMessageBox::NoIcon, parent, text, QMessageBox::Ok, QStringLiteral("done"));
            }
            void error(QWidget* parent, const QString& text) override {
                show(QMessageBox::Critical, parent, text, QMessageBox::Ok, QStringLiteral("error"));
            }
            // Answers Yes, so the backup is made before the transfer.
            bool confirm(QWidget* parent, const QString& text, TAnswer) override {
                show(QMessageBox::Question, parent, text, QMessageBox::Yes | QMessageBox::No,
                     QStringLiteral("backup-offer"));
                return true;
            }
            bool systemYesNo(QWidget*, const QString&, const QString&, TAnswer) override { return false; }
            TKeepChanges saveDiscardCancel(QWidget*, const QString&) override { return TKeepChanges::Cancel; }
            int exec(QDialog& dialog) override { return Answer(QStringLiteral("1234"))(dialog); }
            QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
            QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

        private:
            void show(QMessageBox::Icon icon, QWidget* parent, const QString& text,
                      QMessageBox::StandardButtons buttons, const QString& name) {
                QMessageBox box(icon, QStringLiteral("Nconfig"), text, buttons, parent);
                box.show();
                QTest::qWait(100);
                box.grab().save(shotPrefix + name + QStringLiteral(".png"));
            }
        } prompts;
        SetPrompts(&prompts);
        const auto restorePrompts = qScopeGuard([this] { SetPrompts(m_prompts.get()); });
        // HOME points at a temporary folder so the backup files land there. The guard restores it.
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
        CreateTranslator();
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            prompts.shotPrefix = folder + QStringLiteral("/i16-%1-").arg(language);
            DemoLink link;
            TMainFormFrm window;
            link.Attach(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            window.Login().SetAccessCode(kCode);
            // Selects the last top-level item of the tree.
            window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(
                window.MainTreeView->topLevelItemCount() - 1));
            window.FirmwareUpdate()->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 8));
            // Every reply up to the fortieth is delayed, so the gauge is seen passing through
            // values while the transfer is busy.
            for (int reply = 1; reply <= 40; ++reply)
                link.device.injectFault(EmulatorFault::Delay, reply, 80);
            bool saved = false;
            // Grabs the window when the gauge reaches 5 during the transfer. With the window as
            // context, the connection ends when the window is destroyed at the end of the
            // iteration.
            connect(window.FirmwareTbs->FirmwareUpdateGauge(), &QProgressBar::valueChanged, &window, [&](int value) {
                if (value == 5 && window.FirmwareTransferBusy())
                    saved = window.grab().save(prompts.shotPrefix + QStringLiteral("transfer.png"));
            });
            window.FirmwareTbs->StartBtn()->click();
            // Checked right after click, so Start must have run the whole transfer before click
            // returned.
            QVERIFY(saved);
        }
        UseLanguage(Translator()->LanguageNames().value(0));
    }

private:
    // A new instance for each case, created in init and dropped in cleanup.
    std::unique_ptr<TempSettings> m_settings;
    // Records every prompt and holds the queued answers. Cases inspect it through texts, of and
    // shown.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Created once for the test object and shared by every case and row, which is why some cases
    // remove their files first.
    QTemporaryDir m_dir;
};

// Supplies main, which creates the application object and runs every private slot as a case.
QTEST_MAIN(TestReadWriteWindow)
#include "tst_readwrite_window.moc"
