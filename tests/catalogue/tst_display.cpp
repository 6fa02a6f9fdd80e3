// The configuration as the pages show it: captions, displayed values, what the
// pages show for each model and access level, secrets, the walk of the pages,
// and pages of their own for another configuration (a file, a copy).

#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "DeviceIdentity.h"
#include "HeadlessCatalogue.h"
#include "MaskEdit.h"
#include "N_Language.h"
#include "PageReporting.h"
#include "SettingsDisplay.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

// Tests how the settings display reads a catalogue's pages: each item gets a page, group and
// caption in each language, and values read as the controls show them. They also cover model and
// access level deciding what is shown, secret masking, and a walk of pages, groups and tables that
// keeps the pages' order. Most tests build pages through ReadPages, which opens a device family's
// factory configuration in headless pages, then query a TSettingsDisplay over that catalogue
// through Item or Pages. The tests share one TempSettings and the translator set up in
// initTestCase, and init switches back to English before each test. The metatype declaration lets
// EmulatorFamily serve as a QTest data column.
Q_DECLARE_METATYPE(EmulatorFamily)

namespace {

// Services for headless pages whose host resolution answers "0" for any name, so no test depends
// on a real lookup.
TCatalogueServices NoNetwork() {
    TCatalogueServices services;
    services.ResolveHost = [](const QString&) { return QStringLiteral("0"); };
    return services;
}

// Pages as a read of a device of the family leaves them, with the access level given.
struct ReadPages {
    // Declared as the only member, so it is fully built in the initializer list before the
    // constructor body opens the configuration into it.
    THeadlessCatalogue pages;
    // full picks the access level the pages are built with; false is used by the tests for user
    // access, which hides installer items.
    explicit ReadPages(EmulatorFamily family, bool full = true)
        : pages(DeviceEmulator::ModelText(family), DeviceEmulator::DefaultVersion(family), NoNetwork(),
                full) {
        // Each group of the family's factory configuration becomes one packet with only Items set,
        // in the family's group order, and all of them are opened in one call.
        TPacketArray groups;
        for (const TPacketDataArray& group : DeviceEmulator::FactoryConfiguration(family)) {
            groups.emplace_back();
            groups.back().Items = group;
        }
        pages.Open(groups);
    }
    // Gives the catalogue the pages hold, so a TSettingsDisplay built on it sees this object's
    // pages and must not outlive it.
    TCatalogue& catalogue() { return pages.Catalogue(); }
};

// Searches pages, then groups, then settings in order and returns the first setting with the id,
// or nullptr when none has it. The pointer points into the given vector and is only valid while
// that vector lives.
const TShownSetting* FindSetting(const std::vector<TShownPage>& pages, const std::string& id) {
    for (const TShownPage& page : pages)
        for (const TShownGroup& group : page.Groups)
            for (const TShownSetting& setting : group.Settings)
                if (setting.Id == id)
                    return &setting;
    return nullptr;
}

// Whether the walk shows the item: as a setting or in a cell of a table.
bool InWalk(const std::vector<TShownPage>& pages, const std::string& id) {
    // Plain settings are checked first; only if none matches are the Ids of every table row
    // searched, since one row can stand for several items.
    if (FindSetting(pages, id))
        return true;
    for (const TShownPage& page : pages)
        for (const TShownGroup& group : page.Groups)
            for (const TShownTable& table : group.Tables)
                for (const TShownTable::TRow& row : table.Rows)
                    if (std::find(row.Ids.begin(), row.Ids.end(), id) != row.Ids.end())
                        return true;
    return false;
}

// Used for pages, groups and captions, which must never be empty. Values are only checked for '?'
// because an empty value can be right, as the empty programming telephone row shows.
bool Bad(const QString& text) {
    return text.isEmpty() || text.contains(QLatin1Char('?'));
}

} // namespace

