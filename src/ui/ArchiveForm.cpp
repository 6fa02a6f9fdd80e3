/*
 * Shows the archive in a dialog. Filter text drives a query whose devices fill the upper list, and
 * choosing a device loads that device's entries into the lower list, newest first. ApplyFilter
 * runs 250 ms after typing pauses, or at once on Enter. It replaces the query, keeps the headers
 * and selects the first device, which runs ShowHistory. ShowHistory remembers the shown serial in
 * m_serial so repeated calls do not reload, and it ends in UpdateButtons. Open and Compare hand
 * the chosen entry to the caller's TActions callbacks, and Save writes the entry's stored
 * configuration to a file the user picks.
 */
#include "ArchiveForm.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "FileDialogFilter.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Prompts.h"
#include "SettingsFileFlow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// The devices of the archive as the list shows them: the device's texts
// without their prefixes, times in local time.
class TArchiveDevicesModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = QSqlQueryModel::data(index, role);
        // Alignment is changed only for the entry count, which is right-aligned like a number.
        if (role == Qt::TextAlignmentRole && index.column() == TArchive::EntriesColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // Only the displayed text is rewritten. The model column goes through ArchiveModelCode,
        // and the last-taken value is converted into a time and shown in local time. Every other
        // role and column comes straight from the query.
        if (role != Qt::DisplayRole)
            return value;
        switch (index.column()) {
        case TArchive::ModelColumn: return ArchiveModelCode(value.toString());
        case TArchive::LastTakenColumn: return ArchiveLocalTime(ArchiveTimeFromValue(value));
        default: return value;
        }
    }
};

namespace {

// HistoryColumns is the last enumerator, so it equals the number of history columns (5) and sizes
// the table.
enum HistoryColumn { TakenColumn, OperationColumn, OperatorColumn, AccountColumn, VersionColumn, HistoryColumns };
// The entry's id is stored under this role on the Taken cell only. ChosenEntry reads it back from
// there.
constexpr int kIdRole = Qt::UserRole;
// How long typing may pause before the list follows the filter.
constexpr int kFilterDelayMs = 250;

QPushButton* Button(QWidget* parent, const char* name, const char* key) {
    auto* button = new QPushButton(Lookup(QString::fromLatin1(key)), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons do not become the default just by taking focus. Only Open is made the default.
    button->setAutoDefault(false);
    return button;
}

// A list of rows to choose one from: whole rows, no editing, a row as high as its text.
void SetUpList(QTableView* view) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Each row is exactly one line of text plus 6 px high.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
}

} // namespace

