// Compare with file: the pages against a settings file, the dialog that shows
// the differences, and taking over the ticked values through the readers.

#include "Catalogue.h"
#include "CompareSettingsForm.h"
#include "DeviceEmulator.h"
#include "ListCodes.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "ScriptedPrompts.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"
#include "TempSettings.h"
#include "TextCodec.h"
#include "Texts.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Headless pages holding a device's factory configuration as a read leaves it.
struct Pages {
    // Declared before the catalogue, which is built from these pages' controls; members are
    // constructed in declaration order, so swapping the two would hand the catalogue controls of
    // unbuilt pages.
    THeadlessPages pages;
    // The catalogue works on the pages' controls; the callback in its setup answers every string
    // it is given with "0".
    TCatalogue catalogue{pages.Controls(), {{}, {}, {}, [](const QString&) { return QStringLiteral("0"); }}};

    // Feeds the catalogue the replies a read brings: one F1 reply with items 000 to 002 (the
    // family's model text, a fixed 001 value and its default version), then one F3 reply per group
    // of the family's factory configuration, in the emulator's order; N20 unless a family is asked
    // for.
    explicit Pages(EmulatorFamily family = EmulatorFamily::N20) {
        catalogue.DispatchReply("F1", {{"000", DeviceEmulator::ModelText(family)},
                                       {"001", "000123456"},
                                       {"002", DeviceEmulator::DefaultVersion(family)}});
        for (const TPacketDataArray& group : DeviceEmulator::FactoryConfiguration(family))
            catalogue.DispatchReply("F3", group);
    }
    // The GPRS/GSM reporting page's APN field, whose text the command test reads afterwards to see
    // whether 030 was taken over.
    QLineEdit* apn() const { return catalogue.Controls().GPRSGSMReportingTbs->APNedt(); }
    // The language in force for the pages too, as choosing it in the window does.
    void useLanguage(const QString& language) {
        // The global language is set first so that both the pages and the catalogue translate into
        // it; retranslating before it would keep the old texts.
        UseLanguage(language);
        pages.Translate();
        catalogue.Retranslate();
    }
    // The pages as a file holds them, as bytes.
    QByteArray saved() const {
        // Formats what the pages would save, so a test file starts out equal to the pages and only
        // the edits made by Edited differ.
        return QByteArray::fromStdString(TSettingsFile::Format(PagesAsSaved(catalogue)));
    }
    // The value a group 0 item of the pages has now.
    std::string value(const std::string& id) const {
        for (const TPacket& packet : PagesAsSaved(catalogue))
            for (const TPacketData& item : packet.Items)
                if (item.Id == id)
                    return item.Value;
        return "<none>";
    }
};

// Renders each difference as "kind group id 'left' 'right';", left being the pages and right the
// file, so a test row can state its expected differences as one string; a changed APN gives
// "changed 0 030 'internet' 'other';".
QByteArray Describe(const std::vector<TSettingsDifference>& differences) {
    QByteArray out;
    for (const TSettingsDifference& d : differences) {
        // Indexed by the difference's kind, so the code relies on the kinds counting 0, 1, 2 in
        // the order added, removed, changed.
        static const char* const kinds[] = {"added", "removed", "changed"};
        out += QByteArray(kinds[d.kind]) + ' ' + d.group + ' ' + QByteArray::fromStdString(d.id) + " '" +
               QByteArray::fromStdString(d.left) + "' '" + QByteArray::fromStdString(d.right) + "';";
    }
    return out;
}

