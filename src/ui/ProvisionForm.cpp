/*
 * Runs a dialog that configures several devices at once from one settings template. The installer
 * ticks ports in a list, or types one in, and picks a template, an optional values file, the
 * access code and options. Start checks all of these, then hands one link per ticked port, plus
 * shared command-line arguments for a worker program, to a TProvisionRunner. The runner's
 * DeviceChanged signal refreshes that device's row through ShowDevice, and Finished shows the
 * summary. While a run is going every input is disabled, and closing or Cancel stops the run
 * instead of closing the window.
 */
#include "ProvisionForm.h"

#include "ComPort.h"
#include "Connections.h"
#include "FileDialogFilter.h"
#include "N_Common.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Prompts.h"
#include "ProvisionProtocol.h"
#include "SettingsFileFlow.h"
#include "TextCodec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order of the DevicesGrd columns. ColumnCount is the number of columns: it sizes the table
// and bounds the per-row loop in Start that creates the cell items.
enum Column { PortColumn, ModelColumn, SerialColumn, StepColumn, ResultColumn, ColumnCount };

// An entry's text is a display name, or the "in use" wording, so the real port name is kept under
// this role. AddPort, SetTicked, Start and UpdateControls all compare against it, never against
// the shown text.
constexpr int kPortRole = Qt::UserRole; // the port name a list entry stands for

// Looks up a language key given as a plain Latin-1 literal.
QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

// Sets the object name and returns the same widget, so that creating and naming a control fit in
// one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The access code as the installer types it: four digits ("123400" is shown 1234).
QString TypedCode(const std::string& wire) {
    // Only a six-character code ending in "00" is shortened. For example "123456" and "1234" come
    // back unchanged.
    if (wire.size() == 6 && wire.compare(4, 2, "00") == 0)
        return TextCodec::toQString(wire.substr(0, 4));
    return TextCodec::toQString(wire);
}

} // namespace

