/*
 * Implements the grid on a QTableWidget. Each cell gets its item when its row is added, and the
 * item takes its flags, alignment and check state from the column list set by SetColumns. A
 * private delegate does the in-place editing and painting. It builds the text editor with the
 * column's limit and the grid's key filter, and shows problems from the text check while the user
 * types. It emits afterEdit through NotifyAfterEdit once a value is committed, and asks CellColor
 * and CellProblem about every cell it paints.
 */
#include "NextGrid.h"

#include "FieldProblem.h"
#include "KeyFilterEdit.h"
#include "TextLimit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

constexpr int kNameRole = Qt::UserRole;       // column name on the header item
// SetCellState stores an invalid QVariant for a null string, so CellState then reads back a null
// QString; any other string, an empty one included, is kept as given.
constexpr int kStateRole = Qt::UserRole + 1;  // attached state of a cell

// Cell editor and painter: edits text cells in a line edit limited to the
// column's length whose typed and pasted characters pass the grid's key filter,
// reports the end of an edit, asks the grid's colour rule when a cell is
// painted and shows the problems of the grid's text check.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TNextGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Only text columns get the filtered line edit; any other kind falls back to the default
        // editor of the base delegate.
        if (m_grid->Column(index.column()).Kind != TNextGrid::TColumnKind::Text)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = new TKeyFilterEdit(parent);
        line->setFrame(false);
        // The limit applies to typing: a longer text from the device is not cut
        // just because its cell was opened.
        SetTypingLimit(line, m_grid->Column(index.column()).MaxLength);
        const int column = index.column();
        TNextGrid* grid = m_grid;
        // The filter is looked up on every character rather than copied now, so a filter set or
        // cleared while the editor is open applies at once; with no filter, every character
        // passes.
        line->SetKeyFilter([grid, column](QChar c, int caret) {
            return !grid->KeyFilter() || grid->KeyFilter()(column, c, caret);
        });
        // A problem shows while it is typed, not only once the edit is done.
        QObject::connect(line, &QLineEdit::textChanged, line, [grid, column, line](const QString& text) {
            // The connection's context is the editor itself, so it ends when the editor is
            // destroyed; with no text check, an empty problem is passed.
            ShowProblem(line, grid->TextCheck() ? grid->TextCheck()(column, text) : QString());
        });
        return line;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Text editors are loaded with SetTextUncut, matching the typing-only limit set in
        // createEditor.
        if (auto* line = qobject_cast<TKeyFilterEdit*>(editor))
            SetTextUncut(line, index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The base class writes the editor's value first, so afterEdit listeners read the new
        // text. The view calls this only when the user commits an edit, which is why SetCellText
        // never leads to afterEdit.
        QStyledItemDelegate::setModelData(editor, model, index);
        m_grid->NotifyAfterEdit(index.row(), index.column());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Runs for each painted cell, so the colour rule and the text check are asked again on
        // every repaint; nullopt leaves the palette's default.
        if (const auto color = m_grid->CellColor(index.row(), index.column()))
            option->palette.setColor(QPalette::Text, *color);
        if (!m_grid->CellProblem(index.row(), index.column()).isEmpty())
            option->backgroundBrush = ProblemTint();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Only a tooltip over a cell with a problem is taken over; everything else, including an
        // item's own tooltip, goes to the base class.
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString problem = m_grid->CellProblem(index.row(), index.column());
            if (!problem.isEmpty()) {
                QToolTip::showText(event->globalPos(), problem, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    TNextGrid* m_grid;
};

} // namespace

TNextGrid::TNextGrid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new TGridDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

void TNextGrid::SetColumns(const QList<TColumn>& columns) {
    // Rows are removed first, so no item built with the old columns' flags survives.
    ClearRows();
    m_columns = columns;
    setColumnCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        auto* header = new QTableWidgetItem;
        header->setData(kNameRole, columns[c].Name);
        setHorizontalHeaderItem(c, header);
        // Example: widths 80 and 0 give a fixed first column of 80 pixels and a second column that
        // stretches over the rest of the viewport.
        if (columns[c].Width > 0) {
            horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            setColumnWidth(c, columns[c].Width);
        } else {
            horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        }
    }
}

int TNextGrid::ColumnIndex(const QString& name) const {
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].Name == name)
            return c;
    return -1;
}

void TNextGrid::ClearRows() {
    setRowCount(0);
}

void TNextGrid::AddRows(int count) {
    const int first = rowCount();
    setRowCount(first + count);
    // Items are created up front, so each cell already carries its column's flags, alignment and
    // check state; a count of zero adds nothing.
    for (int r = first; r < first + count; ++r)
        for (int c = 0; c < columnCount(); ++c)
            EnsureItem(r, c);
}

void TNextGrid::EnsureRows(int count) {
    if (count > rowCount())
        AddRows(count - rowCount());
}

QTableWidgetItem* TNextGrid::EnsureItem(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (cell)
        return cell;
    // Items are made lazily here, and at() requires the column to be within the definitions set by
    // SetColumns.
    cell = new QTableWidgetItem;
    const TColumn& definition = m_columns.at(column);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A check-box column is never edited in place, whatever its Editable flag says; its box
    // toggles through the checkable flag, and the initial Unchecked state makes the box appear.
    if (definition.Kind == TColumnKind::CheckBox) {
        flags |= Qt::ItemIsUserCheckable;
        cell->setCheckState(Qt::Unchecked);
    } else if (definition.Editable) {
        flags |= Qt::ItemIsEditable;
    }
    cell->setFlags(flags);
    cell->setTextAlignment(definition.Alignment);
    setItem(row, column, cell);
    return cell;
}

QString TNextGrid::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TNextGrid::SetCellText(int row, int column, const QString& text) {
    EnsureItem(row, column)->setText(text);
}

bool TNextGrid::Checked(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell && cell->checkState() == Qt::Checked;
}

void TNextGrid::SetChecked(int row, int column, bool checked) {
    EnsureItem(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString TNextGrid::CellState(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(kStateRole).toString() : QString();
}

void TNextGrid::SetCellState(int row, int column, const QString& state) {
    QTableWidgetItem* cell = EnsureItem(row, column);
    if (state.isNull())
        cell->setData(kStateRole, QVariant());
    else
        cell->setData(kStateRole, state);
}

void TNextGrid::SetColorRule(TColorRule rule) {
    m_colorRule = std::move(rule);
    viewport()->update();
}

std::optional<QColor> TNextGrid::CellColor(int row, int column) const {
    if (!m_colorRule)
        return std::nullopt;
    return m_colorRule(row, column);
}

void TNextGrid::SetTextCheck(TTextCheck check) {
    m_textCheck = std::move(check);
    viewport()->update();
}

QString TNextGrid::CellProblem(int row, int column) const {
    // Only text columns within the definitions are checked; the current text, even an empty one,
    // goes to the check each time the cell is painted or hovered.
    if (!m_textCheck || column < 0 || column >= m_columns.size() || m_columns[column].Kind != TColumnKind::Text)
        return {};
    return m_textCheck(column, CellText(row, column));
}
