#pragma once
// Groups 1 to 5: the account name, the partition, user and zone names tables
// and the special event codes table, with the reactions of their controls.

#include "Catalogue.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TNextGrid;

// A special code value (activity "01"/"00", qualifier, event code, group, zone:
// '01113001001') in the form a code cell shows ('E 130 01 001'): the qualifier
// letter ("E" for "1", "R" for anything else), then the event code, the group
// and the zone, each after one space. Empty for a value of fewer than 3
// characters; a shorter value gives the pieces it has, so that ParseEventCode
// gives back exactly the characters it came from.
std::string FormatEventCode(const std::string& value);
// The display form back to the 9 characters after the activity: "1" for "E",
// "3" for anything else, then the event code, the group and the zone taken from
// their fixed places. Empty for an empty text.
std::string ParseEventCode(const std::string& display);

// The characters of a text that cannot travel in an item value, each once: those
// the device's code page has no byte for, a line break (shown as "↵"), which
// would end the value early (a paste can bring one into a field), and the
// Ctrl+Z ("␚") and NUL ("␀") a device may send, which a settings file cannot
// keep (the file would end there).
QString UncarriedCharacters(const QString& text);

// States a code cell of the special event codes table carries.
inline const QString kCodeActive = QStringLiteral("True");
inline const QString kCodeInactive = QStringLiteral("False");
inline const QString kCodeNone = QStringLiteral("None");

class TNamesGroups {
public:
    TNamesGroups(const TCatalogueControls& controls, std::function<QString(const QString&)> lookup);
    // The reactions end with the object, whichever of it and the pages goes first.
    ~TNamesGroups();
    TNamesGroups(const TNamesGroups&) = delete;
    TNamesGroups& operator=(const TNamesGroups&) = delete;

    void ApplyGroup1(const TPacketDataArray& items);
    void ApplyGroup2(const TPacketDataArray& items);
    void ApplyGroup3(const TPacketDataArray& items);
    void ApplyGroup4(const TPacketDataArray& items);
    void ApplyGroup5(const TPacketDataArray& items);

    void BuildGroup1(TPacketDataArray& list) const;
    void BuildGroup2(TPacketDataArray& list) const;
    void BuildGroup3(TPacketDataArray& list) const;
    void BuildGroup4(TPacketDataArray& list) const;
    void BuildGroup5(TPacketDataArray& list) const;

    // Names received for rows a table does not have (a file of a device with 32
    // users opened on a table of 16): kept as received, in row order, for a
    // settings file to keep them. They are never part of what is written to a
    // device, whose table has the rows it holds; they are dropped when the
    // table is emptied, and fill rows added later.
    void AppendHeldItems(int group, TPacketDataArray& list) const;
    int HeldCount(int group) const;
    // Gives a names table (group 2, 3 or 4) its rows for a model, keeping what
    // it holds: rows it gains show the names held for them, the named rows it
    // loses are held as names received for rows beyond it are.
    void SetTableRows(int group, int rows);
    // The rows a names table (group 2, 3 or 4) has now.
    int TableRows(int group) const;
    // Whether a names value of a group fills no cell of its row (no number, no name).
    static bool NamesValueEmpty(int group, const std::string& value);

    // Completion of a row after the user edited a cell of a names table.
    void NamesGrdAfterEdit(TNextGrid* grid, int row, int column);
    // Double click on a cell of the special event codes table: a code cell that
    // shows a code opens the event code dialog.
    void SpecialEventCodesGrdCellDblClick(int column, int row);
    // Text colour of a cell of the special event codes table.
    std::optional<QColor> SpecialEventCodesGrdCellFormating(int row, int column) const;

    // Why the text cannot travel as it stands ("" when it can).
    QString EncodingProblem(const QString& text) const;

private:
    struct TNamesTable {
        int Group;       // 2, 3, 4
        TNextGrid* Grid;
        int NumberWidth; // 2 for partitions, 3 for users and zones
    };

    QString Lookup(const QString& key) const { return m_lookup(key); }
    const TNamesTable& Table(int group) const { return m_tables.at(static_cast<std::size_t>(group - 2)); }
    const TNamesTable* TableOf(const TNextGrid* grid) const;
    void ApplyNames(int group, const TPacketDataArray& items);
    void SetNamesRow(const TNamesTable& table, int row, const std::string& value);
    void BuildNames(int group, TPacketDataArray& list) const;
    // The item value of a row as the builder writes it.
    std::string NamesValue(const TNamesTable& table, int row) const;
    void ConnectNamesTable(const TNamesTable& table);

    TCatalogueControls m_controls;
    std::function<QString(const QString&)> m_lookup;
    std::array<TNamesTable, 3> m_tables;
    // Per names table: row -> value as received, for rows beyond the table.
    std::array<std::map<int, std::string>, 3> m_held;
    // Context of the reactions' connections, and the tooltip of the code cells.
    QObject m_context;
    std::unique_ptr<QObject> m_codeTip;
    // The grids whose rules call this object, as long as they exist.
    std::array<QPointer<TNextGrid>, 4> m_ruledGrids;
};
