#include "PageFirmware.h"

#include "FileDialogFilter.h"
#include "N_Language.h"
#include "PageCommon.h"
#include "Prompts.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The width of the step numbers, so that every text of the page starts in one column.
constexpr int kNumberWidth = 22;

QLabel* StepNumber(QWidget* parent, const char* name) {
    auto* label = MakeNamed<QLabel>(parent, name);
    label->setFixedWidth(kNumberWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

} // namespace

TFirmwarePage::TFirmwarePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FirmwareTbs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    m_noteLab = MakeNamed<QLabel>(this, "fwNoteLab");
    m_noteLab->setWordWrap(true);
    column->addWidget(m_noteLab);
    column->addSpacing(6);

    // The file row, the start row and the gauge share one grid: numbers, captions
    // and fields line up.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, kNumberWidth);
    grid->addWidget(StepNumber(this, "p1Lab"), 0, 0);
    grid->addWidget(MakeNamed<QLabel>(this, "OpenFirmwareFileLab"), 0, 1, 1, 3);
    m_fileNameLab = MakeNamed<QLineEdit>(this, "FirmwareFileNameLab");
    m_fileNameLab->setReadOnly(true);
    m_fileNameLab->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(m_fileNameLab, 1, 1, 1, 2);
    m_browseBtn = MakeNamed<QPushButton>(this, "BrowseFirmFileBtn");
    m_browseBtn->setMinimumWidth(112);
    grid->addWidget(m_browseBtn, 1, 3);
    grid->setRowMinimumHeight(2, 6);

    grid->addWidget(MakeNamed<QLabel>(this, "FirmwareUpdateLab"), 3, 1);
    m_startBtn = MakeNamed<QPushButton>(this, "StartBtn");
    m_startBtn->setEnabled(false); // until a valid firmware file is chosen
    m_startBtn->setMinimumWidth(112);
    grid->addWidget(m_startBtn, 3, 2, Qt::AlignLeft);
    grid->addWidget(MakeNamed<QLabel>(this, "ProgressLab"), 4, 1);
    m_gauge = MakeNamed<QProgressBar>(this, "FirmwareUpdateGauge");
    m_gauge->setRange(0, 1);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(true);
    m_gauge->setFormat(QString());
    grid->addWidget(m_gauge, 4, 2, 1, 2);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    column->addSpacing(10);

    // The numbered instructions. Their texts come from the language file like
    // every caption; only the panel itself has none.
    m_stepsPnl = MakeNamed<QFrame>(this, "NoLangFwStepsPnl");
    m_stepsPnl->setFrameShape(QFrame::StyledPanel);
    auto* steps = new QGridLayout(m_stepsPnl);
    // No left margin: the numbers of the panel line up with the "1." above it.
    steps->setContentsMargins(0, 10, 10, 10);
    steps->setHorizontalSpacing(8);
    steps->setVerticalSpacing(6);
    static const char* const kNumbers[] = {"p2Lab", "p3Lab", "p4Lab", "p5Lab", "p6Lab"};
    static const char* const kTexts[] = {"step2DescLab", "step3DescLab", "step4DescLab", "step5DescLab",
                                         "step6DescLab"};
    for (int i = 0; i < 5; ++i) {
        steps->addWidget(StepNumber(m_stepsPnl, kNumbers[i]), i, 0);
        auto* text = MakeNamed<QLabel>(m_stepsPnl, kTexts[i]);
        text->setWordWrap(true);
        steps->addWidget(text, i, 1);
    }
    steps->setColumnStretch(1, 1);
    column->addWidget(m_stepsPnl);

    // The reply time-out in milliseconds: a developer setting, not offered.
    auto* timeoutLab = MakeNamed<QLabel>(this, "PacketTimeoutLab");
    m_packetTimeoutSpn = MakeNamed<QSpinBox>(this, "PacketTimeoutSpn");
    m_packetTimeoutSpn->setRange(0, 600000);
    timeoutLab->hide();
    m_packetTimeoutSpn->hide();
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(timeoutLab);
    timeoutRow->addWidget(m_packetTimeoutSpn);
    timeoutRow->addStretch(1);
    column->addLayout(timeoutRow);
    column->addStretch(1);
}

void TFirmwarePage::Attach(TFirmwareUpdate* update, TFirmwarePageLinks links) {
    m_update = update;
    m_links = std::move(links);
    connect(m_browseBtn, &QPushButton::clicked, this, &TFirmwarePage::BrowseFirmFileBtnClick);
    connect(m_startBtn, &QPushButton::clicked, this, &TFirmwarePage::StartBtnClick);
}

QString TFirmwarePage::OpenDialogTitle() {
    return QStringLiteral("Open");
}

QString TFirmwarePage::OpenDialogFilter() {
    return FileDialogFilter(QStringLiteral("Firmware (*.prg)|*.prg|All files (*.*)|*.*"));
}

QString TFirmwarePage::OpenDialogExtension() {
    return QStringLiteral("prg");
}

void TFirmwarePage::BrowseFirmFileBtnClick() {
    if (!m_update)
        return;
    const QString path =
        Prompts().openFileName(window(), OpenDialogTitle(), OpenDialogFilter(), OpenDialogExtension());
    if (!path.isEmpty())
        m_update->SelectFirmwareFile(path);
}

void TFirmwarePage::StartBtnClick() {
    if (m_update)
        m_update->Start();
}

QString TFirmwarePage::DeviceModel() const {
    return m_links.DeviceModel ? m_links.DeviceModel() : QString();
}

std::string TFirmwarePage::AccessCode() const {
    return m_links.AccessCode ? m_links.AccessCode() : std::string();
}

void TFirmwarePage::ShowFirmwareFile(const QString& path) {
    m_fileNameLab->setText(QDir::toNativeSeparators(path));
    m_fileNameLab->setCursorPosition(m_fileNameLab->text().size()); // the file name, not the folder
}

void TFirmwarePage::SetStartEnabled(bool enabled) {
    m_startBtn->setEnabled(enabled);
}

void TFirmwarePage::SetBusy(bool busy) {
    if (m_links.SetBusy)
        m_links.SetBusy(busy);
}

void TFirmwarePage::ShowProgress(const TFirmwareProgress& progress) {
    // One step per packet; a gauge of 0 to 0 would show Qt's busy animation.
    m_gauge->setRange(0, qMax(1, progress.PacketCount));
    QString text = QStringLiteral("%1 / %2").arg(progress.Packets).arg(progress.PacketCount);
    if (progress.RemainingMs >= 0)
        text += QStringLiteral("   ") +
                Lookup(QStringLiteral("FirmwareTimeLeft")).arg(FormatDuration(progress.RemainingMs));
    m_gauge->setFormat(text);
    m_gauge->setValue(progress.Packets); // last: whoever watches the value sees its text
}

bool TFirmwarePage::WantBackup(const QString& question) {
    // Yes keeps a copy of what the update may lose: Enter takes it.
    return Prompts().confirm(window(), question, IPrompts::TAnswer::Yes);
}

void TFirmwarePage::ShowMessage(const QString& text) {
    Prompts().message(window(), text);
}

void TFirmwarePage::ShowError(const QString& text) {
    Prompts().error(window(), text);
}
