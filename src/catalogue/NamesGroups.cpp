/*
 * Binds the account name edit, the three names tables and the special event codes table to the
 * item lists of groups 1 to 5. Each ApplyGroupN writes received items into controls, and each
 * BuildGroupN rebuilds items from what the controls show. Names items for rows a table lacks are
 * kept in m_held and fed back when the table gains those rows, through reactions connected on the
 * grids' models. Grid rules and connections capture this object, so the destructor removes the
 * rules, and m_context ends the connections when the object goes.
 */
#include "NamesGroups.h"

#include "EventCodeForm.h"
#include "HexDigit.h"
#include "ItemEncoding.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "TextCodec.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

namespace {

// kNumberColumn and kNameColumn index the names tables; the three after them index the special
// event codes table, whose description is column 0.
constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kDescriptionColumn = 0;
constexpr int kEventCodeColumn = 1;
constexpr int kRestoreCodeColumn = 2;
// The row of a special event is one hexadecimal digit.
constexpr int kMaxEventRows = 16;

QString Text(const std::string& value) {
    return TextCodec::toQString(value);
}

std::string Bytes(const QString& text) {
    return TextCodec::fromQString(text);
}

// The part of a value from `from` on, at most `count` characters; empty when the
// value is shorter.
std::string Piece(const std::string& value, std::size_t from, std::size_t count = std::string::npos) {
    // The check keeps substr from a start past the end, where it would throw; a start at or beyond
    // the size gives an empty string.
    return from < value.size() ? value.substr(from, count) : std::string();
}

// Spaces and control characters around a received number or name are not part
// of it.
QString Trimmed(const QString& text) {
    // Any character up to and including space (NUL, tab, line breaks) is blank, as is any Unicode
    // control character; only the two ends are stripped, the middle is kept.
    auto blank = [](QChar c) { return c.unicode() <= ' ' || c.category() == QChar::Other_Control; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// The row an item of groups 2 to 4 names: characters 2 and 3 of its id as a
// decimal number; -1 when they are not one.
int NamesRow(const std::string& id) {
    // Example: id "305" gives "05", so row 5 of group 3; a one-character id gives an empty piece
    // and -1, and "3x5" gives -1 at the non-digit.
    const std::string digits = Piece(id, 1, 2);
    if (digits.empty())
        return -1;
    int row = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        row = row * 10 + (c - '0');
    }
    return row;
}

std::string NamesId(int group, int row) {
    // Inverse of NamesRow for rows below 100: group 3, row 5 gives 305, so "305".
    return std::to_string(group * 100 + row);
}

bool IsCodeColumn(int column) {
    return column == kEventCodeColumn || column == kRestoreCodeColumn;
}

// The cells of the special event codes table look read-only: a code cell says
// how its code is changed when the pointer rests on it.
class TCodeCellTip : public QObject {
public:
    TCodeCellTip(TNextGrid* grid, std::function<QString(const QString&)> lookup)
        : m_grid(grid), m_lookup(std::move(lookup)) {}

    // Only tooltip events over a code cell with text are taken; returning false lets every other
    // event, and tooltips elsewhere, go on to the viewport.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_grid->indexAt(help->pos());
        if (!index.isValid() || !IsCodeColumn(index.column()) || m_grid->CellText(index.row(), index.column()).isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), Lookup(QStringLiteral("SpecialEventCodesHint")), m_grid->viewport());
        // Returning true consumes the event, so the grid shows no tooltip of its own.
        return true;
    }

private:
    QString Lookup(const QString& key) const { return m_lookup(key); }

    TNextGrid* m_grid;
    std::function<QString(const QString&)> m_lookup;
};

} // namespace

std::string FormatEventCode(const std::string& value) {
    // At least the activity pair and the qualifier are needed; value[2] is the qualifier.
    if (value.size() < 3)
        return {};
    std::string display(1, value[2] == '1' ? 'E' : 'R');
    struct TPiece {
        std::size_t From;
        std::size_t Width;
    };
    // Trace "01113001001": qualifier '1' gives "E", then pieces at 3, 6 and 8 give "130", "01",
    // "001", so "E 130 01 001". A piece starting past the end stops the loop; one cut short is
    // appended as it is.
    for (const TPiece piece : {TPiece{3, 3}, TPiece{6, 2}, TPiece{8, 3}}) {
        if (piece.From >= value.size())
            break;
        display += ' ';
        display += value.substr(piece.From, piece.Width);
    }
    return display;
}

