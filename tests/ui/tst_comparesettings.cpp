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
    THeadlessPages pages;
    TCatalogue catalogue{pages.Controls(), {{}, {}, {}, [](const QString&) { return QStringLiteral("0"); }}};

    explicit Pages(EmulatorFamily family = EmulatorFamily::N20) {
        catalogue.DispatchReply("F1", {{"000", DeviceEmulator::ModelText(family)},
                                       {"001", "000123456"},
                                       {"002", DeviceEmulator::DefaultVersion(family)}});
        for (const TPacketDataArray& group : DeviceEmulator::FactoryConfiguration(family))
            catalogue.DispatchReply("F3", group);
    }
    QLineEdit* apn() const { return catalogue.Controls().GPRSGSMReportingTbs->APNedt(); }
    // The pages as a file holds them, as bytes.
    QByteArray saved() const {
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

QByteArray Describe(const std::vector<TSettingsDifference>& differences) {
    QByteArray out;
    for (const TSettingsDifference& d : differences) {
        static const char* const kinds[] = {"added", "removed", "changed"};
        out += QByteArray(kinds[d.kind]) + ' ' + d.group + ' ' + QByteArray::fromStdString(d.id) + " '" +
               QByteArray::fromStdString(d.left) + "' '" + QByteArray::fromStdString(d.right) + "';";
    }
    return out;
}

// The file's bytes: the pages as saved with the edits "old=>new|old=>new" made,
// each at the first place the old text stands; "\n" is a line end.
QByteArray Edited(const QByteArray& saved, const QByteArray& edits) {
    QByteArray out = saved;
    for (const QByteArray& edit : edits.split('|')) {
        if (edit.isEmpty())
            continue;
        const qsizetype arrow = edit.indexOf("=>");
        const QByteArray from = edit.left(arrow).replace("\\n", "\r\n");
        const QByteArray to = edit.mid(arrow + 2).replace("\\n", "\r\n");
        const qsizetype at = out.indexOf(from);
        if (at < 0)
            qFatal("edit of the test does not apply: %s", from.constData());
        out.replace(at, from.size(), to);
    }
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const EmulatorFamily kFamilies[] = {EmulatorFamily::N20,  EmulatorFamily::N20D, EmulatorFamily::N20_3G,
                                    EmulatorFamily::NF20, EmulatorFamily::N20F, EmulatorFamily::N05,
                                    EmulatorFamily::N3};

} // namespace

class TestCompareSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        CreateTranslator();
        QVERIFY(Translator()->LanguageNames().size() >= 2);
    }
    void init() {
        m_settings = std::make_unique<TempSettings>();
        UseLanguage(Translator()->LanguageNames().first());
    }
    void cleanup() { m_settings.reset(); }

    // What counts as a difference between the pages and a file.
    void pagesAgainstFile_data() {
        QTest::addColumn<QByteArray>("edits");
        QTest::addColumn<QByteArray>("differences");
        QTest::newRow("the pages as saved") << QByteArray() << QByteArray();
        QTest::newRow("a changed value")
            << QByteArray("030internet=>030other") << QByteArray("changed 0 030 'internet' 'other';");
        QTest::newRow("only in the file, only on the pages")
            << QByteArray("\\n031\\n=>\\n038x\\n") << QByteArray("removed 0 031 '' '';added 0 038 '' 'x';");
        QTest::newRow("identity and access code are no settings of a file")
            << QByteArray("0101A2B=>0000Dev: N05\\n0012\\n0021\\n003x\\n0121234\\n0101A2B") << QByteArray();
        QTest::newRow("blanks at the end of a line are lost on opening")
            << QByteArray("030internet=>030internet   ") << QByteArray();
        QTest::newRow("blocks of groups 8 and 9 and foreign blocks are no settings of a file")
            << QByteArray("\\n\\n=>\\n\\n80001 English\\n\\n900x\\n\\nHello\\n\\n") << QByteArray();
        QTest::newRow("a block counts for the group of its first item")
            << QByteArray("030internet\\n=>030other\\n100Office\\n")
            << QByteArray("changed 0 030 'internet' 'other';added 0 100 '' 'Office';");
    }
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
        QTest::addColumn<QByteArray>("edits");
        QTest::addColumn<QStringList>("ticked");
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
        QTest::newRow("one user row of two")
            << QByteArray("301002 User 2=>301002 Anna|302003 User 3=>302003 Bob") << QStringList{"301"};
        QTest::newRow("one special event code; the table is read whole, the rest stays")
            << QByteArray("51101130201000=>51100130201000|500Power failure=>500Mains lost")
            << QStringList{"511"};
        QTest::newRow("a protocol code and a panel type code")
            << QByteArray("01302=>01303|01801=>01802") << QStringList{"013", "018"};
    }
    void takeOver() {
        QFETCH(QByteArray, edits);
        QFETCH(QStringList, ticked);
        Pages pages;
        const QByteArray file = Edited(pages.saved(), edits);
        const std::vector<TSettingsDifference> differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        QVERIFY(!differences.empty());
        std::vector<TSettingsDifference> chosen;
        for (const TSettingsDifference& d : differences)
            if (ticked.contains(QString::fromStdString(d.id)))
                chosen.push_back(d);
        QCOMPARE(int(chosen.size()), int(ticked.size()));

        TakeOver(pages.catalogue, chosen);
        for (const TSettingsDifference& d : differences) {
            const bool taken = ticked.contains(QString::fromStdString(d.id));
            QCOMPARE(pages.value(d.id), taken ? d.right : d.left);
        }
        // And the rest of the pages is as it was.
        const QByteArray after = pages.saved();
        const auto rest = ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        QCOMPARE(int(rest.size()), int(differences.size() - chosen.size()));
    }

    // A chosen protocol comes with the list its reader selects it from; the
    // pages' own list is read again, so the entries stay as they were.
    void takeOver_listCodesBringTheirLists() {
        Pages pages;
        QComboBox* languages = pages.catalogue.Controls().TextSMSreportingTbs->SMSlanguageCmb();
        languages->clear();
        AddCodedEntry(languages, QStringLiteral("English"), "01");
        AddCodedEntry(languages, QStringLiteral("Deutsch"), "02");
        std::vector<TSettingsDifference> chosen{{TSettingsDifference::Changed, '0', "018", "01", "02", 0},
                                                {TSettingsDifference::Changed, '0', "026", "01", "02", 0}};
        const TPacketArray replies = TakeOverPackets(pages.catalogue, chosen);
        QCOMPARE(int(replies.size()), 3);
        QCOMPARE(replies[0].Items.size(), std::size_t(2));
        QCOMPARE(replies[0].Items[0].Id, std::string("018"));
        QCOMPARE(replies[0].Items[1].Id, std::string("026"));
        TPacketDataArray protocols;
        pages.catalogue.BuildGroup7(protocols);
        QCOMPARE(replies[1].Items, protocols);
        // The SMS languages as the list on the pages holds them.
        QCOMPARE(replies[2].Items, (TPacketDataArray{{"800", "01 English"}, {"801", "02 Deutsch"}}));
        // Both lists select the new codes and keep their entries.
        TakeOver(pages.catalogue, chosen);
        QCOMPARE(languages->count(), 2);
        QCOMPARE(SelectedCode(languages), std::string("02"));
        QComboBox* protocolList = pages.catalogue.Controls().GPRSGSMReportingTbs->ProtocolCmb();
        QCOMPARE(protocolList->count(), int(replies[1].Items.size()));
        QCOMPARE(SelectedCode(protocolList), std::string("02"));
    }

    void takeOver_specialEventCodesAndListsAreReadWhole() {
        Pages pages;
        std::vector<TSettingsDifference> chosen{
            {TSettingsDifference::Changed, '5', "511", "01130201000", "00130201000", 0},
            {TSettingsDifference::Added, '5', "5F0", "", "Extra", 0},
            {TSettingsDifference::Changed, '3', "305", " ", "005 Eve", 0},
            {TSettingsDifference::Removed, '3', "306", " ", "", 0}};
        const TPacketArray replies = TakeOverPackets(pages.catalogue, chosen);
        QCOMPARE(int(replies.size()), 2);
        QCOMPARE(replies[0].Items, (TPacketDataArray{{"305", "005 Eve"}}));
        TPacketDataArray codes;
        pages.catalogue.BuildGroup5(codes);
        for (TPacketData& item : codes)
            if (item.Id == "511")
                item.Value = "00130201000";
        codes.push_back({"5F0", "Extra"});
        QCOMPARE(replies[1].Items, codes);
    }

    void dialog_showsTheDifferencesAndTicksByKeyboard() {
        Pages pages;
        const QByteArray file = Edited(pages.saved(), "030internet=>030other|\\n031\\n=>\\n038x\\n");
        const auto differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        TCompareSettingsFrm dialog(QStringLiteral("/site/reference.nst"), differences,
                                   pages.catalogue.ModelText());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.RowCount(), 3);
        QCOMPARE(dialog.windowTitle(), Lookup(QStringLiteral("CompareSettings")));
        QVERIFY(dialog.NoLangFileLab->text().contains(QStringLiteral("reference.nst")));
        const QTreeWidgetItem* changed = dialog.DifferencesTrv->topLevelItem(0);
        QCOMPARE(changed->text(0), QStringLiteral("General settings"));
        QCOMPARE(changed->text(1), QStringLiteral("030"));
        QCOMPARE(changed->text(2), Lookup(QStringLiteral("APN")));
        QCOMPARE(changed->text(3), QStringLiteral("internet"));
        QCOMPARE(changed->text(4), QStringLiteral("other"));
        // Removed from the file: nothing to take over.
        const QTreeWidgetItem* removed = dialog.DifferencesTrv->topLevelItem(1);
        QCOMPARE(removed->text(1), QStringLiteral("031"));
        QCOMPARE(removed->text(4), Lookup(QStringLiteral("CompareAbsent")));
        QVERIFY(!(removed->flags() & (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled)));
        const QTreeWidgetItem* added = dialog.DifferencesTrv->topLevelItem(2);
        QCOMPARE(added->text(3), Lookup(QStringLiteral("CompareAbsent")));
        QVERIFY(added->text(2).isEmpty()); // no field of the pages has this item

        QVERIFY(!dialog.TakeOverBtn->isEnabled());
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.DifferencesTrv));
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QVERIFY(dialog.TakeOverBtn->isEnabled());
        // Down passes the removed row by.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Down);
        QCOMPARE(dialog.DifferencesTrv->currentItem(), added);
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QCOMPARE(int(dialog.Ticked().size()), 2);
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Space);
        QCOMPARE(int(dialog.Ticked().size()), 1);
        QCOMPARE(dialog.Ticked().front().id, std::string("030"));
        dialog.TickAllBtn->click();
        QCOMPARE(int(dialog.Ticked().size()), 2);
        dialog.TickNoneBtn->click();
        QVERIFY(!dialog.TakeOverBtn->isEnabled());
        dialog.SetTicked(0, true);
        // Enter takes over.
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void dialog_escapeCloses() {
        Pages pages;
        const auto differences = ComparePagesWithFile(
            pages.catalogue, TSettingsFile::Parse(Edited(pages.saved(), "030internet=>030x").toStdString()));
        TCompareSettingsFrm dialog(QStringLiteral("a.nst"), differences, pages.catalogue.ModelText());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.SetTicked(0, true);
        QTest::keyClick(dialog.DifferencesTrv, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void dialog_speaksEveryLanguage() {
        Pages pages;
        const auto differences = ComparePagesWithFile(
            pages.catalogue, TSettingsFile::Parse(Edited(pages.saved(), "030internet=>030x").toStdString()));
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            TCompareSettingsFrm dialog(QStringLiteral("a.nst"), differences, pages.catalogue.ModelText());
            QStringList texts{dialog.windowTitle(),          dialog.NoLangFileLab->text(),
                              dialog.CompareHintLab->text(), dialog.TickAllBtn->text(),
                              dialog.TickNoneBtn->text(),    dialog.TakeOverBtn->text(),
                              dialog.CloseBtn->text()};
            for (int c = 0; c < dialog.DifferencesTrv->columnCount(); ++c)
                texts << dialog.DifferencesTrv->headerItem()->text(c);
            for (int c = 0; c < 3; ++c)
                texts << dialog.DifferencesTrv->topLevelItem(0)->text(c);
            for (const QString& text : texts)
                QVERIFY2(!text.isEmpty() && !text.startsWith(QLatin1Char('?')),
                         qPrintable(language + ": " + text));
        }
        UseLanguage(QStringLiteral("Deutsch"));
        TCompareSettingsFrm german(QStringLiteral("a.nst"), differences, pages.catalogue.ModelText());
        QCOMPARE(german.DifferencesTrv->topLevelItem(0)->text(0), QStringLiteral("Allgemeine Einstellungen"));
    }

    // Every item a device of any family has gets a caption in every language.
    void captions_ofEveryFamilysItems_inEveryLanguage() {
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            const auto lookup = [](const QString& key) { return Lookup(key); };
            for (EmulatorFamily family : kFamilies) {
                const auto groups = DeviceEmulator::FactoryConfiguration(family);
                for (char group = '0'; group <= '7'; ++group) {
                    const QString groupCaption = SettingsGroupCaption(group, lookup);
                    QVERIFY2(!groupCaption.isEmpty() && !groupCaption.contains(QLatin1Char('?')),
                             qPrintable(groupCaption));
                    for (const TPacketData& item : groups[std::size_t(group - '0')]) {
                        if (item.Id == "012")
                            continue;
                        const QString caption =
                            SettingsItemCaption(group, item.Id, DeviceEmulator::ModelText(family), lookup);
                        QVERIFY2(
                            !caption.isEmpty() && !caption.contains(QLatin1Char('?')),
                            qPrintable(language + ": " + QString::fromStdString(item.Id) + " " + caption));
                    }
                }
            }
        }
        const auto lookup = [](const QString& key) { return Lookup(key); };
        UseLanguage(Translator()->LanguageNames().first());
        QCOMPARE(SettingsItemCaption('0', "070", "Dev: NF20", lookup), Lookup(QStringLiteral("panelNr")));
        QCOMPARE(SettingsItemCaption('0', "070", "Dev: N05", lookup),
                 Lookup(QStringLiteral("receiverNumber")));
        QCOMPARE(SettingsItemCaption('3', "305", "Dev: N20", lookup), QStringLiteral("Row 6"));
        QCOMPARE(SettingsItemCaption('5', "5A1", "Dev: N20", lookup),
                 QStringLiteral("Row 11, ") + Lookup(QStringLiteral("ContactIDEventCode")));
        QVERIFY(SettingsItemCaption('0', "038", "Dev: N20", lookup).isEmpty());
        QVERIFY(SettingsItemCaption('2', "2x1", "Dev: N20", lookup).isEmpty());
    }

    // The command as the window runs it: file dialog, messages, dialog, take-over.
    void command_data() {
        QTest::addColumn<QString>("file");     // "missing", "same" or the edits
        QTest::addColumn<int>("fitAnswer");    // the answer to "does not fit", -1 when not asked
        QTest::addColumn<int>("dialogAnswer"); // what the compare dialog gives
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("apn"); // afterwards
        QTest::newRow("dialog cancelled") << "" << -1 << -1 << QStringList() << "internet";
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
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reference.nst"));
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

        const bool taken = CompareWithSettingsFile(pages.catalogue, nullptr);
        QCOMPARE(taken, dialogAnswer == QDialog::Accepted);
        QCOMPARE(pages.apn()->text(), apn);
        QStringList expected;
        for (const QString& key : messages)
            expected << (key == QLatin1String("CompareNotTaken") ? Lookup(key).arg(1) : Lookup(key));
        QCOMPARE(prompts.texts(QStringLiteral("message")), expected);
        QCOMPARE(prompts.texts(QStringLiteral("open")),
                 QStringList{Lookup(QStringLiteral("CompareSettings"))});
        QCOMPARE(prompts.texts(QStringLiteral("exec")).size(), dialogAnswer >= 0 ? 1 : 0);
        const QList<ScriptedPrompts::Shown> questions = prompts.of(QStringLiteral("confirm"));
        QCOMPARE(questions.size(), fitAnswer >= 0 ? 1 : 0);
        if (fitAnswer >= 0) {
            QVERIFY2(questions.first().text.contains(Lookup(QStringLiteral("FitNoItem")).arg(
                         SettingsItemCaption('0', "035", "Dev: N20", [](const QString& k) { return Lookup(k); }) +
                         QStringLiteral(" (035)"))),
                     qPrintable(questions.first().text));
            QCOMPARE(questions.first().defaultButton, QStringLiteral("No"));
        }
        QCOMPARE(prompts.filters, QStringList{QStringLiteral("N settings (*.nst);;All files (*)")});
    }

    // Not a check: with NCONFIG_SCREENSHOT_DIR set, saves the dialog in every
    // language there, for a look by eye.
    void screenshot_whenRequested() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        Pages pages(EmulatorFamily::N20D);
        const QByteArray file =
            Edited(pages.saved(), "030internet=>030site.apn|040192.168.1.10=>040alarm.example.net|"
                                  "0415000=>0414000|01624=>01612|\\n031\\n=>\\n|"
                                  "\\n092\\n=>\\n09237069999999\\n038x\\n|"
                                  "100Demo account=>100Warehouse North|301002 User 2=>301002 Anna|"
                                  "51101130201000=>51100130201000");
        const auto differences =
            ComparePagesWithFile(pages.catalogue, TSettingsFile::Parse(file.toStdString()));
        for (const QString& language : Translator()->LanguageNames()) {
            UseLanguage(language);
            TCompareSettingsFrm dialog(QStringLiteral("/home/installer/sites/Warehouse-North.nst"),
                                       differences, pages.catalogue.ModelText());
            dialog.SetTicked(0, true);
            dialog.SetTicked(1, true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(50);
            QVERIFY(dialog.grab().save(QStringLiteral("%1/compare-%2.png").arg(folder, language)));
        }
    }

private:
    std::unique_ptr<TempSettings> m_settings;
};

QTEST_MAIN(TestCompareSettings)
#include "tst_comparesettings.moc"
