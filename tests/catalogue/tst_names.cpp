// Groups 1 to 5: received items to cells and back to built items, the names
// tables' key filter and completion, names of rows a table lacks, the colour
// of inactive codes, and texts the device's code page cannot carry.
#include "CatalogueFixture.h"
#include "FieldProblem.h"
#include "GridTyping.h"
#include "ItemEncoding.h"
#include "N_Language.h"
#include "NamesGroups.h"
#include "NamesPanel.h"
#include "ScriptedPrompts.h"

#include <QLabel>
#include <QTest>
#include <memory>

namespace {

// The names tables with the rows of a device with this many users and zones
// (made here so the tests hold whoever prepares the tables for a model).
void MakeNamesRows(TCatalogueFixture& f, int usersAndZones) {
    // The partitions table always gets 16 rows; users and zones get the count passed in. Clearing
    // before adding keeps repeated calls from stacking rows, and the rows-beyond-the-table test
    // relies on a fresh call dropping the held rows, so HeldCount goes back to 0.
    TNamesPanel* names = f.Sms()->NamesPanel();
    // The first pair's explicit type fixes the element type of the braced list, so the two later
    // braced entries convert to the same pair type.
    for (auto [grid, rows] : {std::pair<TNextGrid*, int>{names->PartitionsNamesGrd(), 16},
                              {names->UsersNamesGrd(), usersAndZones},
                              {names->ZonesNamesGrd(), usersAndZones}}) {
        grid->ClearRows();
        grid->AddRows(rows);
    }
}

// The list starts with one stale pair. The size checks in the tests (16 partitions, 32 zones, and
// "100=" alone for group 1) then show that each BuildGroupN replaces the list's contents rather
// than appending. Any group outside 1 to 5 returns the stale pair untouched.
TPacketDataArray Built(const TCatalogue& catalogue, int group) {
    TPacketDataArray list{{"xxx", "stale"}};
    switch (group) {
    case 1: catalogue.BuildGroup1(list); break;
    case 2: catalogue.BuildGroup2(list); break;
    case 3: catalogue.BuildGroup3(list); break;
    case 4: catalogue.BuildGroup4(list); break;
    case 5: catalogue.BuildGroup5(list); break;
    default: break;
    }
    return list;
}

// Every byte from `from` to 0xFF, as a name of the code page.
std::string EveryByteFrom(int from) {
    std::string bytes;
    for (int b = from; b <= 0xFF; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

} // namespace

// Qt Test runs the private slots in declaration order. Each slot ending in _data supplies the rows
// of the slot with the same name without the suffix, and QFETCH reads one row at a time. The
// Q_OBJECT class needs the moc include at the end of the file.
class TestNames : public QObject {
    Q_OBJECT
private slots:
    // ---- groups 1 to 4

    void names_readAndBuildBack_data() {
        // Items are "id=value" pairs as a device reply carries them. Cells use the fixture's
        // "Grid[row,column]=text" form. Built lists only the pairs that are checked after
        // building.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("built");
        // The id's first digit picks the group (2 is partitions) and the next two digits pick the
        // row (07). The number comes from characters 2 and 3 of "012", so the cell shows "12", yet
        // the build writes it back with three digits as "012".
        QTest::newRow("partition number from characters 2 and 3")
            << QStringList{"207=012 Garage"} << QStringList{"PartitionsNamesGrd[7,0]=12", "PartitionsNamesGrd[7,1]=Garage"}
            << QStringList{"207=012 Garage"};
        QTest::newRow("trailing spaces of a name dropped")
            << QStringList{"305=005 Ann  "} << QStringList{"UsersNamesGrd[5,0]=005", "UsersNamesGrd[5,1]=Ann"}
            << QStringList{"305=005 Ann"};
        // With nothing after the number, the name is empty. The build still puts the separating
        // space after the number, giving "12 ".
        QTest::newRow("a value of two characters has no name")
            << QStringList{"303=12"} << QStringList{"UsersNamesGrd[3,0]=12", "UsersNamesGrd[3,1]="}
            << QStringList{"303=12 "};
        // Leading tabs and the trailing "\r\n" are stripped around both parts, so "\t7
        // \t\tHall\r\n" gives the number "7" and the name "Hall".
        QTest::newRow("spaces and control characters around number and name")
            << QStringList{"404=\t7 \t\tHall\r\n"} << QStringList{"ZonesNamesGrd[4,0]=7", "ZonesNamesGrd[4,1]=Hall"}
            << QStringList{"404=7 Hall"};
        QTest::newRow("the name from the fifth character, whatever the fourth")
            << QStringList{"412=012-Kitchen door"}
            << QStringList{"ZonesNamesGrd[12,0]=012", "ZonesNamesGrd[12,1]=Kitchen door"}
            << QStringList{"412=012 Kitchen door"};
        QTest::newRow("accented Latin names")
            << QStringList{"306=006 Jürgen Müller-Øster"}
            << QStringList{"UsersNamesGrd[6,1]=Jürgen Müller-Øster"} << QStringList{"306=006 Jürgen Müller-Øster"};
        // The group of the first item decides the reader. So "205" is taken as users row 5,
        // partitions row 5 stays empty, and the build writes it back as "305".
        QTest::newRow("every item of a packet is the reader's, whatever its group")
            << QStringList{"301=001 Ann", "205=002 Bob"}
            << QStringList{"UsersNamesGrd[5,0]=002", "UsersNamesGrd[5,1]=Bob", "PartitionsNamesGrd[5,1]="}
            << QStringList{"301=001 Ann", "305=002 Bob"};
        // "3A1", "3-1" and "3+1" have no decimal row and change nothing. Row 10, which nothing
        // named, builds as "310= ": an empty number plus the separator.
        QTest::newRow("ids without a decimal row are skipped")
            << QStringList{"3A1=001 X", "3-1=002 Y", "3+1=003 Z", "301=004 Dan"}
            << QStringList{"UsersNamesGrd[1,0]=004", "UsersNamesGrd[1,1]=Dan", "UsersNamesGrd[10,1]="}
            << QStringList{"301=004 Dan", "310= "};
        // Only id 100 of group 1 is read. Unlike the name tables, the account name keeps its
        // trailing space.
        QTest::newRow("account name, any other id of group 1 ignored")
            << QStringList{"100=Müller & Co. ", "101=Other"} << QStringList{"AccountNameEdt=Müller & Co. "}
            << QStringList{"100=Müller & Co. "};
    }
    // The group to build is the digit value of the first character of the first item's id. Only
    // the ids listed in built are compared; other built pairs are not checked.
    void names_readAndBuildBack() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, built);
        TCatalogueFixture f;
        MakeNamesRows(f, 16);
        f.Read(Items(items));
        f.Expect(cells);
        const TPacketDataArray list = Built(f.catalogue, items.first().at(0).digitValue());
        for (const QString& pair : built) {
            // The pair is split at its first '=', so a value containing '=' would still compare
            // whole.
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            QCOMPARE(ValueOf(list, pair.left(equals).toStdString()), pair.mid(equals + 1));
        }
    }

