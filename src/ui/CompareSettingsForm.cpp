/*
 * Builds and runs the compare window, which sets the configuration on the pages against a settings
 * file or an archive entry. CompareWithSettingsFile reads and checks the file, then hands it to
 * CompareWithConfiguration. That function computes the differences and shows them in
 * TCompareSettingsFrm, one row per difference, each row carrying its index into m_differences. If
 * the dialog is accepted, it takes over the ticked differences and compares again to count the
 * values the pages did not take as given. The dialog only collects ticks; it changes nothing on
 * the pages itself.
 */
#include "CompareSettingsForm.h"

#include "Catalogue.h"
#include "FileDialogFilter.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Prompts.h"
#include "SettingsFileFlow.h"
#include "TextCodec.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// ColumnCount is last, so it equals the number of real columns (5) and sizes the header and the
// FitColumns loop.
enum Column { SectionColumn, ItemColumn, FieldColumn, PageColumn, FileColumn, ColumnCount };

// Holds the row's index into m_differences on the section cell, so Ticked maps a row back to its
// difference without relying on text.
constexpr int kIndexRole = Qt::UserRole;

// Italic grey marks a cell as informational: an absent value, or a field the pages do not show.
void Greyed(QTreeWidgetItem* row, int column) {
    QFont font = row->font(column);
    font.setItalic(true);
    row->setFont(column, font);
    row->setForeground(column, QColor(128, 128, 128));
}

// A side's value as the pages display it, the stored value as its tooltip; a
// value that one side does not hold at all is told apart from an empty one.
void SetValue(QTreeWidgetItem* row, int column, bool present, const QString& value, const QString& stored) {
    // A present value shows even when it is the empty string, so an empty value and a missing one
    // look different.
    if (present) {
        row->setText(column, value);
        row->setToolTip(column, Lookup(QStringLiteral("CompareStored")).arg(stored));
        return;
    }
    row->setText(column, Lookup(QStringLiteral("CompareAbsent")));
    Greyed(row, column);
}

} // namespace

// The six texts fill TCompareSource in field order: Title, Line, Hint, Column, Same, NotTaken.
TCompareSource SettingsFileSource(const QString& fileName) {
    return {Lookup(QStringLiteral("CompareSettings")),
            Lookup(QStringLiteral("CompareFile")).arg(QDir::toNativeSeparators(fileName)),
            Lookup(QStringLiteral("CompareHint")),
            Lookup(QStringLiteral("CompareColumnFile")),
            Lookup(QStringLiteral("CompareNoDifferences")),
            Lookup(QStringLiteral("CompareNotTaken"))};
}

TCompareSource ArchiveEntrySource(const QString& description) {
    return {Lookup(QStringLiteral("CompareArchiveSettings")),
            Lookup(QStringLiteral("CompareArchiveEntry")).arg(description),
            Lookup(QStringLiteral("CompareArchiveHint")),
            Lookup(QStringLiteral("CompareColumnArchive")),
            Lookup(QStringLiteral("CompareArchiveNoDifferences")),
            Lookup(QStringLiteral("CompareArchiveNotTaken"))};
}

