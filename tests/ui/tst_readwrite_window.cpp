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
#include "FirmwareBackup.h"
#include "FirmwareFile.h"
#include "FirmwareUpdate.h"
#include "IntEdit.h"
#include "Main.h"
#include "MaskEdit.h"
#include "N_Common.h"
#include "N_Language.h"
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
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

const std::string kCode = DeviceEmulator::kDefaultAccessCode; // typed "1234"

// The pages as the builders see them, and the status bar.
QByteArray Snapshot(TMainFormFrm& window) {
    QByteArray out;
    for (const TPacket& packet : BuildSettingsPackets(*window.Catalogue())) {
        for (const TPacketData& item : packet.Items)
            out += QByteArray::fromStdString(item.Id + "=" + item.Value + ";");
        out += '\n';
    }
    for (TStatusPanel* panel :
         {window.StatusDevPanel, window.StatusSNPanel, window.StatusVerPanel, window.StatusImeiPanel})
        out += panel->text().toUtf8() + '|';
    return out;
}

std::vector<std::string> Commands(const DeviceEmulator& device) {
    return device.requestCommands();
}

int Count(const DeviceEmulator& device, const std::string& command) {
    int n = 0;
    for (const std::string& c : device.requestCommands())
        n += c == command;
    return n;
}

// The access code dialog as the user answers it: what it offered, then the
// code typed and OK (or the dialog closed).
std::function<int(QDialog&)> Answer(const QString& typed, std::function<void(QDialog&)> look = {}) {
    return [typed, look](QDialog& dialog) {
        if (look)
            look(dialog);
        if (typed.isNull())
            return int(QDialog::Rejected);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        return dialog.result();
    };
}

} // namespace

class TestReadWriteWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        PacketTimeout = kDefaultPacketTimeout;
    }
    void cleanup() {
        PacketTimeout = kDefaultPacketTimeout;
        QTRY_VERIFY(WaitWindow() == nullptr);
        m_prompts.reset();
        m_settings.reset();
    }

    // ---- reading -------------------------------------------------------------------

    void readAfterConnect_withRememberedCode_readsWithoutAQuestion() {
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
        QCOMPARE(commands.at(1), std::string("F2"));
        QCOMPARE(link.device.requests().at(1).code, kCode);
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(m_prompts->shown.isEmpty());
        QVERIFY(window.WriteBtn->isEnabled());
        QVERIFY(window.Login().FullAccess());
        QCOMPARE(TreeKeys(window.MainTreeView).size(), 5);
        QVERIFY(window.ButtonsPnl->isEnabled() && window.MainPageControl->isEnabled());
    }

    void readKey_withoutRememberedCode_asksWithAnEmptyField() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.Login().SetAccessCode("555500"); // not remembered: not offered
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(!window.WriteBtn->isEnabled());
        QString offered = QStringLiteral("unset");
        bool remembered = true;
        bool waitWindowDuringQuestion = true;
        m_prompts->dialogScripts.push_back(Answer(QStringLiteral("1234"), [&](QDialog& dialog) {
            offered = dialog.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"))->text();
            remembered = dialog.findChild<QCheckBox*>(QStringLiteral("RememberChk"))->isChecked();
            waitWindowDuringQuestion = WaitWindow() != nullptr;
        }));

        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F7));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("AccessCodeFrm")});
        QCOMPARE(offered, QString());
        QVERIFY(!remembered);
        QVERIFY(!waitWindowDuringQuestion);
        QCOMPARE(Count(link.device, "F2"), 1);
        QCOMPARE(link.device.requests().at(1).code, kCode);
        QCOMPARE(window.Login().AccessCode(), kCode);
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(window.WriteBtn->isEnabled());
    }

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
        QCOMPARE(m_prompts->texts().mid(0, 3), (QStringList{QStringLiteral("AccessCodeFrm"), Text("ErrorWrongPassword"),
                                                            QStringLiteral("AccessCodeFrm")}));
        QCOMPARE(atSecondQuestion, before);
        QVERIFY(!waitWindowAtSecondQuestion);
        QVERIFY(Snapshot(window) != before);
        QVERIFY(window.WriteBtn->isEnabled());
        // The link's own report comes after the exchange, from the event loop.
        QTRY_VERIFY(m_prompts->texts(QStringLiteral("message")).contains(Text("ErrorReceivingPackets")));
    }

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
        QVERIFY(!window.WriteBtn->isEnabled());
        QVERIFY(window.ReadBtn->isEnabled());
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("AccessCodeFrm")});
    }

    void read_userLevelLoginOnN20Family_reducesTheTree() {
        DemoLink link;
        link.device.setValue("028", "5678"); // the installer code is another
        link.device.setValue("029", "0000"); // and the user may not see text SMS reporting
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(!window.Login().FullAccess());
        QCOMPARE(TreeKeys(window.MainTreeView), (QStringList{"MainTvi", "SettingsTvi", "FirmwareTvi"}));
        QVERIFY(window.WriteBtn->isEnabled());

        // With the installer code the whole tree comes back.
        link.device.setValue("028", "1234");
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(window.Login().FullAccess());
        QCOMPARE(TreeKeys(window.MainTreeView).size(), 5);
    }

    // A failed read leaves every page as it was and the wait window goes.
    void failedRead_changesNothing_data() {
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
        PacketTimeout = 300;
        QVERIFY(link.device.injectFault(fault.toStdString(), 3)); // the third packet of the read
        QVERIFY(ClickAndWait(window.ReadBtn));
        QCOMPARE(m_prompts->texts(QStringLiteral("message")).first(), Text(key.toLatin1().constData()));
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList{QStringLiteral("AccessCodeFrm")});
        QCOMPARE(Snapshot(window), before);
        QCOMPARE(window.Connected(), connectedAfter);
        QVERIFY(!window.WriteBtn->isEnabled());
        QCOMPARE(window.ReadBtn->isEnabled(), connectedAfter);
        QVERIFY(window.ButtonsPnl->isEnabled() && window.MainTreeView->isEnabled());
        QCOMPARE(window.DataComm()->State, TCommState::Idle);
    }

    // A function key pressed (or the compare or provisioning chosen from the
    // menu) while a read waits for the device does nothing.
    void functionKeysDuringARead_startNothing() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        link.device.clearRequests();
        link.device.injectFault(EmulatorFault::Delay, 2, 150);
        bool pressed = false;
        QTimer::singleShot(50, &window, [&] {
            pressed = WaitWindow() != nullptr;
            for (Qt::Key key : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F11})
                QTest::keyClick(window.MainTreeView, key);
            // The menu bar stays usable beside the wait window.
            window.CompareWithFileMenuMmi->trigger();
            window.ProvisionMenuMmi->trigger();
        });
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(pressed);
        QCOMPARE(Count(link.device, "F2"), 1);
        QCOMPARE(Count(link.device, "F4"), 0);
        QCOMPARE(Count(link.device, "F5"), 0);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    // ---- writing -------------------------------------------------------------------

    void write_sendsTheEditedPages() {
        DemoLink link;
        link.device.setGroup(5, {}); // no special event codes: that group is not sent
        TMainFormFrm window;
        link.Attach(window);
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("apn.example"));
        window.show();
        window.DebugPanel->show(); // the diagnostic log gets the write's timing
        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F6));
        QCOMPARE(link.device.value("030"), std::optional<std::string>("apn.example"));
        std::vector<int> numbers;
        for (const EmulatorRequest& request : link.device.requests())
            if (request.parsed && request.packet.Command == "F4") {
                QCOMPARE(int(request.packet.PacketCount), 6);
                numbers.push_back(request.packet.PacketNumber);
            }
        QVERIFY(!numbers.empty() && numbers.front() == 1);
        QVERIFY(std::find(numbers.begin(), numbers.end(), 6) == numbers.end());
        const QStringList debug = window.DebugMemo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(debug.filter(QRegularExpression(QStringLiteral("^1 packet write time: \\d+$"))).size(), 1);
        QCOMPARE(debug.filter(QRegularExpression(QStringLiteral("^Total settings write time: \\d+$"))).size(), 1);
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList());
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList()); // no question on the first attempt
        QVERIFY(window.WriteBtn->isEnabled());
        QVERIFY(window.ButtonsPnl->isEnabled());
    }

    void write_refusedField_isShownWithTheFocus_data() {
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
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(3)); // Settings
        auto* edit = window.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setText(value);
        link.device.clearRequests();

        QVERIFY(ClickAndWait(window.WriteBtn));
        QCOMPARE(m_prompts->texts(kind), QStringList{Text(key.toLatin1().constData())});
        QCOMPARE(window.MainPageControl->currentWidget()->objectName(), page);
        QCOMPARE(PageForSectionKey(SectionKey(window.MainTreeView->currentItem())), page); // marked in the tree
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(edit));
        QCOMPARE(edit->text(), value);
        if (field == QLatin1String("AccessCodeEdt"))
            QCOMPARE(edit->selectedText(), value);
        QVERIFY(link.device.requests().empty());
    }

    // ---- restore -------------------------------------------------------------------

    void restore_yesRestores_noSendsNothing_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void restore_yesRestores_noSendsNothing() {
        QFETCH(bool, yes);
        DemoLink link;
        link.device.setValue("030", "custom.apn");
        TMainFormFrm window;
        link.Attach(window);
        window.Login().SetAccessCode(kCode); // in force, not remembered: the restore does not ask
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.MainTbs->RestoreBtn()->isEnabled());
        QVERIFY(!window.WriteBtn->isEnabled());
        link.device.clearRequests();
        m_prompts->confirmAnswers = {yes};
        QVERIFY(KeyAndWait(window.MainTreeView, Qt::Key_F11));
        QCOMPARE(m_prompts->texts(QStringLiteral("systemYesNo")), QStringList{Text("ConfirmReset")});
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList());
        if (!yes) {
            QVERIFY(link.device.requests().empty());
            QVERIFY(!window.WriteBtn->isEnabled());
            return;
        }
        QCOMPARE(Commands(link.device).front(), std::string("F5"));
        QCOMPARE(link.device.requests().front().code, kCode);
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(window.WriteBtn->isEnabled());
    }

    // ---- hidden test buttons -------------------------------------------------------

    void testButtons_statusAndReadWithTheTestCode() {
        DemoLink link;
        link.device.setAccessCode(TConfigurationFlow::kTestAccessCode);
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.Button3->click();
        QCOMPARE(Commands(link.device).at(1), std::string("F2"));
        QCOMPARE(link.device.requests().at(1).code, std::string(TConfigurationFlow::kTestAccessCode));
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QStringLiteral("internet"));
        QVERIFY(m_prompts->shown.isEmpty());

        PacketTimeout = 200;
        link.device.setSilent(true);
        window.Button1->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList{QStringLiteral("Can not get status")});

        // The third opens the port behind the window's back: its state stays.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(!window.MainComPort()->IsOpen());
        window.Button2->click();
        QVERIFY(window.MainComPort()->IsOpen());
        QVERIFY(!window.Connected());
        QVERIFY(!window.ReadBtn->isEnabled());
        QCOMPARE(window.DataComm()->LinkMode, TLinkMode::Serial);
    }

    // ---- over the serial port ------------------------------------------------------

    void pseudoTerminal_readWriteThenUnplugDuringARead() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        DeviceEmulator device(EmulatorFamily::N20D);
        TPtyEmulatorServer server(device);
        QVERIFY(server.Open());
        TMainFormFrm window;
        window.MainComPort()->SetPortName(server.PortPath());
        window.MainTbs->SaveAccessCodeChk()->click();
        window.Login().SetAccessCode(kCode);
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
        device.injectFault(EmulatorFault::Delay, 2, 300);
        server.OnRequest = [&](const EmulatorRequest&) {
            if (device.requests().size() == 2)
                QTimer::singleShot(0, &server, [&] { server.Unplug(); });
        };
        m_prompts->shown.clear();
        QVERIFY(ClickAndWait(window.ReadBtn));
        QCOMPARE(m_prompts->texts(QStringLiteral("message")).first(), Text("NoConnectionToObject"));
        QCOMPARE(Snapshot(window), before);
        QVERIFY(!window.Connected());
        QVERIFY(!window.ReadBtn->isEnabled() && !window.WriteBtn->isEnabled());
        QVERIFY(window.ButtonsPnl->isEnabled());
        QTRY_VERIFY(m_prompts->texts(QStringLiteral("message")).contains(Text("PortLost")));
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves pictures of a read as
    // the user sees it (the code question, the wait window, the pages read, a
    // refused field) for a look by eye.
    void readWriteScreenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        m_prompts->dialogScripts.push_back([&](QDialog& dialog) {
            dialog.show();
            QTest::qWait(100);
            dialog.grab().save(folder + QStringLiteral("/read-question.png"));
            return Answer(QStringLiteral("1234"))(dialog);
        });
        link.device.injectFault(EmulatorFault::Delay, 3, 400);
        QTimer::singleShot(250, &window, [&] {
            window.grab().save(folder + QStringLiteral("/read-waiting.png"));
            if (WaitWindow())
                WaitWindow()->grab().save(folder + QStringLiteral("/read-wait-window.png"));
        });
        QVERIFY(ClickAndWait(window.ReadBtn));
        QTest::qWait(50);
        window.grab().save(folder + QStringLiteral("/read-main.png"));
        window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(1));
        QTest::qWait(50);
        window.grab().save(folder + QStringLiteral("/read-reporting.png"));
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
    void firmwareBackup_offeredBeforeTheFirstPacket() {
        QFETCH(QString, before);
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(bool, blockFolder);
        QFETCH(QString, reasonKey);
        // The user's documents folder, for this test only.
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const auto restoreEnvironment = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            if (savedConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedConfig);
        });
        const QString folder = TFirmwareBackup::DefaultFolder();
        QVERIFY2(folder.startsWith(home.path()), qPrintable(folder));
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
        window.Login().SetAccessCode(kCode);
        if (before == QLatin1String("file")) {
            // The pages filled from a settings file, as Open does.
            window.Catalogue()->DispatchReply("F3", {{"030", "file.apn"}});
        } else {
            m_prompts->dialogScripts.push_back(Answer(QStringLiteral("1234")));
            QVERIFY(ClickAndWait(window.ReadBtn));
            if (before == QLatin1String("reconnected")) {
                QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
                QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
                QVERIFY(window.Connected());
            }
        }
        // Typed after the read: the backup holds the device's value, not this.
        window.GPRSGSMReportingTbs->APNedt()->setText(QStringLiteral("typed.apn"));
        const bool readFirst = before != QLatin1String("read");
        QDialog* dialogSeen = nullptr;
        bool busyDuringRead = false;
        if (readFirst)
            m_prompts->dialogScripts.push_back(Answer(typed, [&](QDialog& dialog) {
                dialogSeen = &dialog;
                busyDuringRead = window.FirmwareTransferBusy() && !window.ReadBtn->isEnabled() &&
                                 !window.FirmwareTbs->StartBtn()->isEnabled();
            }));
        QCOMPARE(window.FirmwareUpdate()->SelectFirmwareFile(
                     WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2)),
                 TFirmwareUpdate::TChoice::Accepted);
        m_prompts->shown.clear();
        m_prompts->confirmAnswers = {accept};
        link.device.clearRequests();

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
        QVERIFY(!window.FirmwareTransferBusy());

        const std::vector<std::string> commands = Commands(link.device);
        const bool sent = reasonKey.isEmpty();
        QCOMPARE(Count(link.device, "F2"), accept && readFirst && !typed.isNull() ? 1 : 0);
        QCOMPARE(dialogSeen != nullptr, accept && readFirst);
        QCOMPARE(busyDuringRead, accept && readFirst);
        QCOMPARE(Count(link.device, "FA"), sent ? 1 : 0);
        QCOMPARE(int(link.device.firmwarePackets().size()), sent ? 2 : 0);
        if (sent) {
            // The read, if any, before the start request.
            QCOMPARE(std::find(commands.begin(), commands.end(), std::string("FA")) - commands.begin(),
                     std::ptrdiff_t(accept && readFirst ? Count(link.device, "F2") + Count(link.device, "FF") : 0));
        }
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.nst")}, QDir::Files);
        if (!accept || !sent) {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(' ')));
        } else {
            QCOMPARE(files, QStringList{QFileInfo(expected).fileName()});
            QFile file(expected);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            QVERIFY(saved.contains("030device.apn\r\n"));
            QVERIFY(!saved.contains("typed.apn") && !saved.contains("file.apn"));
        }
        if (sent) {
            const QString message = m_prompts->texts(QStringLiteral("message")).value(0);
            QVERIFY(message.startsWith(TFirmwareUpdate::CompletionText()));
            QCOMPARE(message.contains(Text("FirmwareBackupSaved").arg(QDir::toNativeSeparators(expected))), accept);
        } else {
            const QStringList errors = m_prompts->texts(QStringLiteral("error"));
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().startsWith(Text("FirmwareBackupFailed")));
            const QString reason = Text(reasonKey.toLatin1().constData());
            QVERIFY2(errors.first().contains(reason.left(reason.indexOf(QLatin1String("%1")))),
                     qPrintable(errors.first()));
        }
        // The window's rules afterwards: Write only after a read; a read made for
        // the backup counts.
        QVERIFY(window.ReadBtn->isEnabled());
        QCOMPARE(window.WriteBtn->isEnabled(), before != QLatin1String("file") || (accept && !typed.isNull()));
        QVERIFY(window.FirmwareTbs->StartBtn()->isEnabled());
    }

    // With the link closed there is no device to back up: nothing is offered,
    // and the transfer fails at once.
    void firmwareBackup_notOfferedWithTheLinkClosed() {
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
        QCOMPARE(m_prompts->texts(), QStringList{Text("NoConnectionToObject")});
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        QVERIFY(link.device.requests().empty());
        QVERIFY(!window.FirmwareTransferBusy());
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves in every language the
    // backup's offer, the firmware page during the transfer that follows it and
    // the closing message, as real message boxes show them.
    void firmwareBackupScreenshots_whenRequested() {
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
            bool confirm(QWidget* parent, const QString& text) override {
                show(QMessageBox::Question, parent, text, QMessageBox::Yes | QMessageBox::No,
                     QStringLiteral("backup-offer"));
                return true;
            }
            bool systemYesNo(QWidget*, const QString&, const QString&) override { return false; }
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
            window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(
                window.MainTreeView->topLevelItemCount() - 1));
            window.FirmwareUpdate()->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 8));
            for (int reply = 1; reply <= 40; ++reply)
                link.device.injectFault(EmulatorFault::Delay, reply, 80);
            bool saved = false;
            connect(window.FirmwareTbs->FirmwareUpdateGauge(), &QProgressBar::valueChanged, &window, [&](int value) {
                if (value == 5 && window.FirmwareTransferBusy())
                    saved = window.grab().save(prompts.shotPrefix + QStringLiteral("transfer.png"));
            });
            window.FirmwareTbs->StartBtn()->click();
            QVERIFY(saved);
        }
        UseLanguage(Translator()->LanguageNames().value(0));
    }

private:
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestReadWriteWindow)
#include "tst_readwrite_window.moc"