    // Rows no item names keep what they showed; one row named changes one row.
    void names_packetNamingOneRow_leavesTheOthers() {
        TCatalogueFixture f;
        MakeNamesRows(f, 16);
        // Row 2 is set before the read, so the expectation shows that a read naming only row 3
        // leaves row 2 as it was.
        f.Set({"UsersNamesGrd[2,0]=002", "UsersNamesGrd[2,1]=Bea"});
        f.Read(Items({"303=003 Carl"}));
        f.Expect({"UsersNamesGrd[2,0]=002", "UsersNamesGrd[2,1]=Bea", "UsersNamesGrd[3,1]=Carl"});
    }

    // One item per row in row order, empty rows too.
    void names_build_everyRowInOrder() {
        TCatalogueFixture f;
        // With 32 users and zones, partitions stay at 16 rows, so the partition build has 16 items
        // and the zone build has 32.
        MakeNamesRows(f, 32);
        f.Set({"PartitionsNamesGrd[0,0]=01", "PartitionsNamesGrd[0,1]=House", "ZonesNamesGrd[31,0]=032",
               "ZonesNamesGrd[31,1]=Attic"});
        const TPacketDataArray partitions = Built(f.catalogue, 2);
        // std::size_t matches the container's size type, so QCOMPARE gets two arguments of the
        // same type.
        QCOMPARE(partitions.size(), std::size_t(16));
        // The partition number "01" is written with three digits, "001". An empty partition row is
        // expected as "0 ", while the empty zone row 0 below is expected as " ".
        QCOMPARE(Pairs(partitions).mid(0, 2), (QStringList{"200=001 House", "201=0 "}));
        QCOMPARE(Ids(partitions).last(), QStringLiteral("215"));
        const TPacketDataArray zones = Built(f.catalogue, 4);
        QCOMPARE(zones.size(), std::size_t(32));
        QCOMPARE(Pairs(zones).first(), QStringLiteral("400= "));
        QCOMPARE(Pairs(zones).last(), QStringLiteral("431=032 Attic"));
        QCOMPARE(Pairs(Built(f.catalogue, 1)), QStringList{"100="});
    }