std::string ParseEventCode(const std::string& display) {
    if (display.empty())
        return {};
    // Places 2, 6 and 9 are where FormatEventCode puts each piece after its space: "E 130 01 001"
    // gives "1" + "130" + "01" + "001" = "113001001"; BuildGroup5 adds the activity pair in front.
    std::string code(1, display[0] == 'E' ? '1' : '3');
    code += Piece(display, 2, 3);
    code += Piece(display, 6, 2);
    code += Piece(display, 9, 3);
    return code;
}

TNamesGroups::TNamesGroups(const TCatalogueControls& controls, std::function<QString(const QString&)> lookup)
    : m_controls(controls), m_lookup(std::move(lookup)) {
    // The tables are groups 2, 3 and 4 in that order, so Table and m_held index them by group
    // minus 2; partition numbers have two digits, user and zone numbers three.
    const TNamesPanel* names = m_controls.TextSMSreportingTbs->NamesPanel();
    m_tables = {TNamesTable{2, names->PartitionsNamesGrd(), 2}, TNamesTable{3, names->UsersNamesGrd(), 3},
                TNamesTable{4, names->ZonesNamesGrd(), 3}};
    for (const TNamesTable& table : m_tables)
        ConnectNamesTable(table);

    TNextGrid* codes = m_controls.GPRSGSMReportingTbs->SpecialEventCodesGrd();
    codes->SetColorRule([this](int row, int column) { return SpecialEventCodesGrdCellFormating(row, column); });
    // The grid's signal gives row then column, and the handler takes column first, so the lambda
    // swaps them.
    QObject::connect(codes, &QTableWidget::cellDoubleClicked, &m_context,
                     [this](int row, int column) { SpecialEventCodesGrdCellDblClick(column, row); });
    // A filter that goes away with this object stops filtering.
    m_codeTip = std::make_unique<TCodeCellTip>(codes, m_lookup);
    // Tooltip events of an item view arrive at its viewport, and help->pos() is then in the
    // viewport coordinates indexAt expects.
    codes->viewport()->installEventFilter(m_codeTip.get());
    // Held as QPointer so the destructor can tell which grids still exist.
    m_ruledGrids = {m_tables[0].Grid, m_tables[1].Grid, m_tables[2].Grid, codes};
}

TNamesGroups::~TNamesGroups() {
    // Each grid's text check and colour rule capture this; clearing them stops a grid that
    // outlives this object from calling into it. A grid already destroyed reads as null and is
    // skipped.
    for (const QPointer<TNextGrid>& grid : m_ruledGrids) {
        if (!grid)
            continue;
        grid->SetTextCheck({});
        grid->SetColorRule({});
    }
}

void TNamesGroups::ConnectNamesTable(const TNamesTable& table) {
    TNextGrid* grid = table.Grid;
    // Numbers are digits; a name takes any character.
    grid->SetKeyFilter([](int column, QChar c, int) {
        // QChar(8) is backspace, let through so a number can still be erased.
        return column != kNumberColumn || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8);
    });
    // EncodingProblem gives an empty text when the value can travel, else a message naming the
    // characters that cannot.
    grid->SetTextCheck([this](int, const QString& text) { return EncodingProblem(text); });
    QObject::connect(grid, &TNextGrid::afterEdit, &m_context,
                     [this, grid](int row, int column) { NamesGrdAfterEdit(grid, row, column); });

    // Names held for rows beyond the table belong to its content: emptied, the
    // table drops them; grown, it shows those of its new rows.
    const int index = table.Group - 2;
    // With m_context as context, these connections end with this object.
    QObject::connect(grid->model(), &QAbstractItemModel::rowsRemoved, &m_context, [this, index, grid] {
        if (grid->rowCount() == 0)
            m_held[static_cast<std::size_t>(index)].clear();
    });
    QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, &m_context,
                     [this, index](const QModelIndex&, int first, int last) {
        auto& held = m_held[static_cast<std::size_t>(index)];
        // Held rows in [first, last] move into the new rows: each is erased before SetNamesRow
        // writes it, and erase returns the next iterator so the walk goes on. Example: rows 16 to
        // 31 held and a grid grown from 16 to 32 rows fill all sixteen.
        for (auto it = held.lower_bound(first); it != held.end() && it->first <= last;) {
            const auto [row, value] = *it;
            it = held.erase(it);
            SetNamesRow(m_tables[static_cast<std::size_t>(index)], row, value);
        }
    });
}