TArchiveFrm::TArchiveFrm(TArchive& archive, TActions actions, QWidget* parent)
    : QDialog(parent), m_archive(archive), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("ArchiveFrm"));
    setWindowTitle(Lookup(QStringLiteral("Archive")));
    setSizeGripEnabled(true);
    resize(860, 580);
    auto* column = new QVBoxLayout(this);

    // The translated text receives the archive's path with native separators. Plain text keeps the
    // path from being read as markup.
    NoLangWhereLab = new QLabel(Lookup(QStringLiteral("ArchiveWhere")).arg(QDir::toNativeSeparators(archive.Where())), this);
    NoLangWhereLab->setObjectName(QStringLiteral("NoLangWhereLab"));
    NoLangWhereLab->setTextFormat(Qt::PlainText);
    NoLangWhereLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NoLangWhereLab->setWordWrap(true);
    column->addWidget(NoLangWhereLab);

    auto* filterRow = new QHBoxLayout;
    ArchiveFilterLab = new QLabel(Lookup(QStringLiteral("ArchiveFilter")), this);
    ArchiveFilterLab->setObjectName(QStringLiteral("ArchiveFilterLab"));
    ArchiveFilterEdt = new QLineEdit(this);
    ArchiveFilterEdt->setObjectName(QStringLiteral("ArchiveFilterEdt"));
    ArchiveFilterEdt->setPlaceholderText(Lookup(QStringLiteral("ArchiveFilterHint")));
    ArchiveFilterEdt->setClearButtonEnabled(true);
    ArchiveFilterLab->setBuddy(ArchiveFilterEdt);
    filterRow->addWidget(ArchiveFilterLab);
    filterRow->addWidget(ArchiveFilterEdt, 1);
    column->addLayout(filterRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    ArchiveDevicesGrd = new QTableView(splitter);
    ArchiveDevicesGrd->setObjectName(QStringLiteral("ArchiveDevicesGrd"));
    m_devices = new TArchiveDevicesModel(this);
    ArchiveDevicesGrd->setModel(m_devices);
    SetUpList(ArchiveDevicesGrd);

    auto* historyBox = new QWidget(splitter);
    auto* historyColumn = new QVBoxLayout(historyBox);
    historyColumn->setContentsMargins(0, 6, 0, 0);
    NoLangHistoryLab = new QLabel(historyBox);
    NoLangHistoryLab->setObjectName(QStringLiteral("NoLangHistoryLab"));
    NoLangHistoryLab->setTextFormat(Qt::PlainText);
    historyColumn->addWidget(NoLangHistoryLab);
    ArchiveHistoryGrd = new QTableWidget(0, HistoryColumns, historyBox);
    ArchiveHistoryGrd->setObjectName(QStringLiteral("ArchiveHistoryGrd"));
    ArchiveHistoryGrd->setHorizontalHeaderLabels(
        {Lookup(QStringLiteral("ArchiveColumnTaken")), Lookup(QStringLiteral("ArchiveColumnOperation")),
         Lookup(QStringLiteral("ArchiveColumnOperator")), Lookup(QStringLiteral("ArchiveColumnAccount")),
         Lookup(QStringLiteral("ArchiveColumnVersion"))});
    SetUpList(ArchiveHistoryGrd);
    historyColumn->addWidget(ArchiveHistoryGrd, 1);
    splitter->addWidget(ArchiveDevicesGrd);
    splitter->addWidget(historyBox);
    // Extra height is split 3:2 between the devices and the history.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    column->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    ArchiveOpenBtn = Button(this, "ArchiveOpenBtn", "ArchiveOpen");
    ArchiveCompareBtn = Button(this, "ArchiveCompareBtn", "ArchiveCompare");
    ArchiveSaveBtn = Button(this, "ArchiveSaveBtn", "ArchiveSave");
    ArchiveCloseBtn = Button(this, "ArchiveCloseBtn", "CompareClose");
    ArchiveOpenBtn->setDefault(true);
    buttons->addWidget(ArchiveOpenBtn);
    buttons->addWidget(ArchiveCompareBtn);
    buttons->addWidget(ArchiveSaveBtn);
    buttons->addStretch(1);
    buttons->addWidget(ArchiveCloseBtn);
    column->addLayout(buttons);

    m_filterDelay = new QTimer(this);
    m_filterDelay->setSingleShot(true);
    m_filterDelay->setInterval(kFilterDelayMs);
    connect(m_filterDelay, &QTimer::timeout, this, &TArchiveFrm::ApplyFilter);
    // Each change of the text restarts the single-shot timer, so the query runs once, 250 ms after
    // the last keystroke. Enter runs it at once, and ApplyFilter then stops the pending timer.
    connect(ArchiveFilterEdt, &QLineEdit::textChanged, m_filterDelay, qOverload<>(&QTimer::start));
    connect(ArchiveFilterEdt, &QLineEdit::returnPressed, this, &TArchiveFrm::ApplyFilter);
    connect(ArchiveOpenBtn, &QPushButton::clicked, this, &TArchiveFrm::OpenBtnClick);
    connect(ArchiveCompareBtn, &QPushButton::clicked, this, &TArchiveFrm::CompareBtnClick);
    connect(ArchiveSaveBtn, &QPushButton::clicked, this, &TArchiveFrm::SaveBtnClick);
    connect(ArchiveCloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ArchiveHistoryGrd, &QTableWidget::itemSelectionChanged, this, &TArchiveFrm::UpdateButtons);
    connect(ArchiveHistoryGrd, &QTableWidget::cellDoubleClicked, this, &TArchiveFrm::OpenBtnClick);

    // The model has no columns until its first query, so the device headers can only be set after
    // this first ApplyFilter. Later filters carry the headers over themselves.
    ApplyFilter();
    const QStringList headers{Lookup(QStringLiteral("ArchiveColumnSerial")), Lookup(QStringLiteral("ArchiveColumnModel")),
                              QString(), Lookup(QStringLiteral("ArchiveColumnImei")),
                              Lookup(QStringLiteral("ArchiveColumnAccount")), Lookup(QStringLiteral("ArchiveColumnLast")),
                              Lookup(QStringLiteral("ArchiveColumnEntries"))};
    for (int c = 0; c < headers.size(); ++c)
        m_devices->setHeaderData(c, Qt::Horizontal, headers[c]);
    ArchiveDevicesGrd->hideColumn(TArchive::VersionColumn);
    // The serial number takes the room left; the count of entries stays narrow.
    ArchiveDevicesGrd->horizontalHeader()->setStretchLastSection(false);
    ArchiveDevicesGrd->horizontalHeader()->setSectionResizeMode(TArchive::SerialColumn, QHeaderView::Stretch);
    const QFontMetrics metrics = ArchiveDevicesGrd->fontMetrics();
    // Each column gets the wider of a given number of digit widths and its header text plus three
    // digits. For example, with a 7 px digit the entry count gets 8 × 7 = 56 px, unless its header
    // plus 21 px is wider.
    const int digits = metrics.horizontalAdvance(QStringLiteral("0"));
    for (const auto& [c, characters] : std::initializer_list<std::pair<int, int>>{
             {TArchive::SerialColumn, 16}, {TArchive::ModelColumn, 10}, {TArchive::ImeiColumn, 18},
             {TArchive::AccountColumn, 9}, {TArchive::LastTakenColumn, 21}, {TArchive::EntriesColumn, 8}})
        ArchiveDevicesGrd->setColumnWidth(
            c, std::max(characters * digits, metrics.horizontalAdvance(headers[c]) + 3 * digits));
    for (const auto& [c, characters] :
         std::initializer_list<std::pair<int, int>>{{TakenColumn, 21}, {OperationColumn, 30}, {OperatorColumn, 16},
                                                    {AccountColumn, 9}}) {
        const QString header = ArchiveHistoryGrd->horizontalHeaderItem(c)->text();
        ArchiveHistoryGrd->setColumnWidth(c, std::max(characters * digits, metrics.horizontalAdvance(header) + 3 * digits));
    }
    // ApplyFilter may already have shown this history; the check on m_serial makes a second call
    // only refresh the buttons.
    ShowHistory();
    ArchiveFilterEdt->setFocus();
}