    // Names inside the code page travel unchanged, byte for byte: every byte
    // from the space (or the first after it) to 0xFF.
    void names_insideTheCodePage_goOutByteExact() {
        TCatalogueFixture f;
        MakeNamesRows(f, 16);
        // The name runs from "A", through 223 bytes from 0x21 to 0xFF, to "Z". The account and the
        // group 5 text start at the space, 224 bytes.
        const std::string name = "A" + EveryByteFrom(0x21) + "Z";
        const std::string account = EveryByteFrom(0x20);
        // Each item goes in its own "F3" reply, one for each of groups 1, 3 and 5, so every group
        // reader sees its own first item.
        f.catalogue.DispatchReply("F3", {{"100", account}});
        f.catalogue.DispatchReply("F3", {{"301", "001 " + name}});
        f.catalogue.DispatchReply("F3", {{"500", account}});
        QVERIFY(f.catalogue.UnencodableTextMessage().isEmpty());
        QCOMPARE(Built(f.catalogue, 1).front().Value, account);
        // Element 1 of the group 3 build is id 301, the row named above. The value comes back
        // prefixed "001 " and otherwise byte for byte.
        QCOMPARE(Built(f.catalogue, 3).at(1).Value, "001 " + name);
        QCOMPARE(Built(f.catalogue, 5).front().Value, account);
    }

    // A file of 32 users and zones opened on tables of 16: the 16 rows are
    // filled; the device is written 16 rows; the others are kept for a file
    // until the tables are made again, and fill rows added later.
    void names_rowsBeyondTheTable_areKeptForFilesButNotWritten() {
        TCatalogueFixture f;
        MakeNamesRows(f, 16);
        TPacketDataArray users;
        for (int row = 0; row < 32; ++row)
            users.push_back({std::to_string(300 + row), FixWidth(std::to_string(row + 1), 3) + " User  " +
                                                            std::to_string(row + 1)});
        f.Read(users);
        f.Expect({"UsersNamesGrd[15,0]=016", "UsersNamesGrd[15,1]=User  16"});
        const TPacketDataArray written = Built(f.catalogue, 3);
        // The table has 16 rows, so the build stops at id 315. The other 16 items are held, not
        // written.
        QCOMPARE(written.size(), std::size_t(16));
        QCOMPARE(Ids(written).last(), QStringLiteral("315"));

        TPacketDataArray kept;
        // The held items of group 3 are ids 316 to 331 in order. Group 4 holds nothing, because
        // only users were read.
        f.catalogue.AppendHeldItems(3, kept);
        QCOMPARE(kept.size(), std::size_t(16));
        QCOMPARE(Pairs(kept).first(), QStringLiteral("316=017 User  17"));
        QCOMPARE(Pairs(kept).last(), QStringLiteral("331=032 User  32"));
        TPacketDataArray none;
        f.catalogue.AppendHeldItems(4, none);
        QVERIFY(none.empty());

        // A later file naming a row again replaces it; a write changes nothing.
        f.Read(Items({"320=021 Renamed"}));
        Built(f.catalogue, 3);
        kept.clear();
        f.catalogue.AppendHeldItems(3, kept);
        QCOMPARE(ValueOf(kept, "320"), QStringLiteral("021 Renamed"));
        QCOMPARE(kept.size(), std::size_t(16));

        // A table that grows shows them; one made again drops them.
        f.Sms()->NamesPanel()->UsersNamesGrd()->AddRows(16);
        f.Expect({"UsersNamesGrd[16,1]=User  17", "UsersNamesGrd[20,1]=Renamed", "UsersNamesGrd[31,0]=032"});
        QCOMPARE(f.catalogue.Names().HeldCount(3), 0);
        QCOMPARE(Built(f.catalogue, 3).size(), std::size_t(32));
        // Id 340 lies past even the grown table, so it is held (count 1) until MakeNamesRows
        // rebuilds the tables and the count returns to 0.
        f.Read(Items({"340=041 Later"}));
        QCOMPARE(f.catalogue.Names().HeldCount(3), 1);
        MakeNamesRows(f, 16);
        QCOMPARE(f.catalogue.Names().HeldCount(3), 0);
    }