// portInUse is the port the main window holds open; its entry is shown but cannot be ticked.
// accessCode prefills CodeEdt in its typed form.
TProvisionFrm::TProvisionFrm(const QString& portInUse, const std::string& accessCode, QWidget* parent)
    : QDialog(parent), m_portInUse(portInUse) {
    setObjectName(QStringLiteral("ProvisionFrm"));
    setWindowTitle(Text("ProvisionDevices"));
    setSizeGripEnabled(true);
    resize(900, 600);
    auto* column = new QVBoxLayout(this);

    // The devices and the files side by side above the table.
    auto* top = new QHBoxLayout;
    auto* devices = Named(new QGroupBox(Text("ProvisionDevicesGrp"), this), "ProvisionDevicesGrp");
    auto* deviceColumn = new QVBoxLayout(devices);
    PortsLst = Named(new QListWidget(devices), "PortsLst");
    PortsLst->setMinimumHeight(110);
    deviceColumn->addWidget(PortsLst, 1);
    auto* typedRow = new QHBoxLayout;
    TypedPortEdt = Named(new QLineEdit(devices), "TypedPortEdt");
    TypedPortEdt->setPlaceholderText(Text("ProvisionTypedPort"));
    AddPortBtn = Named(new QPushButton(Text("ProvisionAddPort"), devices), "AddPortBtn");
    AddPortBtn->setAutoDefault(false);
    typedRow->addWidget(TypedPortEdt, 1);
    typedRow->addWidget(AddPortBtn);
    deviceColumn->addLayout(typedRow);
    DemoNoteLab = Named(new QLabel(Text("ProvisionDemoNote"), devices), "DemoNoteLab");
    DemoNoteLab->setWordWrap(true);
    DemoNoteLab->hide();
    deviceColumn->addWidget(DemoNoteLab);
    top->addWidget(devices, 1);

    auto* files = Named(new QGroupBox(Text("ProvisionFilesGrp"), this), "ProvisionFilesGrp");
    auto* grid = new QGridLayout(files);
    // Builds one label, edit and browse-button row in the files grid. The edit and the button are
    // passed by reference so that the members themselves get the new widgets.
    const auto fileRow = [&](int row, const char* labelKey, QLineEdit*& edit, const char* editName,
                             QPushButton*& browse, const char* browseName) {
        edit = Named(new QLineEdit(files), editName);
        auto* label = new QLabel(Text(labelKey), files);
        label->setBuddy(edit);
        browse = Named(new QPushButton(Text("BrowseFirmFile"), files), browseName);
        browse->setAutoDefault(false);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(browse, row, 2);
    };
    fileRow(0, "ProvisionTemplate", TemplateEdt, "TemplateEdt", BrowseTemplateBtn, "BrowseTemplateBtn");
    fileRow(1, "ProvisionValues", ValuesEdt, "ValuesEdt", BrowseValuesBtn, "BrowseValuesBtn");
    ValuesEdt->setPlaceholderText(Text("ProvisionValuesOptional"));
    CodeEdt = Named(new QLineEdit(files), "CodeEdt");
    // The validator accepts zero to six digits, the empty text included. Whether the length is 4
    // or 6 is only checked by Start.
    CodeEdt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), CodeEdt));
    CodeEdt->setMaxLength(6);
    CodeEdt->setText(TypedCode(accessCode));
    // The field is as wide as seven zeros plus padding, just enough for a six-digit code.
    CodeEdt->setMaximumWidth(CodeEdt->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    auto* codeLabel = new QLabel(Text("ProvisionCode"), files);
    codeLabel->setBuddy(CodeEdt);
    grid->addWidget(codeLabel, 2, 0);
    grid->addWidget(CodeEdt, 2, 1, Qt::AlignLeft);
    YesChk = Named(new QCheckBox(Text("ProvisionAnswerYes"), files), "YesChk");
    VerifyChk = Named(new QCheckBox(Text("VerifyAfterWrite"), files), "VerifyChk");
    VerifyChk->setChecked(true);
    grid->addWidget(YesChk, 3, 0, 1, 3);
    grid->addWidget(VerifyChk, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    top->addWidget(files, 1);
    column->addLayout(top);

    // The table starts with no rows; Start gives it one row per ticked device.
    DevicesGrd = Named(new QTableWidget(0, ColumnCount, this), "DevicesGrd");
    DevicesGrd->setHorizontalHeaderLabels({Text("ProvisionColumnPort"), Text("ProvisionColumnModel"),
                                           Text("ProvisionColumnSerial"), Text("ProvisionColumnStep"),
                                           Text("ProvisionColumnResult")});
    DevicesGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DevicesGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    DevicesGrd->verticalHeader()->hide();
    DevicesGrd->horizontalHeader()->setStretchLastSection(true);
    DevicesGrd->setColumnWidth(PortColumn, 140);
    DevicesGrd->setColumnWidth(ModelColumn, 80);
    DevicesGrd->setColumnWidth(SerialColumn, 110);
    DevicesGrd->setColumnWidth(StepColumn, 150);
    // A long reason wraps in its row rather than being cut.
    DevicesGrd->setWordWrap(true);
    DevicesGrd->setTextElideMode(Qt::ElideNone);
    column->addWidget(DevicesGrd, 1);

    SummaryLab = Named(new QLabel(this), "SummaryLab");
    SummaryLab->setWordWrap(true);
    SummaryLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(SummaryLab);

    auto* buttons = new QHBoxLayout;
    StartBtn = Named(new QPushButton(Text("ProvisionStart"), this), "StartBtn");
    StopBtn = Named(new QPushButton(Text("ProvisionStop"), this), "StopBtn");
    CloseBtn = Named(new QPushButton(Text("ProvisionClose"), this), "CloseBtn");
    StartBtn->setDefault(true);
    StopBtn->setAutoDefault(false);
    CloseBtn->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(StartBtn);
    buttons->addWidget(StopBtn);
    buttons->addWidget(CloseBtn);
    column->addLayout(buttons);

    // The ports are listed before itemChanged is connected, so the check states set while filling
    // do not each call UpdateControls; one call at the end of the constructor covers them.
    FillPorts();
    connect(PortsLst, &QListWidget::itemChanged, this, [this] { UpdateControls(); });
    connect(AddPortBtn, &QPushButton::clicked, this, [this] {
        const QString typed = TypedPortEdt->text().trimmed();
        if (typed.isEmpty())
            return;
        if (AddPort(typed)) {
            TypedPortEdt->clear();
            return;
        }
        // AddPort fails only when the typed text cannot be turned into a port name. The text stays
        // in the field, focused, for correcting.
        Prompts().message(this, Text("ProvisionBadPort").arg(typed));
        TypedPortEdt->setFocus();
    });
    // Enter in the typed-port field acts as a click on AddPortBtn.
    connect(TypedPortEdt, &QLineEdit::returnPressed, AddPortBtn, &QPushButton::click);
    connect(BrowseTemplateBtn, &QPushButton::clicked, this, &TProvisionFrm::BrowseTemplate);
    connect(BrowseValuesBtn, &QPushButton::clicked, this, &TProvisionFrm::BrowseValues);
    connect(StartBtn, &QPushButton::clicked, this, &TProvisionFrm::Start);
    connect(StopBtn, &QPushButton::clicked, this, &TProvisionFrm::Stop);
    // Close goes through reject, which stops a running batch rather than closing.
    connect(CloseBtn, &QPushButton::clicked, this, &TProvisionFrm::reject);
    UpdateControls();
}

TProvisionFrm::~TProvisionFrm() = default;

void TProvisionFrm::FillPorts() {
    // Every port the system reports gets one unchecked entry.
    for (const TPortInfo& info : TComPort::AvailablePorts())
        AddEntry(TConnections::PortDisplayName(info.Name), info.Name, TConnections::PortToolTip(info));
}

QListWidgetItem* TProvisionFrm::AddEntry(const QString& shown, const QString& port, const QString& toolTip) {
    auto* entry = new QListWidgetItem(shown, PortsLst);
    entry->setData(kPortRole, port);
    entry->setToolTip(toolTip);
    entry->setCheckState(Qt::Unchecked);
    // The main window holds that port open: a worker could not open it. (A
    // worker's demo device is its own.)
    if (!TComPort::IsDemoName(port) && port == m_portInUse) {
        entry->setText(Text("ProvisionPortInUse").arg(shown));
        // With only the selectable flag the entry is neither enabled nor checkable. It can never
        // be ticked, so Start never passes it to a worker.
        entry->setFlags(Qt::ItemIsSelectable);
    } else {
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    return entry;
}

// Example: typing a port that is already listed just ticks its entry, unless that entry is the one
// in use, and returns true without adding a duplicate. An unlisted port gets a new entry with no
// tooltip and is ticked.
bool TProvisionFrm::AddPort(const QString& typed) {
    const QString port = TConnections::PortNameFromTyped(typed);
    if (port.isEmpty())
        return false;
    for (int i = 0; i < PortsLst->count(); ++i)
        if (PortsLst->item(i)->data(kPortRole).toString() == port) {
            if (PortsLst->item(i)->flags() & Qt::ItemIsUserCheckable)
                PortsLst->item(i)->setCheckState(Qt::Checked);
            return true;
        }
    QListWidgetItem* entry = AddEntry(TConnections::PortDisplayName(port), port, QString());
    if (entry->flags() & Qt::ItemIsUserCheckable)
        entry->setCheckState(Qt::Checked);
    return true;
}

// Ticks or unticks every checkable entry for that port. The in-use entry and unknown ports are
// left as they are.
void TProvisionFrm::SetTicked(const QString& port, bool ticked) {
    for (int i = 0; i < PortsLst->count(); ++i)
        if (PortsLst->item(i)->data(kPortRole).toString() == port &&
            (PortsLst->item(i)->flags() & Qt::ItemIsUserCheckable))
            PortsLst->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TProvisionFrm::BrowseTemplate() {
    const QString name = Prompts().openFileName(this, Text("ProvisionChooseTemplate"),
                                                FileDialogFilter(kSettingsFileFilter), kSettingsFileExtension);
    if (!name.isEmpty())
        TemplateEdt->setText(QDir::toNativeSeparators(name));
}

void TProvisionFrm::BrowseValues() {
    const QString name = Prompts().openFileName(this, Text("ProvisionChooseValues"),
                                                FileDialogFilter(Text("ProvisionValuesFilter")), QStringLiteral("csv"));
    if (!name.isEmpty())
        ValuesEdt->setText(QDir::toNativeSeparators(name));
}

// Refuses in this order: a run already going, no ticked device, no template, a code of the wrong
// length, an unreadable template, an unreadable values file, or no worker program. Each refusal
// shows its message, focuses the field concerned and returns false before the table or any device
// is touched. It returns true once the runner has started.
bool TProvisionFrm::Start() {
    if (Running())
        return false;
    std::vector<TProvisionLink> links;
    for (int i = 0; i < PortsLst->count(); ++i) {
        const QListWidgetItem* entry = PortsLst->item(i);
        if (entry->checkState() != Qt::Checked)
            continue;
        const QString port = entry->data(kPortRole).toString();
        // A worker has a demo device of its own, under the name the command line knows.
        links.push_back({entry->text(), {QStringLiteral("--port"),
                                         TComPort::IsDemoName(port) ? QStringLiteral("demo") : port}});
    }
    const auto refuse = [this](const QString& text, QWidget* field) {
        Prompts().message(this, text);
        if (field)
            field->setFocus();
        return false;
    };
    if (links.empty())
        return refuse(Text("ProvisionNoDevice"), PortsLst);
    const QString templateFile = TemplateEdt->text().trimmed();
    if (templateFile.isEmpty())
        return refuse(Text("ProvisionNoTemplate"), TemplateEdt);
    const QString code = CodeEdt->text();
    // A five-digit or empty code is refused here, even though the validator let it through.
    if (code.size() != 4 && code.size() != 6)
        return refuse(Text("WrongAccessCodeLength"), CodeEdt);
    // Both files whole before any device is touched.
    if (const TSettingsFileRead file = ReadSettingsFile(templateFile); !file.Ok())
        return refuse(file.ErrorKey == QLatin1String("NotASettingsFile")
                          ? SettingsFileReadMessage(file, templateFile, [](const QString& key) { return Lookup(key); })
                          : Lookup(file.ErrorKey),
                      TemplateEdt);
    TProvisionSettings settings;
    // The values file is optional. With the field empty, settings.values keeps its default and
    // nothing is loaded.
    if (const QString valuesFile = ValuesEdt->text().trimmed(); !valuesFile.isEmpty()) {
        auto values = std::make_shared<TValuesFile>();
        QString error;
        if (!values->Load(valuesFile, &error))
            return refuse(error, ValuesEdt);
        settings.values = std::move(values);
    }
    settings.program = TProvisionRunner::WorkerBeside();
    if (!QFile::exists(settings.program))
        return refuse(Text("ProvisionNoWorker").arg(QDir::toNativeSeparators(settings.program)), nullptr);
    settings.arguments = {QStringLiteral("--code"), code, QStringLiteral("--template"), templateFile};
    // The timeout is passed only when it differs from the default and is positive. A PacketTimeout
    // of 0, for example, adds nothing.
    if (PacketTimeout != kDefaultPacketTimeout && PacketTimeout > 0)
        settings.arguments << QStringLiteral("--timeout") << QString::number(PacketTimeout);
    if (YesChk->isChecked())
        settings.arguments << QStringLiteral("--yes");
    if (!VerifyChk->isChecked())
        settings.arguments << QStringLiteral("--no-verify");
    // With archiving off for this dialog, every worker is told not to archive.
    if (!m_archiveEntries)
        settings.arguments << QStringLiteral("--no-archive");

    // Clearing to zero rows first drops the previous run's items and progress bars, so each Start
    // begins with fresh cells.
    DevicesGrd->setRowCount(0);
    DevicesGrd->setRowCount(int(links.size()));
    for (int row = 0; row < int(links.size()); ++row) {
        for (int c = 0; c < ColumnCount; ++c)
            DevicesGrd->setItem(row, c, new QTableWidgetItem);
        // Each row gets its own 0–100 bar in the step column; ShowDevice moves it.
        auto* bar = new QProgressBar(DevicesGrd);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat(ProvisionStepText(QString()));
        DevicesGrd->setCellWidget(row, StepColumn, bar);
    }
    // Replacing m_runner destroys any previous runner. The signals are connected before Start so
    // that no early report is missed.
    m_runner = std::make_unique<TProvisionRunner>(settings, links);
    connect(m_runner.get(), &TProvisionRunner::DeviceChanged, this, &TProvisionFrm::ShowDevice);
    connect(m_runner.get(), &TProvisionRunner::Finished, this, [this] {
        ShowSummary();
        UpdateControls();
    });
    // Every row shows its starting state before the runner begins.
    for (int row = 0; row < int(links.size()); ++row)
        ShowDevice(row);
    SummaryLab->setText(Text("ProvisionRunningNote"));
    m_runner->Start();
    UpdateControls();
    return true;
}

void TProvisionFrm::Stop() {
    if (m_runner)
        m_runner->Stop();
    UpdateControls();
}

// index is both the table row and the position in the runner's Devices, which follow the order of
// the links built in Start. The outcome text is shown only once the device is neither waiting nor
// running.
void TProvisionFrm::ShowDevice(int index) {
    const TProvisionDevice& device = m_runner->Devices()[std::size_t(index)];
    DevicesGrd->item(index, PortColumn)->setText(device.port);
    DevicesGrd->item(index, ModelColumn)->setText(ProvisionModel(device.model));
    DevicesGrd->item(index, SerialColumn)->setText(device.serial);
    const bool ended = device.result != TProvisionResult::Waiting && device.result != TProvisionResult::Running;
    const QString outcome = ended ? ProvisionOutcome(device) : QString();
    QTableWidgetItem* result = DevicesGrd->item(index, ResultColumn);
    result->setText(outcome);
    result->setToolTip(outcome);
    if (device.result == TProvisionResult::Failed)
        result->setForeground(QColor(176, 0, 0));
    else if (device.result == TProvisionResult::Skipped)
        result->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    if (auto* bar = qobject_cast<QProgressBar*>(DevicesGrd->cellWidget(index, StepColumn))) {
        // A device that ended keeps the step it reached; one that is done is full.
        if (device.result == TProvisionResult::Ok) {
            bar->setValue(100);
            bar->setFormat(Text("ProvisionDone"));
        } else if (device.result == TProvisionResult::Skipped) {
            bar->setValue(0);
            bar->setFormat(ProvisionResultText(device.result));
        } else {
            bar->setValue(device.progress);
            // Qt replaces %p% with the bar's percentage, so the step name is followed by, for
            // example, "40%".
            bar->setFormat(ProvisionStepText(device.step) + QStringLiteral(" %p%"));
        }
    }
    // A wrapped result text can need more height, so the row is refitted after every change.
    DevicesGrd->resizeRowToContents(index);
}

void TProvisionFrm::ShowSummary() {
    // Counts the devices that ended Ok, Failed and Skipped. The serial numbers the runner reports
    // as unused are added on a second line.
    QString text = Text("ProvisionSummary")
                       .arg(m_runner->Count(TProvisionResult::Ok))
                       .arg(m_runner->Count(TProvisionResult::Failed))
                       .arg(m_runner->Count(TProvisionResult::Skipped));
    if (const QStringList unused = m_runner->UnusedSerials(); !unused.isEmpty())
        text += QLatin1Char('\n') + Text("ProvisionUnusedRows").arg(unused.join(QStringLiteral(", ")));
    SummaryLab->setText(text);
}

// The demo note is visible when any ticked entry is a demo port. Every input, Start and Close
// included, is disabled while running. Stopping() is only asked when Running() is true, thanks to
// the short-circuit, and Stop stays disabled once a stop has been asked for.
void TProvisionFrm::UpdateControls() {
    const bool running = Running();
    bool demoTicked = false;
    for (int i = 0; i < PortsLst->count(); ++i)
        if (PortsLst->item(i)->checkState() == Qt::Checked &&
            TComPort::IsDemoName(PortsLst->item(i)->data(kPortRole).toString()))
            demoTicked = true;
    DemoNoteLab->setVisible(demoTicked);
    for (QWidget* input : std::initializer_list<QWidget*>{PortsLst, TypedPortEdt, AddPortBtn, TemplateEdt,
                                                          BrowseTemplateBtn, ValuesEdt, BrowseValuesBtn, CodeEdt,
                                                          YesChk, VerifyChk, StartBtn, CloseBtn})
        input->setEnabled(!running);
    StopBtn->setEnabled(running && !m_runner->Stopping());
}

void TProvisionFrm::closeEvent(QCloseEvent* event) {
    // The devices are not left half done behind a closed window: closing stops
    // the run, and the summary stays until it is closed again.
    if (Running()) {
        // Ignoring the event keeps the window open until the run has ended.
        event->ignore();
        Stop();
        return;
    }
    QDialog::closeEvent(event);
}

// Cancel, Escape and the Close button follow the same rule: while a run is going they only stop
// it. The dialog closes on a later reject, once no run is going.
void TProvisionFrm::reject() {
    if (Running()) {
        Stop();
        return;
    }
    QDialog::reject();
}

// The dialog lives on the stack and runs modally through Prompts. The call returns when the dialog
// is closed, which can only happen after its run has ended.
void ProvisionDevices(const QString& portInUse, const std::string& accessCode, bool archiveEntries,
                      QWidget* parent) {
    TProvisionFrm dialog(portInUse, accessCode, parent);
    dialog.SetArchiveEntries(archiveEntries);
    Prompts().exec(dialog);
}