// Linear search over the three tables; null for any other grid, such as the codes grid.
const TNamesGroups::TNamesTable* TNamesGroups::TableOf(const TNextGrid* grid) const {
    for (const TNamesTable& table : m_tables)
        if (table.Grid == grid)
            return &table;
    return nullptr;
}

QString UncarriedCharacters(const QString& text) {
    // A line break would end the value early (on the device and in a settings
    // file), a Ctrl+Z ends a settings file and a NUL ends a text: each is shown
    // by its visible sign.
    auto sign = [](char32_t c) -> char32_t {
        switch (c) {
        case U'\n':
        case U'\r':
            return U'\u21B5';
        case U'\x1A':
            return U'\u241A';
        case U'\0':
            return U'\u2400';
        default:
            return 0;
        }
    };
    // Static so the pattern is built once; it matches CR, LF, Ctrl+Z and NUL.
    static const QRegularExpression kControls(QStringLiteral("[\\r\\n\\x{1A}\\x{0}]"));
    // A text the code page carries, with none of those characters, has nothing to report.
    if (TextCodec::canEncode(text) && !text.contains(kControls))
        return {};
    QString found;
    // Walks code points, not UTF-16 units, so a character outside the basic plane is tested and
    // shown whole. Example: "A\r\nB" gives "↵" once, since CR and LF share a sign and each sign is
    // added only once.
    for (const uint point : text.toUcs4()) {
        const char32_t c = point;
        const char32_t shownAs = sign(c);
        const QString shown = QString::fromUcs4(shownAs ? &shownAs : &c, 1);
        if ((shownAs || !TextCodec::canEncode(shown)) && !found.contains(shown))
            found += shown;
    }
    return found;
}

QString TNamesGroups::EncodingProblem(const QString& text) const {
    const QString characters = UncarriedCharacters(text);
    if (characters.isEmpty())
        return {};
    // The looked-up message with %1 replaced by the characters found.
    return Lookup(QStringLiteral("UnencodableChars")).arg(characters);
}

// ---------------------------------------------------------------- group 1

void TNamesGroups::ApplyGroup1(const TPacketDataArray& items) {
    // Only item "100" is read; other ids are ignored, and a list without "100" leaves the edit as
    // it is.
    for (const TPacketData& item : items)
        if (item.Id == "100")
            m_controls.TextSMSreportingTbs->NamesPanel()->AccountNameEdt()->setText(Text(item.Value));
}

void TNamesGroups::BuildGroup1(TPacketDataArray& list) const {
    // Cleared first so the list holds exactly the one item.
    list.clear();
    AddItem(list, "100", Bytes(m_controls.TextSMSreportingTbs->NamesPanel()->AccountNameEdt()->text()));
}

// ---------------------------------------------------------------- groups 2 to 4

void TNamesGroups::ApplyGroup2(const TPacketDataArray& items) { ApplyNames(2, items); }
void TNamesGroups::ApplyGroup3(const TPacketDataArray& items) { ApplyNames(3, items); }
void TNamesGroups::ApplyGroup4(const TPacketDataArray& items) { ApplyNames(4, items); }
void TNamesGroups::BuildGroup2(TPacketDataArray& list) const { BuildNames(2, list); }
void TNamesGroups::BuildGroup3(TPacketDataArray& list) const { BuildNames(3, list); }
void TNamesGroups::BuildGroup4(TPacketDataArray& list) const { BuildNames(4, list); }

// A row the table has is written now and its held value dropped; a row beyond it is held,
// replacing an earlier held value for that row. Ids NamesRow rejects are skipped, and rows absent
// from the items keep their cells.
void TNamesGroups::ApplyNames(int group, const TPacketDataArray& items) {
    const TNamesTable& table = Table(group);
    auto& held = m_held[static_cast<std::size_t>(group - 2)];
    for (const TPacketData& item : items) {
        const int row = NamesRow(item.Id);
        if (row < 0)
            continue;
        if (row < table.Grid->rowCount()) {
            held.erase(row);
            SetNamesRow(table, row, item.Value);
        } else {
            held[row] = item.Value;
        }
    }
}

