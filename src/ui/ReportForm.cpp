/*
 * Builds the commissioning report of the catalogue's pages with MakeReport and shows it in a print
 * preview, which repaints m_report through PaintReport on each paintRequested. The report is
 * rebuilt whenever the secrets box or the comparison changes. The comparison list holds "nothing",
 * a settings file, then up to 20 of the device's newest archive entries, found by its serial.
 * m_compareIndex keeps the last accepted choice, so a cancelled or failed pick puts the list back.
 * Print and Save PDF both use the report as it stands.
 */
#include "ReportForm.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "FileDialogFilter.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Prompts.h"
#include "ReportDocument.h"
#include "ReportInput.h"
#include "SettingsFileFlow.h"
#include "StatusPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Entries of the comparison list before the device's archive entries.
enum { CompareNothing, CompareFile, FirstEntry };
// The newest entries of the device offered for a comparison.
constexpr std::size_t kEntriesOffered = 20;

// Looks up the window's text for a Latin-1 key through Lookup.
QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

// Creates a child widget of parent that carries the given object name.
template <typename T> T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The device on the pages, as the status bar names it.
TDeviceIdentity DeviceOf(const TCatalogue& catalogue) {
    const TCatalogueControls& c = catalogue.Controls();
    TDeviceIdentity device;
    device.Model = QString::fromStdString(catalogue.ModelText());
    device.Version = QString::fromStdString(catalogue.VersionText());
    device.Serial = c.StatusSNPanel ? c.StatusSNPanel->text().trimmed() : QString();
    QString imei = c.StatusImeiPanel ? c.StatusImeiPanel->text() : QString();
    // The panel may show the IMEI after a six-character "IMEI: " prefix, which is cut off; the
    // text "N/A" means no IMEI and gives an empty value.
    if (imei.startsWith(QLatin1String("IMEI: ")))
        imei = imei.mid(6);
    device.Imei = imei == QLatin1String("N/A") ? QString() : imei.trimmed();
    return device;
}

} // namespace

TReportFrm::TReportFrm(const TCatalogue& catalogue, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("ReportFrm"));
    setSizeGripEnabled(true);
    resize(780, 860);

    // Page size and margins are set before the preview is built on this printer, so the first
    // preview already uses them.
    m_printer->setPageSize(ReportPageSize());
    m_printer->setPageMargins(ReportMargins(), QPageLayout::Millimeter);

    auto* column = new QVBoxLayout(this);
    auto* options = new QHBoxLayout;
    ReportSecretsChk = Named<QCheckBox>(this, "ReportSecretsChk");
    options->addWidget(ReportSecretsChk);
    options->addStretch(1);
    ReportCompareLab = Named<QLabel>(this, "ReportCompareLab");
    options->addWidget(ReportCompareLab);
    ReportCompareCmb = Named<QComboBox>(this, "ReportCompareCmb");
    ReportCompareCmb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ReportCompareLab->setBuddy(ReportCompareCmb);
    options->addWidget(ReportCompareCmb);
    column->addLayout(options);

    NoLangPreview = new QPrintPreviewWidget(m_printer.get(), this);
    NoLangPreview->setObjectName(QStringLiteral("NoLangPreview"));
    column->addWidget(NoLangPreview, 1);

    auto* buttons = new QHBoxLayout;
    ReportPrintBtn = Named<QPushButton>(this, "ReportPrintBtn");
    ReportSavePdfBtn = Named<QPushButton>(this, "ReportSavePdfBtn");
    ReportCloseBtn = Named<QPushButton>(this, "ReportCloseBtn");
    buttons->addWidget(ReportPrintBtn);
    buttons->addWidget(ReportSavePdfBtn);
    buttons->addStretch(1);
    buttons->addWidget(ReportCloseBtn);
    column->addLayout(buttons);

    if (TNLanguage* translator = Translator())
        translator->RegisterForm(this);
    // These two fixed items take indexes 0 and 1 (CompareNothing, CompareFile), so they must come
    // before the archive entries, which start at FirstEntry (2).
    ReportCompareCmb->addItem(Text("ReportCompareNothing"));
    ReportCompareCmb->addItem(Text("ReportCompareFile"));
    ListArchiveEntries();

    // The preview paints whatever m_report holds when it asks, so m_report must be remade before
    // updatePreview is called.
    connect(NoLangPreview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { PaintReport(m_report, *printer); });
    connect(ReportSecretsChk, &QCheckBox::toggled, this, [this] { Remake(); });
    connect(ReportCompareCmb, &QComboBox::activated, this, &TReportFrm::CompareCmbChange);
    connect(ReportPrintBtn, &QPushButton::clicked, this, &TReportFrm::PrintBtnClick);
    connect(ReportSavePdfBtn, &QPushButton::clicked, this, &TReportFrm::SavePdfBtnClick);
    connect(ReportCloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    ReportCloseBtn->setDefault(true);

    // The first report is built only after every connection is in place.
    Remake();
    NoLangPreview->fitToWidth();
}

