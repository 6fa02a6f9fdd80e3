// The event code dialog: opened by a double click on a code cell of the
// special event codes table, its masks and upper case, the padding of short
// fields, the qualifier it needs, and the close box that changes nothing.
#include "CatalogueFixture.h"
#include "EventCodeForm.h"
#include "GridTyping.h"
#include "MaskEdit.h"
#include "N_Language.h"
#include "NamesGroups.h"
#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

// The fields of the dialog as it was shown: "E 130 01 001 1" (the last: active).
QString Shown(const TEventCodeFrm& form) {
    return QStringList{form.ClassificatorEdt->text(), form.EventEdt->text(), form.SubgroupEdt->text(),
                       form.ZoneEdt->text(), form.ActiveChk->isChecked() ? "1" : "0"}
        .join(QLatin1Char(' '));
}

// Replaces a field's text by typing, as the user does.
void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// The darkest pixel of a cell as painted: the colour of its text.
int Darkest(TNextGrid* grid, int row, int column) {
    // Grabs the viewport as it is painted now, so the check sees the colour on screen rather than
    // the item's stored data.
    const QImage shot = grid->viewport()->grab().toImage();
    // Shrinks the cell by two pixels on each side so the scan stays inside it, clear of its edges.
    const QRect cell = grid->visualItemRect(grid->item(row, column)).adjusted(2, 2, -2, -2);
    // Starts at white: qGray gives 0 for black up to 255 for white, and the smallest value over
    // the cell is kept. A cell with no pixels inside the shrunken rectangle returns 255.
    int darkest = 255;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

} // namespace

