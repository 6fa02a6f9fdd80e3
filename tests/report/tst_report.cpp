// The commissioning report as its reader gets it: the PDF's text (pdftotext)
// holds the device's identity, every page, group and setting the pages show
// with its value as displayed, the names and special event codes as tables,
// in English and in German; secrets only when asked for; what a model's pages
// hide stays out; a heading never ends a page; the changes against another
// configuration; the paper of the locale.

#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "DeviceIdentity.h"
#include "HeadlessCatalogue.h"
#include "N_Language.h"
#include "PdfText.h"
#include "Report.h"
#include "ReportDocument.h"
#include "ReportInput.h"
#include "SavedSettings.h"
#include "ScopedEnvironment.h"
#include "SettingsDisplay.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QFile>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(EmulatorFamily)

namespace {

// A device's configuration as a read and a Save leave it in a settings file,
// with the device's identity; `change` edits the items before.
TReportConfiguration
Configuration(EmulatorFamily family,
              const std::function<void(std::array<TPacketDataArray, 10>&)>& change = {}) {
    const std::string model = DeviceEmulator::ModelText(family);
    const std::string version = DeviceEmulator::DefaultVersion(family);
    TReportConfiguration configuration;
    configuration.Blocks = SavedSettingsBlocks(family, {}, change);
    configuration.Device.Model = QString::fromStdString(model);
    configuration.Device.Version = QString::fromStdString(version);
    configuration.Device.Serial = QStringLiteral("000123456");
    configuration.Device.Imei = QStringLiteral("356938035643809");
    configuration.Source =
        ReportFileSource(QStringLiteral("/site/%1.nst").arg(QString::fromStdString(ModelName(model))));
    return configuration;
}

void SetItem(TPacketDataArray& group, const std::string& id, const std::string& value) {
    for (TPacketData& item : group)
        if (item.Id == id) {
            item.Value = value;
            return;
        }
    group.push_back({id, value});
}

struct Rendered {
    TReport report;
    QString raw;    // painting order
    QString layout; // as it stands on the pages
    QString words;  // the raw text's words
    int pages = 0;
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT

    // The report of a configuration, through a PDF file and pdftotext.
    Rendered Render(const TReportConfiguration& configuration, bool showSecrets = false,
                    const TReportConfiguration* compared = nullptr, bool layout = false) {
        const std::unique_ptr<THeadlessCatalogue> pages = ReportPages(configuration, NoNetworkServices());
        Rendered out;
        out.report =
            MakeReport(pages->Catalogue(), configuration.Device, configuration.Source, showSecrets, true);
        if (compared)
            AddReportChanges(out.report, pages->Catalogue(), compared->Blocks, compared->Source);
        const QString file = m_dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        if (!WriteReportPdf(out.report, file, &error))
            qWarning("report not written: %s", qPrintable(error));
        out.raw = PdfText(file);
        if (layout)
            out.layout = PdfText(file, true);
        out.words = Words(out.raw);
        out.pages = int(out.raw.count(QLatin1Char('\f')));
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(PdfToolsFound(), "pdftotext (poppler-utils) is missing: run tools/install-deps.sh");
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<TempSettings>();
        SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("Operator"),
                                   QStringLiteral("Anna Berg"), true);
        CreateTranslator();
    }
    void init() { UseLanguage(QStringLiteral("English")); }

