// The archive in the window: the entries Read, Write, Restore and the backup
// before a firmware update keep (against the demo device), the Program option
// that switches them off, the status bar's line on a device's identity, an
// archive that refuses while the command succeeds, and File > Archive...
// (search, history, open onto the pages, compare, save as).

#include "Archive.h"
#include "ArchiveForm.h"
#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "CompareSettingsForm.h"
#include "ElidedLabel.h"
#include "FirmwareBackup.h"
#include "FirmwareFile.h"
#include "FirmwareUpdate.h"
#include "IntEdit.h"
#include "Main.h"
#include "N_SettingsFile.h"
#include "PageFirmware.h"
#include "PageChanges.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "ScopedEnvironment.h"
#include "ScriptedPrompts.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "StatusPanel.h"
#include "TempSettings.h"
#include "Texts.h"
#include "WindowArchive.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The access code dialog answered with the demo device's code.
std::function<int(QDialog&)> TypeCode() {
    // The dialog script selects all of the edit's text so the typed code replaces what the field
    // held instead of adding to it, clicks OK, and passes the dialog's result back as the value
    // exec would have returned.
    return [](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("1234"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        return dialog.result();
    };
}

// An unreadable or missing file yields an empty array, so it compares unequal to any expected
// non-empty content instead of failing inside the helper.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The configuration of an emulated device as a settings file holds it.
QByteArray DeviceConfiguration(EmulatorFamily family, const std::string& account) {
    // Fills eight packets, groups 0 through 7, from the emulator's own groups and overwrites item
    // "010" with the account argument; the formatted text is what the tests record as an entry's
    // configuration and compare against saved files.
    DeviceEmulator device(family);
    TPacketArray packets;
    for (int group = 0; group <= 7; ++group) {
        // packets.back() is taken as the packet NewPacket has just added, so each group's items go
        // into their own packet.
        TSettingsFile::NewPacket(packets);
        packets.back().Items = device.group(group);
        for (TPacketData& item : packets.back().Items)
            if (item.Id == "010")
                item.Value = account;
    }
    return QByteArray::fromStdString(TSettingsFile::Format(packets));
}

// Fields follow TDeviceIdentity's order: serial, model, version, a fixed fourth value shared by
// every identity built here, then account.
TDeviceIdentity Identity(const QString& serial, const QString& model, const QString& version,
                         const QString& account) {
    return {serial, model, version, QStringLiteral("356938035643809"), account};
}

} // namespace

