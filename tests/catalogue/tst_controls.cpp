// The platform controls the pages are built from: integer edit with its
// hexadecimal mode, spin edit keeping received values, masked edit, grid.
#include "FieldProblem.h"
#include "GridTyping.h"
#include "IntEdit.h"
#include "KeyFilterEdit.h"
#include "MaskEdit.h"
#include "NextGrid.h"
#include "SpinEdit.h"
#include "TextCodec.h"
#include "TextLimit.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Exercises the custom edit widgets and the grid through Qt Test: each private slot is a test, and
// a slot with a _data companion runs once per row of that table, reading its columns with QFETCH.
// Most tests drive a widget with simulated key clicks and then compare the visible text or read
// back values, so they check filtering at typing time rather than internal state. Several tests
// contrast text set by code with text typed by the user, expecting limits, filters and afterEdit
// to apply only to typing, while problem tinting applies to both. Grid tests that open editors or
// grab painted pixels show the grid first so those widgets and images exist.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void intEdit_hexModeKeepsTheNumber() {
        TIntEdit edit;
        edit.SetBounds(0, 65535);
        edit.SetMaxLength(4);
        edit.SetHexMode(true);
        edit.SetValue(65535);
        QCOMPARE(edit.text(), QStringLiteral("FFFF"));
        // Switching the mode only changes how the stored value is written: 65535 shows as FFFF in
        // hex and back as 65535 in decimal, and the four-character limit does not cut the five
        // decimal digits.
        edit.SetHexMode(false);
        QCOMPARE(edit.text(), QStringLiteral("65535"));
        QCOMPARE(edit.Value(), 65535);
        edit.SetHexMode(true);
        QCOMPARE(edit.text(), QStringLiteral("FFFF"));
    }

    void intEdit_typing_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("afterLeaving");
        // Hex trace: 1a2b is shown upper-cased as 1A2B and read back as 0x1A2B, which is 6699.
        QTest::newRow("hex lower case becomes upper") << true << "1a2b" << "1A2B" << qint64(0x1A2B);
        QTest::newRow("decimal drops letters") << false << "1a2" << "12" << qint64(12);
        QTest::newRow("hex drops non-hex letters") << true << "g1" << "1" << qint64(1);
        QTest::newRow("decimal over the bound is clamped on leaving") << false << "9999" << "9999" << qint64(1800);
    }
    void intEdit_typing() {
        QFETCH(bool, hex);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(qint64, afterLeaving);
        TIntEdit edit;
        // Hex rows get 65535 as upper bound and decimal rows 1800; the row typing 9999 relies on
        // the lower decimal bound.
        edit.SetBounds(0, hex ? 65535 : 1800);
        edit.SetMaxLength(4);
        edit.SetHexMode(hex);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), shown);
        // Emitting editingFinished directly triggers the on-leaving handling, which is when the
        // bound is applied, so 9999 becomes 1800.
        emit edit.editingFinished();
        QCOMPARE(edit.Value(), afterLeaving);
    }

    // A received text longer than the field's maximum length is shown whole;
    // the user may shorten it but not lengthen it, and once it is within the
    // limit the limit holds again.
    void intEdit_receivedTextIsNotCutButTypingKeepsTheLimit() {
        TIntEdit edit;
        edit.SetBounds(0, 9999);
        edit.SetMaxLength(4);
        edit.SetText(QStringLiteral("123400"));
        QCOMPARE(edit.text(), QStringLiteral("123400"));
        edit.setCursorPosition(6);
        QTest::keyClicks(&edit, QStringLiteral("5"));
        // The caret is at the end of six characters; the typed 5 is refused because the text is
        // already past the four-character limit, yet nothing is cut.
        QCOMPARE(edit.text(), QStringLiteral("123400"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("1234"));
        // Two backspaces bring it to exactly four characters, so a fifth is still refused; after
        // one more backspace 123 has room and 9 is accepted.
        QTest::keyClicks(&edit, QStringLiteral("5"));
        QCOMPARE(edit.text(), QStringLiteral("1234"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, QStringLiteral("9"));
        QCOMPARE(edit.text(), QStringLiteral("1239"));
        // Switching the limit keeps what is shown.
        SetTextUncut(&edit, QStringLiteral("987654"));
        // Lowering the limit to 2, below the six characters shown, leaves the text as it is; only
        // later typing is restricted.
        SetTypingLimit(&edit, 2);
        QCOMPARE(edit.text(), QStringLiteral("987654"));
    }

    void intEdit_malformedTextReadsAsZero() {
        TIntEdit edit;
        edit.setText(QStringLiteral("12x"));
        // The whole text reads as 0, not as the leading 12.
        QCOMPARE(edit.Value(), 0);
    }

    void spinEdit_keepsAReceivedValueUntilLeft() {
        TSpinEdit spin;
        spin.SetBounds(30, 1800);
        // A received value bypasses the 30 to 1800 bounds, so both 0 and 5000 are held as given.
        spin.SetReceivedValue(0);
        QCOMPARE(spin.Value(), 0);
        spin.SetReceivedValue(5000);
        QCOMPARE(spin.Value(), 5000);
        // ApplyBounds clamps the held 5000 to the maximum 1800, and the spin's minimum and maximum
        // stay at the set bounds.
        spin.ApplyBounds();
        QCOMPARE(spin.Value(), 1800);
        QCOMPARE(spin.minimum(), 30);
        QCOMPARE(spin.maximum(), 1800);
    }

    void spinEdit_codeAndStepsApplyTheBounds() {
        TSpinEdit spin;
        spin.SetBounds(30, 1800);
        spin.setSingleStep(10);
        // A value set from code is bounded at once: 0 becomes the minimum 30, unlike
        // SetReceivedValue.
        spin.SetValue(0);
        QCOMPARE(spin.Value(), 30);
        spin.SetValue(1800);
        QSignalSpy stepped(&spin, &TSpinEdit::stepped);
        spin.stepBy(1);
        QCOMPARE(spin.Value(), 1800);
        // Stepping up from the maximum keeps 1800, yet stepped is still emitted once.
        QCOMPARE(stepped.count(), 1);
        spin.SetReceivedValue(0);
        spin.stepBy(-1);
        // Stepping down from a held out-of-range 0 ends at the minimum 30, so a step also applies
        // the bounds.
        QCOMPARE(spin.Value(), 30);
    }

    void maskEdit_typing_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // The three-character repeat caps the text: 1, a upper-cased to A, and 2 fill it, so the
        // final b is refused.
        QTest::newRow("spaces in the mask mean nothing") << "(\\d | [A-F]){3}" << true << "1a2b" << "1A2";
        // G is outside A-F and + matches neither alternative, so only 5 is kept.
        QTest::newRow("letters outside the mask dropped") << "(\\d | [A-F]){3}" << true << "G+5" << "5";
        // x is refused, r becomes R and fills the single allowed character, so the later e is
        // refused.
        QTest::newRow("one letter E or R") << "([E] | [R]){1}" << true << "xre" << "R";
        QTest::newRow("hex without upper case keeps case") << "[0-9a-fA-F]{0,16}" << false << "abZ1" << "ab1";
        // With an empty mask, spaces and symbols are all accepted as typed.
        QTest::newRow("no mask takes everything") << "" << false << "a b+" << "a b+";
    }
    void maskEdit_typing() {
        QFETCH(QString, mask);
        QFETCH(bool, upper);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        TMaskEdit edit;
        edit.SetMask(mask);
        edit.SetUpperCase(upper);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), shown);
    }

    // A filter that takes digits anywhere and "+" only at the start, as the
    // telephone fields do.
    static bool PhoneKeys(QChar c, int caret) {
        // Code 8 is the backspace control character, let through so deleting is not blocked; caret
        // is the insertion position, which limits + to position 0.
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8) ||
               (c == QLatin1Char('+') && caret == 0);
    }

    void keyFilterEdit_filtersTypedAndPastedCharacters_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plus only first") << "" << 0 << "+12+3a" << "" << "+123";
        QTest::newRow("plus typed at the start of a number") << "123" << 0 << "+" << "" << "+123";
        QTest::newRow("plus after the start dropped") << "123" << 1 << "+" << "" << "123";
        // Space, parentheses and dash are dropped; only the first + is kept because every later
        // character is inserted past position 0.
        QTest::newRow("paste keeps digits and a leading plus") << "" << 0 << "" << "+49 (170) 12-3" << "+49170123";
        // The caret sits after 1, so + is refused there, 5 is inserted and x dropped, giving 152.
        QTest::newRow("paste in the middle drops the plus") << "12" << 1 << "" << "+5x" << "152";
    }
    void keyFilterEdit_filtersTypedAndPastedCharacters() {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        TKeyFilterEdit edit;
        edit.SetKeyFilter(PhoneKeys);
        edit.setText(start);
        edit.setCursorPosition(caret);
        QTest::keyClicks(&edit, typed);
        if (!pasted.isEmpty())
            edit.InsertFiltered(pasted);
        QCOMPARE(edit.text(), shown);
        // Backspace and text set by code are never filtered.
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        // Backspace at the end removes the last shown character, for example +123 becomes +12.
        QCOMPARE(edit.text(), shown.chopped(1));
        // The + inside this code-set text survives even though typing it mid-text would be
        // refused.
        edit.setText(QStringLiteral("a+b"));
        QCOMPARE(edit.text(), QStringLiteral("a+b"));
    }

    void grid_rowsCellsAndStates() {
        TNextGrid grid;
        TNextGrid::TColumn name;
        name.Name = QStringLiteral("NameNxc");
        TNextGrid::TColumn check;
        check.Name = QStringLiteral("CheckNxc");
        check.Kind = TNextGrid::TColumnKind::CheckBox;
        grid.SetColumns({name, check});
        QCOMPARE(grid.ColumnIndex(QStringLiteral("CheckNxc")), 1);
        grid.AddRows(2);
        // EnsureRows tops up to the requested count: two rows exist, so two more are added, giving
        // four.
        grid.EnsureRows(4);
        QCOMPARE(grid.rowCount(), 4);
        // A newly added check-box cell starts unchecked.
        QVERIFY(!grid.Checked(3, 1));
        grid.SetChecked(3, 1, true);
        QVERIFY(grid.Checked(3, 1));
        QVERIFY(grid.CellState(0, 0).isEmpty());
        grid.SetCellState(0, 0, QStringLiteral("False"));
        QCOMPARE(grid.CellState(0, 0), QStringLiteral("False"));
        // Setting an empty string removes the state, so it reads as empty again.
        grid.SetCellState(0, 0, QString());
        QVERIFY(grid.CellState(0, 0).isEmpty());
        // The rule is asked per cell; nullopt means the cell has no color of its own, so here only
        // row 1 is gray.
        grid.SetColorRule([](int row, int) -> std::optional<QColor> {
            return row == 1 ? std::optional<QColor>(QColor(128, 128, 128)) : std::nullopt;
        });
        QCOMPARE(grid.CellColor(1, 0), std::optional<QColor>(QColor(128, 128, 128)));
        QVERIFY(!grid.CellColor(0, 0));
        grid.ClearRows();
        QCOMPARE(grid.rowCount(), 0);
    }

    void grid_keyFilterAndAfterEditSeeOnlyTheUsersEdits() {
        TNextGrid grid;
        TNextGrid::TColumn number;
        number.Name = QStringLiteral("NxTextColumn1");
        number.MaxLength = 3;
        TNextGrid::TColumn text;
        text.Name = QStringLiteral("NxTextColumn2");
        grid.SetColumns({number, text});
        grid.AddRows(2);
        // Only column 0 is restricted to digits; column 1 accepts every character, and the caret
        // argument is ignored.
        grid.SetKeyFilter([](int column, QChar c, int) { return column != 0 || c.isDigit(); });
        QSignalSpy afterEdit(&grid, &TNextGrid::afterEdit);
        grid.show();

        grid.SetCellText(0, 1, QStringLiteral("by code"));
        // Text set by code raises no afterEdit, so only the two typed edits below are counted.
        QCOMPARE(afterEdit.count(), 0);

        // The a is refused by the filter and the column's limit of 3 stops input after 123, so 456
        // never arrive.
        TypeIntoCell(grid, 0, 0, QStringLiteral("1a23456"));
        QCOMPARE(grid.CellText(0, 0), QStringLiteral("123"));
        TypeIntoCell(grid, 1, 1, QStringLiteral("Garage a"));
        QCOMPARE(grid.CellText(1, 1), QStringLiteral("Garage a"));
        QCOMPARE(afterEdit.count(), 2);
        // Entry 0 is the edit at cell 0,0 and entry 1 the one at 1,1; row and column are equal in
        // each, so either argument identifies the edit.
        QCOMPARE(afterEdit.at(0).at(0).toInt(), 0);
        QCOMPARE(afterEdit.at(1).at(1).toInt(), 1);

        // A paste into a cell editor passes the same filter; a text longer
        // than the column's limit is not cut by opening its editor.
        grid.SetCellText(1, 0, QStringLiteral("98765"));
        grid.setCurrentCell(1, 0);
        grid.editItem(grid.item(1, 0));
        // The open editor is found as the viewport's focused child and must be a TKeyFilterEdit
        // for pasted text to be filtered.
        auto* editor = qobject_cast<TKeyFilterEdit*>(grid.viewport()->focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("98765"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete); // this filter refuses backspace
        editor->InsertFiltered(QStringLiteral("4x5y6z7"));
        // Letters are filtered out of 4x5y6z7, leaving 4567, and the three-character limit keeps
        // 456.
        QCOMPARE(editor->text(), QStringLiteral("456"));
    }

    // Characters outside the code page: the distinct ones, in order, whole
    // even outside the 16-bit range.
    void textCodec_namesTheCharactersItCannotCarry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unencodable");
        QTest::newRow("plain and accented Latin") << QStringLiteral("Jürgen Møller ©€") << QString();
        // ó is carried and the rest are not; each unencodable character is listed once, in order
        // of first appearance: Ł, ź, ł, ą.
        QTest::newRow("Polish letters, each once") << QStringLiteral("Łódź łąka") << QStringLiteral("Łźłą");
        QTest::newRow("a character beyond 16 bits") << QStringLiteral("Ann \U0001F600") << QStringLiteral("\U0001F600");
    }
    void textCodec_namesTheCharactersItCannotCarry() {
        QFETCH(QString, text);
        QFETCH(QString, unencodable);
        QCOMPARE(TextCodec::unencodable(text), unencodable);
        // canEncode must agree with unencodable: true exactly when that list is empty.
        QCOMPARE(TextCodec::canEncode(text), unencodable.isEmpty());
    }

    // A field watched for problems is tinted while its text has one, whether
    // typed or set by code, and plain again once it is mended.
    void watchedEdit_isTintedWhileItsTextHasAProblem() {
        QLineEdit edit;
        const QColor plain = edit.palette().color(QPalette::Base);
        // The check returns an empty string for no problem and a message otherwise.
        WatchProblem(&edit, [](const QString& text) {
            return text.contains(QLatin1Char('!')) ? QStringLiteral("no '!'") : QString();
        });
        // The empty starting text has no problem, so the field starts untinted.
        QVERIFY(!ProblemShown(&edit));
        TypeText(&edit, QStringLiteral("Hi!"));
        QVERIFY(ProblemShown(&edit));
        QCOMPARE(edit.palette().color(QPalette::Base), ProblemTint());
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QVERIFY(!ProblemShown(&edit));
        // Removing the ! restores the exact base color read before watching began.
        QCOMPARE(edit.palette().color(QPalette::Base), plain);
        // Text set by code is checked too, without any keystroke.
        edit.setText(QStringLiteral("!"));
        QVERIFY(ProblemShown(&edit));
    }

    // The grid's text check: a cell with a problem is painted tinted, its
    // editor is tinted as the problem is typed, other cells stay plain.
    void grid_textCheckMarksCellsAndTheEditorAsTyped() {
        TNextGrid grid;
        TNextGrid::TColumn text;
        text.Name = QStringLiteral("NxTextColumn2");
        grid.SetColumns({text});
        grid.AddRows(2);
        // Each cell's problem is the list of characters the codec cannot carry; the column
        // argument is ignored.
        grid.SetTextCheck([](int, const QString& t) { return TextCodec::unencodable(t); });
        grid.resize(200, 120);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        grid.SetCellText(0, 0, QStringLiteral("Łódź"));
        grid.SetCellText(1, 0, QStringLiteral("Köln"));
        // In Łódź only Ł and ź are problems; Köln has none.
        QCOMPARE(grid.CellProblem(0, 0), QStringLiteral("Łź"));
        QVERIFY(grid.CellProblem(1, 0).isEmpty());
        // Clearing the selection and current item keeps highlight colors out of the grabbed
        // pixels.
        grid.clearSelection();
        grid.setCurrentItem(nullptr);
        const QImage shot = grid.viewport()->grab().toImage();
        auto background = [&](int row) {
            const QRect cell = grid.visualItemRect(grid.item(row, 0));
            // The sample point sits four pixels in from the cell's right edge at mid-height, away
            // from the cell's short text, so it reads the background.
            return QColor(shot.pixel(cell.right() - 4, cell.center().y()));
        };
        QCOMPARE(background(0), ProblemTint());
        QVERIFY(background(1) != ProblemTint());

        QLineEdit* editor = OpenCellEditor(grid, 1, 0);
        QVERIFY(editor);
        QVERIFY(!ProblemShown(editor));
        // end(false) moves the caret past Köln without selecting, so the typed ł is appended
        // rather than replacing the text.
        editor->end(false);
        TypeText(editor, QStringLiteral("ł"));
        QVERIFY(ProblemShown(editor));
        // The tooltip carries the problem text, here just ł since Köln contributes nothing.
        QCOMPARE(editor->toolTip(), QStringLiteral("ł"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Backspace removes ł, and the editor is plain again.
        QVERIFY(!ProblemShown(editor));
    }
};

// Returns a new test object with no parent; the caller takes ownership.
QObject* NewTestControls() {
    return new TestControls;
}

#include "tst_controls.moc"