    // Everything the pages show is in the report with its value, the
    // identity above it, the tool and page numbers below each page.
    void everyShownSetting_isInTheReport_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("language");
        for (EmulatorFamily family : kEmulatorFamilies)
            QTest::addRow("%s English", DeviceEmulator::ModelText(family).c_str()) << family << "English";
        for (EmulatorFamily family : {EmulatorFamily::N20D, EmulatorFamily::N05, EmulatorFamily::N3})
            QTest::addRow("%s Deutsch", DeviceEmulator::ModelText(family).c_str()) << family << "Deutsch";
    }
    void everyShownSetting_isInTheReport() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, language);
        UseLanguage(language);
        const TReportConfiguration configuration = Configuration(family);
        const Rendered r = Render(configuration);
        const auto has = [&](const QString& text) {
            QVERIFY2(r.words.contains(Words(text)), qPrintable(QStringLiteral("missing: ") + text));
        };

        has(Text("ReportTitle"));
        has(QString::fromStdString(ModelName(configuration.Device.Model.toStdString())));
        has(Text("ReportVersion") + QLatin1Char(' ') +
            QString::fromStdString(VersionNumber(configuration.Device.Version.toStdString())));
        has(Text("ReportSerial") + QStringLiteral(" 000123456"));
        has(Text("ReportImei") + QStringLiteral(" 356938035643809"));
        has(Text("ReportOperator") + QStringLiteral(" Anna Berg"));
        has(configuration.Source);
        QVERIFY(configuration.Source.contains(QStringLiteral(".nst")) &&
                !configuration.Source.contains(QStringLiteral("/site")));

        QVERIFY(!r.report.Pages.empty());
        for (const TShownPage& page : r.report.Pages) {
            has(page.Caption);
            for (const TShownGroup& group : page.Groups) {
                has(group.Caption);
                for (const TShownSetting& setting : group.Settings) {
                    // A secret shows one mask whatever its length; an empty value a dash.
                    const QString value = setting.Value.isEmpty() ? QStringLiteral("\u2013")
                                          : setting.Secret        ? MaskedText(QStringLiteral("12345678"))
                                                                  : setting.Value;
                    has(setting.Caption + QLatin1Char(' ') + value);
                }
                for (const TShownTable& table : group.Tables) {
                    has(table.Caption);
                    has(table.Columns.join(QLatin1Char(' ')));
                    // A row reads as on the page; a names row only when it holds a name.
                    for (const TShownTable::TRow& row : table.Rows)
                        if (!Words(row.Cells.join(QLatin1Char(' '))).isEmpty())
                            has(row.Cells.join(QLatin1Char(' ')));
                }
            }
        }
        // The access code is never in a settings file: the report shows none.
        for (const TShownPage& page : r.report.Pages)
            for (const TShownGroup& group : page.Groups)
                for (const TShownSetting& setting : group.Settings)
                    QVERIFY(setting.Id != "012");

        QVERIFY(r.pages >= 2);
        for (int page = 1; page <= r.pages; ++page)
            has(QStringLiteral("Nconfig ") + ReportToolVersion() + QLatin1Char(' ') +
                Text("ReportPageOf").arg(page).arg(r.pages));
        // The date in the language's own form.
        const QString date = language == QLatin1String("Deutsch")
                                 ? QStringLiteral("\\d\\d\\.\\d\\d\\.20\\d\\d \\d\\d:\\d\\d")
                                 : QStringLiteral("20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d");
        QVERIFY(r.words.contains(QRegularExpression(Text("ReportDate") + QLatin1Char(' ') + date)));
        if (language == QLatin1String("Deutsch"))
            for (const char* german :
                 {"Inbetriebnahmeprotokoll", "Allgemeine Einstellungen", "Seriennummer", "Seite 1 von"})
                has(QString::fromUtf8(german));
    }

    // Access codes, the access point's passwords and the receiver key are
    // hidden unless the report is asked to show them.
    void secrets_hiddenUnlessAsked_data() {
        QTest::addColumn<bool>("show");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }
    void secrets_hiddenUnlessAsked() {
        QFETCH(bool, show);
        const TReportConfiguration configuration = Configuration(EmulatorFamily::N20D, [](auto& groups) {
            SetItem(groups[0], "032", "Pa55word");
            SetItem(groups[0], "037", "Sim2Secret");
            SetItem(groups[0], "019", "654321");
            SetItem(groups[0], "028", "4321");
        });
        const Rendered r = Render(configuration, show);
        for (const char* secret : {"Pa55word", "Sim2Secret", "654321", "4321"})
            QCOMPARE(r.words.contains(QLatin1String(secret)), show);
        QVERIFY(r.words.contains(Words(Text(show ? "ReportSecretsShown" : "ReportSecretsHidden"))));
        // Hidden, every secret shows the same mask, whatever its length.
        const QString mask = MaskedText(QStringLiteral("12345678"));
        QCOMPARE(r.words.count(mask) >= 4, !show);
        QVERIFY(!r.words.contains(MaskedText(QStringLiteral("123456789"))));
    }

    // What a model's pages hide is not in its report: an N05 has no SMS
    // settings, only the N05 reports SIA-IP, only the N20D a second SIM.
    void modelsHideControls_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("id");
        QTest::addColumn<EmulatorFamily>("namedBy"); // a device whose pages show the setting
        QTest::addColumn<bool>("shown");
        QTest::newRow("N05 SMS ping") << EmulatorFamily::N05 << "015" << EmulatorFamily::N20 << false;
        QTest::newRow("N20 SMS ping") << EmulatorFamily::N20 << "015" << EmulatorFamily::N20 << true;
        QTest::newRow("NF20 SMS ping") << EmulatorFamily::NF20 << "015" << EmulatorFamily::N20 << false;
        QTest::newRow("N05 SIA-IP account prefix")
            << EmulatorFamily::N05 << "071" << EmulatorFamily::N05 << true;
        QTest::newRow("N20 SIA-IP account prefix")
            << EmulatorFamily::N20 << "071" << EmulatorFamily::N05 << false;
        QTest::newRow("N20D second SIM") << EmulatorFamily::N20D << "035" << EmulatorFamily::N20D << true;
        QTest::newRow("N20 second SIM") << EmulatorFamily::N20 << "035" << EmulatorFamily::N20D << false;
    }
    void modelsHideControls() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, id);
        QFETCH(EmulatorFamily, namedBy);
        QFETCH(bool, shown);
        const Rendered r = Render(Configuration(family));
        const TShownItem item =
            TSettingsDisplay(ReportPages(Configuration(namedBy), NoNetworkServices())->Catalogue())
                .Item(id.toStdString());
        QVERIFY(item.Known && !item.Settings.empty());
        const QString caption = item.Settings.front().Caption;
        QVERIFY2(r.words.contains(caption) == shown, qPrintable(caption));
        if (id == QLatin1String("015") && !shown) // nor the SMS channels of the others
            QVERIFY(!r.words.contains(QStringLiteral("SMS_SIM1")));
    }

    // A heading never stands last on a page: it goes to the next page with
    // what it heads. German captions are the longest.
    void headings_neverEndAPage_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("language");
        for (EmulatorFamily family : kEmulatorFamilies)
            QTest::addRow("%s", DeviceEmulator::ModelText(family).c_str()) << family << "Deutsch";
        QTest::newRow("N20D English") << EmulatorFamily::N20D << "English";
    }
    void headings_neverEndAPage() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, language);
        UseLanguage(language);
        const TReportConfiguration before = Configuration(family, [](auto& groups) {
            SetItem(groups[0], "030", "before.apn");
            SetItem(groups[1], "100", "Before");
        });
        const Rendered r = Render(Configuration(family), false, &before, true);
        QSet<QString> headings{Text("ReportChanges")};
        for (const TShownPage& page : r.report.Pages) {
            headings << page.Caption;
            for (const TShownGroup& group : page.Groups) {
                headings << group.Caption;
                for (const TShownTable& table : group.Tables)
                    headings << table.Caption;
            }
        }
        headings.remove(QString());
        const QStringList pages = r.layout.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), r.pages);
        for (int page = 0; page + 1 < pages.size(); ++page) {
            QStringList lines = pages[page].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            QVERIFY(lines.size() >= 2);
            const QString last = lines[lines.size() - 2].trimmed(); // above the footer
            QVERIFY2(!headings.contains(last),
                     qPrintable(QStringLiteral("page %1 ends with %2").arg(page + 1).arg(last)));
        }
    }

    // The changes against another configuration: each setting that differs,
    // with its page, its value before and after, as the pages display them;
    // nothing differs, and the report says so.
    void changes_listTheSettingsThatDiffer() {
        const TReportConfiguration before = Configuration(EmulatorFamily::N20D, [](auto& groups) {
            SetItem(groups[0], "030", "old.apn");
            SetItem(groups[0], "014", "018"); // 180 s
            SetItem(groups[0], "032", "OldPass");
            SetItem(groups[3], "301", "002 Anna");
        });
        TReportConfiguration after = Configuration(EmulatorFamily::N20D);
        Rendered r = Render(after, false, &before);
        QVERIFY(r.report.Compared);
        QCOMPARE(r.report.Changes.Differences.size(), std::size_t(4));
        QVERIFY(r.words.contains(Words(Text("ReportChangesIntro").arg(before.Source))));
        const QString reporting =
            TSettingsDisplay(ReportPages(after, NoNetworkServices())->Catalogue()).Item("030").Page;
        const QString apn =
            TSettingsDisplay(ReportPages(after, NoNetworkServices())->Catalogue()).Item("030").Caption;
        QVERIFY(r.words.contains(reporting + QLatin1Char(' ') + apn + QStringLiteral(" old.apn internet")));
        QVERIFY(r.words.contains(QStringLiteral("180 s 300 s")));
        QVERIFY(r.words.contains(QStringLiteral("002 Anna 002 User 2")));
        QVERIFY(!r.words.contains(QStringLiteral("OldPass")));

        r = Render(after, false, &after);
        QVERIFY(r.report.Changes.Differences.empty());
        QVERIFY(r.words.contains(Words(Text("ReportNoChanges").arg(after.Source))));
    }

    // Letter where the locale prints on it, A4 everywhere else; the paper's
    // own locale first (LC_ALL, LC_PAPER, LANG).
    void paper_followsTheLocale_data() {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("paper");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<int>("size");
        QTest::newRow("United States")
            << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << int(QPageSize::Letter);
        QTest::newRow("Canada, French")
            << QByteArray() << QByteArray() << QByteArray("fr_CA.UTF-8") << int(QPageSize::Letter);
        QTest::newRow("Germany") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8")
                                 << int(QPageSize::A4);
        QTest::newRow("United Kingdom")
            << QByteArray() << QByteArray() << QByteArray("en_GB") << int(QPageSize::A4);
        QTest::newRow("paper of Mexico") << QByteArray() << QByteArray("es_MX.UTF-8")
                                         << QByteArray("de_DE.UTF-8") << int(QPageSize::Letter);
        QTest::newRow("all of C") << QByteArray("C") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8")
                                  << int(QPageSize::A4);
        QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << int(QPageSize::A4);
    }
    void paper_followsTheLocale() {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, paper);
        QFETCH(QByteArray, lang);
        QFETCH(int, size);
        const ScopedEnvironment a("LC_ALL", all);
        const ScopedEnvironment p("LC_PAPER", paper);
        const ScopedEnvironment l("LANG", lang);
        QCOMPARE(int(ReportPageSize().id()), size);
    }

    // The PDF appears whole or not at all: a place that cannot take it keeps
    // what was there.
    void pdf_writtenWholeOrNotAtAll() {
        const TReportConfiguration configuration = Configuration(EmulatorFamily::N20);
        const std::unique_ptr<THeadlessCatalogue> pages = ReportPages(configuration, NoNetworkServices());
        const TReport report =
            MakeReport(pages->Catalogue(), configuration.Device, configuration.Source, false, true);
        QString error;
        QVERIFY(!WriteReportPdf(report, m_dir.filePath(QStringLiteral("missing/report.pdf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing/report.pdf"))));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.pdf")));
        QVERIFY(!WriteReportPdf(report, m_dir.filePath(QStringLiteral("folder.pdf")), &error));
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder.pdf"))).isDir());

        const QString file = m_dir.filePath(QStringLiteral("whole.pdf"));
        QVERIFY(WriteReportPdf(report, file, &error));
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TempSettings> m_settings;
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
