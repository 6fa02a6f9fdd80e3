// File > Report in the window: the report of the pages with the device of
// the status bar, in the window's language, previewed; the secrets check box;
// the changes against a settings file or an entry of the device's history;
// printing and saving as PDF; the menu entry off while a command runs.

#include "Archive.h"
#include "ArchiveLocation.h"
#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "Main.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "PageSettings.h"
#include "PdfText.h"
#include "ReportForm.h"
#include "ScopedEnvironment.h"
#include "ScriptedPrompts.h"
#include "SettingsCompare.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The window after a read of the device: its identity in the status bar,
// its configuration on the pages.
void ReadInto(TMainFormFrm& window, EmulatorFamily family = EmulatorFamily::N20D) {
    const DeviceEmulator device(family);
    window.Catalogue()->DispatchReply("F1", {{"000", device.modelText()},
                                             {"001", "000123456"},
                                             {"002", device.version()},
                                             {"003", "356938035643809"}});
    for (int group = 0; group <= 9; ++group)
        window.Catalogue()->DispatchReply("F3", device.group(group));
}

// The pages' configuration as a settings file, with one value changed.
QByteArray SavedWith(const TCatalogue& pages, const std::string& id, const std::string& value) {
    TPacketArray saved = PagesAsSaved(pages);
    for (TPacket& block : saved)
        for (TPacketData& item : block.Items)
            if (item.Id == id)
                item.Value = value;
    return QByteArray::fromStdString(TSettingsFile::Format(saved));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestReportWindow : public QObject {
    Q_OBJECT

    // Opens File > Report and runs `script` on the dialog.
    void WithReport(TMainFormFrm& window, const std::function<void(TReportFrm&)>& script) {
        m_prompts->dialogScripts.push_front([script](QDialog& dialog) {
            script(dynamic_cast<TReportFrm&>(dialog));
            return int(QDialog::Rejected);
        });
        window.ReportMenuMmi->trigger();
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")).value(0), QStringLiteral("ReportFrm"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(PdfToolsFound(), "pdftotext (poppler-utils) is missing: run tools/install-deps.sh");
        CreateTranslator();
    }
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_archive = std::make_unique<ScopedEnvironment>(
            "NCONFIG_ARCHIVE",
            ("sqlite:" + m_dir.filePath(QStringLiteral("archive-%1.sqlite").arg(++m_run))).toUtf8());
        UseLanguage(QStringLiteral("English"));
    }
    void cleanup() {
        m_prompts.reset();
        m_archive.reset();
        m_settings.reset();
    }

    // The report of the pages names the device of the status bar, shows the
    // secrets only when ticked, and is saved as a PDF or printed as previewed.
    void report_ofThePages_savedAndPrinted() {
        TMainFormFrm window;
        ReadInto(window);
        const QString saved = m_dir.filePath(QStringLiteral("saved.pdf"));
        const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
        m_prompts->fileNames = {saved};
        m_prompts->dialogScripts.push_back([&](QDialog& dialog) {
            // The print dialog: to a PDF file, as a printer without paper.
            auto& print = dynamic_cast<QPrintDialog&>(dialog);
            print.printer()->setOutputFormat(QPrinter::PdfFormat);
            print.printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        });
        WithReport(window, [&](TReportFrm& report) {
            QCOMPARE(report.Report().Device.Serial, QStringLiteral("000123456"));
            QCOMPARE(report.Report().Device.Imei, QStringLiteral("356938035643809"));
            QCOMPARE(report.Report().Device.Model, QStringLiteral("Dev: N20D"));
            QVERIFY(!report.Report().Pages.empty());
            QVERIFY(!report.Report().SecretsShown);
            report.ReportSecretsChk->click();
            QVERIFY(report.Report().SecretsShown);
            report.ReportSavePdfBtn->click();
            report.ReportPrintBtn->click();
        });
        // Twice the same report: the PDF saved, and the one printed.
        for (const QString& file : {saved, printed}) {
            const QString text = Words(PdfText(file));
            for (const char* part :
                 {"Commissioning report", "Serial number 000123456", "IMEI 356938035643809",
                  "This report shows the secrets", "General settings"})
                QVERIFY2(text.contains(QLatin1String(part)), qPrintable(file + ": " + part));
        }
        QCOMPARE(m_prompts->texts(QStringLiteral("save")), QStringList{Text("ReportSaveTitle")});
        QVERIFY(m_prompts->filters.value(0).contains(QStringLiteral("*.pdf")));
        QVERIFY(m_prompts->texts(QStringLiteral("error")).isEmpty());
    }

    // The changes against a settings file, or against an entry of the
    // device's history; a file that is no settings file is refused and the
    // comparison stays as it was.
    void changes_againstAFileOrAnArchiveEntry() {
        TMainFormFrm window;
        ReadInto(window);
        const TCatalogue& pages = *window.Catalogue();
        const QString file = m_dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteFile(file, SavedWith(pages, "030", "site.apn")));
        const QString missing = m_dir.filePath(QStringLiteral("missing.nst"));

        TDeviceIdentity device{QStringLiteral("000123456"), QStringLiteral("Dev: N20D"),
                               QStringLiteral("Ver: 1.27"), QStringLiteral("356938035643809"),
                               QStringLiteral("1A2B")};
        const TArchiveEntry older = MakeArchiveEntry(TArchiveOperation::Read, device,
                                                     SavedWith(pages, "030", "older.apn"), "Carl", "van");
        const TArchiveEntry newer = MakeArchiveEntry(TArchiveOperation::Read, device,
                                                     SavedWith(pages, "030", "newer.apn"), "Carl", "van");
        {
            TArchiveError error;
            const std::optional<TArchiveLocation> location =
                ParseArchiveUrl(qEnvironmentVariable("NCONFIG_ARCHIVE"));
            TArchive archive(*location);
            QVERIFY(archive.Open(true, &error));
            QVERIFY2(archive.Record(older, &error), qPrintable(error.Detail));
            TArchiveEntry later = newer;
            later.TakenAt = older.TakenAt.addSecs(60);
            QVERIFY(archive.Record(later, &error));
        }

        m_prompts->fileNames = {missing, file};
        WithReport(window, [&](TReportFrm& report) {
            QComboBox* compare = report.ReportCompareCmb;
            QCOMPARE(compare->count(), 4); // nothing, a file, the device's two entries
            QVERIFY(compare->itemText(2).contains(newer.Id.left(8)));
            QVERIFY(compare->itemText(3).contains(older.Id.left(8)));
            QVERIFY(!report.Report().Compared);

            report.CompareCmbChange(1); // a file that cannot be read
            QCOMPARE(m_prompts->texts(QStringLiteral("message")).size(), 1);
            QVERIFY(!report.Report().Compared);
            QCOMPARE(compare->currentIndex(), 0);

            report.CompareCmbChange(1);
            QVERIFY(report.Report().Compared);
            QCOMPARE(report.Report().Changes.Differences.size(), std::size_t(1));
            QCOMPARE(report.Report().Changes.Differences[0].RightValue, QStringLiteral("site.apn"));
            QVERIFY(compare->itemText(1).contains(QStringLiteral("site.nst")));

            report.CompareCmbChange(2);
            QCOMPARE(report.Report().Changes.Differences.size(), std::size_t(1));
            QCOMPARE(report.Report().Changes.Differences[0].RightValue, QStringLiteral("newer.apn"));
            QVERIFY(report.Report().Changes.Against.contains(newer.Id.left(8)));

            report.CompareCmbChange(0);
            QVERIFY(!report.Report().Compared);
        });
    }

    // In the window's language, every caption of the dialog translated.
    void dialog_speaksTheWindowsLanguage() {
        TMainFormFrm window;
        ReadInto(window);
        QComboBox* languages = window.ComportTbs->ChooseLanguageCmb();
        for (int index = languages->count() - 1; index >= 0; --index) {
            languages->setCurrentIndex(index); // as the user chooses it
            const QString language = languages->currentText();
            WithReport(window, [&](TReportFrm& report) {
                QStringList missing;
                for (const QString& key : TranslatableKeys(&report))
                    if (!Translator()->HasText(key))
                        missing << key;
                QVERIFY2(missing.isEmpty(), qPrintable(language + ": " + missing.join(QLatin1Char(' '))));
                QCOMPARE(report.windowTitle(), Text("Report"));
                QCOMPARE(report.ReportCompareCmb->itemText(0), Text("ReportCompareNothing"));
                QCOMPARE(report.Report().Pages.front().Caption, Text("Main"));
            });
            m_prompts->shown.clear();
        }
    }

    // Like the compare, the report does not open while a command runs.
    void menuEntry_offDuringAFirmwareTransfer() {
        TMainFormFrm window;
        QVERIFY(window.ReportMenuMmi->isEnabled());
        QCOMPARE(window.ReportMenuMmi->shortcut(), QKeySequence(QKeySequence::Print));
        window.SetFirmwareTransferBusy(true);
        QVERIFY(!window.FileMenuMmi->menuAction()->isEnabled());
        window.ReportMenuMmi->trigger();
        window.ReportMenuMmiClick();
        QVERIFY(m_prompts->texts(QStringLiteral("exec")).isEmpty());
        window.SetFirmwareTransferBusy(false);
        QVERIFY(window.FileMenuMmi->menuAction()->isEnabled());
        QVERIFY(window.ReportMenuMmi->isEnabled());
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves the dialog in every
    // language there, with the changes against a file, for a look by eye.
    void screenshots_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        TMainFormFrm window;
        ReadInto(window);
        const QString file = m_dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteFile(file, SavedWith(*window.Catalogue(), "030", "site.apn")));
        QComboBox* languages = window.ComportTbs->ChooseLanguageCmb();
        for (int index = languages->count() - 1; index >= 0; --index) {
            languages->setCurrentIndex(index);
            const QString language = languages->currentText();
            m_prompts->fileNames = {file};
            WithReport(window, [&](TReportFrm& report) {
                report.CompareCmbChange(1);
                report.show();
                QVERIFY(QTest::qWaitForWindowExposed(&report));
                QTest::qWait(100);
                QVERIFY(report.grab().save(QStringLiteral("%1/report-%2.png").arg(folder, language)));
            });
            m_prompts->shown.clear();
        }
    }

private:
    QTemporaryDir m_dir;
    int m_run = 0;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ScopedEnvironment> m_archive;
};

QTEST_MAIN(TestReportWindow)
#include "tst_report_window.moc"