TArchiveFrm::~TArchiveFrm() {
    // The model's query is on the archive's connection, which outlives this window.
    m_devices->clear();
}

void TArchiveFrm::ShowFault(const TArchiveError& error) {
    Prompts().error(this, ArchiveFaultText(error));
}

void TArchiveFrm::ApplyFilter() {
    // Stopping the timer means an Enter pressed during the delay does not run the query a second
    // time.
    m_filterDelay->stop();
    TArchiveError error;
    QSqlQuery query = m_archive.DevicesQuery(ArchiveFilterEdt->text(), false, &error);
    // When the query fails, the device list is emptied and the reason is shown.
    if (!query.isActive()) {
        m_devices->clear();
        ShowFault(error);
        return;
    }
    // Keeps the headers: a new query over the same columns.
    QList<QVariant> headers;
    for (int c = 0; c < m_devices->columnCount(); ++c)
        headers << m_devices->headerData(c, Qt::Horizontal);
    m_devices->setQuery(std::move(query));
    for (int c = 0; c < headers.size(); ++c)
        m_devices->setHeaderData(c, Qt::Horizontal, headers[c]);
    // The connection is made here because the view's selection model only matters once there is a
    // query. UniqueConnection keeps each later filter from adding another connection.
    connect(ArchiveDevicesGrd->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TArchiveFrm::ShowHistory, Qt::UniqueConnection);
    // The first device is chosen automatically. When there are no rows, the history shows why it
    // is empty instead.
    if (m_devices->rowCount() > 0)
        ChooseDevice(0);
    else
        ShowHistory();
}

int TArchiveFrm::DeviceRows() const {
    return m_devices->rowCount();
}

int TArchiveFrm::EntryRows() const {
    return ArchiveHistoryGrd->rowCount();
}

void TArchiveFrm::ChooseDevice(int row) {
    // The current index is set in the serial column. ShowHistory is also called directly in case
    // the current row does not change, for example when the same row is chosen again.
    ArchiveDevicesGrd->setCurrentIndex(m_devices->index(row, TArchive::SerialColumn));
    ShowHistory();
}

void TArchiveFrm::ChooseEntry(int row) {
    ArchiveHistoryGrd->setCurrentCell(row, TakenColumn);
}