// Each private slot is one QTest test function; a slot ending in _data fills the data table for
// the slot of the same name, which then runs once per row.
class TestSettingsDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Created before the translator, and held in a member so it lasts until the test object is
        // destroyed.
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
        // At least two languages are needed, since the data rows switch between English and
        // Deutsch.
        QVERIFY(Translator()->LanguageNames().size() >= 2);
    }
    // Some tests switch the language, so each one starts again from English.
    void init() { UseLanguage(QStringLiteral("English")); }

    // Every item a device of any family sends gets a page, a group and a
    // caption from the pages in every language, and the walk lists exactly the
    // items the pages show.
    void everyItem_hasPageGroupAndCaption_inEveryLanguage() {
        // Every family is read anew in each language, so pages and captions are built in the
        // language that is current.
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            for (EmulatorFamily family : kEmulatorFamilies) {
                ReadPages read(family);
                const TSettingsDisplay display(read.catalogue());
                // Group indexes 0 to 8 are read by operator[] without a bounds check, so each
                // family's factory configuration must have at least nine groups.
                const auto groups = DeviceEmulator::FactoryConfiguration(family);
                for (int group = 0; group <= 8; ++group)
                    for (const TPacketData& item : groups[std::size_t(group)]) {
                        // Ids compare as strings, so this skips "000" to "003" and any id that
                        // sorts before them.
                        if (item.Id <= "003")
                            continue; // the identity is the status bar's
                        const TShownItem shown = display.Item(item.Id);
                        // Language, model and id go into every failure message, so a failure names
                        // the exact case.
                        const QString where = language + QLatin1Char(' ') +
                                              DeviceEmulator::ModelText(family).c_str() + QLatin1Char(' ') +
                                              QString::fromStdString(item.Id);
                        // An item may be hidden and still known; being known is required of every
                        // item the device sends.
                        QVERIFY2(shown.Known, qPrintable(where));
                        QVERIFY2(!Bad(shown.Page) && !Bad(shown.Caption),
                                 qPrintable(where + ": " + shown.Page + " / " + shown.Caption));
                        // Each setting of a compound item is checked on its own, captions as bad
                        // when empty and values only for '?'.
                        for (const TShownSetting& setting : shown.Settings)
                            QVERIFY2(!Bad(setting.Caption) && !setting.Value.contains(QLatin1Char('?')),
                                     qPrintable(where + ": " + setting.Caption + " = " + setting.Value));
                        QVERIFY2(!Bad(shown.Group), qPrintable(where));
                        // The entries of the device's lists are no settings of the walk.
                        if (group <= 5)
                            QVERIFY2(InWalk(display.Pages(), item.Id) == shown.Shown, qPrintable(where));
                    }
            }
        }
    }

    // Values as the controls display them, in English and German.
    void values_asDisplayed_data() {
        // The family column needs the metatype declared at the top of the file; the other columns
        // are compared against the item's four texts.
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        const auto N20 = EmulatorFamily::N20;
        // The expected texts come straight from the factory configuration of the named family, so
        // a change there changes these rows.
        QTest::newRow("hex account") << N20 << "English"
                                     << "010"
                                     << "General settings"
                                     << "Device"
                                     << "Account number"
                                     << "1A2B (Hex)";
        QTest::newRow("panel type: the list text") << N20 << "English"
                                                   << "013"
                                                   << "General settings"
                                                   << "Device"
                                                   << "Panel type"
                                                   << "Keypad bus, 4 partitions";
        QTest::newRow("period with its unit") << N20 << "English"
                                              << "014"
                                              << "General settings"
                                              << "Periodic reports and timing"
                                              << "GPRS ping every"
                                              << "300 s";
        // A switched-off period shows a word in the current language instead of a number with its
        // unit.
        QTest::newRow("period switched off") << N20 << "Deutsch"
                                             << "023"
                                             << "Allgemeine Einstellungen"
                                             << "Testmeldungen und Zeiten"
                                             << "DATA-Ping alle"
                                             << "aus";
        QTest::newRow("count with its unit") << N20 << "Deutsch"
                                             << "017"
                                             << "Allgemeine Einstellungen"
                                             << "Testmeldungen und Zeiten"
                                             << "Wechsel zu SMS nach"
                                             << "3 Versuchen";
        QTest::newRow("channel") << N20 << "English"
                                 << "021"
                                 << "GPRS/GSM reporting"
                                 << "Reporting channels"
                                 << "Backup"
                                 << "SMS";
        QTest::newRow("channel of the second SIM card model") << EmulatorFamily::N20D << "English"
                                                              << "020"
                                                              << "GPRS/GSM reporting"
                                                              << "Reporting channels"
                                                              << "Primary"
                                                              << "GPRS_SIM1";
        QTest::newRow("server with its second label line") << N20 << "Deutsch"
                                                           << "040"
                                                           << "GPRS/GSM-Übertragung"
                                                           << "Leitstelle"
                                                           << "IP-Adresse des Servers oder Domainname"
                                                           << "192.168.1.10";
        QTest::newRow("backup port named by its channel") << N20 << "English"
                                                          << "051"
                                                          << "GPRS/GSM reporting"
                                                          << "Monitoring station"
                                                          << "Port (Backup)"
                                                          << "5001";
        QTest::newRow("second SIM card's access point") << EmulatorFamily::N20D << "English"
                                                        << "035"
                                                        << "GPRS/GSM reporting"
                                                        << "GPRS access point"
                                                        << "APN 2"
                                                        << "internet2";
        // An item of several check boxes shows each box's label and state joined by commas in one
        // value.
        QTest::newRow("check boxes as yes and no")
            << N20 << "Deutsch"
            << "029"
            << "Einstellungen"
            << "Mit dem Benutzercode änderbar"
            << "Mit dem Benutzercode änderbar"
            << "Text-SMS-Meldungen: ja, PIN der SIM-Karte: ja, Kundennummer: ja";
        QTest::newRow("SIA-IP flags") << EmulatorFamily::N05 << "English"
                                      << "074"
                                      << "GPRS/GSM reporting"
                                      << "SIA-IP settings"
                                      << "SIA-IP settings"
                                      << "Hex: yes, Encryption: yes, Contact ID ping: no";
        QTest::newRow("receiver number of the SIA-IP model") << EmulatorFamily::N05 << "English"
                                                             << "070"
                                                             << "GPRS/GSM reporting"
                                                             << "SIA-IP settings"
                                                             << "Receiver number"
                                                             << "000001";
        QTest::newRow("panel number of NF20") << EmulatorFamily::NF20 << "English"
                                              << "070"
                                              << "General settings"
                                              << "Device"
                                              << "Panel number"
                                              << "1";
        // A grid cell is captioned by its row label and column header joined by a comma.
        QTest::newRow("telephone of a grid: row and column") << N20 << "English"
                                                             << "090"
                                                             << "Text SMS reporting"
                                                             << "Text SMS"
                                                             << "Tel. 1, Telephone number"
                                                             << "37062222222";
        // This telephone is empty in the factory configuration, so its value is the empty string.
        QTest::newRow("programming telephone under its label") << N20 << "English"
                                                               << "081"
                                                               << "Settings"
                                                               << "Phones allowed to program by SMS"
                                                               << "Tel. 2, Telephone number"
                                                               << "";
        QTest::newRow("event ticks of a telephone")
            << N20 << "English"
            << "094"
            << "Text SMS reporting"
            << "Text SMS"
            << "Tel. 1, Events"
            << "Alarm/Restore: yes, Open/Close: yes, Service: yes, Special: yes";
        // N20F lacks the Open/Close row, so only three event classes are listed; the walk test
        // checks the same rows from the table side.
        QTest::newRow("event ticks without the row the model lacks")
            << EmulatorFamily::N20F << "English"
            << "095"
            << "Text SMS reporting"
            << "Text SMS"
            << "Tel. 2, Events"
            << "Alarm/Restore: no, Service: no, Special: no";
        QTest::newRow("names row: number and name") << N20 << "Deutsch"
                                                    << "302"
                                                    << "Text-SMS-Meldungen"
                                                    << "Namen"
                                                    << "Benutzer, Zeile 3"
                                                    << "003 User 3";
        QTest::newRow("special event code by its event") << N20 << "English"
                                                         << "521"
                                                         << "GPRS/GSM reporting"
                                                         << "Special event codes"
                                                         << "Tamper, Event code"
                                                         << "E 137 01 000";
        // An inactive code keeps its text and gets a marker in the current language.
        QTest::newRow("inactive special event code") << N20 << "Deutsch"
                                                     << "522"
                                                     << "GPRS/GSM-Übertragung"
                                                     << "Codes der Sonderereignisse"
                                                     << "Tamper, Wiederherstellungscode"
                                                     << "R 137 01 000 (inaktiv)";
        // Entries of the device's lists are known to the display with their own captions, though
        // the walk leaves them out.
        QTest::newRow("an entry of a device list") << N20 << "English"
                                                   << "703"
                                                   << "GPRS/GSM reporting"
                                                   << "Reporting channels"
                                                   << "Protocol, entry 4"
                                                   << "Direct receiver";
    }
    void values_asDisplayed() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, language);
        QFETCH(QString, id);
        // The language is set before the pages are read, so captions and list texts come out in
        // it.
        UseLanguage(language);
        ReadPages read(family);
        // The id column is a QString, converted back to the catalogue's std::string ids.
        const TShownItem item = TSettingsDisplay(read.catalogue()).Item(id.toStdString());
        QVERIFY(item.Known);
        QTEST(item.Page, "page");
        QTEST(item.Group, "group");
        QTEST(item.Caption, "caption");
        QTEST(item.Value, "value");
    }

    // What the model, version and access level hide is not shown, and the
    // walk leaves it out; the item stays known.
    void shown_followsModelAndAccessLevel_data() {
        // full is the access level the pages are read with, and shown is the expected answer from
        // both the item and the walk.
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("shown");
        QTest::newRow("SMS ping on N20") << EmulatorFamily::N20 << true << "015" << true;
        QTest::newRow("no SMS ping on N05") << EmulatorFamily::N05 << true << "015" << false;
        QTest::newRow("no second SIM on N20") << EmulatorFamily::N20 << true << "035" << false;
        QTest::newRow("no SIA-IP on N20") << EmulatorFamily::N20 << true << "072" << false;
        QTest::newRow("SIA-IP on N05") << EmulatorFamily::N05 << true << "072" << true;
        QTest::newRow("no IN1 on N20F") << EmulatorFamily::N20F << true << "024" << false;
        QTest::newRow("second backup telephone hidden on NF20, though written")
            << EmulatorFamily::NF20 << true << "060" << false;
        // Under user access the installer's items are hidden though they are still read and known.
        QTest::newRow("installer's ping under user access") << EmulatorFamily::N20 << false << "014" << false;
        QTest::newRow("installer code under user access") << EmulatorFamily::N20 << false << "028" << false;
        QTest::newRow("APN under user access") << EmulatorFamily::N20 << false << "030" << true;
    }
    void shown_followsModelAndAccessLevel() {
        QFETCH(EmulatorFamily, family);
        QFETCH(bool, full);
        QFETCH(QString, id);
        QFETCH(bool, shown);
        // A row with full false builds the pages at user access.
        ReadPages read(family, full);
        const TSettingsDisplay display(read.catalogue());
        const TShownItem item = display.Item(id.toStdString());
        QVERIFY(item.Known);
        QCOMPARE(item.Shown, shown);
        // Both the item's flag and its presence in the walk must agree with the row, so the two
        // views stay consistent.
        QCOMPARE(InWalk(display.Pages(), id.toStdString()), shown);
    }

    // Secrets are masked as the pages mask the receiver key, unless asked for.
    void secrets_maskedAsOnThePages() {
        ReadPages read(EmulatorFamily::N20);
        // A display reads the controls as they are when it is built, so changing the password box
        // first is what the later values see.
        TReportingPage* rep = read.catalogue().Controls().GPRSGSMReportingTbs;
        rep->PasswordEdt()->setText(QStringLiteral("pw"));
        const TSettingsDisplay masked(read.catalogue());
        // The second argument asks for secrets in clear text.
        const TSettingsDisplay clear(read.catalogue(), true);
        // The masked key equals what the spin control itself shows, with the factory key's
        // six-character length, and differs from the clear key.
        QCOMPARE(masked.Item("019").Value, rep->EncryptionKeySpn()->displayText());
        QCOMPARE(masked.Item("019").Value.size(), 6);
        QVERIFY(masked.Item("019").Value != QStringLiteral("123456"));
        QCOMPARE(clear.Item("019").Value, QStringLiteral("123456"));
        // Secret stays set in clear mode too, so the flag marks the item's kind and not whether
        // its value was masked.
        for (const char* id : {"012", "019", "028", "032", "037"}) {
            QVERIFY2(masked.Item(id).Secret, id);
            QVERIFY2(clear.Item(id).Secret, id);
        }
        // Texts that are not shown by a key control are masked through MaskedText, so the masked
        // value depends only on the clear text given.
        QCOMPARE(masked.Item("028").Value, MaskedText(QStringLiteral("1234")));
        QCOMPARE(masked.Item("032").Value, MaskedText(QStringLiteral("pw")));
        QCOMPARE(clear.Item("032").Value, QStringLiteral("pw"));
        QVERIFY(!masked.Item("030").Secret);
        // The APN is not secret and shows its plain value even in the masked display.
        QCOMPARE(masked.Item("030").Value, QStringLiteral("internet"));
        // The walk masks the same way.
        QCOMPARE(FindSetting(masked.Pages(), "028")->Value, masked.Item("028").Value);
        QVERIFY(FindSetting(masked.Pages(), "028")->Secret);
        // The SIA-IP model's key field.
        ReadPages n05(EmulatorFamily::N05);
        QCOMPARE(TSettingsDisplay(n05.catalogue()).Item("019").Value,
                 n05.catalogue().Controls().GPRSGSMReportingTbs->EncryptionKeyEdt()->displayText());
        QCOMPARE(TSettingsDisplay(n05.catalogue(), true).Item("019").Value,
                 QStringLiteral("0123456789ABCDEF"));
    }

    // Pages in the order of the section tree, groups in page order, tables
    // with their headers as the grids show them.
    void walk_pagesGroupsAndTables() {
        // N20F is used because it lacks items, so the expected pages, groups and rows also check
        // that its missing parts stay out.
        ReadPages read(EmulatorFamily::N20F);
        const TSettingsDisplay display(read.catalogue());
        QStringList pages;
        for (const TShownPage& page : display.Pages())
            pages << page.Caption;
        // Page captions come in the order of the section tree.
        QCOMPARE(pages,
                 (QStringList{"General settings", "GPRS/GSM reporting", "Text SMS reporting", "Settings"}));
        QStringList groups;
        for (const TShownGroup& group : display.Pages()[0].Groups)
            groups << group.Caption;
        QCOMPARE(groups, (QStringList{"Device", "Access codes", "Periodic reports and timing"}));
        const TShownGroup& timing = display.Pages()[0].Groups[2];
        QStringList order;
        // Settings follow the order of the controls on the page, not the order of their ids.
        for (const TShownSetting& setting : timing.Settings)
            order << QString::fromStdString(setting.Id);
        QCOMPARE(order, (QStringList{"014", "023", "016", "022", "017", "015"}));

        const TShownGroup* codes = nullptr;
        const TShownGroup* sms = nullptr;
        const TShownGroup* names = nullptr;
        for (const TShownPage& page : display.Pages())
            for (const TShownGroup& group : page.Groups) {
                if (group.Caption == QLatin1String("Special event codes"))
                    codes = &group;
                else if (group.Caption == QLatin1String("Text SMS"))
                    sms = &group;
                else if (group.Caption == QLatin1String("Names"))
                    names = &group;
            }
        QVERIFY(codes && sms && names);
        QCOMPARE(codes->Tables.size(), std::size_t(1));
        const TShownTable& table = codes->Tables.front();
        // The table shows each event's row label, then its event code, then its restore code.
        QCOMPARE(table.Columns, (QStringList{"Event", "Event code", "Restore code"}));
        QCOMPARE(table.Rows.size(), std::size_t(5));
        // Rows are in page order, so the fourth row is the periodic test.
        QCOMPARE(table.Rows[3].Cells, (QStringList{"Periodic test", "E 602 00 000", ""}));
        // The periodic test has no restore code: its cell shows the empty code.
        QCOMPARE(table.Rows[3].Ids, (std::vector<std::string>{"530", "531", "532"}));
        // The event classes each telephone receives, without the row N20F lacks.
        QCOMPARE(sms->Tables.size(), std::size_t(1));
        // The header has five entries, the row label plus four value cells, while Rows counts
        // three event classes.
        QCOMPARE(sms->Tables[0].Columns.size(), 5);
        QCOMPARE(sms->Tables[0].Rows.size(), std::size_t(3));
        QCOMPARE(sms->Tables[0].Rows[0].Cells, (QStringList{"Alarm/Restore", "yes", "no", "no", "no"}));
        // Names: the account name, then the three tables under their labels, without a header row.
        QCOMPARE(names->Settings.size(), std::size_t(1));
        QCOMPARE(names->Settings[0].Id, std::string("100"));
        QCOMPARE(names->Tables.size(), std::size_t(3));
        QCOMPARE(names->Tables[0].Caption, QStringLiteral("Partitions"));
        // These tables have no header row, so their Columns list is empty.
        QVERIFY(names->Tables[0].Columns.isEmpty());
        QCOMPARE(names->Tables[0].Rows.size(), std::size_t(16));
        // Each row shows a number padded to two digits and then the name.
        QCOMPARE(names->Tables[0].Rows[1].Cells, (QStringList{"02", "Partition 2"}));
        // The second table has 32 rows against the first table's 16.
        QCOMPARE(names->Tables[1].Rows.size(), std::size_t(32));
    }

    // The list mixes ids that are missing from the catalogue, ids with letters, an empty id and an
    // identity id, none of which the display knows.
    void unknownIds_areNotKnown() {
        ReadPages read(EmulatorFamily::N20);
        const TSettingsDisplay display(read.catalogue());
        for (const char* id : {"038", "099", "2x1", "", "5G1", "000"})
            QVERIFY2(!display.Item(id).Known, id);
    }

    // Pages of their own show another configuration as the window's pages
    // would: a copy shows the same, a file opened onto it shows the file's.
    void headlessPages_copyAndOpen() {
        ReadPages read(EmulatorFamily::N20D);
        // Building from a catalogue makes separate pages that start with the same contents as the
        // window's.
        THeadlessCatalogue copy(read.catalogue());
        const TSettingsDisplay original(read.catalogue());
        const TSettingsDisplay copied(copy.Catalogue());
        QCOMPARE(copied.Pages().size(), original.Pages().size());
        // A sample of plain, list, check-box, grid, names and code items checks that values and
        // shown flags carry over.
        for (const char* id :
             {"010", "013", "014", "018", "020", "021", "026", "029", "035", "094", "302", "511"}) {
            QCOMPARE(copied.Item(id).Value, original.Item(id).Value);
            QCOMPARE(copied.Item(id).Shown, original.Item(id).Shown);
        }

        TPacket block;
        // A packet holding only four items is opened onto the copy, replacing what it shows for
        // them.
        block.Items = {{"014", "018"}, {"018", "02"}, {"026", "02"}, {"020", "0000000000000100"}};
        copy.Open({block});
        const TSettingsDisplay opened(copy.Catalogue());
        QCOMPARE(opened.Item("014").Value, QStringLiteral("180 s"));
        // The expected value is the list text for the raw code, not the code itself.
        QCOMPARE(opened.Item("018").Value, QStringLiteral("UDP"));
        // A file carries no language list: the pages' own list shows the file's choice.
        QCOMPARE(opened.Item("026").Value, QStringLiteral("Deutsch"));
        // The channel list text follows the copy's N20D model, as in the data row for N20D.
        QCOMPARE(opened.Item("020").Value, QStringLiteral("DATA_SIM1"));
        // The window's pages are untouched.
        QCOMPARE(TSettingsDisplay(read.catalogue()).Item("014").Value, QStringLiteral("300 s"));
    }

    // Pages for no device, as the window starts: the device's lists are empty,
    // so a file's list codes show no entry; the SIA-IP model's items are not
    // read at all.
    void headlessPages_forNoDevice() {
        // Empty model and version texts stand for no device; full keeps its default.
        THeadlessCatalogue pages({}, {}, NoNetwork());
        TPacket block;
        // The block holds two list items, the SIA-IP item and a plain text item, each of which the
        // pages treat differently.
        block.Items = {{"013", "02"}, {"026", "01"}, {"072", "00A1"}, {"030", "apn"}};
        pages.Open({block});
        const TSettingsDisplay display(pages.Catalogue());
        // Both list items stay hidden because the lists they would be read against are empty.
        QVERIFY(!display.Item("013").Shown);
        QVERIFY(!display.Item("026").Shown);
        QVERIFY(!display.Item("072").Shown);
        // A plain text item needs no list or model, so it is read and shown as the file gives it.
        QCOMPARE(display.Item("030").Value, QStringLiteral("apn"));
        QVERIFY(display.Item("030").Shown);
    }

    void modelTexts_asTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("model");
        // Typed text in any case, with or without the device's "Dev: " prefix, maps to the exact
        // model text.
        QTest::newRow("name") << "N20D"
                              << "Dev: N20D";
        QTest::newRow("any case") << "n20_3g"
                                  << "Dev: N20_3G";
        QTest::newRow("as the device says it") << "Dev: N05"
                                               << "Dev: N05";
        QTest::newRow("a family member") << "W32"
                                         << "Dev: W32";
        // An unknown name, a longer text that only starts like a known model, and empty input all
        // give an empty model text.
        QTest::newRow("unknown") << "N99"
                                 << "";
        QTest::newRow("a longer text of a known prefix") << "N20DX"
                                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void modelTexts_asTyped() {
        QFETCH(QString, typed);
        // The expected text is compared through QTEST against the model column of the current row.
        QTEST(QString::fromStdString(KnownModelText(typed.toStdString())), "model");
        // These checks do not use the row data, so they run again for every row; they show that
        // ModelName drops the prefix and VersionText adds its prefix only once.
        QCOMPARE(ModelName("Dev: N20D"), std::string("N20D"));
        QCOMPARE(ModelName("N20D"), std::string("N20D"));
        QCOMPARE(VersionNumber("Ver: 1.27"), std::string("1.27"));
        QCOMPARE(VersionText("1.22"), std::string("Ver: 1.22"));
        QCOMPARE(VersionText("Ver: 1.22"), std::string("Ver: 1.22"));
    }

private:
    // Lives as long as the test object, so every test sees the same temporary settings.
    std::unique_ptr<TempSettings> m_settings;
};

// QTEST_MAIN builds the main function that runs every slot; the .moc include below supplies the
// meta-object code the Q_OBJECT class in this .cpp file needs.
QTEST_MAIN(TestSettingsDisplay)
#include "tst_display.moc"