// Each test gets fresh settings, scripted prompts and a temporary directory, with NCONFIG_ARCHIVE
// pointing at an sqlite file there that does not exist until something records into it.
class TestArchiveWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test; the tests below compare against Text() strings and switch
    // languages with UseLanguage.
    void initTestCase() { CreateTranslator(); }
    // The operator name written here is the one every automatically kept entry is expected to
    // carry.
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_dir = std::make_unique<QTemporaryDir>();
        // path() reads m_dir, so the temporary directory has to exist before this line.
        m_url = std::make_unique<ScopedEnvironment>("NCONFIG_ARCHIVE", QFile::encodeName("sqlite:" + path()));
        SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("Operator"),
                                   QStringLiteral("Dora"), true);
    }
    // Waits for any wait window to close, then restores the environment first and removes the
    // temporary directory last, after everything that refers to files inside it.
    void cleanup() {
        QTRY_VERIFY(WaitWindow() == nullptr);
        m_url.reset();
        m_prompts.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // The window starts without touching the archive.
    void startUp_leavesTheArchiveAlone() {
        // Only constructing the window: a recorder is not yet made, no archive file appears,
        // automatic archiving starts checked and the status line is empty.
        TMainFormFrm window;
        QVERIFY(window.WindowArchive());
        QVERIFY(!window.WindowArchive()->Recorder());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(window.MainTbs->AutoArchiveChk()->isChecked());
        QVERIFY(window.NoLangArchiveLab->FullText().isEmpty());
    }

    // Read, Write, Restore and the backup before a firmware update each keep
    // an entry, with what the pages (or the backup file) held.
    void automaticEntries_ofEveryOperation() {
        // Home and config folders point into the temporary directory, so files written there begin
        // empty and vanish with it; the single backup expected below relies on that folder holding
        // nothing beforehand.
        ScopedEnvironment home("HOME", QFile::encodeName(m_dir->path()));
        ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(".config")));
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // Answers the access code dialog the read opens.
        m_prompts->dialogScripts.push_back(TypeCode());
        QVERIFY(ClickAndWait(window.ReadBtn));
        // The pages right after the read, which the read entry's configuration must equal.
        const QByteArray afterRead = PagesBytes(window);
        // A changed account makes the write entry differ from the read entry, and it is checked
        // below as the write entry's device account.
        window.MainTbs->AccountNrEdt()->SetText(QStringLiteral("BEEF"));
        // One yes for the write's confirmation; the restore below needs its own.
        m_prompts->confirmAnswers = {true};
        QVERIFY(ClickAndWait(window.WriteBtn));
        const QByteArray afterWrite = PagesBytes(window);
        m_prompts->confirmAnswers = {true};
        QVERIFY(ClickAndWait(window.MainTbs->RestoreBtn()));
        QCOMPARE(window.FirmwareUpdate()->SelectFirmwareFile(
                     WriteFirmwareFile(*m_dir, QStringLiteral("N20D_0110.prg"), 2)),
                 TFirmwareUpdate::TChoice::Accepted);
        m_prompts->confirmAnswers = {true}; // the backup first
        window.FirmwareTbs->StartBtn()->click();
        // The backup and the transfer finish asynchronously, so this waits until both the transfer
        // and the wait window are gone before checking the recorder.
        QVERIFY(QTest::qWaitFor([&] { return !window.FirmwareTransferBusy() && WaitWindow() == nullptr; }));
        QVERIFY(WaitForEntries(window));

        // A separate archive object on the same file reads what the window's recorder stored.
        TArchive archive(*ParseArchiveUrl("sqlite:" + path()));
        TArchiveError error;
        const std::vector<TArchiveEntry> history = archive.History(QStringLiteral("000123456"), &error);
        QStringList operations;
        for (const TArchiveEntry& entry : history)
            operations << ArchiveOperationName(entry.Operation);
        // History comes back in the order the operations ran, so index 0 is the read, 1 the write
        // and 3 the backup.
        QCOMPARE(operations, (QStringList{"read", "write", "restore", "backup"}));
        for (const TArchiveEntry& entry : history) {
            QCOMPARE(entry.Device.Model, QStringLiteral("Dev: N20D"));
            // A device without an IMEI is expected to be stored as a null string, not as an empty
            // std::string converted.
            QCOMPARE(entry.Device.Imei, link.device.imei().empty() ? QString() : QString::fromStdString(link.device.imei()));
            QCOMPARE(entry.Operator, QStringLiteral("Dora"));
        }
        QCOMPARE(archive.Entry(history[0].Id, &error)->Configuration, afterRead);
        QCOMPARE(archive.Entry(history[1].Id, &error)->Configuration, afterWrite);
        QCOMPARE(history[1].Device.Account, QStringLiteral("BEEF"));
        // The backup holds what its file holds.
        const QStringList backups =
            QDir(TFirmwareBackup::DefaultFolder()).entryList({QStringLiteral("*.nst")}, QDir::Files);
        // Exactly one backup file, so it is the one the backup entry was taken from.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(archive.Entry(history[3].Id, &error)->Configuration,
                 FileBytes(QDir(TFirmwareBackup::DefaultFolder()).filePath(backups.first())));
    }

    void programOption_switchesTheEntriesOff() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        // Clicking turns automatic archiving off before connecting; the read must still succeed.
        window.MainTbs->AutoArchiveChk()->click();
        QVERIFY(!window.MainTbs->AutoArchiveChk()->isChecked());
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        m_prompts->dialogScripts.push_back(TypeCode());
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(window.Login().SettingsRead());
        // A short pause gives a recording, had one been started, time to create the file, so its
        // absence afterwards means nothing was kept.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(path()));
    }

    void programOption_isAPreference() {
        // The stored preference says off before any window exists, so the checkbox must start
        // unchecked.
        SettingsStore::writeBool(QStringLiteral("Software\\Nconfig"), QStringLiteral("AutoArchive"), false, true);
        {
            TMainFormFrm window;
            QVERIFY(!window.MainTbs->AutoArchiveChk()->isChecked());
            window.MainTbs->AutoArchiveChk()->click();
        }
        QCOMPARE(SettingsStore::readBool(QStringLiteral("Software\\Nconfig"), QStringLiteral("AutoArchive")),
                 std::optional<bool>(true));
    }

    // When the device's identity arrives, the status bar says what the
    // archive holds of it; after a read it counts the new entry.
    void statusLine_onIdentity() {
        {
            // The scope closes this archive before the window opens the same file.
            TArchive archive(*ParseArchiveUrl("sqlite:" + path()));
            TArchiveError error;
            // The write entry gets a fixed time so the status line's text can be built exactly;
            // the read entry keeps its default time.
            TArchiveEntry written = MakeArchiveEntry(TArchiveOperation::Write,
                                                     Identity("000123456", "Dev: N20D", "Ver: 1.27", "1A2B"), "x",
                                                     QStringLiteral("Ben"), QStringLiteral("pc"));
            written.TakenAt = QDateTime(QDate(2026, 3, 4), QTime(14, 22, 5), Qt::UTC);
            QVERIFY(archive.Record(written, &error));
            // Recorded second, this read entry is newer than the write, yet the summary below
            // still names the write entry's time and operator.
            QVERIFY(archive.Record(MakeArchiveEntry(TArchiveOperation::Read,
                                                    Identity("000123456", "Dev: N20D", "Ver: 1.27", "1A2B"), "y",
                                                    QStringLiteral("Carl"), QStringLiteral("pc")),
                                   &error));
        }
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // ArchiveLocalTime turns the UTC stamp into the text the status line shows.
        const QString written = ArchiveLocalTime(QDateTime(QDate(2026, 3, 4), QTime(14, 22, 5), Qt::UTC));
        QTRY_COMPARE(window.NoLangArchiveLab->FullText(),
                     Text("ArchiveSummaryWritten").arg(Text("ArchiveEntries").arg(2), written, QStringLiteral("Ben")));
        m_prompts->dialogScripts.push_back(TypeCode());
        QVERIFY(ClickAndWait(window.ReadBtn));
        // After the read the count goes from 2 to 3 while the written part stays on the older
        // write entry.
        QTRY_COMPARE(window.NoLangArchiveLab->FullText(),
                     Text("ArchiveSummaryWritten").arg(Text("ArchiveEntries").arg(3), written, QStringLiteral("Ben")));
        // Disconnected, the line no longer speaks of a device.
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // A plain compare, not a retrying one: the line is cleared by the time the disconnect
        // returns.
        QCOMPARE(window.NoLangArchiveLab->FullText(), QString());
    }

    void statusLine_forADeviceTheArchiveDoesNotKnow() {
        DemoLink link;
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        // A device with no entries gets the "none" text rather than an empty line.
        QTRY_COMPARE(window.NoLangArchiveLab->FullText(), Text("ArchiveSummaryNone"));
        QVERIFY(!QFile::exists(path())); // asking made no archive
    }

    // An archive that refuses costs the read nothing: the pages are filled,
    // no message box interrupts, the line says why, and the file stays as it was.
    void failure_leavesTheReadSuccessful() {
        // Plain bytes in place of an sqlite file, so the archive refuses it as foreign.
        QFile foreign(path());
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("not an archive");
        foreign.close();
        DemoLink link;
        link.device.setValue("030", "device.apn");
        TMainFormFrm window;
        link.Attach(window);
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        m_prompts->dialogScripts.push_back(TypeCode());
        QVERIFY(ClickAndWait(window.ReadBtn));
        // The read counts as done and Write is enabled even though the archive will refuse the
        // entry.
        QVERIFY(window.Login().SettingsRead());
        QVERIFY(window.WriteBtn->isEnabled());
        // The recorder's pending count reaches zero once the entry is refused, so this returns
        // true here as well.
        QVERIFY(WaitForEntries(window));
        // The expected line is built from the same fault and path the recorder meets.
        const QString expected = ArchiveNotKeptText(TArchiveError{TArchiveFault::Foreign, path(), {}});
        QTRY_COMPARE(window.NoLangArchiveLab->FullText(), expected);
        // Neither a message nor an error prompt was raised.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")), QStringList());
        QCOMPARE(m_prompts->texts(QStringLiteral("error")), QStringList());
        // The refused file keeps its bytes exactly.
        QCOMPARE(FileBytes(path()), QByteArray("not an archive"));
        // The line is cut to the window's width; its tooltip holds it whole.
        QVERIFY(window.NoLangArchiveLab->width() <= window.centralWidget()->width());
    }

    // File > Archive...: the devices, a search, a device's history, and an
    // entry saved, compared and opened onto the pages of a window with no device.
    void archiveWindow_searchHistoryAndTheEntryActions() {
        // Two configurations, one per emulator family, with different accounts, recorded as a read
        // and a write of two devices.
        const QByteArray n05 = DeviceConfiguration(EmulatorFamily::N05, "0042");
        const QByteArray n20d = DeviceConfiguration(EmulatorFamily::N20D, "1A2B");
        {
            TArchive archive(*ParseArchiveUrl("sqlite:" + path()));
            TArchiveError error;
            const TArchiveEntry a = MakeArchiveEntry(TArchiveOperation::Read,
                                                     Identity("N05-7", "Dev: N05", "Ver: 1.10", "42"), n05,
                                                     QStringLiteral("Ann"), QStringLiteral("pc"));
            QVERIFY(archive.Record(a, &error));
            QVERIFY(archive.Record(MakeArchiveEntry(TArchiveOperation::Write,
                                                    Identity("000123456", "Dev: N20D", "Ver: 1.27", "1A2B"), n20d,
                                                    QStringLiteral("Ben"), QStringLiteral("pc")),
                                   &error));
        }
        TMainFormFrm window;
        // The scripted file-name answer makes Save write here without a file dialog.
        const QString saved = m_dir->filePath("saved.nst");
        bool seen = false;
        m_prompts->fileNames = {saved};
        // Runs when the archive form is executed; seen guards against the script never being
        // called.
        m_prompts->dialogScripts.push_back([&](QDialog& dialog) {
            auto& form = static_cast<TArchiveFrm&>(dialog);
            seen = true;
            // The checks sit in an immediately called void lambda because QCOMPARE and QVERIFY
            // return from the enclosing function on failure, and the outer lambda has to return an
            // int.
            [&] {
                QCOMPARE(form.DeviceRows(), 2);
                // A lower-case filter still leaves the N05 device, so matching ignores case.
                form.ArchiveFilterEdt->setText(QStringLiteral("n05"));
                form.ApplyFilter();
                QCOMPARE(form.DeviceRows(), 1);
                QCOMPARE(form.EntryRows(), 1);
                QCOMPARE(form.ArchiveHistoryGrd->item(0, 1)->text(), Text("ArchiveOperationRead"));
                QCOMPARE(form.ArchiveHistoryGrd->item(0, 2)->text(), QStringLiteral("Ann"));
                // Column 4 shows the version without the "Ver: " prefix the identity holds.
                QCOMPARE(form.ArchiveHistoryGrd->item(0, 4)->text(), QStringLiteral("1.10"));
                QVERIFY(form.ArchiveOpenBtn->isEnabled());
                form.SaveBtnClick();
                // Save writes the entry's configuration unchanged.
                QCOMPARE(FileBytes(saved), n05);
                // Compared with the pages of a window without a device: the window lists the differences.
                m_prompts->dialogScripts.push_front([](QDialog& compare) {
                    return compare.objectName() == QLatin1String("CompareSettingsFrm") &&
                                   static_cast<TCompareSettingsFrm&>(compare).RowCount() > 0
                               ? int(QDialog::Rejected)
                               : -1;
                });
                form.CompareBtnClick();
                // The last executed dialog being the compare form shows Compare opened it.
                QCOMPARE(m_prompts->texts(QStringLiteral("exec")).last(), QStringLiteral("CompareSettingsFrm"));
                // A filter matching nothing leaves no devices and disables Open.
                form.ArchiveFilterEdt->setText(QStringLiteral("nothing like it"));
                form.ApplyFilter();
                QCOMPARE(form.DeviceRows(), 0);
                QVERIFY(!form.ArchiveOpenBtn->isEnabled());
                form.ArchiveFilterEdt->clear();
                form.ApplyFilter();
                QCOMPARE(form.DeviceRows(), 2);
                form.ChooseDevice(1); // by serial number: "000123456", then "N05-7"
                // The history label names the chosen device's serial.
                QCOMPARE(form.NoLangHistoryLab->text(), Text("ArchiveHistory").arg(QStringLiteral("N05-7")));
                QCOMPARE(form.EntryRows(), 1);
                // Open puts the chosen N05 entry onto the window's pages, checked after the form
                // returns.
                form.OpenBtnClick();
            }();
            return dialog.result();
        });
        // Executes the archive form, where the script above runs all its checks.
        window.ArchiveMenuMmi->trigger();
        QVERIFY(seen);
        // The first executed dialog was the archive form itself.
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")).first(), QStringLiteral("ArchiveFrm"));
        // Opened onto the pages: the N05 entry, with its model adapting them.
        QCOMPARE(window.StatusDevPanel->text(), QStringLiteral("Dev: N05"));
        QCOMPARE(window.StatusSNPanel->text(), QStringLiteral("N05-7"));
        QCOMPARE(window.MainTbs->AccountNrEdt()->text(), QStringLiteral("42"));
        std::string apn;
        // The expected APN is item "030" of group 0 from the same emulator family
        // DeviceConfiguration used.
        const DeviceEmulator n05Device(EmulatorFamily::N05);
        for (const TPacketData& item : n05Device.group(0))
            if (item.Id == "030")
                apn = item.Value;
        // Guards against passing by comparing two empty strings.
        QVERIFY(!apn.empty());
        QCOMPARE(window.GPRSGSMReportingTbs->APNedt()->text(), QString::fromStdString(apn));
    }

    // An entry opened onto edited pages asks first, as Open does: Cancel keeps
    // the edits and the pages' device, Discard opens the entry, which leaves
    // nothing unsaved.
    void openEntry_asksBeforeDiscardingEdits_data() {
        // The answer travels as an int and is cast back to IPrompts::TKeepChanges in the test.
        QTest::addColumn<int>("keep");
        QTest::addColumn<bool>("opened");
        QTest::newRow("cancel keeps the edits") << int(IPrompts::TKeepChanges::Cancel) << false;
        QTest::newRow("discard opens the entry") << int(IPrompts::TKeepChanges::Discard) << true;
    }
    void openEntry_asksBeforeDiscardingEdits() {
        QFETCH(int, keep);
        QFETCH(bool, opened);
        TMainFormFrm window;
        // Built in memory and never recorded; OpenArchiveEntry takes it directly.
        const TArchiveEntry entry = MakeArchiveEntry(
            TArchiveOperation::Read, Identity("N05-7", "Dev: N05", "Ver: 1.10", "42"),
            DeviceConfiguration(EmulatorFamily::N05, "0042"), QStringLiteral("Ann"), QStringLiteral("pc"));
        QLineEdit* apn = window.GPRSGSMReportingTbs->APNedt();
        apn->setText(QStringLiteral("edited.apn"));
        TPageChanges& changes = window.Catalogue()->Changes();
        // Check is what makes the edited APN count as a modification.
        changes.Check();
        QVERIFY(changes.Modified());
        // A single answer for the single save/discard/cancel question expected below.
        m_prompts->keepChangesAnswers = {IPrompts::TKeepChanges(keep)};
        QCOMPARE(window.OpenArchiveEntry(entry), opened);
        // Both rows are asked exactly once, with the unsaved-changes text.
        QCOMPARE(m_prompts->texts(QStringLiteral("saveDiscardCancel")), QStringList{Text("UnsavedChanges")});
        QCOMPARE(apn->text() == QLatin1String("edited.apn"), !opened);
        QCOMPARE(window.StatusSNPanel->text() == QLatin1String("N05-7"), opened);
        // After Discard the opened entry leaves nothing modified; after Cancel the edit is still
        // there.
        changes.Check();
        QCOMPARE(changes.Modified(), !opened);
    }

    // A shared archive out of reach: the entries wait on this computer and the
    // status bar counts them, in this session and the next; when none wait
    // (delivered) the count goes.
    void waitingEntries_areCountedInTheStatusBar() {
        QTcpServer probe; // a loopback port nobody listens on: refused at once
        // Port 0 lets the system choose a free port; closing it right away leaves that port
        // without a listener.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // Data folders point into the temporary directory, so whatever waits on this computer
        // starts empty and goes with the directory.
        ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath("data")));
        // Overrides the sqlite URL from init for this test only, pointing at the closed port.
        ScopedEnvironment url("NCONFIG_ARCHIVE",
                              QStringLiteral("postgresql://tech@127.0.0.1:%1/archive").arg(port).toUtf8());
        const QByteArray configuration = DeviceConfiguration(EmulatorFamily::N05, "0042");
        {
            TMainFormFrm window;
            // The waiting label starts hidden.
            QVERIFY(!window.NoLangArchiveWaitingLab->isVisibleTo(&window));
            for (const char* serial : {"N05-1", "N05-2"})
                window.WindowArchive()->Record(MakeArchiveEntry(TArchiveOperation::Read,
                                                                Identity(serial, "Dev: N05", "Ver: 1.10", "42"),
                                                                configuration, QStringLiteral("Ann"),
                                                                QStringLiteral("pc")));
            // Up to 15 s for the refused delivery to leave both entries waiting and counted.
            QTRY_COMPARE_WITH_TIMEOUT(window.NoLangArchiveWaitingLab->text(), Text("ArchiveWaiting").arg(2), 15000);
            QVERIFY(window.NoLangArchiveWaitingLab->isVisibleTo(&window));
            // After a language switch, Retranslate rebuilds the label in the new language with the
            // same count.
            UseLanguage(QStringLiteral("Deutsch"));
            window.WindowArchive()->Retranslate();
            QCOMPARE(window.NoLangArchiveWaitingLab->text(), Text("ArchiveWaiting").arg(2));
            UseLanguage(QStringLiteral("English"));
        }
        // The next session counts them once it is up, in its language (with
        // NCONFIG_SCREENSHOT_DIR set, a picture of each).
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        // Every new window counts the two entries the earlier window left, once per language.
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            TMainFormFrm next;
            QTRY_COMPARE_WITH_TIMEOUT(next.NoLangArchiveWaitingLab->text(), Text("ArchiveWaiting").arg(2), 15000);
            QVERIFY(next.NoLangArchiveWaitingLab->isVisibleTo(&next));
            // Screenshots are taken only when the folder variable is set.
            if (!folder.isEmpty()) {
                next.show();
                QVERIFY(QTest::qWaitForWindowExposed(&next));
                QVERIFY(next.grab().save(QStringLiteral("%1/archive-%2-waiting.png").arg(folder, language)));
            }
        }
        UseLanguage(QStringLiteral("English"));
        TMainFormFrm window;
        QTRY_COMPARE_WITH_TIMEOUT(window.NoLangArchiveWaitingLab->text(), Text("ArchiveWaiting").arg(2), 15000);
        // The postgresql URL still yields a local spool path, the file holding the waiting
        // entries.
        const TArchiveLocation location = *ParseArchiveUrl(qEnvironmentVariable("NCONFIG_ARCHIVE"));
        {
            // What a delivery (nconfig-cli archive sync, here or elsewhere) leaves.
            QSqlDatabase spool = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("emptied"));
            // Deleting every row from nconfig_entry leaves the spool as a completed delivery
            // would.
            spool.setDatabaseName(location.SpoolPath);
            QVERIFY(spool.open());
            QSqlQuery remove(spool);
            QVERIFY(remove.exec(QStringLiteral("DELETE FROM nconfig_entry")));
        }
        // The block above has already destroyed the database handle and query, so the named
        // connection can be removed.
        QSqlDatabase::removeDatabase(QStringLiteral("emptied"));
        // After DeviceIdentified the label hides, since nothing waits any more.
        window.WindowArchive()->DeviceIdentified(QStringLiteral("N05-1"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.NoLangArchiveWaitingLab->isVisibleTo(&window), 15000);
    }

    void archiveWindow_withoutArchiveSaysSo() {
        TMainFormFrm window;
        // With no archive file, the menu reports a Missing fault as a message and does not create
        // the file.
        window.ArchiveMenuMmi->trigger();
        QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                 QStringList{ArchiveFaultText(TArchiveError{TArchiveFault::Missing, path(), {}})});
        QVERIFY(!QFile::exists(path()));
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves the archive window,
    // the status bar's line and the Program options in every language.
    void screenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        {
            TArchive archive(*ParseArchiveUrl("sqlite:" + path()));
            TArchiveError error;
            const QStringList operators{"Anna Berg", "Ben Kruse", "Carla Jansen"};
            // Fourteen devices, device d getting 1 + d % 4 entries: device 0 one, device 3 four,
            // device 5 two; those with d % 3 == 0 (0, 3, 6, 9, 12) are N05.
            for (int device = 0; device < 14; ++device)
                for (int i = 0; i < 1 + device % 4; ++i) {
                    const bool n05 = device % 3 == 0;
                    // i % 3 cycles through the first three operations; serials are 100200 + d * 37
                    // padded to nine digits, so device 2 gives "000100274", the demo serial set
                    // below; accounts are 0x1A2B + d in upper hex, device 1 giving "1A2C".
                    TArchiveEntry entry = MakeArchiveEntry(
                        TArchiveOperation(i % 3),
                        {QStringLiteral("%1").arg(100200 + device * 37, 9, 10, QLatin1Char('0')),
                         n05 ? QStringLiteral("Dev: N05") : QStringLiteral("Dev: N20D"),
                         n05 ? QStringLiteral("Ver: 1.10") : QStringLiteral("Ver: 1.27"),
                         QStringLiteral("3569380356%1").arg(43800 + device), QString::number(0x1A2B + device, 16).toUpper()},
                        DeviceConfiguration(n05 ? EmulatorFamily::N05 : EmulatorFamily::N20D, "1A2B"),
                        operators[(device + i) % 3], QStringLiteral("service-van"));
                    // Month 1 + d % 11, so device 12 falls in month 2; day and hour rise with each
                    // entry i.
                    entry.TakenAt = QDateTime(QDate(2026, 1 + device % 11, 3 + i), QTime(9 + i, 14, 5), Qt::UTC);
                    QVERIFY(archive.Record(entry, &error));
                }
        }
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            DemoLink link;
            // This serial is device 2's above, so the status line finds a history to summarise.
            link.device.setSerial("000100274");
            TMainFormFrm window;
            link.Attach(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
            // Waits until the line has text, then pauses briefly before grabbing the window.
            QTRY_VERIFY(!window.NoLangArchiveLab->FullText().isEmpty());
            QTest::qWait(50);
            QVERIFY(window.grab().save(QStringLiteral("%1/archive-%2-statusline.png").arg(folder, language)));
            m_prompts->dialogScripts.push_back([&](QDialog& dialog) {
                dialog.show();
                if (!QTest::qWaitForWindowExposed(&dialog))
                    return int(QDialog::Rejected);
                // Chooses device row 7 before taking the window picture.
                static_cast<TArchiveFrm&>(dialog).ChooseDevice(7);
                QTest::qWait(50);
                dialog.grab().save(QStringLiteral("%1/archive-%2-window.png").arg(folder, language));
                auto& form = static_cast<TArchiveFrm&>(dialog);
                // The chosen entry against the pages of the device connected.
                m_prompts->dialogScripts.push_front([&](QDialog& compare) {
                    compare.show();
                    if (QTest::qWaitForWindowExposed(&compare))
                        compare.grab().save(QStringLiteral("%1/archive-%2-compare.png").arg(folder, language));
                    return int(QDialog::Rejected);
                });
                form.CompareBtnClick();
                form.ArchiveFilterEdt->setText(QStringLiteral("n05"));
                form.ApplyFilter();
                QTest::qWait(50);
                dialog.grab().save(QStringLiteral("%1/archive-%2-search.png").arg(folder, language));
                // Rejecting closes the archive form so the next language can start.
                return int(QDialog::Rejected);
            });
            window.ArchiveMenuMmi->trigger();
        }
        // Goes back to the first language for the tests that follow.
        UseLanguage(Translator()->LanguageNames().value(0));
    }

private:
    // The sqlite file NCONFIG_ARCHIVE points at; it lives in the per-test temporary directory.
    QString path() const { return m_dir->filePath(QStringLiteral("archive.sqlite")); }

    // The pages as a Save would write them now.
    static QByteArray PagesBytes(TMainFormFrm& window) {
        std::string bytes;
        // An empty array when the pages cannot be formatted.
        return SettingsFileBytes(*window.Catalogue(), bytes) ? QByteArray::fromStdString(bytes) : QByteArray();
    }

    // Until the entries handed over are kept (or refused).
    static bool WaitForEntries(TMainFormFrm& window) {
        // The recorder only exists once something is recorded, so a null recorder counts as not
        // done; gives up after kCommandWaitMs.
        return QTest::qWaitFor([&] {
            const TArchiveRecorder* recorder = window.WindowArchive()->Recorder();
            return recorder && recorder->Pending() == 0;
        }, kCommandWaitMs);
    }

    // Each of these four is made in init and released in cleanup, in an order described there.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedEnvironment> m_url;
};

QTEST_MAIN(TestArchiveWindow)
#include "tst_archive_window.moc"