// The file's bytes: the pages as saved with the edits "old=>new|old=>new" made,
// each at the first place the old text stands; "\n" is a line end.
QByteArray Edited(const QByteArray& saved, const QByteArray& edits) {
    // Edits apply one after another to the running result, so a later edit may match text an
    // earlier one produced.
    QByteArray out = saved;
    for (const QByteArray& edit : edits.split('|')) {
        // Skips the empty piece left by an empty edit string or a trailing "|", so an empty edit
        // list leaves the bytes as saved.
        if (edit.isEmpty())
            continue;
        const qsizetype arrow = edit.indexOf("=>");
        const QByteArray from = edit.left(arrow).replace("\\n", "\r\n");
        const QByteArray to = edit.mid(arrow + 2).replace("\\n", "\r\n");
        // Only the first occurrence is replaced; a later identical text stays as it was.
        const qsizetype at = out.indexOf(from);
        // Aborts the whole run rather than going on, since an edit that no longer matches would
        // leave the file as saved and could pass a row that expects no difference.
        if (at < 0)
            qFatal("edit of the test does not apply: %s", from.constData());
        out.replace(at, from.size(), to);
    }
    return out;
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Builds pages from an emulated device, derives a settings file by textual edits and drives the
// comparison, the take-over and the dialog through them; each test makes its own pages, so no
// state passes between tests except the language and settings reset in init.
class TestCompareSettings : public QObject {
    Q_OBJECT
private slots:
    // At least two languages are needed, since several tests loop over all of them and one
    // switches to "Deutsch".
    void initTestCase() {
        CreateTranslator();
        QVERIFY(Translator()->LanguageNames().size() >= 2);
    }
    // Fresh temporary settings and the first language before each test, so a language chosen by an
    // earlier test does not carry over.
    void init() {
        m_settings = std::make_unique<TempSettings>();
        UseLanguage(Translator()->LanguageNames().first());
    }
    // Drops the temporary settings after each test, before the next init creates new ones.
    void cleanup() { m_settings.reset(); }

    // What counts as a difference between the pages and a file.
    void pagesAgainstFile_data() {
        // Each row gives edits in Edited's form and the expected differences in Describe's form.
        QTest::addColumn<QByteArray>("edits");
        QTest::addColumn<QByteArray>("differences");
        // With no edits the file is the pages as saved, so nothing differs.
        QTest::newRow("the pages as saved") << QByteArray() << QByteArray();
        QTest::newRow("a changed value")
            << QByteArray("030internet=>030other") << QByteArray("changed 0 030 'internet' 'other';");
        // The line holding only 031 becomes 038x: 031 is on the pages but not in the file
        // (removed, empty on both sides), 038 is only in the file (added with x).
        QTest::newRow("only in the file, only on the pages")
            << QByteArray("\\n031\\n=>\\n038x\\n") << QByteArray("removed 0 031 '' '';added 0 038 '' 'x';");
        QTest::newRow("identity and access code are no settings of a file")
            << QByteArray("0101A2B=>0000Dev: N05\\n0012\\n0021\\n003x\\n0121234\\n0101A2B") << QByteArray();
        // Parsing drops the trailing blanks, so the value still reads "internet" and matches the
        // pages.
        QTest::newRow("blanks at the end of a line are lost on opening")
            << QByteArray("030internet=>030internet   ") << QByteArray();
        // Three blocks go in after the first blank line: one starting with 800, one with 900 and
        // one starting with a line that is no item; none of them gives a difference.
        QTest::newRow("blocks of groups 8 and 9 and foreign blocks are no settings of a file")
            << QByteArray("\\n\\n=>\\n\\n80001 English\\n\\n900x\\n\\nHello\\n\\n") << QByteArray();
        // 100 is put right after 030, inside group 0's block, so it is reported as an added group
        // 0 item rather than under a group of its own.
        QTest::newRow("a block counts for the group of its first item")
            << QByteArray("030internet\\n=>030other\\n100Office\\n")
            << QByteArray("changed 0 030 'internet' 'other';added 0 100 '' 'Office';");
    }
    // Parses the edited bytes exactly as a loaded file would be and compares them with the
    // untouched pages.
    void pagesAgainstFile() {
        QFETCH(QByteArray, edits);
        QFETCH(QByteArray, differences);
        Pages pages;
        const QByteArray file = Edited(pages.saved(), edits);
        QCOMPARE(Describe(ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()))),
                 differences);
    }

    // Ticked values reach the pages, and nothing else changes: not the values
    // left unticked, not the ones the readers tie to them.
    void takeOver_data() {
        // Each row gives the file's edits and the ids of the differences to tick; all others stay
        // unticked.
        QTest::addColumn<QByteArray>("edits");
        QTest::addColumn<QStringList>("ticked");
        // Three differences: 030 changed, 031 given the value someone where the pages leave it
        // empty, and 010 changed from 1A2B to BEEF.
        const QByteArray several("030internet=>030other|\\n031\\n=>\\n031someone\\n|0101A2B=>010BEEF");
        QTest::newRow("one of several") << several << QStringList{"030"};
        QTest::newRow("all of several") << several << QStringList{"010", "030", "031"};
        // N20: primary GPRS and backup SMS; the file has DATA and GPRS.
        const QByteArray channels("02000000001=>02000000100|02100100000=>02100000010");
        QTest::newRow("backup channel alone") << channels << QStringList{"021"};
        QTest::newRow("primary channel alone keeps the backup") << channels << QStringList{"020"};
        QTest::newRow("both channels") << channels << QStringList{"020", "021"};
        QTest::newRow("a ping period") << QByteArray("014030=>014018") << QStringList{"014"};
        QTest::newRow("nothing ticked") << several << QStringList{};
        QTest::newRow("the account name") << QByteArray("100Demo account=>100Site") << QStringList{"100"};
        // Rows 301 and 302 both differ; only 301 is ticked, so 302 must keep its page value
        // although the names come in rows of one table.
        QTest::newRow("one user row of two")
            << QByteArray("301002 User 2=>301002 Anna|302003 User 3=>302003 Bob") << QStringList{"301"};
        // 511 and 500 both differ; 511 alone is ticked, and 500 must keep its page value although
        // the codes are read as a whole table.
        QTest::newRow("one special event code; the table is read whole, the rest stays")
            << QByteArray("51101130201000=>51100130201000|500Power failure=>500Mains lost")
            << QStringList{"511"};
        QTest::newRow("a protocol code and a panel type code")
            << QByteArray("01302=>01303|01801=>01802") << QStringList{"013", "018"};
    }
    // Compares, ticks the listed ids, takes them over and then checks both the ticked and the
    // unticked values.
    void takeOver() {
        QFETCH(QByteArray, edits);
        QFETCH(QStringList, ticked);
        Pages pages;
        const QByteArray file = Edited(pages.saved(), edits);
        const std::vector<TSettingsDifference> differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        // Guards against edits that no longer make any difference, which would let every check
        // below pass trivially.
        QVERIFY(!differences.empty());
        std::vector<TSettingsDifference> chosen;
        for (const TSettingsDifference& d : differences)
            if (ticked.contains(QString::fromStdString(d.id)))
                chosen.push_back(d);
        // Each ticked id must match exactly one difference; a misspelt id or one that no longer
        // differs fails here.
        QCOMPARE(int(chosen.size()), int(ticked.size()));

        // Takes over only the chosen differences; the unticked ones must come through unchanged.
        TakeOver(pages.catalogue, chosen);
        for (const TSettingsDifference& d : differences) {
            const bool taken = ticked.contains(QString::fromStdString(d.id));
            // A ticked id now holds the file's value (right), every other differing id still the
            // pages' value (left).
            QCOMPARE(pages.value(d.id), taken ? d.right : d.left);
        }
        // And the rest of the pages is as it was.
        const QByteArray after = pages.saved();
        // Compared once more against the same file, exactly the unticked differences remain; with
        // nothing ticked that is all of them.
        const auto rest = ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        QCOMPARE(int(rest.size()), int(differences.size() - chosen.size()));
    }

    // A chosen protocol comes with the list its reader selects it from; the
    // pages' own list is read again, so the entries stay as they were.
    void takeOver_listCodesBringTheirLists() {
        // Replaces the SMS language list with two coded entries, English as 01 and Deutsch as 02,
        // so the expected group 8 reply can be written out in full.
        Pages pages;
        QComboBox* languages = pages.catalogue.Controls().TextSMSreportingTbs->SMSlanguageCmb();
        languages->clear();
        AddCodedEntry(languages, QStringLiteral("English"), "01");
        AddCodedEntry(languages, QStringLiteral("Deutsch"), "02");
        // 018 and 026 both move from code 01 to 02 in group 0.
        std::vector<TSettingsDifference> chosen{{TSettingsDifference::Changed, '0', "018", "01", "02", 0},
                                                {TSettingsDifference::Changed, '0', "026", "01", "02", 0}};
        // The replies a take-over feeds the readers: the chosen items first, then the lists their
        // codes are selected from.
        const TPacketArray replies = TakeOverPackets(pages.catalogue, chosen);
        // Three packets: the two chosen items in the order given, the protocol list as group 7,
        // and the SMS language list.
        QCOMPARE(int(replies.size()), 3);
        QCOMPARE(replies[0].Items.size(), std::size_t(2));
        QCOMPARE(replies[0].Items[0].Id, std::string("018"));
        QCOMPARE(replies[0].Items[1].Id, std::string("026"));
        TPacketDataArray protocols;
        pages.catalogue.BuildGroup7(protocols);
        // The protocol list is the one the pages build themselves, so taking over leaves its
        // entries as they were.
        QCOMPARE(replies[1].Items, protocols);
        // The SMS languages as the list on the pages holds them.
        QCOMPARE(replies[2].Items, (TPacketDataArray{{"800", "01 English"}, {"801", "02 Deutsch"}}));
        // Both lists select the new codes and keep their entries.
        TakeOver(pages.catalogue, chosen);
        // The language list keeps both entries and now selects Deutsch, code 02; the protocol list
        // keeps as many entries as the reply carried and selects 02 too.
        QCOMPARE(languages->count(), 2);
        QCOMPARE(SelectedCode(languages), std::string("02"));
        QComboBox* protocolList = pages.catalogue.Controls().GPRSGSMReportingTbs->ProtocolCmb();
        QCOMPARE(protocolList->count(), int(replies[1].Items.size()));
        QCOMPARE(SelectedCode(protocolList), std::string("02"));
    }

    // Group 5 items are sent as the whole table the pages build with the chosen changes made;
    // group 3 rows go one by one, and a removed row has no value to take.
    void takeOver_specialEventCodesAndListsAreReadWhole() {
        Pages pages;
        std::vector<TSettingsDifference> chosen{
            {TSettingsDifference::Changed, '5', "511", "01130201000", "00130201000", 0},
            {TSettingsDifference::Added, '5', "5F0", "", "Extra", 0},
            {TSettingsDifference::Changed, '3', "305", " ", "005 Eve", 0},
            {TSettingsDifference::Removed, '3', "306", " ", "", 0}};
        // Two packets: 305 alone, since 306 is removed and not taken, then the full group 5.
        const TPacketArray replies = TakeOverPackets(pages.catalogue, chosen);
        QCOMPARE(int(replies.size()), 2);
        QCOMPARE(replies[0].Items, (TPacketDataArray{{"305", "005 Eve"}}));
        // The expected group 5 is the pages' own table with 511 set to the file's value and 5F0
        // added at the end.
        TPacketDataArray codes;
        pages.catalogue.BuildGroup5(codes);
        for (TPacketData& item : codes)
            if (item.Id == "511")
                item.Value = "00130201000";
        codes.push_back({"5F0", "Extra"});
        QCOMPARE(replies[1].Items, codes);
    }

    // The file gives one row of each kind: 030 changed, 031 only on the pages, 038 only in the
    // file.
    void dialog_showsTheDifferencesAndTicksByKeyboard() {
        Pages pages;
        const QByteArray file = Edited(pages.saved(), "030internet=>030other|\\n031\\n=>\\n038x\\n");
        const auto differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        TCompareSettingsFrm dialog(
            QStringLiteral("/site/reference.nst"),
            ShowPagesAgainstFile(differences, pages.catalogue, TSettingsFile::Parse(file.toStdString())));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Rows come in the order the differences do, and the columns are page, id, caption, value
        // on the pages, value in the file.
        QCOMPARE(dialog.RowCount(), 3);
        QCOMPARE(dialog.windowTitle(), Lookup(QStringLiteral("CompareSettings")));
        QVERIFY(dialog.NoLangFileLab->text().contains(QStringLiteral("reference.nst")));
        const QTreeWidgetItem* changed = dialog.DifferencesTrv->topLevelItem(0);
        QCOMPARE(changed->text(0), Lookup(QStringLiteral("GPRS&GSMreportingTvi")));
        QCOMPARE(changed->text(1), QStringLiteral("030"));
        QCOMPARE(changed->text(2), Lookup(QStringLiteral("APN")));
        QCOMPARE(changed->text(3), QStringLiteral("internet"));
        QCOMPARE(changed->text(4), QStringLiteral("other"));
        // Removed from the file: nothing to take over.
        const QTreeWidgetItem* removed = dialog.DifferencesTrv->topLevelItem(1);
        QCOMPARE(removed->text(1), QStringLiteral("031"));
        QCOMPARE(removed->text(4), Lookup(QStringLiteral("CompareAbsent")));
        // Neither tickable nor enabled, so keyboard moves and Tick all pass it by.
        QVERIFY(!(removed->flags() & (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled)));
        const QTreeWidgetItem* added = dialog.DifferencesTrv->topLevelItem(2);
        QCOMPARE(added->text(3), Lookup(QStringLiteral("CompareAbsent")));
        // 038 has no field on the pages, so its caption column is empty.
        QVERIFY(added->text(2).isEmpty()); // no field of the pages has this item

        // Nothing is ticked at first, and Take over is enabled only while some row is ticked.
        QVERIFY(!dialog.TakeOverBtn->isEnabled());
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.DifferencesTrv));
        // Focus starts on the tree with the first row current, so Space ticks the changed row.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QVERIFY(dialog.TakeOverBtn->isEnabled());
        // Down passes the removed row by.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Down);
        QCOMPARE(dialog.DifferencesTrv->currentItem(), added);
        // Ticks the added row; the second Space unticks it again, leaving only 030.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QCOMPARE(int(dialog.Ticked().size()), 2);
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QCOMPARE(int(dialog.Ticked().size()), 1);
        QCOMPARE(dialog.Ticked().front().id, std::string("030"));
        // Tick all ticks the two tickable rows, not the removed one.
        dialog.TickAllBtn->click();
        QCOMPARE(int(dialog.Ticked().size()), 2);
        dialog.TickNoneBtn->click();
        QVERIFY(!dialog.TakeOverBtn->isEnabled());
        // One row ticked again so that Enter has something to take over.
        dialog.SetTicked(0, true);
        // Enter takes over.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Escape rejects the dialog even with a row ticked.
    void dialog_escapeCloses() {
        Pages pages;
        const TPacketArray file =
            TSettingsFile::Parse(Edited(pages.saved(), "030internet=>030x").toStdString());
        TCompareSettingsFrm dialog(
            QStringLiteral("a.nst"),
            ShowPagesAgainstFile(ComparePagesWithFile(pages.catalogue, file), pages.catalogue, file));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.SetTicked(0, true);
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The differences are computed once; the dialog is built anew after each language change, so
    // every text comes from that language.
    void dialog_speaksEveryLanguage() {
        Pages pages;
        const TPacketArray file =
            TSettingsFile::Parse(Edited(pages.saved(), "030internet=>030x").toStdString());
        const auto differences = ComparePagesWithFile(pages.catalogue, file);
        for (const QString& language : Translator()->LanguageNames()) {
            pages.useLanguage(language);
            TCompareSettingsFrm dialog(QStringLiteral("a.nst"),
                                       ShowPagesAgainstFile(differences, pages.catalogue, file));
            QStringList texts{dialog.windowTitle(),          dialog.NoLangFileLab->text(),
                              dialog.CompareHintLab->text(), dialog.TickAllBtn->text(),
                              dialog.TickNoneBtn->text(),    dialog.TakeOverBtn->text(),
                              dialog.CloseBtn->text()};
            // Every header text, then the page, id and caption of the first row.
            for (int c = 0; c < dialog.DifferencesTrv->columnCount(); ++c)
                texts << dialog.DifferencesTrv->headerItem()->text(c);
            for (int c = 0; c < 3; ++c)
                texts << dialog.DifferencesTrv->topLevelItem(0)->text(c);
            // An empty text or one starting with '?' fails, with the language and text in the
            // message.
            for (const QString& text : texts)
                QVERIFY2(!text.isEmpty() && !text.startsWith(QLatin1Char('?')),
                         qPrintable(language + ": " + text));
        }
        // One fixed translation: the page of the 030 row in German.
        pages.useLanguage(QStringLiteral("Deutsch"));
        TCompareSettingsFrm german(QStringLiteral("a.nst"),
                                   ShowPagesAgainstFile(differences, pages.catalogue, file));
        QCOMPARE(german.DifferencesTrv->topLevelItem(0)->text(0), QStringLiteral("GPRS/GSM-Übertragung"));
    }

    // Every item a device of any family has is named by its page and caption
    // in every language, and shown as its pages display it.
    void differences_ofEveryFamilysItems_namedInEveryLanguage() {
        // Uses the global language before the pages are built, so the pages start out in it
        // without retranslating.
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            for (EmulatorFamily family : kEmulatorFamilies) {
                Pages pages(family);
                // Everything the pages hold is missing from an empty file.
                const auto rows =
                    ShowPagesAgainstFile(ComparePagesWithFile(pages.catalogue, {}), pages.catalogue, {});
                // A lower bound on how many items a family's pages hold, so an almost empty
                // comparison fails.
                QVERIFY(rows.size() > 100);
                for (const TShownDifference& row : rows) {
                    const QString where = language + QLatin1Char(' ') +
                                          DeviceEmulator::ModelText(family).c_str() + QLatin1Char(' ') +
                                          QString::fromStdString(row.Difference.id);
                    // Page and caption must both be non-empty and contain no '?' anywhere; the
                    // message names language, model and id.
                    QVERIFY2(!row.Page.isEmpty() && !row.Caption.isEmpty() &&
                                 !row.Page.contains(QLatin1Char('?')) &&
                                 !row.Caption.contains(QLatin1Char('?')),
                             qPrintable(where + ": " + row.Page + " / " + row.Caption));
                    // An empty file gives no row a file side.
                    QVERIFY(!row.HasRight());
                }
            }
        }
    }

    // Each side as its pages display it, the stored value in the tooltip,
    // secrets masked in both, in the window's language.
    void dialog_showsValuesAsThePagesDisplayThem_data() {
        // Per row: the window's language, the id, and the caption, page value, file value and
        // stored file value expected for that id.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("onPages");
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("storedInFile");
        // 014 goes from 030 to 018 in the file, shown as 300 s and 180 s, and the tooltip gives
        // the stored 018.
        QTest::newRow("period") << "English"
                                << "014"
                                << "GPRS ping every"
                                << "300 s"
                                << "180 s"
                                << "018";
        // 016 goes from 24 to 00, shown as 24 h and, in German, as switched off.
        QTest::newRow("switched off") << "Deutsch"
                                      << "016"
                                      << "Testmeldung alle"
                                      << "24 h"
                                      << "aus"
                                      << "00";
        QTest::newRow("list entry") << "English"
                                    << "013"
                                    << "Panel type"
                                    << "Keypad bus, 4 partitions"
                                    << "Keypad bus, 8 partitions"
                                    << "03";
        // 021 goes from 00100000 to 00001000, shown as the channel names SMS and DATA.
        QTest::newRow("channel") << "English"
                                 << "021"
                                 << "Backup"
                                 << "SMS"
                                 << "DATA"
                                 << "00001000";
        QTest::newRow("SMS language") << "Deutsch"
                                      << "026"
                                      << "SMS-Sprache"
                                      << "English"
                                      << "Deutsch"
                                      << "02";
        // 029 goes from 0111 to 0101; only the SIM card PIN box changes, from yes to no.
        QTest::newRow("check boxes") << "English"
                                     << "029"
                                     << "The user code may change"
                                     << "Text SMS reporting: yes, SIM card PIN: yes, Account number: yes"
                                     << "Text SMS reporting: yes, SIM card PIN: no, Account number: yes"
                                     << "0101";
        QTest::newRow("names row") << "English"
                                   << "301"
                                   << "Users, row 2"
                                   << "002 User 2"
                                   << "002 Anna"
                                   << "002 Anna";
        // 035 is only in the file and has no field on the pages, so its file value shows as
        // stored.
        QTest::newRow("a setting this device does not have: as stored") << "English"
                                                                        << "035"
                                                                        << "APN"
                                                                        << ""
                                                                        << "second"
                                                                        << "second";
    }
    // Builds the pages in the row's language and shows the dialog for one file that carries all
    // the rows' edits, then checks the row whose id column matches.
    void dialog_showsValuesAsThePagesDisplayThem() {
        QFETCH(QString, language);
        QFETCH(QString, id);
        Pages pages;
        pages.useLanguage(language);
        // The last edit puts a 035 line before 040; the rest change one item each, one per data
        // row.
        const TPacketArray file = TSettingsFile::Parse(
            Edited(pages.saved(), "014030=>014018|01624=>01600|01302=>01303|02100100000=>02100001000|"
                                  "02601=>02602|0290111=>0290101|301002 User 2=>301002 Anna|"
                                  "\\n040=>\\n035second\\n040")
                .toStdString());
        TCompareSettingsFrm dialog(
            QStringLiteral("a.nst"),
            ShowPagesAgainstFile(ComparePagesWithFile(pages.catalogue, file), pages.catalogue, file));
        // Searches all rows by the id column; the last match wins.
        const QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < dialog.RowCount(); ++i)
            if (dialog.DifferencesTrv->topLevelItem(i)->text(1) == id)
                row = dialog.DifferencesTrv->topLevelItem(i);
        QVERIFY(row);
        QTEST(row->text(2), "caption");
        QFETCH(QString, onPages);
        // The pages have no 035, so their column reads absent and the caption's tooltip explains
        // that the item is not shown.
        if (id == QLatin1String("035")) {
            QCOMPARE(row->text(3), Lookup(QStringLiteral("CompareAbsent")));
            QCOMPARE(row->toolTip(2), Lookup(QStringLiteral("CompareNotShown")));
        } else {
            QCOMPARE(row->text(3), onPages);
        }
        QTEST(row->text(4), "inFile");
        QFETCH(QString, storedInFile);
        // The file column's tooltip gives the stored value through the CompareStored text.
        QCOMPARE(row->toolTip(4), Lookup(QStringLiteral("CompareStored")).arg(storedInFile));
    }

    // 019 changes from 123456 to 654321 and 032 is added with pw; neither may show in any value
    // column or tooltip.
    void dialog_masksSecrets() {
        Pages pages;
        const TPacketArray file = TSettingsFile::Parse(
            Edited(pages.saved(), "019123456=>019654321|\\n032\\n=>\\n032pw\\n").toStdString());
        const auto differences = ComparePagesWithFile(pages.catalogue, file);
        TCompareSettingsFrm dialog(QStringLiteral("a.nst"),
                                   ShowPagesAgainstFile(differences, pages.catalogue, file));
        QCOMPARE(dialog.RowCount(), 2);
        for (int i = 0; i < dialog.RowCount(); ++i) {
            const QTreeWidgetItem* row = dialog.DifferencesTrv->topLevelItem(i);
            // Both value columns, and for each its text and its tooltip.
            for (int c : {3, 4})
                for (const QString& text : {row->text(c), row->toolTip(c)})
                    QVERIFY2(!text.contains(QStringLiteral("123")) && !text.contains(QStringLiteral("654")) &&
                                 !text.contains(QStringLiteral("pw")),
                             qPrintable(text));
        }
        const QTreeWidgetItem* key = dialog.DifferencesTrv->topLevelItem(0);
        QCOMPARE(key->text(1), QStringLiteral("019"));
        // The masked key is shown exactly as the encryption key spin box displays it.
        QCOMPARE(key->text(4),
                 pages.catalogue.Controls().GPRSGSMReportingTbs->EncryptionKeySpn()->displayText());
        QCOMPARE(dialog.DifferencesTrv->topLevelItem(1)->text(4), MaskedText(QStringLiteral("pw")));
        // Asked for, the secrets are shown.
        const auto shown = ShowPagesAgainstFile(differences, pages.catalogue, file, true);
        QCOMPARE(shown[0].RightValue, QStringLiteral("654321"));
        QCOMPARE(shown[0].LeftStored, QStringLiteral("123456"));
    }

    // No caption or value is cut: every column is as wide as its texts, in
    // every language.
    void dialog_cutsNoCaption() {
        // Long values on several pages, including a long 092 number, give wide texts in each
        // column.
        const QByteArray edits = "030internet=>030site.apn|0415000=>0414000|01624=>01612|"
                                 "\\n092\\n=>\\n09237069999999\\n|0290111=>0290101|"
                                 "51101130201000=>51100130201000";
        // N20D pages, built and translated anew for each language.
        for (const QString& language : Translator()->LanguageNames()) {
            Pages pages(EmulatorFamily::N20D);
            pages.useLanguage(language);
            const TPacketArray file = TSettingsFile::Parse(Edited(pages.saved(), edits).toStdString());
            TCompareSettingsFrm dialog(
                QStringLiteral("a.nst"),
                ShowPagesAgainstFile(ComparePagesWithFile(pages.catalogue, file), pages.catalogue, file));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTreeWidget* view = dialog.DifferencesTrv;
            // Fitting a column to its contents again never makes it wider.
            for (int c = 0; c < view->columnCount(); ++c) {
                const int shown = view->columnWidth(c);
                view->resizeColumnToContents(c);
                QVERIFY2(view->columnWidth(c) <= shown,
                         qPrintable(language + QStringLiteral(" column %1").arg(c)));
            }
        }
    }

    // The command as the window runs it: file dialog, messages, dialog, take-over.
    void command_data() {
        // Each row scripts the file dialog, the fit question and the compare dialog, then expects
        // the messages and the APN afterwards.
        QTest::addColumn<QString>("file");     // "missing", "same" or the edits
        QTest::addColumn<int>("fitAnswer");    // the answer to "does not fit", -1 when not asked
        QTest::addColumn<int>("dialogAnswer"); // what the compare dialog gives
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("apn"); // afterwards
        // An empty file column gives the file dialog no name, which counts as cancelling it.
        QTest::newRow("dialog cancelled") << "" << -1 << -1 << QStringList() << "internet";
        // A path is offered but never written, so loading fails.
        QTest::newRow("file cannot be read")
            << "missing" << -1 << -1 << QStringList{"ErrorLoadSettings"} << "internet";
        QTest::newRow("nothing differs") << "same" << -1 << -1 << QStringList{"CompareNoDifferences"} << "internet";
        QTest::newRow("closed without taking over")
            << "030internet=>030other" << -1 << int(QDialog::Rejected) << QStringList() << "internet";
        QTest::newRow("taken over") << "030internet=>030other" << -1 << int(QDialog::Accepted) << QStringList()
                                    << "other";
        // N20 has no second SIM: the file does not fit; compared all the same,
        // its access point name is not taken.
        QTest::newRow("a value the device does not have, compared all the same")
            << "030internet=>030other\\n035second" << 1 << int(QDialog::Accepted) << QStringList{"CompareNotTaken"}
            << "other";
        // Answered no, the comparison stops before the dialog and the APN stays.
        QTest::newRow("a value the device does not have, not compared")
            << "030internet=>030other\\n035second" << 0 << -1 << QStringList() << "internet";
    }
    void command() {
        QFETCH(QString, file);
        QFETCH(int, fitAnswer);
        QFETCH(int, dialogAnswer);
        QFETCH(QStringList, messages);
        QFETCH(QString, apn);
        Pages pages;
        // Answers the command's prompts from the lists set below and records what was shown.
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reference.nst"));
        // Only "same" and edit rows write the file; "missing" leaves the path unwritten.
        if (file == QLatin1String("same"))
            QVERIFY(WriteFile(path, pages.saved()));
        else if (!file.isEmpty() && file != QLatin1String("missing"))
            QVERIFY(WriteFile(path, Edited(pages.saved(), file.toLatin1())));
        if (!file.isEmpty())
            prompts.fileNames = {path};
        if (fitAnswer >= 0)
            prompts.confirmAnswers = {fitAnswer == 1};
        if (dialogAnswer >= 0)
            prompts.dialogScripts.push_back([dialogAnswer](QDialog& dialog) {
                static_cast<TCompareSettingsFrm&>(dialog).TickAll(true);
                return dialogAnswer;
            });

        // Runs the whole command with no parent window; true only when something was taken over.
        const bool taken = CompareWithSettingsFile(pages.catalogue, nullptr);
        QCOMPARE(taken, dialogAnswer == QDialog::Accepted);
        QCOMPARE(pages.apn()->text(), apn);
        QStringList expected;
        for (const QString& key : messages)
            expected << (key == QLatin1String("CompareNotTaken") ? Lookup(key).arg(1) : Lookup(key));
        QCOMPARE(prompts.texts(QStringLiteral("message")), expected);
        // The file dialog opens with the CompareSettings title in every row, even when cancelled.
        QCOMPARE(prompts.texts(QStringLiteral("open")),
                 QStringList{Lookup(QStringLiteral("CompareSettings"))});
        QCOMPARE(prompts.texts(QStringLiteral("exec")).size(), dialogAnswer >= 0 ? 1 : 0);
        const QList<ScriptedPrompts::Shown> questions = prompts.of(QStringLiteral("confirm"));
        QCOMPARE(questions.size(), fitAnswer >= 0 ? 1 : 0);
        if (fitAnswer >= 0) {
            // The second SIM's access point name, by the caption the pages give it.
            QVERIFY2(questions.first().text.contains(Lookup(QStringLiteral("FitNoItem"))
                                                         .arg(TSettingsDisplay(pages.catalogue).Item("035").Caption +
                                                              QStringLiteral(" (035)"))),
                     qPrintable(questions.first().text));
            // No is the default answer, so Enter alone does not compare an unfitting file.
            QCOMPARE(questions.first().defaultButton, QStringLiteral("No"));
        }
        // The file dialog offers settings files first, then all files.
        QCOMPARE(prompts.filters, QStringList{QStringLiteral("N settings (*.nst);;All files (*)")});
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves the dialog in every
    // language there, for a look by eye.
    void screenshot_whenRequested() {
        // Without the variable the test is skipped and writes nothing.
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        Pages pages(EmulatorFamily::N20D);
        // Edits from many pages: changes, a removal, additions and a special event code, so the
        // picture shows every kind of row.
        const QByteArray file =
            Edited(pages.saved(), "030internet=>030site.apn|040192.168.1.10=>040alarm.example.net|"
                                  "0415000=>0414000|01624=>01612|\\n031\\n=>\\n|"
                                  "\\n092\\n=>\\n09237069999999\\n038x\\n|"
                                  "100Demo account=>100Warehouse North|301002 User 2=>301002 Anna|"
                                  "51101130201000=>51100130201000");
        const auto differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        for (const QString& language : Translator()->LanguageNames()) {
            pages.useLanguage(language);
            TCompareSettingsFrm dialog(
                QStringLiteral("/home/installer/sites/Warehouse-North.nst"),
                ShowPagesAgainstFile(differences, pages.catalogue, TSettingsFile::Parse(file.toStdString())));
            // The first two rows are shown ticked.
            dialog.SetTicked(0, true);
            dialog.SetTicked(1, true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Gives the event loop 50 ms before the window is grabbed.
            QTest::qWait(50);
            // One PNG per language, named compare-<language>.png, in the given folder.
            QVERIFY(dialog.grab().save(QStringLiteral("%1/compare-%2.png").arg(folder, language)));
        }
    }

private:
    // Created in init and reset in cleanup, so each test starts with fresh settings.
    std::unique_ptr<TempSettings> m_settings;
};

// Q_OBJECT in a .cpp file needs the moc output included at its end.
QTEST_MAIN(TestCompareSettings)
#include "tst_comparesettings.moc"
