// The window's side of provisioning and verification, as a user goes through
// them: the program option "Verify after writing" on a write, and File >
// "Provision devices..." with nconfig-devsim devices on pseudo-terminals and
// the demo device: ticking, starting, the rows as they go, Stop, the summary.

#include "Catalogue.h"
#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "Devsim.h"
#include "Main.h"
#include "N_Language.h"
#include "PageMain.h"
#include "ProvisionForm.h"
#include "RunTool.h"
#include "ScriptedPrompts.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "Texts.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const std::string kCode = DeviceEmulator::kDefaultAccessCode;
constexpr int kRunWaitMs = 60000;

QString Cell(const TProvisionFrm& dialog, int row, int column) {
    return dialog.DevicesGrd->item(row, column)->text();
}

// The row of a device by the port it shows; -1 when there is none.
int Row(const TProvisionFrm& dialog, const QString& port) {
    for (int row = 0; row < dialog.DevicesGrd->rowCount(); ++row)
        if (Cell(dialog, row, 0) == port)
            return row;
    return -1;
}

QProgressBar* Bar(const TProvisionFrm& dialog, int row) {
    return qobject_cast<QProgressBar*>(dialog.DevicesGrd->cellWidget(row, 3));
}

} // namespace

class TestProvisionWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
    }
    void init() { m_prompts = std::make_unique<ScriptedPrompts>(); }
    void cleanup() {
        QTRY_VERIFY(WaitWindow() == nullptr);
        m_prompts.reset();
    }

    // Off at first. Ticked, a write reads the device back and lists what it
    // holds otherwise; the option is remembered.
    void verifyAfterWrite_listsWhatTheDeviceHoldsOtherwise() {
        DemoLink link;
        link.device.keepOldValue("030");
        // The program options are kept once the tool has a key of its own.
        SettingsStore::writeString(QStringLiteral("Software\\Nconfig\\MainComport"), QStringLiteral("Port"),
                                   kDemoPortName, true);
        {
            TMainFormFrm window;
            link.Attach(window);
            QVERIFY(!window.MainTbs->VerifyAfterWriteChk()->isChecked());
            window.Login().SetAccessCode(kCode);
            window.MainTbs->SaveAccessCodeChk()->click();
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            QVERIFY(ClickAndWait(window.ReadBtn));
            window.Catalogue()->DispatchReply("F3", {{"030", "apn.example"}, {"031", "user"}});

            // Without the option the write says nothing and reads nothing back.
            link.device.clearRequests();
            QVERIFY(ClickAndWait(window.WriteBtn));
            QVERIFY(m_prompts->shown.isEmpty());
            const std::vector<std::string> commands = link.device.requestCommands();
            QCOMPARE(commands.front(), std::string("F4"));
            QCOMPARE(std::count(commands.begin(), commands.end(), "F2"), 0);

            window.MainTbs->VerifyAfterWriteChk()->click();
            window.Catalogue()->DispatchReply("F3", {{"030", "apn.example"}});
            QVERIFY(ClickAndWait(window.WriteBtn));
            const QStringList shown = m_prompts->texts(QStringLiteral("message"));
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.front().startsWith(Text("VerifyFailed")), qPrintable(shown.front()));
            QVERIFY2(shown.front().contains(QStringLiteral("030 ")) && shown.front().contains(QStringLiteral("apn.example")),
                     qPrintable(shown.front()));
            QVERIFY(!shown.front().contains(QStringLiteral("031")));
            // The pages show what the device holds after the read-back.
            QCOMPARE(window.Catalogue()->ModelText(), std::string("Dev: N20D"));
            QVERIFY(window.WriteBtn->isEnabled());
        }
        // Remembered with the other program options.
        TMainFormFrm again;
        QVERIFY(again.MainTbs->VerifyAfterWriteChk()->isChecked());
        again.MainTbs->VerifyAfterWriteChk()->click();
    }

    // Ports typed in and the demo device, a values file: every row ends with
    // its result, what a device did not take is named, the summary stays.
    void provision_devicesAndDemo_everyRowEndsWithItsResult() {
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        Devsim a({"--serial", "S-1"}, log("a"));
        Devsim keeps({"--serial", "S-2", "--keep-old", "100"}, log("keeps"));
        Write("values.csv", "serial,010,100\nS-1,1A01,Bakery\nS-2,1A02,Smith\n");
        TMainFormFrm window;
        bool ran = false;
        // The dialog as the user goes through it, opened from the menu.
        const auto use = [&](TProvisionFrm& dialog) {
            QVERIFY(!dialog.StopBtn->isEnabled());
            QVERIFY(dialog.AddPort(a.port()));
            QVERIFY(dialog.AddPort(keeps.port()));
            QVERIFY(!dialog.DemoNoteLab->isVisibleTo(&dialog));
            dialog.SetTicked(kDemoPortName, true);
            QVERIFY(dialog.DemoNoteLab->isVisibleTo(&dialog));
            dialog.TemplateEdt->setText(Template());
            dialog.ValuesEdt->setText(File("values.csv"));
            QTest::mouseClick(dialog.StartBtn, Qt::LeftButton);
            QVERIFY(dialog.Running());
            QVERIFY(!dialog.StartBtn->isEnabled() && !dialog.CloseBtn->isEnabled() && dialog.StopBtn->isEnabled());
            QVERIFY(QTest::qWaitFor([&] { return !dialog.Running(); }, kRunWaitMs));
            ran = true;
            QCOMPARE(dialog.DevicesGrd->rowCount(), 3);
            const int first = Row(dialog, a.port()), second = Row(dialog, keeps.port()),
                      demo = Row(dialog, Text("DemoDevice"));
            QVERIFY(first >= 0 && second >= 0 && demo >= 0);
            QCOMPARE(Cell(dialog, first, 1), QStringLiteral("N20D"));
            QCOMPARE(Cell(dialog, first, 2), QStringLiteral("S-1"));
            QCOMPARE(Bar(dialog, first)->value(), 100);
            QCOMPARE(Bar(dialog, first)->format(), Text("ProvisionDone"));
            QVERIFY2(Cell(dialog, first, 4).startsWith(Text("ProvisionOk")), qPrintable(Cell(dialog, first, 4)));
            QVERIFY2(Cell(dialog, second, 4).endsWith(Text("ProvisionNotVerified").arg(QStringLiteral("100"))),
                     qPrintable(Cell(dialog, second, 4)));
            QCOMPARE(Cell(dialog, demo, 2), QString::fromStdString(DeviceEmulator().serial()));
            QVERIFY2(Cell(dialog, demo, 4).endsWith(Text("ProvisionNotInValues")), qPrintable(Cell(dialog, demo, 4)));
            QCOMPARE(dialog.SummaryLab->text(), Text("ProvisionSummary").arg(1).arg(1).arg(1));
            QVERIFY(dialog.StartBtn->isEnabled() && dialog.CloseBtn->isEnabled() && !dialog.StopBtn->isEnabled());
        };
        m_prompts->dialogScripts.push_back([&](QDialog& shown) {
            use(static_cast<TProvisionFrm&>(shown));
            return int(QDialog::Rejected);
        });
        window.ProvisionMenuMmi->trigger();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ran);
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), QStringList{QStringLiteral("ProvisionFrm")});
        QCOMPARE(RequestItem(a.requests(QStringLiteral("F4")).first(), QStringLiteral("010")), QStringLiteral("1A01"));
        QVERIFY(!keeps.requests(QStringLiteral("F4")).isEmpty());
    }

    // Start refuses what is missing or malformed before any worker starts.
    void provision_refusesBeforeStarting() {
        TProvisionFrm dialog(QString(), kCode);
        QVERIFY(!dialog.Start());
        QCOMPARE(m_prompts->texts(), QStringList{Text("ProvisionNoDevice")});
        const int entries = dialog.PortsLst->count();
        dialog.TypedPortEdt->setText(QStringLiteral("tty\tUSB0"));
        QTest::mouseClick(dialog.AddPortBtn, Qt::LeftButton);
        QCOMPARE(m_prompts->texts().last(), Text("ProvisionBadPort").arg(QStringLiteral("tty\tUSB0")));
        QCOMPARE(dialog.PortsLst->count(), entries);
        dialog.SetTicked(kDemoPortName, true);
        QVERIFY(!dialog.Start());
        QCOMPARE(m_prompts->texts().last(), Text("ProvisionNoTemplate"));
        dialog.TemplateEdt->setText(Template());
        Write("bad.csv", "serial,010\nS-1\n");
        dialog.ValuesEdt->setText(File("bad.csv"));
        QVERIFY(!dialog.Start());
        QCOMPARE(m_prompts->texts().last(),
                 Text("ValuesFileRefused").arg(File("bad.csv"), Text("ValuesColumnCount").arg(2).arg(1).arg(2)));
        dialog.ValuesEdt->clear();
        dialog.CodeEdt->setText(QStringLiteral("12"));
        QVERIFY(!dialog.Start());
        QCOMPARE(m_prompts->texts().last(), Text("WrongAccessCodeLength"));
        QVERIFY(!dialog.Runner());
    }

    // The port the window is connected to cannot be ticked; a worker's demo
    // device is its own, so the demo device can.
    void provision_portInUseCannotBeTicked() {
        TProvisionFrm dialog(QStringLiteral("ttyS0"), kCode);
        dialog.AddPort(QStringLiteral("ttyS0")); // listed by the system or typed: not tickable either way
        int entries = 0;
        for (int i = 0; i < dialog.PortsLst->count(); ++i) {
            const QListWidgetItem* entry = dialog.PortsLst->item(i);
            if (entry->data(Qt::UserRole).toString() != QLatin1String("ttyS0"))
                continue;
            ++entries;
            QVERIFY(!(entry->flags() & Qt::ItemIsUserCheckable));
            QCOMPARE(entry->checkState(), Qt::Unchecked);
            QCOMPARE(entry->text(), Text("ProvisionPortInUse").arg(QStringLiteral("ttyS0")));
        }
        QCOMPARE(entries, 1);
        TProvisionFrm demoInUse(kDemoPortName, kCode);
        demoInUse.SetTicked(kDemoPortName, true);
        QVERIFY(demoInUse.DemoNoteLab->isVisibleTo(&demoInUse));
    }

    // Stop: each device ends the exchange under way and shows what it reached;
    // the dialog does not close while devices run.
    void provision_stop_everyDeviceShowsWhatItReached() {
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        Devsim writing({"--serial", "S-1", "--pace"}, log("writing"));
        Devsim slow({"--serial", "S-2", "--pace", "--reply-delay", "2000"}, log("slow"));
        TProvisionFrm dialog(QString(), kCode);
        dialog.AddPort(writing.port());
        dialog.AddPort(slow.port());
        dialog.TemplateEdt->setText(Template());
        QVERIFY(dialog.Start());
        QVERIFY(QTest::qWaitFor([&] { return !writing.requests(QStringLiteral("F4")).isEmpty(); }, kRunWaitMs));
        dialog.reject(); // Esc or the close box while devices run: stops them, stays open
        QVERIFY(dialog.Runner()->Stopping());
        QVERIFY(!dialog.StopBtn->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !dialog.Running(); }, kRunWaitMs));
        const int first = Row(dialog, writing.port()), second = Row(dialog, slow.port());
        QCOMPARE(Cell(dialog, first, 4),
                 Text("ProvisionFailed") + QStringLiteral(": ") + Text("ProvisionInterruptedWriting"));
        QCOMPARE(Bar(dialog, first)->format(), Text("ProvisionWriting") + QStringLiteral(" %p%"));
        QVERIFY(Bar(dialog, first)->value() > 0 && Bar(dialog, first)->value() < 100);
        QCOMPARE(Cell(dialog, second, 4),
                 Text("ProvisionFailed") + QStringLiteral(": ") + Text("ProvisionInterruptedReading"));
        QVERIFY(writing.requests(QStringLiteral("F4")).size() < 6);
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves the dialog in every
    // language, in the middle of a run and at its end.
    void screenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        if (const char* why = DevsimUnavailable())
            QSKIP(why);
        Write("values.csv", "serial,010,100\nS-1,1A01,Bakery Miller\nS-2,1A02,Smith & Co\nS-3,1A03,Town hall\n");
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            Devsim a({"--serial", "S-1", "--pace"}, log("a"));
            Devsim b({"--serial", "S-2", "--pace", "--keep-old", "100"}, log("b"));
            Devsim c({"--serial", "S-3", "--pace", "--reply-delay", "150"}, log("c"));
            TProvisionFrm dialog(QString(), kCode);
            for (const Devsim* sim : {&a, &b, &c})
                dialog.AddPort(sim->port());
            dialog.SetTicked(kDemoPortName, true);
            dialog.TemplateEdt->setText(Template());
            dialog.ValuesEdt->setText(File("values.csv"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.Start());
            QVERIFY(QTest::qWaitFor([&] { return !a.requests(QStringLiteral("F4")).isEmpty(); }, kRunWaitMs));
            QVERIFY(dialog.grab().save(QStringLiteral("%1/provision-%2-running.png").arg(folder, language)));
            QVERIFY(QTest::qWaitFor([&] { return !dialog.Running(); }, kRunWaitMs));
            QTest::qWait(50);
            QVERIFY(dialog.grab().save(QStringLiteral("%1/provision-%2-finished.png").arg(folder, language)));
        }
        UseLanguage(Translator()->LanguageNames().first());
    }

private:
    // A device's own settings with another APN, as the template.
    QString Template() {
        const QString name = File("template.nst");
        if (QFile::exists(name))
            return name;
        DeviceEmulator device;
        QByteArray nst;
        for (int group = 0; group <= 7; ++group) {
            for (const TPacketData& item : device.group(group))
                if (item.Id != "012")
                    nst += QByteArray::fromStdString(item.Id + (item.Id == "030" ? std::string("apn.example") : item.Value)) +
                           "\r\n";
            nst += "\r\n";
        }
        Write("template.nst", nst);
        return name;
    }
    QString File(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    void Write(const char* name, const QByteArray& bytes) {
        QFile out(File(name));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    QString log(const char* name) const {
        return m_dir.filePath(QStringLiteral("%1-%2.jsonl").arg(QLatin1String(QTest::currentTestFunction()),
                                                                QLatin1String(name)));
    }

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestProvisionWindow)
#include "tst_provision_window.moc"