namespace {

// The number and name cells a names value gives. Partitions: "0", two digits,
// a space, the name; users and zones: three digits, a space, the name.
std::pair<QString, QString> NamesCells(int numberWidth, const std::string& value) {
    // Example: partitions "005 Hall" gives number "05" and name "Hall"; users "012 Hall" gives
    // "012" and "Hall". Character 3, the separating space, is dropped either way.
    const std::string number = numberWidth == 2 ? Piece(value, 1, 2) : Piece(value, 0, 3);
    return {Trimmed(Text(number)), Trimmed(Text(Piece(value, 4)))};
}

} // namespace

void TNamesGroups::SetNamesRow(const TNamesTable& table, int row, const std::string& value) {
    const auto [number, name] = NamesCells(table.NumberWidth, value);
    table.Grid->SetCellText(row, kNumberColumn, number);
    table.Grid->SetCellText(row, kNameColumn, name);
}

bool TNamesGroups::NamesValueEmpty(int group, const std::string& value) {
    // Uses the tables' widths, 2 for group 2 and 3 otherwise, so no table is needed.
    const auto [number, name] = NamesCells(group == 2 ? 2 : 3, value);
    return number.isEmpty() && name.isEmpty();
}

int TNamesGroups::TableRows(int group) const {
    // Other groups give 0 instead of reaching Table, whose at() would throw.
    return group < 2 || group > 4 ? 0 : Table(group).Grid->rowCount();
}

std::string TNamesGroups::NamesValue(const TNamesTable& table, int row) const {
    const std::string number = Bytes(table.Grid->CellText(row, kNumberColumn));
    const std::string name = Bytes(table.Grid->CellText(row, kNameColumn));
    // Builds the form NamesCells reads: number "05" and name "Hall" in partitions give "005 Hall";
    // empty cells give "0 " or " ", which NamesValueEmpty finds empty.
    return (table.NumberWidth == 2 ? "0" : "") + number + " " + name;
}

void TNamesGroups::BuildNames(int group, TPacketDataArray& list) const {
    const TNamesTable& table = Table(group);
    list.clear();
    // Every row is built, empty ones included, with ids from NamesId, so they match what
    // ApplyNames reads back.
    for (int row = 0; row < table.Grid->rowCount(); ++row)
        AddItem(list, NamesId(group, row), NamesValue(table, row));
}

void TNamesGroups::SetTableRows(int group, int rows) {
    const TNamesTable& table = Table(group);
    TNextGrid* grid = table.Grid;
    // Growing only adds rows; the rowsInserted reaction fills them from m_held.
    if (rows >= grid->rowCount()) {
        grid->EnsureRows(rows);
        return;
    }
    // An empty row holds nothing to keep.
    auto& held = m_held[static_cast<std::size_t>(group - 2)];
    // Rows past the new count that show a number or a name are held before setRowCount drops them,
    // so growing back restores them.
    for (int row = rows; row < grid->rowCount(); ++row)
        if (!grid->CellText(row, kNumberColumn).isEmpty() || !grid->CellText(row, kNameColumn).isEmpty())
            held[row] = NamesValue(table, row);
    grid->setRowCount(rows);
}

void TNamesGroups::AppendHeldItems(int group, TPacketDataArray& list) const {
    if (group < 2 || group > 4)
        return;
    // The map keeps rows in ascending order, so held items follow in row order.
    for (const auto& [row, value] : m_held[static_cast<std::size_t>(group - 2)])
        AddItem(list, NamesId(group, row), value);
}

int TNamesGroups::HeldCount(int group) const {
    return group < 2 || group > 4 ? 0 : int(m_held[static_cast<std::size_t>(group - 2)].size());
}

void TNamesGroups::NamesGrdAfterEdit(TNextGrid* grid, int row, int column) {
    const TNamesTable* table = TableOf(grid);
    if (!table)
        return;
    // Example: in the users table, typing "7" as the number gives "0007", cut to its last three,
    // "007"; a name typed into a row without a number gives it "000".
    const QString zeros(table->NumberWidth, QLatin1Char('0'));
    const QString number = grid->CellText(row, kNumberColumn);
    const QString name = grid->CellText(row, kNameColumn);
    if (column == kNumberColumn) {
        // A number is kept at its full width; emptied, it stays empty only in
        // a row without a name.
        if (number.isEmpty() && name.isEmpty())
            return;
        grid->SetCellText(row, kNumberColumn, (zeros + number).right(table->NumberWidth));
    } else if (column == kNameColumn && !name.isEmpty() && number.isEmpty()) {
        grid->SetCellText(row, kNumberColumn, zeros);
    }
}