    void names_keyFilter_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The same six cases run on each of the three tables: column 0 takes only digits and
        // backspace, and column 1 takes any character, even one outside Latin-1.
        for (const char* grid : {"PartitionsNamesGrd", "UsersNamesGrd", "ZonesNamesGrd"}) {
            const QString g = QString::fromLatin1(grid);
            QTest::addRow("%s: digit in the number", grid) << g << 0 << "7" << true;
            QTest::addRow("%s: backspace in the number", grid) << g << 0 << "\b" << true;
            QTest::addRow("%s: letter in the number", grid) << g << 0 << "a" << false;
            QTest::addRow("%s: space in the number", grid) << g << 0 << " " << false;
            QTest::addRow("%s: letter in the name", grid) << g << 1 << "a" << true;
            QTest::addRow("%s: any character in the name", grid) << g << 1 << "ł" << true;
        }
    }
    void names_keyFilter() {
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        TCatalogueFixture f;
        const auto* table = f.Find<TNextGrid>(grid);
        QVERIFY(table->KeyFilter());
        // The filter is called with the column, the typed character and 0 as its third argument;
        // only its yes-or-no answer is checked.
        QCOMPARE(table->KeyFilter()(column, typed.at(0), 0), accepted);
    }

    void names_completionAfterAnEdit_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        // An edited number is padded with zeros to three digits for users and zones, and to two
        // for partitions. A name in a row with no number fills the number with zeros. An emptied
        // number turns back to zeros only while the row has a name.
        QTest::newRow("user number 5") << "UsersNamesGrd" << "5" << "" << 0 << "005";
        QTest::newRow("zone number 12") << "ZonesNamesGrd" << "12" << "" << 0 << "012";
        QTest::newRow("partition number 5") << "PartitionsNamesGrd" << "5" << "" << 0 << "05";
        QTest::newRow("name into a user row without number") << "UsersNamesGrd" << "" << "Ann" << 1 << "000";
        QTest::newRow("name into a partition row without number")
            << "PartitionsNamesGrd" << "" << "Hall" << 1 << "00";
        QTest::newRow("name into a numbered row") << "ZonesNamesGrd" << "007" << "Door" << 1 << "007";
        QTest::newRow("number of a named row emptied") << "UsersNamesGrd" << "" << "Ann" << 0 << "000";
        QTest::newRow("number of a named partition emptied") << "PartitionsNamesGrd" << "" << "Hall" << 0 << "00";
        QTest::newRow("number of an unnamed row emptied") << "UsersNamesGrd" << "" << "" << 0 << "";
        QTest::newRow("name of an unnumbered row emptied") << "ZonesNamesGrd" << "" << "" << 1 << "";
    }
    void names_completionAfterAnEdit() {
        QFETCH(QString, grid);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, shown);
        TCatalogueFixture f;
        MakeNamesRows(f, 16);
        auto* table = f.Find<TNextGrid>(grid);
        // Row 4 gets both cells first, then the end of an edit in one column is signalled. This
        // mirrors finishing an edit with the other cell already filled.
        table->SetCellText(4, 0, number);
        table->SetCellText(4, 1, name);
        table->NotifyAfterEdit(4, column);
        // The name cell must come out unchanged; only the number cell is completed.
        QCOMPARE(table->CellText(4, 0), shown);
        QCOMPARE(table->CellText(4, 1), name);
    }

    // The same as a user types it into the table on the page.
    void names_typedIntoTheTable() {
        TCatalogueFixture f;
        // The suffix is appended to each looked-up text so that its first argument shows.
        f.lookupSuffix = QStringLiteral(" %1");
        MakeNamesRows(f, 16);
        QWidget* window = f.Sms()->window();
        f.Sms()->raise();
        // The window must be shown and exposed before typed keys reach the grid's cell editor.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        TNextGrid* users = f.Sms()->NamesPanel()->UsersNamesGrd();
        // The key filter drops "a" and "b", leaving "5", which completion pads to "005".
        TypeIntoCell(*users, 2, 0, QStringLiteral("a5b"));
        // Typing a name into row 3 fills its number with "000". "Ł" lies outside the code page, so
        // the name cell is marked with a problem while its text is kept.
        TypeIntoCell(*users, 3, 1, QStringLiteral("Ann Łukasz"));
        f.Expect({"UsersNamesGrd[2,0]=005", "UsersNamesGrd[3,0]=000", "UsersNamesGrd[3,1]=Ann Łukasz"});
        QVERIFY(!users->CellProblem(3, 1).isEmpty());
    }

    // ---- group 5

    void specialCodes_readAndBuildBack_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("rows");
        // An empty state after '|' means a null state, not an empty string.
        QTest::addColumn<QStringList>("cells");  // "row,column=text|state"
        QTest::addColumn<QStringList>("built");  // the whole list
        // "5A1" is group 5, hexadecimal row A (10) and column 1, so the grid grows to 11 rows. In
        // the value, "01" means active, the qualifier "1" reads E, and the rest is grouped 3-2-3.
        // Rows nothing named build only their empty description item "5x0=".
        QTest::newRow("row 10 named by one hexadecimal digit")
            << QStringList{"5A1=01113001001"} << 11 << QStringList{"10,1=E 130 01 001|True", "10,2=|", "3,1=|"}
            << QStringList{"500=", "510=", "520=", "530=", "540=", "550=", "560=", "570=", "580=", "590=",
                           "5A0=", "5A1=01113001001"};
        // Activity "00" marks the code inactive (state False), and qualifier 3 reads R.
        QTest::newRow("inactive restore code")
            << QStringList{"500=Tamper", "502=00313001001"} << 1
            << QStringList{"0,0=Tamper|", "0,2=R 130 01 001|False"} << QStringList{"500=Tamper", "502=00313001001"};
        // Any activity pair other than "00", such as "07", reads active and is written back as
        // "01".
        QTest::newRow("any other activity pair is active, written 01")
            << QStringList{"501=07113001001"} << 1 << QStringList{"0,1=E 130 01 001|True"}
            << QStringList{"500=", "501=01113001001"};
        QTest::newRow("a qualifier other than 1 or 3 reads R, written 3")
            << QStringList{"501=01213001001"} << 1 << QStringList{"0,1=R 130 01 001|True"}
            << QStringList{"500=", "501=01313001001"};
        // A two-character value and an empty value both leave the cell blank with state "None".
        // Both are written back as "00".
        QTest::newRow("no code: two characters or empty")
            << QStringList{"501=00", "502="} << 1 << QStringList{"0,1=|None", "0,2=|None"}
            << QStringList{"500=", "501=00", "502=00"};
        QTest::newRow("a packet naming only row 3")
            << QStringList{"530=Tamper"} << 4 << QStringList{"0,1=|", "2,2=|", "3,0=Tamper|"}
            << QStringList{"500=", "510=", "520=", "530=Tamper"};
        // A code too short for all its groups keeps the characters it has: "0111300" shows "E 130
        // 0" and is written back unchanged.
        QTest::newRow("a short code keeps what it has")
            << QStringList{"501=0111300"} << 1 << QStringList{"0,1=E 130 0|True"} << QStringList{"500=", "501=0111300"};
        // Row digits are read case-insensitively, so "b" is row 11. The build writes the digit in
        // upper case, "5B0".
        QTest::newRow("a lower-case row digit")
            << QStringList{"5b0=Jamming"} << 12 << QStringList{"11,0=Jamming|"}
            << QStringList{"500=", "510=", "520=", "530=", "540=", "550=", "560=", "570=", "580=", "590=",
                           "5A0=", "5B0=Jamming"};
        // Column 3, the non-hexadecimal "G", and ids of one or two characters are skipped. "5F0"
        // alone sizes the grid to 16 rows, and the empty built list skips the build check.
        QTest::newRow("ids naming no row or column are skipped")
            << QStringList{"503=01113001001", "5G1=01113001001", "5=x", "51=x", "5F0=Last"} << 16
            << QStringList{"15,0=Last|", "0,0=|"} << QStringList{};
    }
    void specialCodes_readAndBuildBack() {
        QFETCH(QStringList, items);
        QFETCH(int, rows);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, built);
        TCatalogueFixture f;
        const TNextGrid* grid = f.Rep()->SpecialEventCodesGrd();
        f.Read(Items(items));
        QCOMPARE(grid->rowCount(), rows);
        for (const QString& cell : cells) {
            // A cell string such as "10,1=E 130 01 001|True" splits into where = {10, 1} and what
            // = {E 130 01 001, True}.
            const QStringList where = cell.section(QLatin1Char('='), 0, 0).split(QLatin1Char(','));
            const QStringList what = cell.section(QLatin1Char('='), 1).split(QLatin1Char('|'));
            const int row = where[0].toInt();
            const int column = where[1].toInt();
            QCOMPARE(grid->CellText(row, column), what[0]);
            QCOMPARE(grid->CellState(row, column), what[1]);
            // QString equality treats null and empty as the same, so this line is what checks that
            // an empty expected state means a null one.
            QCOMPARE(grid->CellState(row, column).isNull(), what[1].isEmpty());
        }
        // An empty built column means the build is not checked for that row.
        if (!built.isEmpty())
            QCOMPARE(Pairs(Built(f.catalogue, 5)), built);
    }

    void specialCodes_twoPacketsInOneRead_keepOnlyTheSecond() {
        TCatalogueFixture f;
        f.Read(Items({"500=Power failure", "501=01130101000", "502=01330101000", "510=Low battery", "511=01130201000",
                      "512=01330201000"}));
        // The second read replaces the first packet's two rows with its one row, so nothing of
        // "Power failure" or "Low battery" survives.
        f.Read(Items({"500=Tamper", "501=01113701000"}));
        QCOMPARE(f.Rep()->SpecialEventCodesGrd()->rowCount(), 1);
        QCOMPARE(Pairs(Built(f.catalogue, 5)), (QStringList{"500=Tamper", "501=01113701000"}));
    }

    void specialCodes_inactiveCodesAreGrey() {
        TCatalogueFixture f;
        // Rows 0 and 1 both have inactive restore codes ("00" activity) in column 2. Row 1's event
        // column holds "00", which means no code.
        f.Read(Items({"500=Tamper", "501=01113701000", "502=00313701000", "510=Test", "511=00", "512=00160200000"}));
        const TNextGrid* grid = f.Rep()->SpecialEventCodesGrd();
        // CellColor returns an optional colour, so an empty optional means the cell has no colour
        // of its own.
        const std::optional<QColor> grey = QColor(128, 128, 128);
        QVERIFY(grid->CellColor(0, 2) == grey);
        QVERIFY(grid->CellColor(1, 2) == grey);
        QVERIFY(!grid->CellColor(0, 1)); // active
        QVERIFY(!grid->CellColor(1, 1)); // no code
        QVERIFY(!grid->CellColor(0, 0)); // description
    }

    void specialCodes_formatAndParse_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("parsed");
        // Formatting drops the two activity characters, maps qualifier 1 to E and 3 to R, and
        // splits the next eight characters as 3-2-3. Parsing reverses this to the qualifier digit
        // plus the code without spaces.
        QTest::newRow("event") << "01113001001" << "E 130 01 001" << "113001001";
        QTest::newRow("restore") << "00313001001" << "R 130 01 001" << "313001001";
        QTest::newRow("hexadecimal digits") << "011A3F0B00C" << "E A3F 0B 00C" << "1A3F0B00C";
        // Characters after the eleventh are cut off, so "99" is lost.
        QTest::newRow("longer value cut at the zone") << "0111300100199" << "E 130 01 001" << "113001001";
        QTest::newRow("qualifier only") << "011" << "E" << "1";
        // With only the activity pair there is no code, so both directions give an empty string.
        QTest::newRow("two characters: no code") << "01" << "" << "";
    }
    void specialCodes_formatAndParse() {
        QFETCH(QString, value);
        QFETCH(QString, display);
        QFETCH(QString, parsed);
        QCOMPARE(QString::fromStdString(FormatEventCode(value.toStdString())), display);
        QCOMPARE(QString::fromStdString(ParseEventCode(display.toStdString())), parsed);
    }

    // The pages may outlive their catalogue (a tool's pages, a window's
    // teardown): the controls then go on without its reactions.
    void catalogueGoneBeforeThePages_controlsGoOnWithoutIt() {
        THeadlessPages pages;
        TCatalogueServices services;
        // Lookup returns each key as its own text.
        services.Lookup = [](const QString& key) { return key; };
        // The catalogue reacts to the headless pages' controls. An inactive event code is read
        // before the catalogue is destroyed.
        auto catalogue = std::make_unique<TCatalogue>(pages.Controls(), services);
        catalogue->DispatchReply("F3", {{"501", "00113001001"}});
        catalogue.reset();
        // ScriptedPrompts records any prompt shown, so an empty record proves the double-click
        // opened none.
        ScriptedPrompts prompts;
        TNextGrid* codes = pages.Controls().GPRSGSMReportingTbs->SpecialEventCodesGrd();
        QVERIFY(!codes->CellColor(0, 1));
        emit codes->cellDoubleClicked(0, 1);
        QVERIFY(prompts.shown.isEmpty());
        TNamesPanel* names = pages.Controls().TextSMSreportingTbs->NamesPanel();
        // "Ł" lies outside the code page, yet with the catalogue gone no problem is shown.
        names->AccountNameEdt()->setText(QStringLiteral("Łódź"));
        QVERIFY(!ProblemShown(names->AccountNameEdt()));
        TNextGrid* users = names->UsersNamesGrd();
        users->ClearRows();
        users->AddRows(2);
        users->SetCellText(0, 0, QStringLiteral("5"));
        users->NotifyAfterEdit(0, 0);
        // With no catalogue, the number is not padded and the name cell gets no problem mark.
        QCOMPARE(users->CellText(0, 0), QStringLiteral("5"));
        QVERIFY(users->CellProblem(0, 1).isEmpty());
    }

    // The result lists each character outside the code page once, in the order first met. Any run
    // of line breaks counts as one ↵ sign, and Ctrl+Z and NUL show as their control pictures. The
    // NUL row passes the length 6 so that fromLatin1 keeps the bytes after the embedded NUL.
    void uncarriedCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("inside the code page") << QStringLiteral("Zoë Ørsted €5") << QString();
        // "ó" is inside the code page, so only Ł, ź and ą are listed.
        QTest::newRow("outside, each once") << QStringLiteral("Łódź Łąka") << QStringLiteral("Łźą");
        QTest::newRow("line breaks as one sign") << QStringLiteral("a\r\nb\nc") << QStringLiteral("\u21B5");
        QTest::newRow("both, in order") << QStringLiteral("ł\nĆ") << QStringLiteral("ł\u21B5Ć");
        // A settings file ends at a Ctrl+Z; a NUL ends a text.
        QTest::newRow("Ctrl+Z and NUL by their signs")
            << QString::fromLatin1("a\x1A" "b\0c\x1A", 6) << QStringLiteral("\u241A\u2400");
        // The tab and escape are not reported.
        QTest::newRow("other controls pass") << QStringLiteral("a\tb\x1b") << QString();
    }
    void uncarriedCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(UncarriedCharacters(text), shown);
    }

    void specialCodes_headerCaptionsComeFromTheTranslator() {
        TCatalogueFixture f;
        // The pages' translatable keys must include each header and label caption; QVERIFY2 names
        // the missing key on failure.
        const QStringList keys = TranslatableKeys(f.Rep());
        for (const char* key : {"Event", "ContactIDEventCode", "ContactIDRestoreCode"})
            QVERIFY2(keys.contains(QString::fromLatin1(key)), key);
        const QStringList smsKeys = TranslatableKeys(f.Sms());
        for (const char* key : {"Names", "AccountName", "PartitionsNames", "UsersNames", "ZonesNames"})
            QVERIFY2(smsKeys.contains(QString::fromLatin1(key)), key);
    }

    // ---- texts outside the code page

    // Marked as they are typed or set, and named before a write or save: a
    // character outside the code page, or a line break that would end the
    // item's value early.
    void unencodableText_isMarkedAndNamed_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("settings");
        // The message names only the first field found, in the order partitions, users, zones for
        // the tables, and the access point before the names. A table row is given 1-based.
        QTest::addColumn<QString>("message"); // with the fixture's lookup: the keys and their arguments
        QTest::newRow("all inside the code page")
            << "Dev: N20" << QStringList{"AccountNameEdt=Café Ørsted", "UsersNamesGrd[1,1]=Zoë", "APNedt=internet"}
            << "";
        // "Ćma" in the users table is also outside the code page, but only the account name
        // appears in the message.
        QTest::newRow("account name") << "Dev: N20"
                                      << QStringList{"AccountNameEdt=Łódź office", "UsersNamesGrd[1,1]=Ćma"}
                                      << "UnencodableText AccountNameLab Łź";
        // Users row 4 is named as row 5. The zone "Ś" comes later in the order and is not named.
        QTest::newRow("a user name, by row")
            << "Dev: N20" << QStringList{"UsersNamesGrd[1,1]=Zoë", "UsersNamesGrd[4,1]=Ćma", "ZonesNamesGrd[0,1]=Ś"}
            << "UnencodableText FieldRow UsersNamesLab 5 Ć";
        QTest::newRow("partitions before users") << "Dev: N20"
                                                 << QStringList{"UsersNamesGrd[0,1]=Ć", "PartitionsNamesGrd[9,1]=→"}
                                                 << "UnencodableText FieldRow PartitionsNamesLab 10 →";
        QTest::newRow("the access point before the names")
            << "Dev: N20" << QStringList{"AccountNameEdt=Ł", "APNedt=iñternet✓"} << "UnencodableText APNLab ✓";
        // A secret field is named by its label only; its characters are not repeated.
        QTest::newRow("a password is named, not repeated")
            << "Dev: N20" << QStringList{"PasswordEdt=pässwörd€✓"} << "UnencodableSecret PasswordLab";
        QTest::newRow("second SIM of the model with two") << "Dev: N20D" << QStringList{"userEd2=Ł"}
                                                          << "UnencodableText userLa2 Ł";
        // Model N20 does not write the second SIM, so the message stays empty. The loop below
        // still expects the field to be marked.
        QTest::newRow("second SIM of another model is not written") << "Dev: N20" << QStringList{"userEd2=Ł"} << "";
        // Zones row 2 holds the line break and is named as row 3 with the ↵ sign. Row 3's "Ł" and
        // trailing break are not named.
        QTest::newRow("a line break pasted into a name")
            << "Dev: N20" << QStringList{"ZonesNamesGrd[2,1]=Hall\nDoor", "ZonesNamesGrd[3,1]=Łazienka\r\n"}
            << "UnencodableText FieldRow ZonesNamesLab 3 \u21B5";
        QTest::newRow("SIA-IP key in text mode") << "Dev: N05" << QStringList{"EncryptionKeyEdt=ключ"}
                                                 << "UnencodableSecret EncryptionKeyLa1";
    }
    void unencodableText_isMarkedAndNamed() {
        QFETCH(QString, model);
        QFETCH(QStringList, settings);
        QFETCH(QString, message);
        TCatalogueFixture f;
        // Each text shows its key and arguments; an argument it does not take stays "%2".
        f.lookupSuffix = QStringLiteral(" %1 %2");
        // The model is identified before the tables are made and the values set, since whether a
        // field is written depends on the model.
        f.Identify(model.toStdString());
        MakeNamesRows(f, 16);
        // Label texts are their names, so the message shows which label it took.
        for (QWidget* page : {static_cast<QWidget*>(f.Rep()), static_cast<QWidget*>(f.Sms())})
            for (QLabel* label : page->findChildren<QLabel*>())
                label->setText(label->objectName());
        f.Set(settings);
        QString got = f.catalogue.UnencodableTextMessage();
        got.remove(QStringLiteral("%2"));
        QCOMPARE(got.simplified(), message);

        // Every field holding such a character is marked as it is, whether
        // written for this model or not; every cell too.
        for (const QString& setting : settings) {
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            // A setting counts as outside when UncarriedCharacters finds anything in its value,
            // including a line break.
            const bool outside = !UncarriedCharacters(setting.section(QLatin1Char('='), 1)).isEmpty();
            if (name.contains(QLatin1Char('['))) {
                const auto* grid = f.Find<TNextGrid>(name.section(QLatin1Char('['), 0, 0));
                // For "UsersNamesGrd[4,1]", the part after '[' loses its closing ']' and splits
                // into row 4 and column 1.
                const QStringList cell = name.section(QLatin1Char('['), 1).chopped(1).split(QLatin1Char(','));
                QCOMPARE(!grid->CellProblem(cell[0].toInt(), cell[1].toInt()).isEmpty(), outside);
            } else {
                QCOMPARE(ProblemShown(f.Find<QLineEdit>(name)), outside);
            }
        }
    }
};

QObject* NewTestNames() {
    // The test object is created with no parent, so the caller owns it and must delete it.
    return new TestNames;
}

#include "tst_names.moc"
