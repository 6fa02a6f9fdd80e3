#pragma once
// Grid: a table of text and check-box columns, edited in place where a column
// allows it. Stands in for the grid component the pages were designed with:
// - every column has a name (kept on its header item, so the translator sets
//   the header caption from the name without its kind suffix);
// - a cell can carry an attached state text ("True", "False", "None"), or none;
// - a key filter sees every character typed into a cell editor and may drop it;
// - "after edit" is signalled when the user has finished editing a cell (never
//   for changes made by code);
// - a text colour rule is asked for each cell as it is painted;
// - a text check marks text cells the device could not take as they stand
//   (tinted, the reason as tooltip), in the cell editor as the user types.

#include <QColor>
#include <QTableWidget>
#include <functional>
#include <optional>

class TNextGrid : public QTableWidget {
    Q_OBJECT
public:
    enum class TColumnKind { Text, CheckBox };
    struct TColumn {
        QString Name;                  // e.g. "NxTextColumn1", "EventNxc"
        TColumnKind Kind = TColumnKind::Text;
        bool Editable = true;          // edited in place by the user
        int MaxLength = 0;             // characters a cell editor takes; 0: no limit
        Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        int Width = 0;                 // pixels; 0: stretch to the remaining width
    };

    // Key filter: the column being edited, the character typed and the caret
    // position in the editor; false drops the character.
    using TKeyFilter = std::function<bool(int column, QChar character, int caret)>;
    // Text colour of a cell; nullopt keeps the default.
    using TColorRule = std::function<std::optional<QColor>(int row, int column)>;
    // The problem of a text in a column ("" when there is none).
    using TTextCheck = std::function<QString(int column, const QString& text)>;

    explicit TNextGrid(QWidget* parent = nullptr);

    // Replaces the columns (and removes every row).
    void SetColumns(const QList<TColumn>& columns);
    const TColumn& Column(int column) const { return m_columns.at(column); }
    int ColumnIndex(const QString& name) const;

    void ClearRows();
    // Appends empty rows: empty texts, unchecked boxes, no attached state.
    void AddRows(int count);
    // Appends empty rows until the grid has at least `count` rows.
    void EnsureRows(int count);

    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    bool Checked(int row, int column) const;
    void SetChecked(int row, int column, bool checked);
    // The attached state of a cell; empty (null) when it carries none.
    QString CellState(int row, int column) const;
    void SetCellState(int row, int column, const QString& state); // a null string removes it

    void SetKeyFilter(TKeyFilter filter) { m_keyFilter = std::move(filter); }
    const TKeyFilter& KeyFilter() const { return m_keyFilter; }
    void SetColorRule(TColorRule rule);
    // The colour the rule gives a cell (nullopt: default).
    std::optional<QColor> CellColor(int row, int column) const;
    void SetTextCheck(TTextCheck check);
    const TTextCheck& TextCheck() const { return m_textCheck; }
    // The problem the check finds in a text cell ("" when none, or no check).
    QString CellProblem(int row, int column) const;

    // Used by the cell editor: reports the end of an edit by the user.
    void NotifyAfterEdit(int row, int column) { emit afterEdit(row, column); }

signals:
    void afterEdit(int row, int column);

private:
    QTableWidgetItem* EnsureItem(int row, int column);

    QList<TColumn> m_columns;
    TKeyFilter m_keyFilter;
    TColorRule m_colorRule;
    TTextCheck m_textCheck;
};