// ---------------------------------------------------------------- group 5

void TNamesGroups::ApplyGroup5(const TPacketDataArray& items) {
    TNextGrid* grid = m_controls.GPRSGSMReportingTbs->SpecialEventCodesGrd();
    // Each packet brings the whole table.
    grid->ClearRows();
    for (const TPacketData& item : items) {
        if (item.Id.size() < 3)
            continue;
        // Id "5A1": character 1 'A' is row 10, character 2 '1' the event code column; a negative
        // HexDigit result or a column above 2 skips the item.
        const int row = HexDigit(static_cast<unsigned char>(item.Id[1]));
        const int column = HexDigit(static_cast<unsigned char>(item.Id[2]));
        // Ids that name no row or no column of the table are not ours to show.
        if (row < 0 || column < 0 || column > kRestoreCodeColumn)
            continue;
        grid->EnsureRows(row + 1);
        if (column == kDescriptionColumn) {
            grid->SetCellText(row, column, Text(item.Value));
            continue;
        }
        grid->SetCellText(row, column, Text(FormatEventCode(item.Value)));
        // State from the activity pair: a value of at most 2 characters carries no code and is
        // "None" with empty text, one starting "00" is inactive, any other is active.
        const QString& state = item.Value.size() <= 2                ? kCodeNone
                               : item.Value.compare(0, 2, "00") == 0 ? kCodeInactive
                                                                     : kCodeActive;
        grid->SetCellState(row, column, state);
    }
}

void TNamesGroups::BuildGroup5(TPacketDataArray& list) const {
    const TNextGrid* grid = m_controls.GPRSGSMReportingTbs->SpecialEventCodesGrd();
    list.clear();
    // Capped so each row fits the single digit of its id.
    const int rows = std::min(grid->rowCount(), kMaxEventRows);
    for (int row = 0; row < rows; ++row) {
        const std::string prefix = "5" + HexNumber(row, 1);
        AddItem(list, prefix + "0", Bytes(grid->CellText(row, kDescriptionColumn)));
        for (const int column : {kEventCodeColumn, kRestoreCodeColumn}) {
            // A null state is skipped; a "None" cell is written, as "00" followed by nothing when
            // its text is empty.
            const QString state = grid->CellState(row, column);
            if (state.isNull())
                continue;
            // An active code always travels as "01", whatever pair it came with.
            AddItem(list, prefix + char('0' + column),
                    (state == kCodeActive ? "01" : "00") + ParseEventCode(Bytes(grid->CellText(row, column))));
        }
    }
}

void TNamesGroups::SpecialEventCodesGrdCellDblClick(int column, int row) {
    TNextGrid* grid = m_controls.GPRSGSMReportingTbs->SpecialEventCodesGrd();
    // Only code cells of existing rows, and only those showing a code, open the dialog.
    if (!IsCodeColumn(column) || row < 0 || row >= grid->rowCount())
        return;
    QString display = grid->CellText(row, column);
    if (display.isEmpty())
        return;
    bool active = grid->CellState(row, column) == kCodeActive;
    // active and display are handed to EditEventCode and read back afterwards; the cell changes
    // only when it returns true.
    if (!EditEventCode(active, display, grid->window()))
        return;
    grid->SetCellState(row, column, active ? kCodeActive : kCodeInactive);
    grid->SetCellText(row, column, display);
}

std::optional<QColor> TNamesGroups::SpecialEventCodesGrdCellFormating(int row, int column) const {
    const TNextGrid* grid = m_controls.GPRSGSMReportingTbs->SpecialEventCodesGrd();
    // Grey marks an inactive code; active and "None" cells take the default colour.
    if (IsCodeColumn(column) && grid->CellState(row, column) == kCodeInactive)
        return QColor(128, 128, 128);
    // Every other cell keeps the text colour of the palette.
    return std::nullopt;
}