TCompareSettingsFrm::TCompareSettingsFrm(const TCompareSource& source, std::vector<TShownDifference> differences,
                                         QWidget* parent)
    : QDialog(parent), m_differences(std::move(differences)) {
    setObjectName(QStringLiteral("CompareSettingsFrm"));
    setWindowTitle(source.Title);
    setSizeGripEnabled(true);
    resize(820, 460);

    auto* column = new QVBoxLayout(this);
    NoLangFileLab = new QLabel(this);
    NoLangFileLab->setObjectName(QStringLiteral("NoLangFileLab"));
    NoLangFileLab->setText(source.Line);
    NoLangFileLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NoLangFileLab->setWordWrap(true);
    column->addWidget(NoLangFileLab);
    CompareHintLab = new QLabel(source.Hint, this);
    CompareHintLab->setObjectName(QStringLiteral("CompareHintLab"));
    CompareHintLab->setWordWrap(true);
    column->addWidget(CompareHintLab);

    DifferencesTrv = new QTreeWidget(this);
    DifferencesTrv->setObjectName(QStringLiteral("DifferencesTrv"));
    DifferencesTrv->setColumnCount(ColumnCount);
    DifferencesTrv->setHeaderLabels(
        {Lookup(QStringLiteral("CompareColumnSection")), Lookup(QStringLiteral("CompareColumnItem")),
         Lookup(QStringLiteral("CompareColumnField")), Lookup(QStringLiteral("CompareColumnPage")), source.Column});
    DifferencesTrv->setRootIsDecorated(false);
    DifferencesTrv->setUniformRowHeights(true);
    DifferencesTrv->setAlternatingRowColors(true);
    DifferencesTrv->setSelectionMode(QAbstractItemView::SingleSelection);
    DifferencesTrv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DifferencesTrv->installEventFilter(this);
    // Row i is built from m_differences[i], so rows appear in the order the differences were
    // given.
    for (std::size_t i = 0; i < m_differences.size(); ++i) {
        const TShownDifference& d = m_differences[i];
        auto* row = new QTreeWidgetItem(DifferencesTrv);
        row->setData(SectionColumn, kIndexRole, int(i));
        row->setText(SectionColumn, d.Page);
        row->setText(ItemColumn, TextCodec::toQString(d.Difference.id));
        row->setText(FieldColumn, d.Caption);
        row->setToolTip(FieldColumn, d.Group);
        // A setting the pages do not show for this device: its values as stored.
        if (!d.Shown && !d.Caption.isEmpty()) {
            Greyed(row, FieldColumn);
            row->setToolTip(FieldColumn, Lookup(QStringLiteral("CompareNotShown")));
        }
        SetValue(row, PageColumn, d.HasLeft(), d.LeftValue, d.LeftStored);
        SetValue(row, FileColumn, d.HasRight(), d.RightValue, d.RightStored);
        // A row with nothing to take over keeps its place but is greyed out,
        // box included, and the keyboard passes it by.
        row->setCheckState(SectionColumn, Qt::Unchecked);
        // A row that cannot be taken over keeps its unchecked box, but without ItemIsEnabled it is
        // drawn disabled, and without ItemIsUserCheckable it cannot be ticked. Both Ticked and
        // SetTicked skip it.
        row->setFlags(CanTakeOver(d.Difference)
                          ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                          : Qt::ItemNeverHasChildren);
    }
    DifferencesTrv->header()->setStretchLastSection(true);
    // With a current row, Space works at once through eventFilter, because focus goes to the tree
    // at the end of the constructor.
    if (DifferencesTrv->topLevelItemCount() > 0)
        DifferencesTrv->setCurrentItem(DifferencesTrv->topLevelItem(0));
    column->addWidget(DifferencesTrv, 1);

    auto* buttons = new QHBoxLayout;
    TickAllBtn = new QPushButton(Lookup(QStringLiteral("CompareTickAll")), this);
    TickAllBtn->setObjectName(QStringLiteral("TickAllBtn"));
    TickNoneBtn = new QPushButton(Lookup(QStringLiteral("CompareTickNone")), this);
    TickNoneBtn->setObjectName(QStringLiteral("TickNoneBtn"));
    TakeOverBtn = new QPushButton(Lookup(QStringLiteral("CompareTakeOver")), this);
    TakeOverBtn->setObjectName(QStringLiteral("TakeOverBtn"));
    CloseBtn = new QPushButton(Lookup(QStringLiteral("CompareClose")), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Only Take over is a default button, so Enter in the window accepts rather than pressing
    // whichever button last had focus.
    for (QPushButton* button : {TickAllBtn, TickNoneBtn, CloseBtn})
        button->setAutoDefault(false);
    TakeOverBtn->setDefault(true);
    buttons->addWidget(TickAllBtn);
    buttons->addWidget(TickNoneBtn);
    buttons->addStretch(1);
    buttons->addWidget(TakeOverBtn);
    buttons->addWidget(CloseBtn);
    column->addLayout(buttons);
    // Called after the rows and the layout exist, so column widths measure the real texts and the
    // layout's margins are known.
    FitColumns();

    connect(TickAllBtn, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(TickNoneBtn, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(TakeOverBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after the rows are built, so filling the tree does not trigger it. The
    // explicit call below then starts Take over disabled, since every row begins unchecked.
    connect(DifferencesTrv, &QTreeWidget::itemChanged, this, [this] { UpdateTakeOver(); });
    UpdateTakeOver();
    DifferencesTrv->setFocus();
}

void TCompareSettingsFrm::FitColumns() {
    // Every column as wide as its texts, so that no caption is cut; the window
    // grows to show them all, as far as the screen allows (the view scrolls
    // beyond that).
    int total = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        DifferencesTrv->resizeColumnToContents(c);
        total += DifferencesTrv->columnWidth(c);
    }
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * DifferencesTrv->frameWidth() +
                       DifferencesTrv->verticalScrollBar()->sizeHint().width();
    // The window never shrinks below its current width. For example, columns totalling 900 plus 40
    // of chrome give 940. On a screen 1000 wide that is capped at 900, and the view scrolls the
    // rest.
    int wanted = std::max(width(), total + chrome);
    // Prefers the parent's screen, where the window will appear, and falls back to its own.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    resize(wanted, height());
}

int TCompareSettingsFrm::RowCount() const {
    return DifferencesTrv->topLevelItemCount();
}

std::vector<TSettingsDifference> TCompareSettingsFrm::Ticked() const {
    std::vector<TSettingsDifference> out;
    for (int i = 0; i < RowCount(); ++i) {
        const QTreeWidgetItem* row = DifferencesTrv->topLevelItem(i);
        // A row counts only if it is checkable and checked, so rows that cannot be taken over
        // never return, whatever their check state.
        if ((row->flags() & Qt::ItemIsUserCheckable) && row->checkState(SectionColumn) == Qt::Checked)
            out.push_back(
                m_differences.at(std::size_t(row->data(SectionColumn, kIndexRole).toInt())).Difference);
    }
    return out;
}

void TCompareSettingsFrm::SetTicked(int row, bool ticked) {
    QTreeWidgetItem* item = DifferencesTrv->topLevelItem(row);
    if (item && (item->flags() & Qt::ItemIsUserCheckable))
        item->setCheckState(SectionColumn, ticked ? Qt::Checked : Qt::Unchecked);
}

void TCompareSettingsFrm::TickAll(bool ticked) {
    for (int i = 0; i < RowCount(); ++i)
        SetTicked(i, ticked);
}

void TCompareSettingsFrm::UpdateTakeOver() {
    TakeOverBtn->setEnabled(!Ticked().empty());
}

// Space is consumed even when no row is current, so the view never gets it and never toggles a
// second time.
bool TCompareSettingsFrm::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the current row whichever of its cells is current, and only
    // once (the view would otherwise also hand it to the check box cell).
    if (watched == DifferencesTrv && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (QTreeWidgetItem* row = DifferencesTrv->currentItem())
            SetTicked(DifferencesTrv->indexOfTopLevelItem(row),
                      row->checkState(SectionColumn) != Qt::Checked);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CompareWithSettingsFile(TCatalogue& catalogue, QWidget* parent) {
    const QString fileName =
        Prompts().openFileName(parent, Lookup(QStringLiteral("CompareSettings")),
                               FileDialogFilter(kSettingsFileFilter), kSettingsFileExtension);
    // An empty name means the file dialog was cancelled; nothing was compared.
    if (fileName.isEmpty())
        return false;
    const auto lookup = [](const QString& key) { return Lookup(key); };
    const TSettingsFileRead read = ReadSettingsFile(fileName);
    if (!read.Ok()) {
        Prompts().message(parent, SettingsFileReadMessage(read, fileName, lookup));
        return false;
    }
    const TPacketArray& file = read.Blocks;
    // Values of a file that does not fit this device would be taken over as
    // they stand (channels of another length, a longer key): the user decides.
    if (const QStringList misfits = SettingsFileMisfits(catalogue, file, lookup); !misfits.isEmpty()) {
        const QString question = SettingsFileMisfitText(catalogue, misfits, lookup) + QStringLiteral("\n\n") +
                                 Lookup(QStringLiteral("CompareAnyway"));
        // The default answer is No, so dismissing the question does not take over values that do
        // not fit the device.
        if (!Prompts().confirm(parent, question, IPrompts::TAnswer::No))
            return false;
    }
    return CompareWithConfiguration(catalogue, parent, SettingsFileSource(fileName), file);
}

bool CompareWithConfiguration(TCatalogue& catalogue, QWidget* parent, const TCompareSource& source,
                              const TPacketArray& file) {
    const std::vector<TSettingsDifference> differences = ComparePagesWithFile(catalogue, file);
    // With nothing to show, the window never opens; the caller gets false because nothing was
    // taken over.
    if (differences.empty()) {
        Prompts().message(parent, source.Same);
        return false;
    }
    TCompareSettingsFrm dialog(source, ShowPagesAgainstFile(differences, catalogue, file), parent);
    if (Prompts().exec(dialog) != QDialog::Accepted)
        return false;
    const std::vector<TSettingsDifference> ticked = dialog.Ticked();
    // Accepted with no ticks takes over nothing, and returns false like a cancel.
    if (ticked.empty())
        return false;
    TakeOver(catalogue, ticked);

    // Values the pages did not take as the file has them: fields this device
    // does not have, or values the pages keep in a form of their own.
    const std::vector<TSettingsDifference> after = ComparePagesWithFile(catalogue, file);
    const auto stillDiffers = [&after](const TSettingsDifference& d) {
        return std::any_of(after.begin(), after.end(), [&d](const TSettingsDifference& a) {
            // A difference still stands if one with the same group, id and occurrence remains
            // after the take-over. Its values are not compared, since they may have changed.
            return a.group == d.group && a.id == d.id && a.occurrence == d.occurrence;
        });
    };
    // For example, with 3 ticked and 1 of them still in after, NotTaken says 1. The function still
    // returns true, since the other 2 reached the pages.
    if (const auto left = std::count_if(ticked.begin(), ticked.end(), stillDiffers); left > 0)
        Prompts().message(parent, source.NotTaken.arg(left));
    return true;
}
