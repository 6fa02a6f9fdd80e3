#include "NextGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

constexpr int kNameRole = Qt::UserRole;       // column name on the header item
constexpr int kStateRole = Qt::UserRole + 1;  // attached state of a cell

// Cell editor and painter: limits the editor to the column's length, passes
// typed characters through the grid's key filter, reports the end of an edit
// and asks the grid's colour rule when a cell is painted.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TNextGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const int maxLength = m_grid->Column(index.column()).MaxLength;
            if (maxLength > 0)
                line->setMaxLength(maxLength);
            line->setProperty("gridColumn", index.column());
            line->installEventFilter(const_cast<TGridDelegate*>(this));
        }
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QStyledItemDelegate::setModelData(editor, model, index);
        m_grid->NotifyAfterEdit(index.row(), index.column());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto color = m_grid->CellColor(index.row(), index.column()))
            option->palette.setColor(QPalette::Text, *color);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && m_grid->KeyFilter()) {
            auto* line = qobject_cast<QLineEdit*>(object);
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Only typed characters are filtered; navigation and editing keys
            // (arrows, Enter, Escape, Tab, Delete) are the editor's own.
            if (line && text.size() == 1 && (text.at(0).isPrint() || text.at(0) == QChar(8))) {
                const int column = line->property("gridColumn").toInt();
                if (!m_grid->KeyFilter()(column, text.at(0), line->cursorPosition()))
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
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
    ClearRows();
    m_columns = columns;
    setColumnCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        auto* header = new QTableWidgetItem;
        header->setData(kNameRole, columns[c].Name);
        setHorizontalHeaderItem(c, header);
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
    cell = new QTableWidgetItem;
    const TColumn& spec = m_columns.at(column);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (spec.Kind == TColumnKind::CheckBox) {
        flags |= Qt::ItemIsUserCheckable;
        cell->setCheckState(Qt::Unchecked);
    } else if (spec.Editable) {
        flags |= Qt::ItemIsEditable;
    }
    cell->setFlags(flags);
    cell->setTextAlignment(spec.Alignment);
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