// Undoes the RegisterForm call made in the constructor.
TReportFrm::~TReportFrm() {
    if (TNLanguage* translator = Translator())
        translator->UnregisterForm(this);
}

void TReportFrm::ListArchiveEntries() {
    // The device's own history, newest first: what it held before this visit.
    const QString serial = DeviceOf(m_catalogue).Serial;
    // Without a serial there is no history to look up, and the list keeps only its two fixed
    // items.
    if (serial.isEmpty())
        return;
    TArchiveError error;
    const std::optional<TArchiveLocation> location = ResolveArchive(std::nullopt, &error);
    if (!location || location->Kind == TArchiveLocation::TKind::Off)
        return;
    TArchive archive(*location);
    if (!archive.Open(false, &error))
        return;
    m_entries = archive.History(serial, &error);
    // Reversed so that the newest entry comes first, then cut to kEntriesOffered. For example, 35
    // entries leave the 20 newest, and the newest sits at list index 2.
    std::reverse(m_entries.begin(), m_entries.end());
    if (m_entries.size() > kEntriesOffered)
        m_entries.resize(kEntriesOffered);
    for (const TArchiveEntry& entry : m_entries)
        ReportCompareCmb->addItem(ReportArchiveSource(entry));
}

void TReportFrm::CompareCmbChange(int index) {
    std::optional<std::pair<TPacketArray, QString>> compared;
    QString error;
    // A file is asked for each time this item is picked. A cancelled dialog gives an empty name,
    // so compared stays empty.
    if (index == CompareFile) {
        const QString fileName = Prompts().openFileName(
            this, Text("CompareSettings"), SettingsFileDialogFilter(&::Lookup), kSettingsFileExtension);
        if (!fileName.isEmpty()) {
            if (const std::optional<TReportConfiguration> file = ReadReportFile(fileName, &error))
                compared.emplace(file->Blocks, file->Source);
        }
    } else if (index >= FirstEntry && std::size_t(index - FirstEntry) < m_entries.size()) {
        TArchiveError fault;
        const std::optional<TArchiveLocation> location = ResolveArchive(std::nullopt, &fault);
        std::optional<TArchiveEntry> entry;
        if (location) {
            TArchive archive(*location);
            entry = archive.Entry(m_entries[std::size_t(index - FirstEntry)].Id, &fault);
        }
        if (entry)
            compared.emplace(TSettingsFile::Parse(entry->Configuration.toStdString()),
                             ReportArchiveSource(*entry));
        else
            error = ArchiveFaultText(fault);
    }
    if (index != CompareNothing && !compared) {
        // Cancelled or refused: the comparison stays as it was.
        if (!error.isEmpty())
            Prompts().message(this, error);
        // The combo box has already moved to the picked item; this puts it back on the last
        // accepted choice.
        ReportCompareCmb->setCurrentIndex(m_compareIndex);
        return;
    }
    // The file item's caption becomes the name the report gives the picked file, so the list shows
    // which file is compared.
    if (index == CompareFile)
        ReportCompareCmb->setItemText(CompareFile, compared->second);
    ReportCompareCmb->setCurrentIndex(index);
    m_compareIndex = index;
    m_compared = std::move(compared);
    Remake();
}

void TReportFrm::Remake() {
    // The report is rebuilt from scratch each time, so changes from an earlier comparison never
    // pile up.
    m_report = MakeReport(m_catalogue, DeviceOf(m_catalogue), {}, ReportSecretsChk->isChecked(), false);
    if (m_compared)
        AddReportChanges(m_report, m_catalogue, m_compared->first, m_compared->second);
    NoLangPreview->updatePreview();
}

void TReportFrm::PrintBtnClick() {
    // The dialog edits m_printer itself, so its choices stay for later prints.
    QPrintDialog dialog(m_printer.get(), this);
    if (Prompts().exec(dialog) != QDialog::Accepted)
        return;
    PaintReport(m_report, *m_printer);
}

void TReportFrm::SavePdfBtnClick() {
    const QString fileName =
        Prompts().saveFileName(this, Text("ReportSaveTitle"),
                               FileDialogFilter(QStringLiteral("PDF (*.pdf)|*.pdf")), QStringLiteral("pdf"));
    // An empty name means the save dialog was cancelled.
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!WriteReportPdf(m_report, fileName, &reason))
        Prompts().error(this, Text("ReportNotWritten").arg(QDir::toNativeSeparators(fileName), reason));
}

void ShowReport(const TCatalogue& catalogue, QWidget* parent) {
    // The dialog lives on the stack and runs modally through the prompts; it is destroyed when
    // ShowReport returns.
    TReportFrm dialog(catalogue, parent);
    Prompts().exec(dialog);
}
