// The main window shell: start-up state, preferences, section tree, function
// keys, the connection to the demo device, deferred messages, the debug parse
// path and the language switch.

#include "Catalogue.h"
#include "ComPort.h"
#include "ComPortPty.h"
#include "Connections.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "FirmwareFile.h"
#include "FirmwareInfo.h"
#include "FirmwareUpdate.h"
#include "IntEdit.h"
#include "Main.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "N_WaitForm.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageFirmware.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "ScriptedPrompts.h"
#include "SectionTree.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "ShortcutFilter.h"
#include "SpinEdit.h"
#include "StatusPanel.h"
#include "TempSettings.h"
#include "TextCodec.h"
#include "Texts.h"
#include "WriteWarnings.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

Q_DECLARE_METATYPE(FirmwareAnswer)

namespace {

// The preferences key the window reads at start and writes at exit. The exit tests check whether
// it exists to learn whether anything was written.
const QString kKey = QStringLiteral("Software\\Nconfig");

// The controls a firmware transfer locks: every command and the settings page.
QList<QWidget*> LockedDuringTransfer(TMainFormFrm& window) {
    // Each entry is a widget, so the list can hold the whole settings page as well as buttons. The
    // transfer test uses it twice: it collects any entry still enabled, and it puts click spies on
    // the entries that qobject_cast accepts as buttons. The settings page is skipped for spying,
    // since it is no button.
    return {window.ConnectDisconnectBtn,
            window.ReadBtn,
            window.OpenLastBtn,
            window.WriteBtn,
            window.OpenBtn,
            window.SaveBtn,
            window.StatusBtn,
            window.MainTbs->RestoreBtn(),
            window.FirmwareTbs->StartBtn(),
            window.FirmwareTbs->BrowseFirmFileBtn(),
            window.ComportTbs};
}

} // namespace