// Each test builds its own fixture and its own prompt script, so no dialog or grid state carries
// over from one test to the next.
class TestEventCode : public QObject {
    Q_OBJECT
private slots:
    // Items 500, 501 and 502 fill row 0 with a description, an event code and a restore code.
    // Items 510 and 511 fill row 1, where "511=00" leaves the row without a code. Only the two
    // code cells of row 0 should open the dialog.
    void doubleClick_opensTheDialogOnlyOnACode_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown"); // empty: no dialog
        QTest::newRow("active event code") << 0 << 1 << "E 130 01 001 1";
        QTest::newRow("inactive restore code") << 0 << 2 << "R 130 01 001 0";
        QTest::newRow("description") << 0 << 0 << "";
        QTest::newRow("no code") << 1 << 1 << "";
        QTest::newRow("code cell of a row without codes") << 1 << 2 << "";
        QTest::newRow("beyond the rows") << 4 << 1 << "";
    }
    void doubleClick_opensTheDialogOnlyOnACode() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, shown);
        TCatalogueFixture f;
        ScriptedPrompts prompts;
        f.Read(Items({"500=Tamper", "501=01113001001", "502=00313001001", "510=Test", "511=00"}));
        QString seen;
        // The script stands in for the dialog's exec. It records what the dialog showed and
        // returns Rejected, so the cell is left as it was and only the opening is tested.
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            seen = Shown(dynamic_cast<TEventCodeFrm&>(dialog));
            return int(QDialog::Rejected);
        });
        // Emits the grid's signal directly, without mouse events, so row 4, beyond the filled
        // rows, can be tried too.
        emit f.Rep()->SpecialEventCodesGrd()->cellDoubleClicked(row, column);
        // "exec" lists the object names of the dialogs that ran. An empty expected text means none
        // ran and seen stays empty, so both checks agree.
        QCOMPARE(prompts.texts(QStringLiteral("exec")),
                 shown.isEmpty() ? QStringList{} : QStringList{QStringLiteral("EventCodeFrm")});
        QCOMPARE(seen, shown);
    }

    // The rows expect the built value to be "0", the active flag, the qualifier digit (E is "1", R
    // is "3"), then three event, two group and three zone characters. For example, E 005 01 012
    // active builds "0"+"1"+"1"+"005"+"01"+"012" = "01100501012".
    void edit_changesTheCellOnOKOnly_data() {
        QTest::addColumn<QString>("value");      // item "501" as received
        QTest::addColumn<QStringList>("changes"); // "Field=text"; ActiveChk "0" or "1"
        QTest::addColumn<bool>("closeBox");       // closed with the close box instead of OK
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("built");
        QTest::newRow("event 5 and zone 12 padded")
            << "01113001001" << QStringList{"EventEdt=5", "ZoneEdt=12"} << false << "E 005 01 012" << "True"
            << "01100501012";
        QTest::newRow("unchecked: inactive, text unchanged")
            << "01113001001" << QStringList{"ActiveChk=0"} << false << "E 130 01 001" << "False" << "00113001001";
        QTest::newRow("E to R") << "01113001001" << QStringList{"ClassificatorEdt=R"} << false << "R 130 01 001"
                                << "True" << "01313001001";
        QTest::newRow("inactive made active")
            << "00313001001" << QStringList{"ActiveChk=1"} << false << "R 130 01 001" << "True" << "01313001001";
        // Emptied fields come back as zeros of their width: 000, 00 and 000.
        QTest::newRow("emptied fields become zeros")
            << "01113001001" << QStringList{"EventEdt=", "SubgroupEdt=", "ZoneEdt="} << false << "E 000 00 000"
            << "True" << "01100000000";
        QTest::newRow("lower case typed, upper case kept")
            << "01113001001" << QStringList{"ClassificatorEdt=r", "EventEdt=a1f", "SubgroupEdt=b"} << false
            << "R A1F 0B 001" << "True" << "013A1F0B001";
        // With the close box nothing typed reaches the cell, not even the activity or the
        // qualifier.
        QTest::newRow("close box after changes")
            << "01113001001" << QStringList{"EventEdt=999", "ActiveChk=0", "ClassificatorEdt=R"} << true
            << "E 130 01 001" << "True" << "01113001001";
    }
    void edit_changesTheCellOnOKOnly() {
        QFETCH(QString, value);
        QFETCH(QStringList, changes);
        QFETCH(bool, closeBox);
        QFETCH(QString, cell);
        QFETCH(QString, state);
        QFETCH(QString, built);
        TCatalogueFixture f;
        ScriptedPrompts prompts;
        f.Read(Items({"500=Tamper", "501=" + value}));
        // Each change reads as "Field=text". Section 0 is the field name and section 1 is the
        // rest, so "EventEdt=" yields an empty text and the field is cleared.
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            auto& form = dynamic_cast<TEventCodeFrm&>(dialog);
            for (const QString& change : changes) {
                const QString name = change.section(QLatin1Char('='), 0, 0);
                const QString text = change.section(QLatin1Char('='), 1);
                if (name == QLatin1String("ActiveChk"))
                    form.ActiveChk->setChecked(text == QLatin1String("1"));
                else
                    Retype(form.findChild<TMaskEdit*>(name), text);
            }
            // QDialog rejects on a close event only while it is visible, so the dialog is shown
            // before close.
            if (closeBox) {
                form.show();
                form.close();
            } else {
                form.OKBtn->click();
            }
            // The returned result stands for what exec returned, and it decides whether the edit
            // is taken.
            return form.result();
        });
        emit f.Rep()->SpecialEventCodesGrd()->cellDoubleClicked(0, 1);
        // Exactly one dialog and no message: the accepted values passed the form's own checks.
        QCOMPARE(prompts.texts(QStringLiteral("exec")).size(), 1);
        QVERIFY(prompts.texts(QStringLiteral("message")).isEmpty());
        const TNextGrid* grid = f.Rep()->SpecialEventCodesGrd();
        QCOMPARE(grid->CellText(0, 1), cell);
        QCOMPARE(grid->CellState(0, 1), state);
        TPacketDataArray list;
        // Builds group 5 from the grid, to check that the cell's text and state both reach the
        // written item.
        f.catalogue.BuildGroup5(list);
        QCOMPARE(ValueOf(list, "501"), built);
        // The dialog lives for one edit only.
        QVERIFY(!EventCodeWindow());
    }

    // OK with the qualifier emptied says so and keeps the dialog open: the
    // table never gets a code without its letter.
    void emptyQualifier_isAskedFor() {
        TCatalogueFixture f;
        ScriptedPrompts prompts;
        f.Read(Items({"500=Tamper", "501=01113001001"}));
        // Starts true, so the check below fails unless the first OK really left the dialog
        // unaccepted.
        bool acceptedWithout = true;
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            auto& form = dynamic_cast<TEventCodeFrm&>(dialog);
            // Clears the qualifier and changes the event, then presses OK once without a qualifier
            // and once with one. The event typed before the refusal must survive, since the dialog
            // stayed open.
            Retype(form.ClassificatorEdt, QString());
            Retype(form.EventEdt, QStringLiteral("602"));
            form.OKBtn->click();
            acceptedWithout = form.result() == QDialog::Accepted;
            // Lower case "r" is typed to show that the field turns it into R before OK checks it.
            Retype(form.ClassificatorEdt, QStringLiteral("r"));
            form.OKBtn->click();
            return form.result();
        });
        emit f.Rep()->SpecialEventCodesGrd()->cellDoubleClicked(0, 1);
        QVERIFY(!acceptedWithout);
        // Lookup gives the text of "EmptyQualifier" in the current language, so the message is
        // compared as the user would read it.
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{Lookup(QStringLiteral("EmptyQualifier"))});
        QCOMPARE(f.Rep()->SpecialEventCodesGrd()->CellText(0, 1), QStringLiteral("R 602 01 001"));
    }

    void masks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Worked: of "xAr" only r is kept, turned to R, because x and A fail the one-letter mask.
        QTest::newRow("qualifier: E or R only") << "ClassificatorEdt" << "xAr" << "R";
        QTest::newRow("qualifier: lower case becomes upper") << "ClassificatorEdt" << "e" << "E";
        QTest::newRow("qualifier: one letter") << "ClassificatorEdt" << "ER" << "E";
        // In "g+1a2b", g and + are refused, then 1, a and 2 fill the three places as "1A2", and b
        // finds no room.
        QTest::newRow("event: hexadecimal digits, three") << "EventEdt" << "g+1a2b" << "1A2";
        QTest::newRow("event: no spaces") << "EventEdt" << "a b" << "AB";
        QTest::newRow("group: two") << "SubgroupEdt" << "fff" << "FF";
        // In "0g0-19", g and - are refused, and the zone is full after "001", so 9 is dropped.
        QTest::newRow("zone: three") << "ZoneEdt" << "0g0-19" << "001";
    }
    void masks() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TEventCodeFrm form;
        auto* edit = form.findChild<TMaskEdit*>(field);
        QVERIFY(edit);
        QVERIFY(edit->UpperCase());
        // Cleared first, so only the typed keys decide what is shown.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    void dialog_asDesigned() {
        TEventCodeFrm form;
        QCOMPARE(form.objectName(), QStringLiteral("EventCodeFrm"));
        // The masks are regular expressions: one letter E or R, then hexadecimal digits in threes
        // and twos, with upper case letters only. This is why UpperCase must hold for lower case
        // typing to pass.
        QCOMPARE(form.ClassificatorEdt->Mask(), QStringLiteral("([E]|[R]){1}"));
        QCOMPARE(form.EventEdt->Mask(), QStringLiteral("(\\d|[A-F]){3}"));
        QCOMPARE(form.SubgroupEdt->Mask(), QStringLiteral("(\\d|[A-F]){2}"));
        QCOMPARE(form.ZoneEdt->Mask(), QStringLiteral("(\\d|[A-F]){3}"));
        QCOMPARE(form.ActiveChk->layoutDirection(), Qt::RightToLeft);
        // A fixed dialog with only a close box and no Cancel button.
        QVERIFY(form.minimumSize() == form.maximumSize());
        QVERIFY(form.width() >= 144);
        QCOMPARE(form.height(), 178);
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form.findChildren<QPushButton*>().size(), 1);
        // Controls in their order on the dialog, top to bottom, none over
        // another, all inside.
        const QList<QWidget*> rows{form.ActiveChk, form.ClassificatorEdt, form.EventEdt, form.SubgroupEdt,
                                   form.ZoneEdt, form.OKBtn};
        // Each control must start below the bottom of the one before it, in the list's order. A
        // failure prints the name of the control at fault.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(rows[i]->geometry().top() > rows[i - 1]->geometry().bottom(), qPrintable(rows[i]->objectName()));
        QVERIFY(form.rect().contains(form.OKBtn->geometry()));
    }

    // The dialog made at start-up serves the first edit; every edit ends with
    // the dialog gone, and the next one makes a new one.
    void startUpDialog_isTakenOverByTheFirstEdit() {
        // The owner stands for the widget that the start-up dialog is made under.
        QWidget owner;
        CreateStartupEventCodeForm(&owner);
        TEventCodeFrm* startup = EventCodeWindow();
        QVERIFY(startup);
        QCOMPARE(startup->parentWidget(), &owner);
        ScriptedPrompts prompts;
        const QDialog* first = nullptr;
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            first = &dialog;
            return int(QDialog::Rejected);
        });
        bool active = true;
        QString code = QStringLiteral("E 130 01 001");
        // A rejected edit returns false and must leave active and code untouched, and the dialog
        // it used is the start-up one.
        QVERIFY(!EditEventCode(active, code));
        QCOMPARE(first, startup);
        QVERIFY(!EventCodeWindow());
        // After the edit the start-up dialog is no longer among the owner's children, so it cannot
        // serve a second edit.
        QVERIFY(owner.findChildren<TEventCodeFrm*>().isEmpty());

        // The second edit has no start-up dialog left and must make its own. Unchecking Active and
        // pressing OK returns true, with active false and the code text unchanged.
        prompts.dialogScripts.push_back([](QDialog& dialog) {
            auto& form = dynamic_cast<TEventCodeFrm&>(dialog);
            form.ActiveChk->setChecked(false);
            form.OKBtn->click();
            return form.result();
        });
        QVERIFY(EditEventCode(active, code));
        QVERIFY(!active);
        QCOMPARE(code, QStringLiteral("E 130 01 001"));
        QVERIFY(!EventCodeWindow());
    }

    // On the page as the user sees it: a double click opens the dialog, and a
    // code made inactive is painted grey at once.
    void doubleClickOnThePage_paintsAnInactiveCodeGrey() {
        TCatalogueFixture f;
        ScriptedPrompts prompts;
        f.Read(Items({"500=Tamper", "501=01113001001", "502=01313001001"}));
        TNextGrid* grid = f.Rep()->SpecialEventCodesGrd();
        // Sized and shown so the grid is really painted, which Darkest needs.
        // qWaitForWindowExposed waits until the window is drawn on screen.
        f.Rep()->raise();
        f.Rep()->resize(600, 400);
        f.Rep()->window()->resize(640, 480);
        f.Rep()->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Rep()->window()));
        // No current item, so no selection or focus colouring changes the painted colour of the
        // cell.
        grid->setCurrentItem(nullptr);
        // Below 60 the cell's text is near black, which means the active code is painted as normal
        // text.
        QVERIFY(Darkest(grid, 0, 1) < 60);

        prompts.dialogScripts.push_back([](QDialog& dialog) {
            auto& form = dynamic_cast<TEventCodeFrm&>(dialog);
            form.ActiveChk->setChecked(false);
            form.OKBtn->click();
            return form.result();
        });
        const QPoint centre = grid->visualItemRect(grid->item(0, 1)).center();
        // A double click: a click, then the second press that the system
        // delivers as a double click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(prompts.texts(QStringLiteral("exec")), QStringList{QStringLiteral("EventCodeFrm")});
        grid->setCurrentItem(nullptr);
        const int inactive = Darkest(grid, 0, 1);
        // A value between 90 and 160 is grey: lighter than active text but still visible. The
        // measured value is printed when it falls outside that range.
        QVERIFY2(inactive > 90 && inactive < 160, qPrintable(QString::number(inactive)));
        // The restore code of item 502 stays active and dark, so only the edited cell changed.
        QVERIFY(Darkest(grid, 0, 2) < 60);
    }
};

// Made without a parent, so whoever runs the test deletes it.
QObject* NewTestEventCode() {
    return new TestEventCode;
}

#include "tst_eventcode.moc"