void TArchiveFrm::ShowHistory() {
    const QModelIndex current = ArchiveDevicesGrd->currentIndex();
    const QString serial =
        current.isValid() ? m_devices->data(m_devices->index(current.row(), TArchive::SerialColumn), Qt::DisplayRole).toString()
                          : QString();
    // The reload is skipped when the same device is shown again and either no device is chosen or
    // its rows are already there. For example, serial "A" already showing three rows returns here.
    // Serial "A" with an empty table is loaded again.
    if (serial == m_serial && (serial.isEmpty() || ArchiveHistoryGrd->rowCount() > 0)) {
        UpdateButtons();
        return;
    }
    m_serial = serial;
    ArchiveHistoryGrd->setRowCount(0);
    if (serial.isEmpty()) {
        NoLangHistoryLab->setText(m_devices->rowCount() > 0 ? Lookup(QStringLiteral("ArchiveChooseDevice"))
                                                            : Lookup(QStringLiteral("ArchiveNoDevices")));
        UpdateButtons();
        return;
    }
    NoLangHistoryLab->setText(Lookup(QStringLiteral("ArchiveHistory")).arg(serial));
    TArchiveError error;
    std::vector<TArchiveEntry> entries = m_archive.History(serial, &error);
    // A failed read is reported, but the table is still filled from whatever entries came back,
    // possibly none.
    if (error.IsSet())
        ShowFault(error);
    // The latest visit first.
    ArchiveHistoryGrd->setRowCount(int(entries.size()));
    int row = 0;
    // The entries are walked backwards, so the last one returned lands in row 0. Entries e0, e1,
    // e2 are shown as e2, e1, e0.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it, ++row) {
        const QStringList cells{ArchiveLocalTime(it->TakenAt), ArchiveOperationText(it->Operation), it->Operator,
                                it->Device.Account, ArchiveVersionNumber(it->Device.Version)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == TakenColumn)
                item->setData(kIdRole, it->Id);
            ArchiveHistoryGrd->setItem(row, c, item);
        }
    }
    // The newest entry is chosen, which enables the buttons when the device has entries.
    if (row > 0)
        ChooseEntry(0);
    UpdateButtons();
}

void TArchiveFrm::UpdateButtons() {
    // Both a current row and a selection are required, because a current row can remain after the
    // selection is cleared.
    const bool chosen = ArchiveHistoryGrd->currentRow() >= 0 && !ArchiveHistoryGrd->selectedItems().isEmpty();
    for (QPushButton* button : {ArchiveOpenBtn, ArchiveCompareBtn, ArchiveSaveBtn})
        button->setEnabled(chosen);
}

std::optional<TArchiveEntry> TArchiveFrm::ChosenEntry() {
    const int row = ArchiveHistoryGrd->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ArchiveHistoryGrd->item(row, TakenColumn) : nullptr;
    if (!item)
        return std::nullopt;
    TArchiveError error;
    // The entry is fetched again from the archive by its id rather than rebuilt from the table's
    // cells. When that fails, the reason is shown and nothing is returned.
    std::optional<TArchiveEntry> entry = m_archive.Entry(item->data(kIdRole).toString(), &error);
    if (!entry)
        ShowFault(error);
    return entry;
}

void TArchiveFrm::OpenBtnClick() {
    const std::optional<TArchiveEntry> entry = ChosenEntry();
    // The dialog closes only when an Open action is set and reports success. Otherwise it stays
    // open on the same entry.
    if (entry && m_actions.Open && m_actions.Open(*entry))
        accept();
}

void TArchiveFrm::CompareBtnClick() {
    // Comparing leaves the archive open and passes it as the parent for whatever the action shows.
    if (const std::optional<TArchiveEntry> entry = ChosenEntry(); entry && m_actions.Compare)
        m_actions.Compare(*entry, this);
}

void TArchiveFrm::SaveBtnClick() {
    const std::optional<TArchiveEntry> entry = ChosenEntry();
    if (!entry)
        return;
    const QString fileName = Prompts().saveFileName(this, kSaveSettingsTitle, FileDialogFilter(kSettingsFileFilter),
                                                    kSettingsFileExtension);
    // An empty name means the user cancelled the file dialog, so nothing is written and nothing is
    // said.
    if (fileName.isEmpty())
        return;
    // The stored bytes exactly, replacing a file whole or not at all.
    if (!TSettingsFile::SaveBytes(fileName, entry->Configuration.toStdString()))
        Prompts().message(this, Lookup(QStringLiteral("ErrorSaveSettings")));
}