// Each test builds its own TMainFormFrm. Fresh preferences and scripted prompts come from init().
// m_dir is one temporary folder that outlives every test of the object, so a test that relies on a
// file being absent removes it first.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // A new TempSettings per test keeps one test's preferences out of the next. ScriptedPrompts
    // records every box, question and file dialog instead of showing it. Tests read what was asked
    // through shown, texts(kind) and of(kind), and they script answers through fileNames,
    // confirmAnswers and keepChangesAnswers.
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }
    // The prompts go first, the reverse of the order init() made them in, so the preferences
    // outlast anything the prompt recorder still holds.
    void cleanup() {
        m_prompts.reset();
        m_settings.reset();
    }

    // With no preferences key at all, the window starts with the five top-level sections in this
    // order and Main current. It starts disconnected, with only Connect, Open and Save usable. The
    // default code 817260 is not remembered and the port is COM40.
    void firstStart_showsFiveSectionsMainSelectedAndNoLinkCommands() {
        TMainFormFrm window;
        QCOMPARE(TreeKeys(window.MainTreeView),
                 QStringList({"MainTvi", "GPRS&GSMreportingTvi", "TextSMSreportingTvi", "SettingsTvi",
                              "FirmwareTvi"}));
        QCOMPARE(SectionKey(window.MainTreeView->currentItem()), QStringLiteral("MainTvi"));
        QCOMPARE(window.MainPageControl->currentWidget(), static_cast<QWidget*>(window.MainTbs));
        QVERIFY(window.ConnectedLab->text().isEmpty());
        QVERIFY(!window.ReadBtn->isEnabled());
        QVERIFY(!window.WriteBtn->isEnabled());
        QVERIFY(!window.OpenLastBtn->isEnabled());
        QVERIFY(!window.StatusBtn->isEnabled());
        QVERIFY(!window.FirmwareTbs->StartBtn()->isEnabled());
        QVERIFY(!window.MainTbs->RestoreBtn()->isEnabled());
        QVERIFY(window.ConnectDisconnectBtn->isEnabled());
        QVERIFY(window.OpenBtn->isEnabled());
        QVERIFY(window.SaveBtn->isEnabled());
        QVERIFY(!window.StatusBtn->isVisibleTo(&window));
        QVERIFY(!window.DebugPanel->isVisibleTo(&window));
        // 817260 is the code expected whenever nothing remembered applies. The exit test expects
        // the same code at the next start when the remember flag was off.
        QCOMPARE(window.Login().AccessCode(), std::string("817260"));
        QVERIFY(!window.Login().Remember());
        QCOMPARE(window.MainComPort()->PortName(), QStringLiteral("COM40"));
        QCOMPARE(window.FirmwareTbs->PacketTimeoutSpn()->value(), PacketTimeout);
        // The global DataCommunication() points at this window's object while the window lives. A
        // later test checks that it is null once the window is destroyed.
        QVERIFY(DataCommunication() == window.DataComm());
        QCOMPARE(window.TextSMSreportingTbs->SendSMSTypeCmb()->count(), 2);
        QCOMPARE(window.windowTitle(), Lookup(QStringLiteral("MainForm")));
    }

    void window_hasFixedClientAreaWithoutMaximise() {
        TMainFormFrm window;
        // Equal minimum and maximum sizes pin the window to one size. Together with the missing
        // maximise hint, the user can only minimise it.
        QCOMPARE(window.centralWidget()->size(), QSize(847, 591));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(window.ButtonsPnl->height(), 33);
        QCOMPARE(window.MainTreeView->width(), 193);
        // The stack holds more pages than the tree's five top-level sections. Section keys that
        // are not in the default tree, such as Users&ZonesTvi or GPRSTvi, still select pages of
        // their own.
        QCOMPARE(window.MainPageControl->count(), 12);
    }

    // Preferences change through clicks, and the window is destroyed at the end of the inner
    // scope. Because no key existed at start, exit writes nothing, not even the remember flag the
    // click set.
    void exitWithoutKey_writesNothing() {
        {
            TMainFormFrm window;
            window.MainTbs->SaveAccessCodeChk()->click();
            window.MainTbs->ReadAfterConnectChk()->click();
            QVERIFY(window.Login().Remember());
        }
        // The check runs after the inner scope, so the window's destructor, which writes at exit,
        // has already run.
        QVERIFY(!SettingsStore::keyExists(kKey));
    }

    // With remember on, the code typed in the window (432100) is stored and restored. With it off,
    // the 111100 already stored stays in the preferences untouched. The next start still ignores
    // it and falls back to 817260.
    void exitWithKey_storesRememberedCodeOnlyWhenRemembered_data() {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<std::string>("codeAtNextStart");
        QTest::newRow("remember on") << true << QStringLiteral("432100") << std::string("432100");
        QTest::newRow("remember off") << false << QStringLiteral("111100") << std::string("817260");
    }
    void exitWithKey_storesRememberedCodeOnlyWhenRemembered() {
        QFETCH(bool, remember);
        QFETCH(QString, storedCode);
        QFETCH(std::string, codeAtNextStart);
        // Seeding the code also creates the key, so exit writes its preferences. In the
        // remember-off row it shows that exit leaves an earlier stored code in place instead of
        // clearing it.
        QVERIFY(
            SettingsStore::writeString(kKey, QStringLiteral("AccessCode"), QStringLiteral("111100"), true));
        {
            TMainFormFrm window;
            // click() toggles and goes through the window's handler, which updates the login's
            // remember flag. It is only sent when the box disagrees with the wanted state, since a
            // second click would undo the first.
            if (remember != window.MainTbs->SaveAccessCodeChk()->isChecked())
                window.MainTbs->SaveAccessCodeChk()->click();
            window.Login().SetAccessCode("432100");
            // Here setChecked is used rather than a click. The stored value must still read true,
            // so exit takes the checkbox's state as it stands.
            window.MainTbs->ReadAfterConnectChk()->setChecked(true);
        }
        QCOMPARE(SettingsStore::readBool(kKey, QStringLiteral("Remember")), std::optional<bool>(remember));
        QCOMPARE(SettingsStore::readBool(kKey, QStringLiteral("ReadAfterConnect")),
                 std::optional<bool>(true));
        QCOMPARE(SettingsStore::readString(kKey, QStringLiteral("AccessCode")),
                 std::optional<QString>(storedCode));

        // A second window reads what the first one wrote. The remember flag, the checkbox and the
        // access code must all match the row.
        TMainFormFrm next;
        QCOMPARE(next.Login().Remember(), remember);
        QCOMPARE(next.MainTbs->SaveAccessCodeChk()->isChecked(), remember);
        QVERIFY(next.MainTbs->ReadAfterConnectChk()->isChecked());
        QCOMPARE(next.Login().AccessCode(), codeAtNextStart);
    }

    // Rows pair a model, an access level and the Text SMS right. A user on N20D loses both
    // reporting sections unless the right brings back Text SMS. A user on N3 keeps Text SMS
    // without the right. Full access on N20D shows all five sections.
    void rebuildTree_followsAccessLevelModelAndTextSmsRight_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("textSmsRight");
        QTest::addColumn<QStringList>("keys");
        const QStringList all{"MainTvi", "GPRS&GSMreportingTvi", "TextSMSreportingTvi", "SettingsTvi",
                              "FirmwareTvi"};
        QTest::newRow("N20D user without right")
            << "Dev: N20D" << false << false << QStringList({"MainTvi", "SettingsTvi", "FirmwareTvi"});
        QTest::newRow("N20D user with right")
            << "Dev: N20D" << false << true
            << QStringList({"MainTvi", "TextSMSreportingTvi", "SettingsTvi", "FirmwareTvi"});
        QTest::newRow("N20D full") << "Dev: N20D" << true << false << all;
        QTest::newRow("N3 user") << "Dev: N3" << false << false
                                 << QStringList(
                                        {"MainTvi", "TextSMSreportingTvi", "SettingsTvi", "FirmwareTvi"});
    }
    void rebuildTree_followsAccessLevelModelAndTextSmsRight() {
        QFETCH(QString, model);
        QFETCH(bool, full);
        QFETCH(bool, textSmsRight);
        QFETCH(QStringList, keys);
        TMainFormFrm window;
        // The model text and the checkbox are set before SetAccessLevel because the tree is
        // rebuilt when the level is set, and the rebuild reads both.
        window.StatusDevPanel->setText(model);
        window.ComportTbs->TextSMSReportingChk()->setChecked(textSmsRight);
        window.Login().SetAccessLevel(full);
        QCOMPARE(TreeKeys(window.MainTreeView), keys);
        // Each section's caption is the translated text of its own key, checked position by
        // position against the expected keys.
        for (int i = 0; i < window.MainTreeView->topLevelItemCount(); ++i)
            QCOMPARE(window.MainTreeView->topLevelItem(i)->text(0), Lookup(keys.at(i)));
    }

    // Among N20 family models, only the N20D row with 123400 expects full access; NF20 and N20D
    // with 817260 get user access. N3 and an empty model text expect full access whatever the
    // code.
    void accessLevelRule_givesUserAccessOnlyForN20FamilyWithoutInstallerCode_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<std::string>("code");
        QTest::addColumn<bool>("full");
        QTest::newRow("N20D installer code") << "Dev: N20D" << std::string("123400") << true;
        QTest::newRow("N20D other code") << "Dev: N20D" << std::string("817260") << false;
        QTest::newRow("NF20 other code") << "Dev: NF20" << std::string("817260") << false;
        QTest::newRow("N3 other code") << "Dev: N3" << std::string("817260") << true;
        QTest::newRow("no device") << "" << std::string("817260") << true;
    }
    void accessLevelRule_givesUserAccessOnlyForN20FamilyWithoutInstallerCode() {
        QFETCH(QString, model);
        QFETCH(std::string, code);
        QFETCH(bool, full);
        TMainFormFrm window;
        window.StatusDevPanel->setText(model);
        // The second access code field holds 1234 in every row. Only the installer-code row's code
        // 123400 begins with these digits.
        window.MainTbs->AccessCode2Edt()->setText(QStringLiteral("1234"));
        window.Login().SetAccessCode(code);
        // ApplyAccessLevel is called directly, so the rule is evaluated once. Both the login's
        // FullAccess flag and the presence of the GPRS&GSM reporting section must agree with the
        // row.
        window.ApplyAccessLevel();
        QCOMPARE(window.Login().FullAccess(), full);
        QCOMPARE(NodeOf(window.MainTreeView, QStringLiteral("GPRS&GSMreportingTvi")) != nullptr, full);
    }

    // The access level of a login: the tree first, then the pages' controls.
    void accessLevel_rebuildsTheTreeAndAppliesItselfToThePages() {
        // Before any model is known, the window already prepared the pages: 16 rows in the users'
        // names grid and two entries in In1Cmb.
        TMainFormFrm window;
        // Prepared for no model while the window was created.
        QCOMPARE(window.TextSMSreportingTbs->NamesPanel()->UsersNamesGrd()->rowCount(), 16);
        QCOMPARE(window.MainTbs->In1Cmb()->count(), 2);
        window.StatusDevPanel->setText(QStringLiteral("Dev: N20D"));
        // Shown as part of its page, whichever page is current.
        const QList<QPair<QWidget*, QWidget*>> installers{
            {window.MainTbs->AccessCodeEdt(), window.MainTbs},
            {window.MainTbs->AccessCode2Edt(), window.MainTbs},
            {window.MainTbs->GPRSPingTimeSpn(), window.MainTbs},
            {window.ComportTbs->CMSPhonesGrd(), window.ComportTbs}};
        // The user level removes the two reporting sections and hides the installer's controls.
        // isVisibleTo(page) checks them against their own page, so the result does not depend on
        // which page happens to be current.
        window.Login().SetAccessLevel(false);
        QCOMPARE(TreeKeys(window.MainTreeView), QStringList({"MainTvi", "SettingsTvi", "FirmwareTvi"}));
        for (const auto& [control, page] : installers)
            QVERIFY2(!control->isVisibleTo(page), qPrintable(control->objectName()));
        // Back at full access, the tree regains all five sections and the same controls are
        // visible again within their pages.
        window.Login().SetAccessLevel(true);
        QCOMPARE(TreeKeys(window.MainTreeView).size(), 5);
        for (const auto& [control, page] : installers)
            QVERIFY2(control->isVisibleTo(page), qPrintable(control->objectName()));
    }

    // Text SMS is selected first. The N20D user rebuild removes it, since the right checkbox is
    // off by default, so the selection falls back to Main and its page. Firmware survives the
    // later full-access rebuild and stays selected.
    void rebuildTree_keepsSurvivingSectionAndFallsBackToMain() {
        TMainFormFrm window;
        window.MainTreeView->setCurrentItem(
            NodeOf(window.MainTreeView, QStringLiteral("TextSMSreportingTvi")));
        QCOMPARE(window.MainPageControl->currentWidget(), static_cast<QWidget*>(window.TextSMSreportingTbs));

        window.StatusDevPanel->setText(QStringLiteral("Dev: N20D"));
        window.Login().SetAccessLevel(false);
        QCOMPARE(SectionKey(window.MainTreeView->currentItem()), QStringLiteral("MainTvi"));
        QCOMPARE(window.MainPageControl->currentWidget(), static_cast<QWidget*>(window.MainTbs));

        window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("FirmwareTvi")));
        window.Login().SetAccessLevel(true);
        QCOMPARE(SectionKey(window.MainTreeView->currentItem()), QStringLiteral("FirmwareTvi"));
        QCOMPARE(window.MainPageControl->currentWidget(), static_cast<QWidget*>(window.FirmwareTbs));
    }

    // PageForSectionKey maps a key to a page's object name. An unknown key maps to EmptyTbs. The
    // group key ReportingTvi maps to an empty name, meaning it has no page of its own.
    void sectionKeys_showTheirPages_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("main") << "MainTvi"
                              << "MainTbs";
        QTest::newRow("reporting") << "GPRS&GSMreportingTvi"
                                   << "GPRSGSMReportingTbs";
        QTest::newRow("text sms") << "TextSMSreportingTvi"
                                  << "TextSMSreportingTbs";
        QTest::newRow("settings") << "SettingsTvi"
                                  << "ComportTbs";
        QTest::newRow("firmware") << "FirmwareTvi"
                                  << "FirmwareTbs";
        QTest::newRow("users") << "Users&ZonesTvi"
                               << "UsersZonesTbs";
        QTest::newRow("input output") << "InputOutputTvi"
                                      << "InputOutputTbs";
        QTest::newRow("unknown") << "SomethingTvi"
                                 << "EmptyTbs";
        QTest::newRow("group node") << "ReportingTvi"
                                    << "";
    }
    void sectionKeys_showTheirPages() {
        QFETCH(QString, key);
        QFETCH(QString, page);
        // The mapping is checked on its own first, then through a node appended to the live tree.
        // For the group key, which has no children here, the page current at start (MainTbs) must
        // stay.
        QCOMPARE(PageForSectionKey(key), page);
        TMainFormFrm window;
        // The item is created with the tree as parent, so the tree owns it and frees it with the
        // window.
        auto* node = new QTreeWidgetItem(window.MainTreeView);
        node->setData(0, Qt::UserRole, key);
        window.MainTreeView->setCurrentItem(node);
        const QString shown = window.MainPageControl->currentWidget()->objectName();
        QCOMPARE(shown, page.isEmpty() ? QStringLiteral("MainTbs") : page);
    }

    // A group node with one child hands the selection to that child, and the child's page is
    // shown. A node with no key moves neither the page nor the selection away from that node's
    // absence of a page.
    void nodeWithoutPage_selectsFirstChildOrChangesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("childKey");
        QTest::addColumn<QString>("shownKey");
        QTest::addColumn<QString>("page");
        QTest::newRow("group node selects its first child") << "ReportingTvi"
                                                            << "GPRSTvi"
                                                            << "GPRSTvi"
                                                            << "GPRSTbs";
        QTest::newRow("node without key changes nothing") << ""
                                                          << ""
                                                          << ""
                                                          << "FirmwareTbs";
    }
    void nodeWithoutPage_selectsFirstChildOrChangesNothing() {
        QFETCH(QString, key);
        QFETCH(QString, childKey);
        QFETCH(QString, shownKey);
        QFETCH(QString, page);
        TMainFormFrm window;
        // Starting on Firmware, not Main, makes "changes nothing" visible: the expected page in
        // the keyless row is FirmwareTbs.
        window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("FirmwareTvi")));
        auto* node = new QTreeWidgetItem(window.MainTreeView);
        if (!key.isEmpty())
            node->setData(0, Qt::UserRole, key);
        if (!childKey.isEmpty())
            (new QTreeWidgetItem(node))->setData(0, Qt::UserRole, childKey);
        window.MainTreeView->setCurrentItem(node);
        QCOMPARE(SectionKey(window.MainTreeView->currentItem()), shownKey);
        QCOMPARE(window.MainPageControl->currentWidget()->objectName(), page);
        // MainTreeViewChange accepts a null item and leaves the page where it was.
        window.MainTreeViewChange(nullptr);
        QCOMPARE(window.MainPageControl->currentWidget()->objectName(), page);
    }

    void clickBelowTheNodes_keepsTheSectionHighlighted() {
        TMainFormFrm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* viewport = window.MainTreeView->viewport();
        // The click lands 5 pixels above the bottom of the viewport, below the five section rows.
        // The current item must stay Main and remain selected, not lose its highlight.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
        QCOMPARE(SectionKey(window.MainTreeView->currentItem()), QStringLiteral("MainTvi"));
        QVERIFY(window.MainTreeView->currentItem()->isSelected());
        QCOMPARE(window.MainPageControl->currentWidget(), static_cast<QWidget*>(window.MainTbs));
    }

    // Clearing the port selector to index -1 and then selecting Settings shows that the page
    // refills the selector from the port in use, here the demo device's name.
    void settingsSection_showsPortInUse() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.ComportTbs->ComportPortCmb()->setCurrentIndex(-1);
        window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("SettingsTvi")));
        QCOMPARE(window.ComportTbs->ComportPortCmb()->currentText(), kDemoPortName);
    }

    // Each key gets an enabled and a disabled row. F2 and F8 both drive ConnectDisconnectBtn. The
    // row name derives the F-number from the key code: Qt::Key_F9 - Qt::Key_F1 + 1 gives 9,
    // because Qt numbers the function keys consecutively.
    void functionKeys_clickOnlyEnabledButtons_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        const struct {
            int key;
            const char* button;
        } keys[] = {{Qt::Key_F2, "ConnectDisconnectBtn"},
                    {Qt::Key_F8, "ConnectDisconnectBtn"},
                    {Qt::Key_F3, "OpenBtn"},
                    {Qt::Key_F4, "OpenLastBtn"},
                    {Qt::Key_F5, "SaveBtn"},
                    {Qt::Key_F6, "WriteBtn"},
                    {Qt::Key_F7, "ReadBtn"},
                    {Qt::Key_F9, "StartBtn"},
                    {Qt::Key_F11, "RestoreBtn"}};
        for (const auto& k : keys) {
            QTest::addRow("F%d %s enabled", k.key - Qt::Key_F1 + 1, k.button)
                << k.key << QString::fromLatin1(k.button) << true;
            QTest::addRow("F%d %s disabled", k.key - Qt::Key_F1 + 1, k.button)
                << k.key << QString::fromLatin1(k.button) << false;
        }
    }
    // The key goes to the tree view, not to the button, so a window-wide key handling must route
    // it. A disabled button must get no click at all.
    void functionKeys_clickOnlyEnabledButtons() {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        TMainFormFrm window;
        // findChild searches recursively, so StartBtn and RestoreBtn are found inside their pages
        // by object name.
        auto* target = window.findChild<QPushButton*>(button);
        QVERIFY(target);
        // Keep the real command out of it: only the click matters here.
        QObject::disconnect(target, &QPushButton::clicked, nullptr, nullptr);
        target->setEnabled(enabled);
        QSignalSpy clicks(target, &QPushButton::clicked);
        QTest::keyClick(window.MainTreeView, static_cast<Qt::Key>(key));
        QCOMPARE(clicks.count(), enabled ? 1 : 0);
    }

    // A port name typed into the selector, not confirmed, loses the focus when a
    // command starts (the wait window disables the page): the command runs on
    // the port in use to its end, and the field names that port again.
    // A port typed into the field and not confirmed (the button bar takes no
    // focus from it): Connect confirms it and connects there, never silently to
    // the port chosen before; a text that names no port says so and connects
    // nowhere. A status query of an open link never switches it.
    void typedPortName_isTakenByConnectButNeverMidExchange_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Connect takes the typed port") << "connect";
        QTest::newRow("Connect with a text that names no port") << "invalid";
        QTest::newRow("status query while connected") << "status";
    }
    // Three rows: Connect after a typed port, Connect after a text naming no port, and a status
    // query on an open link while a port is typed but unconfirmed.
    void typedPortName_isTakenByConnectButNeverMidExchange() {
        QFETCH(QString, command);
        // A second emulator, of family N05, sits behind a pseudo-terminal. The typed path names
        // it, so reaching it shows as "Dev: N05", distinct from the demo device's N20D.
        DeviceEmulator typedDevice(EmulatorFamily::N05);
        TPtyEmulatorServer pty(typedDevice);
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        QVERIFY(pty.Open());
        const bool connectedBefore = command == QLatin1String("status");
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        // Cancelling the connections dialog leaves the selector naming the demo device, the port
        // the typed text must not be confused with.
        window.Connections()->CancelBtnClick(); // the selector names the demo device
        if (connectedBefore)
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.show();
        // The window must be active for the line edit to take the keyboard focus the test relies
        // on.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("SettingsTvi")));
        QLineEdit* field = window.ComportTbs->ComportPortCmb()->lineEdit();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Selecting all makes the typed or inserted text replace the demo device's name rather
        // than append to it.
        field->selectAll();
        if (command == QLatin1String("invalid"))
            field->insert(QStringLiteral("COM") + QChar(1)); // pasted: no port has such a name
        else
            QTest::keyClicks(field, pty.PortPath());
        // The button takes no focus from the field, as a click of the mouse.
        if (connectedBefore)
            window.StatusBtn->click(); // hidden: clicked as the window clicks it
        else
            QTest::mouseClick(window.ConnectDisconnectBtn, Qt::LeftButton);
        // The wait window exists while a command runs. Its disappearance marks the command's end
        // for every row.
        QTRY_VERIFY(WaitWindow() == nullptr);
        if (command == QLatin1String("connect")) {
            QCOMPARE(window.MainComPort()->PortName(), pty.PortPath());
            QVERIFY(window.Connected());
            QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N05"));
            QCOMPARE(window.ComportTbs->ComportPortCmb()->currentText(), pty.PortPath());
            QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(QLatin1Char('|'))));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn)); // the pseudo-terminal goes before its port
            return;
        }
        if (command == QLatin1String("invalid")) {
            // A text naming no port yields exactly one prompt, InvalidPortName. Nothing opens, and
            // the main port keeps the demo device's name.
            QCOMPARE(m_prompts->texts(), QStringList{Lookup(QStringLiteral("InvalidPortName"))});
            QVERIFY(!window.Connected());
            QVERIFY(!window.MainComPort()->IsOpen());
            QCOMPARE(window.MainComPort()->PortName(), kDemoPortName);
            return;
        }
        // The status row: the open link stays on the demo port. The selector shows the translated
        // demo device name again, dropping the typed path, and no prompt appears.
        QCOMPARE(window.MainComPort()->PortName(), kDemoPortName);
        QVERIFY(window.Connected());
        QVERIFY(window.MainComPort()->IsOpen());
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));
        QCOMPARE(window.ComportTbs->ComportPortCmb()->currentText(), Lookup(QStringLiteral("DemoDevice")));
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(QLatin1Char('|'))));
    }

    // With PacketTimeout at 300 and a silent device, the status query fails quickly. The timer
    // fires inside the blocking click, while the wait window is up, and presses F7 there. That key
    // must not click Read.
    void f7WhileWaitingForReply_doesNothing() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.ReadBtn->isEnabled());
        QObject::disconnect(window.ReadBtn, &QPushButton::clicked, nullptr, nullptr);
        QSignalSpy clicks(window.ReadBtn, &QPushButton::clicked);

        PacketTimeout = 300;
        link.device.setSilent(true);
        bool sawWaitWindow = false;
        // singleShot runs during the nested event loop the status query keeps while it waits, 50
        // ms after the click started.
        QTimer::singleShot(50, &window, [&] {
            sawWaitWindow = WaitWindow() != nullptr;
            QTest::keyClick(window.MainTreeView, Qt::Key_F7);
        });
        window.StatusBtn->click();
        // The global timeout is restored before any check, so a failing QVERIFY, which returns at
        // once, cannot leave the short value for later tests.
        PacketTimeout = kDefaultPacketTimeout;
        QVERIFY(sawWaitWindow);
        QCOMPARE(clicks.count(), 0);
        // The only box is the no-response error of the failed query. The F7 added nothing.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                 QStringList({Lookup(QStringLiteral("ErrorNoResponse"))}));
    }

    // The serial and IMEI set on the emulator must reach the status panels unchanged. Version text
    // is converted through TextCodec before display.
    void connectingToDemoDevice_showsIdentityAndClosingClosesPortFirst() {
        DemoLink link;
        link.device.setSerial("000777");
        link.device.setImei("356938035643809");
        // A unique_ptr lets the test destroy the window midway and then check that the global
        // DataCommunication() is cleared.
        auto window = std::make_unique<TMainFormFrm>();
        link.Attach(*window);
        // The port is already open when click() returns. The wait window disappears afterwards,
        // hence QTRY_VERIFY.
        window->ConnectDisconnectBtn->click();
        QVERIFY(window->MainComPort()->IsOpen());
        QVERIFY(window->Connected());
        QTRY_VERIFY(WaitWindow() == nullptr);
        QCOMPARE(window->ConnectedLab->text(), Lookup(QStringLiteral("Connected")));
        QCOMPARE(window->StatusDevPanel->text(), QStringLiteral("Dev: N20D"));
        QCOMPARE(window->StatusSNPanel->text(), QStringLiteral("000777"));
        QCOMPARE(window->StatusVerPanel->text(), TextCodec::toQString(link.device.version()));
        QCOMPARE(window->StatusImeiPanel->text(), QStringLiteral("IMEI: 356938035643809"));
        QCOMPARE(window->DataComm()->DeviceVersionField, link.device.version());
        QVERIFY(window->ReadBtn->isEnabled());
        QVERIFY(!window->WriteBtn->isEnabled());
        QVERIFY(m_prompts->shown.isEmpty());

        // With no exchange running, close() succeeds at once. It closes the port and drops the
        // connection before the window object is destroyed.
        QVERIFY(window->close());
        QVERIFY(!window->MainComPort()->IsOpen());
        QVERIFY(!window->Connected());
        window.reset();
        QVERIFY(DataCommunication() == nullptr);
    }

    // The first reply is delayed by 30 ms, and a raw status request is written straight to the
    // port, bypassing DataComm. The window is destroyed while that reply is pending. The 80 ms
    // wait lets the delayed reply arrive with no window left to receive it.
    void destroyedWhileConnected_releasesLinkWithoutDeliveries() {
        DemoLink link;
        auto window = std::make_unique<TMainFormFrm>();
        link.Attach(*window);
        QVERIFY(ClickAndWait(window->ConnectDisconnectBtn));
        // A reply still on its way when the window goes.
        link.device.injectFault(EmulatorFault::Delay, 1, 30);
        window->MainComPort()->write(BuildStatusRequest());
        window.reset();
        QVERIFY(DataCommunication() == nullptr);
        QTest::qWait(80);
    }

    // Write needs both a successful read and a connection. SettingsRead is set before connecting,
    // so it alone must not enable Write. Disconnecting takes Write away again and shows the
    // Disconnected caption.
    void writeButton_needsConnectionAndSuccessfulRead() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.Login().SetSettingsRead(true);
        QVERIFY(!window.WriteBtn->isEnabled());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.WriteBtn->isEnabled());
        // A plain click suffices to disconnect: the assertions that follow rely on the disconnect
        // being done when click() returns.
        window.ConnectDisconnectBtn->click();
        QVERIFY(!window.WriteBtn->isEnabled());
        QCOMPARE(window.ConnectedLab->text(), Lookup(QStringLiteral("Disconnected")));
    }

    // The emulator answers the first request with an abort. The link is closed synchronously
    // within the click, so Read is already off when click() returns.
    void abortFromDevice_closesLinkAndShowsItsMessageAfterTheExchange() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // The connect's prompts are cleared so the count that follows holds only what the abort
        // produced.
        m_prompts->shown.clear();

        link.device.injectFault(EmulatorFault::Abort, 1);
        window.StatusBtn->click();
        QVERIFY(!window.MainComPort()->IsOpen());
        QVERIFY(!window.Connected());
        QVERIFY(!window.ReadBtn->isEnabled());
        // One box once the exchange is over: the failed query's reason with the
        // link's notice that the device ended the connection; nothing after it.
        QTest::qWait(100);
        QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                 QStringList{Lookup(QStringLiteral("ErrorAbort")) + QLatin1Char('\n') +
                             Lookup(QStringLiteral("AbortReceived"))});
    }

    // Each panel must return the markup text unchanged. Its label's size hint must be at least the
    // pixel width of the whole string, which a rendered rich text would undercut, since the tags
    // would vanish.
    void statusPanels_showDeviceTextsAsPlainText() {
        TMainFormFrm window;
        const QString text = QStringLiteral("<b>Dev: N20D</b><img src=\"x.png\"><a href=\"x\">x</a>");
        for (TStatusPanel* panel :
             {window.StatusDevPanel, window.StatusImeiPanel, window.StatusSNPanel, window.StatusVerPanel}) {
            panel->setText(text);
            QCOMPARE(panel->text(), text);
            // Shown as it stands: the label needs the width of every character
            // of the markup, which rendered text would not.
            const QLabel* label = panel->findChild<QLabel*>();
            QVERIFY(label);
            QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text),
                     qPrintable(panel->objectName()));
        }
    }

    // An idle window costs next to nothing: no timer runs while nothing happens,
    // connected or not (ports come and go by the system's notices).
    void idleWindow_runsNoTimer_connectedOrNot() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        // Lists each active timer child by object name, or <unnamed>, so a failure message names
        // what is still running.
        const auto running = [&] {
            QStringList names;
            for (const QTimer* timer : window.findChildren<QTimer*>())
                if (timer->isActive())
                    names << (timer->objectName().isEmpty() ? QStringLiteral("<unnamed>") : timer->objectName());
            return names;
        };
        // QTRY allows timers that the show or the connect start briefly to finish before the
        // window must be idle.
        QTRY_COMPARE(running(), QStringList());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        QTRY_COMPARE(running(), QStringList());
    }

    // The first reply is delayed by 100 ms. The close at 20 ms runs inside the status query's wait
    // and is refused. The window keeps the request and closes by itself once the exchange ends,
    // closing the link first.
    void closingDuringExchange_closesWhenItEnds() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        link.device.injectFault(EmulatorFault::Delay, 1, 100);
        bool closedDuringExchange = true;
        QTimer::singleShot(20, &window, [&] { closedDuringExchange = window.close(); });
        // QueryStatus blocks until the delayed reply arrives. The timed close happens during this
        // call.
        QVERIFY(window.DataComm()->QueryStatus()); // the exchange is not cut short
        QVERIFY(!closedDuringExchange);
        QVERIFY(window.CloseRequested());
        QVERIFY(window.isVisible());
        // Nobody asks again: the request kept closes the window, the link first.
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.MainComPort()->IsOpen());
        QVERIFY(!window.Connected());
    }

    // ---- firmware page ----------------------------------------------------------

    void firmwarePage_showsItsControlsWithTheirTexts() {
        // Each name's caption key is the object name minus its three-letter suffix: "StartBtn"
        // looks up "Start" and "fwNoteLab" looks up "fwNote". The name may be a button or a label,
        // whichever findChild finds.
        TMainFormFrm window;
        TFirmwarePage* page = window.FirmwareTbs;
        const char* const captions[] = {
            "fwNoteLab", "OpenFirmwareFileLab", "p1Lab",        "FirmwareUpdateLab", "ProgressLab", "p2Lab",
            "p6Lab",     "step2DescLab",        "step6DescLab", "BrowseFirmFileBtn", "StartBtn"};
        for (const char* name : captions) {
            QAbstractButton* button = page->findChild<QAbstractButton*>(QLatin1String(name));
            QLabel* label = page->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(button || label, name);
            const QString key = QString::fromLatin1(name).chopped(3);
            QCOMPARE(button ? button->text() : label->text(), Lookup(key));
        }
        // The step number label reads "1.", which the loop above also required as the lookup of
        // "p1".
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("p1Lab"))->text(), QStringLiteral("1."));
        QVERIFY(page->fwNoteLab()->wordWrap());
        QVERIFY(page->FirmwareFileNameLab()->isReadOnly());
        // Step 4's description lives inside NoLangFwStepsPnl, a panel apart from the captions
        // checked in the loop.
        QVERIFY(
            page->NoLangFwStepsPnl()->isAncestorOf(page->findChild<QLabel*>(QStringLiteral("step4DescLab"))));
        QVERIFY(!page->StartBtn()->isEnabled());
        // The packet timeout spin box and its label exist on the page but stay hidden from the
        // window.
        QVERIFY(!page->PacketTimeoutSpn()->isVisibleTo(&window));
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("PacketTimeoutLab"))->isVisibleTo(&window));
    }

    void browse_asksThroughTheOpenDialogAndChecksTheModel() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        TFirmwarePage* page = window.FirmwareTbs;

        m_prompts->fileNames = {QString()}; // cancelled
        page->BrowseFirmFileBtn()->click();
        // The cancelled Open dialog was recorded with its title, its filter string and its default
        // suffix. An empty file name leaves the page unchanged.
        QCOMPARE(m_prompts->texts(QStringLiteral("open")), QStringList{QStringLiteral("Open")});
        QCOMPARE(m_prompts->filters, QStringList{QStringLiteral("Firmware (*.prg);;All files (*)")});
        QCOMPARE(m_prompts->suffixes, QStringList{QStringLiteral("prg")});
        QVERIFY(page->FirmwareFileNameLab()->text().isEmpty());

        // WriteFirmwareFile puts a two-packet file for N20D into m_dir. Choosing it fills the name
        // field, enables Start and sets the packet count to 2.
        const QString good = WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2);
        m_prompts->fileNames = {good};
        page->BrowseFirmFileBtn()->click();
        QCOMPARE(page->FirmwareFileNameLab()->text(), QDir::toNativeSeparators(good));
        QVERIFY(page->StartBtn()->isEnabled());
        QCOMPARE(window.Firmware()->PacketCount(), 2);
        // What the file holds, as "nconfig-cli firmware info" tells it.
        QVERIFY(page->NoLangFirmwareFactsLab()->isVisibleTo(page));
        // The facts label shows FirmwareInfoLines for the chosen file, joined by newlines. The
        // check that follows confirms that the model appears in it.
        QCOMPARE(page->NoLangFirmwareFactsLab()->text(),
                 FirmwareInfoLines(*window.Firmware(), good).join(QLatin1Char('\n')));
        QVERIFY(page->NoLangFirmwareFactsLab()->text().contains(QStringLiteral("N20D")));

        // A file for another model leaves the page as it was.
        m_prompts->fileNames = {WriteFirmwareFile(m_dir, QStringLiteral("N20C_0109.prg"), 1)};
        page->BrowseFirmFileBtn()->click();
        // A file for N20C while N20D is connected gives one error: BadFirmwareFile and the reason
        // naming the file and the connected model, on two lines. The earlier file stays chosen and
        // Start stays enabled.
        QCOMPARE(m_prompts->texts(QStringLiteral("error")),
                 QStringList{Lookup(QStringLiteral("BadFirmwareFile")) + QLatin1Char('\n') +
                             FirmwareWrongModelReason(QStringLiteral("N20C_0109.prg"), QStringLiteral("N20D"))});
        QCOMPARE(page->FirmwareFileNameLab()->text(), QDir::toNativeSeparators(good));
        QVERIFY(page->StartBtn()->isEnabled());
    }

    // F9 starts the transfer; while it runs every command of the window and the
    // settings page are off and no function key does anything; afterwards the
    // commands follow the window's rules again.
    void firmwareTransfer_locksTheWindowAndLeavesItByItsRules_data() {
        QTest::addColumn<FirmwareAnswer>("answer");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("reply"); // 1 answers the start, k + 1 packet k
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<QString>("key"); // "" for the completion message
        QTest::addColumn<bool>("connectedAfter");
        QTest::addColumn<int>("gauge"); // packets the gauge shows at the end
        // Three packets in each row. "lost reply" drops reply 3 (packet 2) and still ends with
        // gauge 3. "three failed tries" silences from packet 2, so only packet 1 counts, gauge 1.
        // An abort at reply 1 leaves gauge 0 and disconnects. VERNROK stops before any packet with
        // the VersionOK message.
        QTest::newRow("whole transfer, nothing read: no Write")
            << FirmwareAnswer::Ok << "" << 0 << false << "" << true << 3;
        QTest::newRow("whole transfer after a read: Write")
            << FirmwareAnswer::Ok << "" << 0 << true << "" << true << 3;
        QTest::newRow("READY") << FirmwareAnswer::Ready << "" << 0 << false << "" << true << 3;
        QTest::newRow("VERNROK") << FirmwareAnswer::VersionNotOk << "" << 0 << true << "VersionOK" << true
                                 << 0;
        QTest::newRow("lost reply") << FirmwareAnswer::Ok << "drop" << 3 << false << "" << true << 3;
        QTest::newRow("three failed tries")
            << FirmwareAnswer::Ok << "silent" << 3 << true << "ErrorNoResponse" << true << 1;
        QTest::newRow("ABORT at the start")
            << FirmwareAnswer::Ok << "abort" << 1 << true << "ErrorAbort" << false << 0;
        QTest::newRow("ABORT mid-way")
            << FirmwareAnswer::Ok << "abort" << 3 << true << "ErrorAbort" << false << 1;
    }
    void firmwareTransfer_locksTheWindowAndLeavesItByItsRules() {
        QFETCH(FirmwareAnswer, answer);
        QFETCH(QString, fault);
        QFETCH(int, reply);
        QFETCH(bool, readBefore);
        QFETCH(QString, key);
        QFETCH(bool, connectedAfter);
        QFETCH(int, gauge);
        // The short timeout keeps the silent row's three tries brief. It is restored right after
        // the synchronous F9, before any check can return early.
        PacketTimeout = 300;
        DemoLink link;
        link.device.setFirmwareAnswer(answer);
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // The login uses the emulator's built-in code, and SettingsRead decides whether Write may
        // come back after the transfer.
        window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
        window.Login().SetSettingsRead(readBefore);
        QCOMPARE(window.WriteBtn->isEnabled(), readBefore);
        m_prompts->fileNames = {WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 3)};
        window.FirmwareTbs->BrowseFirmFileBtn()->click();
        // The browse's prompts are cleared, so the later count of two covers only the backup offer
        // and the outcome.
        m_prompts->shown.clear();
        if (!fault.isEmpty())
            QVERIFY(link.device.injectFault(fault.toStdString(), reply));

        // The gauge as an earlier transfer left it: the new one empties it inside
        // the busy state before it sends anything, and again lets every step show.
        QProgressBar* bar = window.FirmwareTbs->FirmwareUpdateGauge();
        // A gauge left half-full by an earlier transfer. The steps list proves the new transfer
        // resets it to 0 before packet 1.
        bar->setRange(0, 10);
        bar->setValue(5);
        const QList<QWidget*> locked = LockedDuringTransfer(window);
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        QStringList enabledDuring;
        QList<int> steps;
        // Checked while the transfer runs: at its start and after packet 1.
        const auto checkLocked = [&] {
            // Records any locked control that is enabled, then presses every function key, whose
            // clicks the spies would count.
            for (QWidget* control : locked)
                if (control->isEnabled())
                    enabledDuring << control->objectName();
            // The spies are made only on the first call, so a second call adds to the same counts
            // rather than starting fresh ones.
            if (clicks.empty())
                for (QWidget* control : locked)
                    if (auto* button = qobject_cast<QAbstractButton*>(control))
                        clicks.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
            for (int k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8,
                          Qt::Key_F9, Qt::Key_F11})
                QTest::keyClick(window.MainTreeView, static_cast<Qt::Key>(k));
        };
        // Each gauge value is recorded. The lock check runs the first time 0 appears (the reset,
        // inside the busy state) and the first time 1 appears (after packet 1). In a full
        // three-packet run the steps are 0, 1, 2, 3 and the check runs twice.
        connect(bar, &QProgressBar::valueChanged, &window, [&](int value) {
            steps << value;
            if (value <= 1 && steps.count(value) == 1)
                checkLocked();
        });

        // F9, sent through the tree, starts the transfer and returns only after it has ended, so
        // everything below sees the final state.
        QTest::keyClick(window.MainTreeView, Qt::Key_F9);
        PacketTimeout = kDefaultPacketTimeout;

        // A non-empty spy list proves the lock check ran at least once, so the empty list of
        // enabled controls means something.
        QVERIFY(!clicks.empty());
        QVERIFY2(enabledDuring.isEmpty(), qPrintable(enabledDuring.join(QLatin1Char(' '))));
        for (const auto& spy : clicks)
            QCOMPARE(spy->count(), 0);
        // Both busy flags must be clear after every outcome, whether success, refusal, timeout or
        // abort.
        QVERIFY(!window.FirmwareTransferBusy());
        QVERIFY(!window.WorkflowRunning());
        // The backup offer (declined), then one outcome message; the notice the
        // link posted of an abort is in it, not a box of its own.
        QString text = key.isEmpty() ? TFirmwareUpdate::CompletionText() : Lookup(key);
        if (fault == QLatin1String("abort"))
            text += QLatin1Char('\n') + Lookup(QStringLiteral("AbortReceived"));
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("confirm"));
        QVERIFY(m_prompts->shown.first().text.startsWith(Lookup(QStringLiteral("FirmwareBackupOffer"))));
        // The completion text and the VersionOK refusal come as messages. Timeout and abort come
        // as errors.
        QCOMPARE(m_prompts->shown.last().kind, key.isEmpty() || key == QLatin1String("VersionOK")
                                                   ? QStringLiteral("message")
                                                   : QStringLiteral("error"));
        QCOMPARE(m_prompts->shown.last().text, text);
        // The gauge moved one step per accepted packet.
        QList<int> expectedSteps;
        // The expected steps run from 0 up to the row's gauge: gauge 1 gives {0, 1} and gauge 3
        // gives {0, 1, 2, 3}.
        for (int k = 0; k <= gauge; ++k)
            expectedSteps << k;
        QCOMPARE(steps, expectedSteps);
        QCOMPARE(bar->value(), gauge);

        // The window's rules.
        QCOMPARE(window.Connected(), connectedAfter);
        QVERIFY(window.ConnectDisconnectBtn->isEnabled());
        QVERIFY(window.OpenBtn->isEnabled());
        QVERIFY(window.SaveBtn->isEnabled());
        QVERIFY(window.FirmwareTbs->BrowseFirmFileBtn()->isEnabled());
        QVERIFY(window.ComportTbs->isEnabled());
        QVERIFY(window.FirmwareTbs->StartBtn()->isEnabled()); // the same file can be sent again
        QVERIFY(!window.OpenLastBtn->isEnabled());            // no settings file was ever opened
        QCOMPARE(window.ReadBtn->isEnabled(), connectedAfter);
        QCOMPARE(window.StatusBtn->isEnabled(), connectedAfter);
        QCOMPARE(window.MainTbs->RestoreBtn()->isEnabled(), connectedAfter);
        QCOMPARE(window.WriteBtn->isEnabled(), connectedAfter && readBefore);
        QTest::qWait(50); // a notice posted late would come now
        QCOMPARE(m_prompts->shown.size(), 2);
    }

    // A real pseudo-terminal stands in for the adapter. Packet 3's reply is delayed by 200 ms, and
    // the device is unplugged while it works on that packet. Only packets 1 and 2 complete, so the
    // gauge ends at 2 and the link ends closed.
    void firmwareTransfer_unpluggedMidway_endsDisconnected() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        DeviceEmulator device(EmulatorFamily::N20D);
        TPtyEmulatorServer server(device);
        QVERIFY(server.Open());
        TMainFormFrm window;
        // No DemoLink here: the main port is pointed straight at the pseudo-terminal's path.
        window.MainComPort()->SetPortName(server.PortPath());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(window.Connected());
        window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
        window.Login().SetSettingsRead(true);
        m_prompts->fileNames = {WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 4)};
        window.FirmwareTbs->BrowseFirmFileBtn()->click();
        m_prompts->shown.clear();
        // The adapter goes while the device works on packet 3.
        device.injectFault(EmulatorFault::Delay, 4, 200);
        // OnRequest sees every request. When the device holds three packets, the unplug is queued
        // with a zero timer, so it runs after the request handler returns.
        server.OnRequest = [&](const EmulatorRequest&) {
            if (device.firmwarePackets().size() == 3)
                QTimer::singleShot(0, &server, [&] { server.Unplug(); });
        };
        window.FirmwareTbs->StartBtn()->click();

        QVERIFY(!window.FirmwareTransferBusy());
        QCOMPARE(m_prompts->texts(QStringLiteral("error")).size(), 1);
        // One error, beginning with NoConnectionToObject. The port's own PortLost notice is
        // counted separately below across all texts.
        QVERIFY(m_prompts->texts(QStringLiteral("error")).first().startsWith(Lookup(QStringLiteral("NoConnectionToObject"))));
        QCOMPARE(window.FirmwareTbs->FirmwareUpdateGauge()->value(), 2);
        QVERIFY(!window.Connected());
        for (QWidget* off :
             {static_cast<QWidget*>(window.ReadBtn), static_cast<QWidget*>(window.WriteBtn),
              static_cast<QWidget*>(window.StatusBtn), static_cast<QWidget*>(window.MainTbs->RestoreBtn())})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(window.ConnectDisconnectBtn->isEnabled());
        QVERIFY(window.FirmwareTbs->StartBtn()->isEnabled());
        // The port's own notice: in the outcome's message when it came before it.
        QTRY_COMPARE(m_prompts->texts().join(QLatin1Char('\n')).count(Lookup(QStringLiteral("PortLost"))), 1);
    }

    // At value 1 the bar's text starts "1 / 3" and contains the time-left template. The template
    // is checked around its %1 placeholder, because the remaining time varies: for "A %1 B" both
    // "A " and " B" must appear.
    void firmwareGauge_showsPacketsAndTheTimeLeft() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
        window.FirmwareUpdate()->SelectFirmwareFile(
            WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 3));
        QString midway;
        QProgressBar* bar = window.FirmwareTbs->FirmwareUpdateGauge();
        connect(bar, &QProgressBar::valueChanged, &window, [&](int value) {
            if (value == 1)
                midway = bar->text();
        });
        window.FirmwareTbs->StartBtn()->click();
        QCOMPARE(bar->maximum(), 3);
        QVERIFY2(midway.startsWith(QStringLiteral("1 / 3")), qPrintable(midway));
        const QString left = Lookup(QStringLiteral("FirmwareTimeLeft"));
        QVERIFY2(midway.contains(left.left(left.indexOf(QLatin1String("%1")))) &&
                     midway.contains(left.mid(left.indexOf(QLatin1String("%1")) + 2)),
                 qPrintable(midway));
        // At the end the count reads "3 / 3" and the time left is filled in as 0:00.
        QVERIFY2(bar->text().startsWith(QStringLiteral("3 / 3")), qPrintable(bar->text()));
        QVERIFY(bar->text().contains(left.arg(QStringLiteral("0:00"))));
    }

    void firmwareBackup_isOfferedOnlyWhenInstalledAndRunsWhenAccepted_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }
    void firmwareBackup_isOfferedOnlyWhenInstalledAndRunsWhenAccepted() {
        QFETCH(bool, accept);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
        window.FirmwareUpdate()->SelectFirmwareFile(
            WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 1));
        int backups = 0;
        bool busyDuringBackup = false;
        // A backup of the test's own in place of the window's.
        struct Backup : IConfigurationBackup {
            // The test's backup stands in for the window's. Question() supplies the offer text,
            // and Run() counts calls and returns a saved outcome with a file name under m_dir.
            std::function<TBackupOutcome()> run;
            QString Question() override { return Lookup(QStringLiteral("FirmwareBackupOffer")); }
            TBackupOutcome Run() override { return run(); }
        } backup;
        backup.run = [&] {
            ++backups;
            // Recorded inside Run(): the transfer's busy state is already set and Read is off, so
            // the backup runs within the lock.
            busyDuringBackup = window.FirmwareTransferBusy() && !window.ReadBtn->isEnabled();
            TBackupOutcome outcome;
            outcome.Saved = true;
            outcome.FileName = m_dir.filePath(QStringLiteral("N20D_000123456_2024-05-31.nst"));
            return outcome;
        };
        window.FirmwareUpdate()->SetConfigurationBackup(&backup);
        m_prompts->shown.clear();
        // One scripted confirm answer decides the offer. Accepting runs the backup once; declining
        // skips it.
        m_prompts->confirmAnswers = {accept};
        window.FirmwareTbs->StartBtn()->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("confirm")),
                 QStringList{Lookup(QStringLiteral("FirmwareBackupOffer"))});
        // Yes keeps a copy of the configuration the update may lose: Enter takes it.
        QCOMPARE(m_prompts->of(QStringLiteral("confirm")).first().defaultButton, QStringLiteral("Yes"));
        QCOMPARE(backups, accept ? 1 : 0);
        QCOMPARE(busyDuringBackup, accept);
        // Either way the single packet is sent and the completion message follows.
        QCOMPARE(link.device.firmwarePackets().size(), std::size_t(1));
        QVERIFY(m_prompts->texts(QStringLiteral("message"))
                    .first()
                    .startsWith(TFirmwareUpdate::CompletionText()));
    }

    // F5 saves the pages as the builders give them, F3 fills them from a file and
    // from then on offers F4, which reads that file again; a saved name is not
    // the last file name.
    void settingsFiles_saveOpenAndOpenLastThroughTheirKeys() {
        TMainFormFrm window;
        QLineEdit* apn = window.GPRSGSMReportingTbs->APNedt();
        apn->setText(QStringLiteral("site.apn"));
        const QString path = m_dir.filePath(QStringLiteral("window.nst"));
        // Removing the file first makes the open check that follows prove that this F5 wrote it.
        QFile::remove(path);
        m_prompts->fileNames = {path};
        QTest::keyClick(window.MainTreeView, Qt::Key_F5);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved bytes equal TSettingsFile::Format of the packets built from the catalogue as
        // the pages stand.
        QCOMPARE(saved.readAll(),
                 QByteArray::fromStdString(TSettingsFile::Format(BuildSettingsPackets(*window.Catalogue()))));
        QVERIFY(!window.OpenLastBtn->isEnabled());
        QVERIFY(window.SettingsFileFlow()->LastFileName().isEmpty());

        // Edits the file does not hold are discarded on the user's word.
        apn->setText(QStringLiteral("edited"));
        // Two Discard answers: one for F3 and one for F4, each of which asks about the unsaved APN
        // edit.
        m_prompts->keepChangesAnswers = {IPrompts::TKeepChanges::Discard, IPrompts::TKeepChanges::Discard};
        m_prompts->fileNames = {path};
        QTest::keyClick(window.MainTreeView, Qt::Key_F3);
        QCOMPARE(apn->text(), QStringLiteral("site.apn"));
        QVERIFY(window.OpenLastBtn->isEnabled());

        apn->setText(QStringLiteral("edited again"));
        QTest::keyClick(window.MainTreeView, Qt::Key_F4);
        QCOMPARE(apn->text(), QStringLiteral("site.apn"));
        const QString unsaved = Lookup(QStringLiteral("UnsavedChanges"));
        // The recorded order is the save dialog, then the open's unsaved-changes question and
        // dialog, then F4's question. F4 asks for no file name, since it reopens the last one.
        QCOMPARE(m_prompts->texts(), QStringList({"Save settings", unsaved, "Load settings", unsaved}));
    }

    void settingsFiles_failuresShowTheirTranslatedMessages() {
        TMainFormFrm window;
        const QString plain = m_dir.filePath(QStringLiteral("plain-file"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The save path treats a plain file as a folder, so writing fails. The open path names a
        // file that does not exist.
        m_prompts->fileNames = {plain + QStringLiteral("/site.nst"),
                                m_dir.filePath(QStringLiteral("missing.nst"))};
        window.SaveBtn->click();
        window.OpenBtn->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                 QStringList({Lookup(QStringLiteral("ErrorSaveSettings")),
                              Lookup(QStringLiteral("ErrorLoadSettings"))}));
        // A failed open sets no last file, so Open last stays off.
        QVERIFY(!window.OpenLastBtn->isEnabled());
    }

    // A firmware transfer locks the file commands and the compare; afterwards
    // open last is offered again only when a file has been opened, since
    // without one it could only fail.
    void fileCommands_duringAndAfterAFirmwareTransfer_data() {
        QTest::addColumn<bool>("opened");
        QTest::newRow("no file opened") << false;
        QTest::newRow("a file opened") << true;
    }
    void fileCommands_duringAndAfterAFirmwareTransfer() {
        QFETCH(bool, opened);
        TMainFormFrm window;
        if (opened) {
            const QString path = m_dir.filePath(QStringLiteral("opened.nst"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A small settings file written by hand. Opening it is enough to make it the last
            // file.
            file.write("030apn\r\n\r\n");
            file.close();
            m_prompts->fileNames = {path};
            window.OpenBtn->click();
        }
        QCOMPARE(window.OpenLastBtn->isEnabled(), opened);
        // The busy state is set directly, without a transfer, to check only what it locks.
        window.SetFirmwareTransferBusy(true);
        for (QPushButton* button : {window.OpenBtn, window.SaveBtn, window.OpenLastBtn})
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        for (QAction* menu : window.menuBar()->actions())
            QVERIFY2(!menu->isEnabled(), qPrintable(menu->objectName()));
        m_prompts->shown.clear();
        // While busy, F3, F4 and F5 must raise no dialog or question at all.
        for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5})
            QTest::keyClick(window.MainTreeView, key);
        QVERIFY(m_prompts->shown.isEmpty());

        window.SetFirmwareTransferBusy(false);
        QVERIFY(window.OpenBtn->isEnabled());
        QVERIFY(window.SaveBtn->isEnabled());
        QVERIFY(window.CompareWithFileMenuMmi->isEnabled());
        for (QAction* menu : window.menuBar()->actions())
            QVERIFY2(menu->isEnabled(), qPrintable(menu->objectName()));
        // After the busy state, Open last returns only if a file had been opened.
        QCOMPARE(window.OpenLastBtn->isEnabled(), opened);
    }

    void compareMenuEntry_standsBeforeExitAndAsksForAFile() {
        TMainFormFrm window;
        const QList<QAction*> entries = window.FileMenuMmi->actions();
        // Nine entries. The first three, Open, Open last and Save, are checked in the tooltip
        // test. A separator stands between Report and Exit.
        QCOMPARE(entries.size(), 9);
        QCOMPARE(entries.at(3), window.CompareWithFileMenuMmi);
        QCOMPARE(entries.at(4), window.ArchiveMenuMmi);
        QCOMPARE(entries.at(5), window.ProvisionMenuMmi);
        QCOMPARE(entries.at(6), window.ReportMenuMmi);
        QVERIFY(entries.at(7)->isSeparator());
        QCOMPARE(entries.at(8), window.ExitMenuMmi);
        QCOMPARE(window.ProvisionMenuMmi->text(), Lookup(QStringLiteral("ProvisionMenu")));
        QCOMPARE(window.CompareWithFileMenuMmi->text(), Lookup(QStringLiteral("CompareWithFileMenu")));
        QCOMPARE(window.ArchiveMenuMmi->text(), Lookup(QStringLiteral("ArchiveMenu")));
        // Compare asks for a file through the open dialog with its own title. With no scripted
        // file name, nothing further is asked.
        window.CompareWithFileMenuMmi->trigger();
        QCOMPARE(m_prompts->texts(QStringLiteral("open")),
                 QStringList{Lookup(QStringLiteral("CompareSettings"))});
        QCOMPARE(m_prompts->shown.size(), 1);
    }

    // Every command with a function key says so in its tooltip; the File menu
    // offers the settings file commands of the button bar with their keys, in
    // the order Open, Open last, Save, Compare, then Exit, enabled exactly when
    // their buttons are. In every language.
    void functionKeys_inTooltipsAndTheFileMenu() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        const QList<QPair<QAbstractButton*, QString>> buttons{
            {window.ConnectDisconnectBtn, "F2, F8"}, {window.OpenBtn, "F3"},  {window.OpenLastBtn, "F4"},
            {window.SaveBtn, "F5"},                  {window.WriteBtn, "F6"}, {window.ReadBtn, "F7"},
            {window.FirmwareTbs->StartBtn(), "F9"},  {window.MainTbs->RestoreBtn(), "F11"}};
        const QList<QPair<QAction*, QString>> entries{
            {window.OpenMenuMmi, "F3"}, {window.OpenLastMenuMmi, "F4"}, {window.SaveMenuMmi, "F5"}};
        QComboBox* languages = window.ComportTbs->ChooseLanguageCmb();
        // The languages are walked from the last to the first, so the loop leaves the first
        // language selected for the English check and for later tests.
        for (int language = languages->count() - 1; language >= 0; --language) {
            languages->setCurrentIndex(language);
            for (const auto& [button, keys] : buttons)
                QCOMPARE(button->toolTip(), Lookup(button->objectName().chopped(3)) + " (" + keys + ")");
            for (const auto& [action, keys] : entries) {
                QCOMPARE(action->text(), Lookup(action->objectName().chopped(3)));
                // The menu shortcut, as native text, reads exactly the keys of the matching
                // button.
                QCOMPARE(action->shortcut().toString(QKeySequence::NativeText), keys);
                QCOMPARE(action->toolTip(), TShortcutFilter::Hint(action->text(), keys));
                QVERIFY(action->toolTip().endsWith(" (" + keys + ")"));
                QVERIFY(!action->toolTip().contains(QStringLiteral("...")));
            }
        }
        QCOMPARE(window.OpenMenuMmi->toolTip(), QStringLiteral("Open (F3)"));
        QVERIFY(window.FileMenuMmi->toolTipsVisible());
        // The full menu order. NoNameMmi is the entry that the separator check above found at
        // position 7.
        QCOMPARE(window.FileMenuMmi->actions(),
                 (QList<QAction*>{window.OpenMenuMmi, window.OpenLastMenuMmi, window.SaveMenuMmi,
                                  window.CompareWithFileMenuMmi, window.ArchiveMenuMmi, window.ProvisionMenuMmi,
                                  window.ReportMenuMmi, window.NoNameMmi, window.ExitMenuMmi}));

        // The caption of the link button changes with the link; its tooltip follows.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // A tooltip event is sent so the button refreshes its tooltip from the caption, which
        // changed to Disconnect on connecting.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), window.ConnectDisconnectBtn->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(window.ConnectDisconnectBtn, &hover);
        QCOMPARE(window.ConnectDisconnectBtn->toolTip(), Lookup(QStringLiteral("Disconnect")) + " (F2, F8)");

        // A menu entry is the button's command: enabled with it, and it runs it.
        QVERIFY(!window.OpenLastBtn->isEnabled());
        QVERIFY(!window.OpenLastMenuMmi->isEnabled());
        // The menu entries follow the busy state of a transfer and the button bar's own enabled
        // state, as the wait window sets it.
        window.SetFirmwareTransferBusy(true);
        QVERIFY(!window.OpenMenuMmi->isEnabled() && !window.SaveMenuMmi->isEnabled());
        window.SetFirmwareTransferBusy(false);
        QVERIFY(window.OpenMenuMmi->isEnabled() && window.SaveMenuMmi->isEnabled());
        window.ButtonsPnl->setEnabled(false); // as the wait window disables it
        QVERIFY(!window.OpenMenuMmi->isEnabled());
        window.ButtonsPnl->setEnabled(true);
        QVERIFY(window.OpenMenuMmi->isEnabled());
        m_prompts->shown.clear();
        // Triggering the entries runs the buttons' commands, seen as the titles of the open and
        // save dialogs.
        window.OpenMenuMmi->trigger();
        window.SaveMenuMmi->trigger();
        QCOMPARE(m_prompts->texts(), (QStringList{Lookup(QStringLiteral("OpenSettingsTitle")),
                                                  Lookup(QStringLiteral("SaveSettingsTitle"))}));
    }

    // The status bar: each panel as wide as its text, with a tooltip naming
    // what it shows; after Disconnect the last device's identity stays, grey,
    // and says it is not connected, until a device answers again.
    void statusPanels_fitTheirTextsAndGreyTheLastDevice() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QPair<TStatusPanel*, QString>> panels{{window.StatusDevPanel, "StatusDevTip"},
                                                          {window.StatusImeiPanel, "StatusImeiTip"},
                                                          {window.StatusSNPanel, "StatusSNTip"},
                                                          {window.StatusVerPanel, "StatusVerTip"}};
        for (const auto& [panel, tip] : panels) {
            // With no device yet the panels are hidden, though each already carries its tooltip.
            QVERIFY2(!panel->isVisible(), "no device yet: no empty boxes");
            QCOMPARE(panel->toolTip(), Lookup(tip));
        }
        QVERIFY(!window.ConnectedLab->toolTip().isEmpty());
        QVERIFY(!window.NoLangRemotePeerLab->toolTip().isEmpty());

        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        for (const auto& [panel, tip] : panels) {
            QVERIFY(panel->isVisible());
            QVERIFY(!panel->Stale());
            QCOMPARE(panel->toolTip(), Lookup(tip));
            auto* label = panel->findChild<QLabel*>();
            QVERIFY(label->isEnabled());
            // Whole, once the bar has laid itself out for the new texts.
            QTRY_VERIFY2(label->width() >= label->sizeHint().width(), qPrintable(panel->text()));
        }
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));

        window.ConnectDisconnectBtn->click();
        QVERIFY(!window.Connected());
        for (const auto& [panel, tip] : panels) {
            QVERIFY(panel->Stale());
            QVERIFY(!panel->findChild<QLabel*>()->isEnabled()); // grey
            // A stale panel's tooltip adds the last-device note after a space.
            QCOMPARE(panel->toolTip(), Lookup(tip) + " " + Lookup(QStringLiteral("StatusLastDeviceTip")));
        }
        // The pages stay the last device's: its model still decides.
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));

        // A device that answers is shown as connected again.
        link.device.setModelText("Dev: N20");
        link.device.setVersion("Ver: 1.22");
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20"));
        for (const auto& [panel, tip] : panels)
            QVERIFY(!panel->Stale());
    }

    // The demo device behaves as a device does after a firmware update: it
    // restarts, and once connected again the status bar shows the version of
    // the firmware it took.
    void demoDevice_afterAFirmwareUpdateReportsTheNewVersion() {
        // The demo device starts at Ver: 1.27. After a two-packet update it restarts once, and a
        // new connect shows Ver: 1.10, not stale.
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(window.StatusVerPanel->text(), QStringLiteral("Ver: 1.27"));
        window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
        m_prompts->fileNames = {WriteFirmwareFile(m_dir, QStringLiteral("N20D_010A.prg"), 2)}; // version 01.0A
        window.FirmwareTbs->BrowseFirmFileBtn()->click();
        // The backup is declined, so the first message is the completion text.
        m_prompts->confirmAnswers = {false}; // no backup
        window.FirmwareTbs->StartBtn()->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")).value(0), TFirmwareUpdate::CompletionText());
        QCOMPARE(link.device.firmwarePackets().size(), std::size_t(2));

        // The new version shows only after a disconnect and a new connect, which query the status
        // again.
        window.ConnectDisconnectBtn->click();
        QVERIFY(!window.Connected());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QCOMPARE(link.device.firmwareRestarts(), 1);
        QCOMPARE(window.StatusVerPanel->text(), QStringLiteral("Ver: 1.10"));
        QVERIFY(!window.StatusVerPanel->Stale());
    }

    void button4_showsTheCompletionMessage() {
        TMainFormFrm window;
        // The button is hidden, yet click() still runs it and shows the completion text, which
        // contains a CRLF.
        QVERIFY(!window.Button4->isVisibleTo(&window));
        window.Button4->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList{TFirmwareUpdate::CompletionText()});
        QVERIFY(TFirmwareUpdate::CompletionText().contains(QStringLiteral("\r\n")));
    }

    // In Gprs mode with the idle timer on, the busy state stops tmrTCPTimeout and clearing it
    // starts the timer again.
    void firmwareBusy_stopsTheIdleTimerOfTheRemoteModeAndRestartsIt() {
        TMainFormFrm window;
        window.Connections()->SetLinkMode(TConnections::Gprs);
        window.Connections()->SetIdleTimer(true);
        QVERIFY(window.Connections()->tmrTCPTimeout()->isActive());
        window.SetFirmwareTransferBusy(true);
        QVERIFY(!window.Connections()->tmrTCPTimeout()->isActive());
        window.SetFirmwareTransferBusy(false);
        QVERIFY(window.Connections()->tmrTCPTimeout()->isActive());
    }

    // A busy state that ends without a link gives back Connect and the settings page, but not
    // Read, Write or Restore.
    void firmwareTransferEndingDisconnected_leavesLinkCommandsOff() {
        TMainFormFrm window;
        window.SetFirmwareTransferBusy(true);
        window.SetFirmwareTransferBusy(false);
        QVERIFY(window.ConnectDisconnectBtn->isEnabled());
        QVERIFY(window.ComportTbs->isEnabled());
        QVERIFY(!window.ReadBtn->isEnabled());
        QVERIFY(!window.WriteBtn->isEnabled());
        QVERIFY(!window.MainTbs->RestoreBtn()->isEnabled());
    }

    // The debug parse reads a hex status reply from Edit1. An IMEI missing from the reply replaces
    // the earlier "IMEI: 1" with "IMEI: N/A", and the memo shows F1, the reply's key.
    void statusReplyWithoutImei_showsNotAvailable() {
        TMainFormFrm window;
        window.StatusImeiPanel->setText(QStringLiteral("IMEI: 1"));
        DeviceEmulator device;
        device.setSendsImei(false);
        window.Edit1->setText(QString::fromStdString(BytesToHex(device.StatusReply())));
        window.ParseBtn->click();
        QCOMPARE(window.StatusImeiPanel->text(), QStringLiteral("IMEI: N/A"));
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N20D"));
        QCOMPARE(window.DebugMemo->toPlainText(), QStringLiteral("F1"));
    }

    void debugPanel_tracesFramesOnlyWhileVisible_data() {
        QTest::addColumn<bool>("visible");
        QTest::newRow("hidden") << false;
        QTest::newRow("visible") << true;
    }
    void debugPanel_tracesFramesOnlyWhileVisible() {
        QFETCH(bool, visible);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        window.show();
        window.DebugPanel->setVisible(visible);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        const QStringList lines =
            window.DebugMemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!visible) {
            QVERIFY(lines.isEmpty());
            return;
        }
        // The visible panel traces four lines: "Sent:", the request's hex bytes starting 02 with a
        // trailing space, "Received:", and the reply starting 02. A hidden panel traces nothing.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("Sent:"));
        QVERIFY2(QRegularExpression(QStringLiteral("^02( [0-9A-F]{2})+ $")).match(lines.at(1)).hasMatch(),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("Received:"));
        QVERIFY2(lines.at(3).startsWith(QStringLiteral("02 ")), qPrintable(lines.at(3)));
    }

    // Bad hex yields one error with the translated key, and the memo keeps its earlier text.
    void parseOfBadHex_showsTranslatedKeyAsError() {
        TMainFormFrm window;
        window.DebugMemo->setPlainText(QStringLiteral("kept"));
        window.Edit1->setText(QStringLiteral("02ZZ"));
        window.ParseBtn->click();
        QCOMPARE(m_prompts->texts(QStringLiteral("error")),
                 QStringList({Lookup(QStringLiteral("ErrorInvalidHexNumber"))}));
        QCOMPARE(window.DebugMemo->toPlainText(), QStringLiteral("kept"));
    }

    // Two messages are posted during a 150 ms delayed exchange. None shows before QueryStatus
    // returns; both follow afterwards, in posting order.
    void deferredMessages_showAfterTheExchangeInOrder() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        m_prompts->shown.clear();

        link.device.injectFault(EmulatorFault::Delay, 1, 150);
        QTimer::singleShot(20, &window, [&] {
            window.PostMessageText(QStringLiteral("first"));
            window.PostMessageText(QStringLiteral("second"));
        });
        QVERIFY(window.DataComm()->QueryStatus());
        QVERIFY(m_prompts->shown.isEmpty());
        QTRY_COMPARE(m_prompts->texts(QStringLiteral("message")), QStringList({"first", "second"}));
    }

    void languageChange_translatesWindowAgainAndKeepsSmsTypeSelection_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("disconnected") << false;
        QTest::newRow("connected") << true;
    }
    void languageChange_translatesWindowAgainAndKeepsSmsTypeSelection() {
        QFETCH(bool, connected);
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        if (connected) {
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QVERIFY(window.Connected());
        }
        QComboBox* languages = window.ComportTbs->ChooseLanguageCmb();
        // The language list must contain Deutsch. Its index is looked up rather than assumed.
        const int german = languages->findText(QStringLiteral("Deutsch"));
        QVERIFY(german >= 0);
        QComboBox* smsTypes = window.TextSMSreportingTbs->SendSMSTypeCmb();
        smsTypes->setCurrentIndex(1);
        const QString englishRead = window.ReadBtn->text();

        // Switching saves the choice as a setting, retranslates the captions, including the
        // link-state ones, and keeps the SMS type selection at index 1.
        languages->setCurrentIndex(german);
        QCOMPARE(Translator()->CurrentLanguage(), QStringLiteral("Deutsch"));
        QCOMPARE(ReadLanguageSetting(), QStringLiteral("Deutsch"));
        QVERIFY(window.ReadBtn->text() != englishRead);
        QCOMPARE(window.ReadBtn->text(), Lookup(QStringLiteral("Read")));
        QCOMPARE(window.ConnectedLab->text(),
                 Lookup(connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected")));
        QCOMPARE(window.ConnectDisconnectBtn->text(),
                 Lookup(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect")));
        QCOMPARE(smsTypes->currentIndex(), 1);
        QCOMPARE(smsTypes->itemText(1), Lookup(QStringLiteral("All")));
        QCOMPARE(window.MainTreeView->topLevelItem(0)->text(0), Lookup(QStringLiteral("MainTvi")));

        // Back to the first language for the other tests.
        languages->setCurrentIndex(0);
        // Returning to index 0 restores the first caption of Read, so the switch is reversible.
        QCOMPARE(window.ReadBtn->text(), englishRead);
    }

    void everyCaptionOfTheWindow_hasTextInEveryLanguage() {
        TMainFormFrm window;
        // TranslatableKeys collects the caption keys of the window. Every language must have a
        // text for each one, and a failure lists the missing keys per language.
        const QStringList keys = TranslatableKeys(&window);
        QVERIFY(keys.contains(QStringLiteral("Read")));
        const QStringList languages = Translator()->LanguageNames();
        QVERIFY(languages.size() >= 2);
        for (const QString& language : languages) {
            UseLanguage(language);
            QStringList missing;
            for (const QString& key : keys)
                if (!Translator()->HasText(key))
                    missing << key;
            QVERIFY2(missing.isEmpty(), qPrintable(language + ": " + missing.join(QLatin1Char(' '))));
        }
        // Back to the first language, so later tests see the captions they expect.
        UseLanguage(languages.first());
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves a picture of every
    // section in every language there, connected to the demo device, for a
    // look by eye (run under a real display server for true fonts).
    void screenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        CreateTranslator();
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            DemoLink link;
            TMainFormFrm window;
            link.Attach(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (int i = 0; i < window.MainTreeView->topLevelItemCount(); ++i) {
                window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(i));
                QTest::qWait(50);
                // Files are named folder/language-index.png, one per top-level section, before the
                // connect.
                QVERIFY(window.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, language).arg(i)));
            }
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QTest::qWait(50);
            QVERIFY(window.grab().save(QStringLiteral("%1/%2-connected.png").arg(folder, language)));

            // The firmware page during a transfer, at packet 5 of 8.
            window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
            window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("FirmwareTvi")));
            window.FirmwareUpdate()->SelectFirmwareFile(
                WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 8));
            // Replies 2 to 9, the eight packets, are each delayed by 150 ms, so the capture at
            // gauge value 5 happens mid-transfer.
            for (int reply = 2; reply <= 9; ++reply)
                link.device.injectFault(EmulatorFault::Delay, reply, 150);
            bool saved = false;
            connect(window.FirmwareTbs->FirmwareUpdateGauge(), &QProgressBar::valueChanged, &window,
                    [&](int value) {
                        if (value == 5)
                            saved = window.grab().save(
                                QStringLiteral("%1/%2-transfer.png").arg(folder, language));
                    });
            window.FirmwareTbs->StartBtn()->click();
            QVERIFY(saved);
        }
        UseLanguage(Translator()->LanguageNames().value(0));
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves in every language a
    // Yes/No question (the write warnings), the file dialog of Open, the
    // firmware page with a file chosen and the status bar while the window
    // waits for a remote device, for a look by eye (run under a real display
    // server for true fonts).
    void finishScreenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        CreateTranslator();
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            const auto save = [&](QWidget* widget, const char* name) {
                QVERIFY(widget->grab().save(QStringLiteral("%1/finish-%2-%3.png").arg(folder, language, name)));
            };
            DemoLink link;
            TMainFormFrm window;
            link.Attach(window);
            QVERIFY(ShowAndConnect(window));
            window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
            window.Login().SetRememberAccessCode(true);
            QVERIFY(ClickAndWait(window.ReadBtn));

            // The question before a write, as Qt shows it.
            window.GPRSGSMReportingTbs->PortSpn()->SetValue(0);
            window.TextSMSreportingTbs->EventsSelectionGrd()->SetChecked(0, 3, true);
            window.MainTbs->TestTimeChk()->setChecked(true);
            window.MainTbs->TestTimeSpn()->SetValue(0);
            const auto lookup = [](const QString& key) { return Lookup(key); };
            // The question is built directly from WriteWarnings over the catalogue after the edits
            // above. The test does not wait for the window's write to ask it.
            QMessageBox question(QMessageBox::Question, QStringLiteral("Nconfig"),
                                 WriteWarningsQuestion(WriteWarnings(*window.Catalogue(), lookup), lookup),
                                 QMessageBox::Yes | QMessageBox::No, &window);
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            save(&question, "question");
            question.hide();

            // The file dialog of Open, Qt's own.
            QFileDialog dialog(&window, Lookup(QStringLiteral("OpenSettingsTitle")), m_dir.path(),
                               SettingsFileDialogFilter(lookup));
            // Qt's own dialog rather than the platform's, so grab() can capture it as a widget.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.resize(640, 420);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(100);
            save(&dialog, "filedialog");
            dialog.hide();

            // The firmware page with a file chosen.
            window.MainTreeView->setCurrentItem(NodeOf(window.MainTreeView, QStringLiteral("FirmwareTvi")));
            window.FirmwareUpdate()->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_010A.prg"), 8));
            QTest::qWait(50);
            save(&window, "firmware");

            // Waiting for a remote device, the last device grey.
            window.ConnectDisconnectBtn->click();
            // Listening on any free port and closing again yields a port number that was free,
            // which the window then listens on while it waits.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::AnyIPv4));
            const quint16 port = probe.serverPort();
            probe.close();
            window.ComportTbs->ListenPortSpn()->setValue(port);
            // setValue does not emit editingFinished, so it is emitted by hand for the window to
            // take the port.
            emit window.ComportTbs->ListenPortSpn()->editingFinished();
            QComboBox* modes = window.ComportTbs->DeviceConnectionModesCmb();
            modes->setCurrentIndex(TConnections::Gprs);
            // setCurrentIndex does not emit activated, which is what the window reacts to, so it
            // is emitted by hand; the same is done below to return to Direct.
            emit modes->activated(TConnections::Gprs);
            QTest::qWait(100);
            save(&window, "gprs-waiting");
            modes->setCurrentIndex(TConnections::Direct);
            emit modes->activated(TConnections::Direct);
        }
        UseLanguage(Translator()->LanguageNames().value(0));
    }

    // Not a check either: with NCONFIG_SCREENSHOT_DIR set, saves the four
    // configuration pages of several families' factory configurations in every
    // language, as the catalogue shows them after the replies of a read.
    void configurationPageScreenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        CreateTranslator();
        const struct {
            EmulatorFamily family;
            const char* version; // the family's own when empty
            bool full;           // the installer's login, or the user's
        } devices[] = {{EmulatorFamily::N20, "", true},      {EmulatorFamily::N20, "Ver: 1.21", true},
                       {EmulatorFamily::N20D, "", true},     {EmulatorFamily::N20D, "", false},
                       {EmulatorFamily::N20_3G, "", true},   {EmulatorFamily::NF20, "", true},
                       {EmulatorFamily::N20F, "", true},     {EmulatorFamily::N05, "", true},
                       {EmulatorFamily::N3, "", true},       {EmulatorFamily::N3, "Ver: 1.27", true}};
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            for (const auto& shot : devices) {
                TMainFormFrm window;
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                DeviceEmulator device(shot.family);
                // Only a non-empty version overrides the family's own. The factory configuration
                // is then restored for that version.
                if (*shot.version) {
                    device.setVersion(shot.version);
                    device.restoreFactory();
                }
                // The status fields go in under F1 and groups 0 to 9 under F3, as a read's replies
                // would bring them.
                window.Catalogue()->DispatchReply("F1", {{"000", device.modelText()},
                                                         {"001", device.serial()},
                                                         {"002", device.version()},
                                                         {"003", device.imei()}});
                for (int group = 0; group <= 9; ++group)
                    window.Catalogue()->DispatchReply("F3", device.group(group));
                // The end of a read: the tree and the pages for the login's level.
                window.Login().SetAccessLevel(shot.full);
                // mid(5) drops the five-character "Dev: " and "Ver: " prefixes. An N20 with "Ver:
                // 1.21" in Deutsch gives "Deutsch-N20-1.21", and a user login adds "-user".
                const QString name = QStringLiteral("%1-%2%3%4")
                                         .arg(language, QString::fromStdString(device.modelText()).mid(5),
                                              *shot.version ? "-" + QString::fromLatin1(shot.version).mid(5) : QString(),
                                              shot.full ? QString() : QStringLiteral("-user"));
                // Each section the tree offers, as the user selects it.
                for (int i = 0; i < window.MainTreeView->topLevelItemCount() - 1; ++i) {
                    // The loop stops one short of the last top-level section, which every tree
                    // order above ends with Firmware.
                    window.MainTreeView->setCurrentItem(window.MainTreeView->topLevelItem(i));
                    QTest::qWait(30);
                    QVERIFY(window.grab().save(QStringLiteral("%1/%2-%3.png")
                                                   .arg(folder, name,
                                                        window.MainPageControl->currentWidget()->objectName())));
                }
            }
        }
        UseLanguage(Translator()->LanguageNames().value(0));
    }

private:
    // Created in init() and reset in cleanup(), so each test has its own preferences folder.
    std::unique_ptr<TempSettings> m_settings;
    // Created and reset alongside the settings. Tests read and script the prompts through it.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // One folder for the whole test object. Firmware and settings files written by different tests
    // share it.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
