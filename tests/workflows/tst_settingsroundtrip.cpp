// Settings files against the device emulator, for every family: a file saved
// after a read is the device's configuration byte for byte, and opening it on
// the pages of another device of the family gives back what was saved, with
// the differences the format makes (access code, SMS language list, blanks at
// the end of a value).

#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "N_Common.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "NextGrid.h"
#include "PageTextSms.h"
#include "SettingsCompare.h"
#include "SettingsFileFlow.h"
#include "SettingsFileSupport.h"
#include "StatusPanel.h"

#include <QComboBox>
#include <QLineEdit>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(EmulatorFamily)

namespace {

const std::string kCode = DeviceEmulator::kDefaultAccessCode;

class QuietWindow : public IWindowServices {
public:
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    void PostMessageText(const QString&) override {}
    void HandleAbort() override {}
    QString Lookup(const QString& key) override { return key; }
};

// Pages that never look a host name up.
struct Pages {
    THeadlessPages pages;
    TCatalogue catalogue{pages.Controls(), {{}, {}, {}, [](const QString&) { return QStringLiteral("0"); }}};
};

// The pages after the tool has connected to the device and read it, as the
// window does: status query, then the whole configuration.
bool ReadDevice(DeviceEmulator& device, TCatalogue& catalogue) {
    EmulatorTransport link(&device);
    QuietWindow window;
    TDataCommunication comm(
        &link, [&catalogue](const TPacket& packet) { catalogue.DispatchReply(packet); }, &window);
    comm.LinkMode = TLinkMode::Serial;
    return comm.QueryStatus() && comm.ReadSettings(kCode, true, false);
}

// What a control of the pages shows, found by its name: a line edit its text,
// a list its number of entries and the entry selected ("2:UDP"), a names table
// "Grid:row" the number and name of the row ("005|Ann").
QString Probe(const TCatalogueControls& controls, const QString& what) {
    const QStringList parts = what.split(QLatin1Char(':'));
    // The headless pages and the status panels share one owner.
    if (QWidget* control = controls.StatusDevPanel->parentWidget()->findChild<QWidget*>(parts.first())) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text();
        if (auto* list = qobject_cast<QComboBox*>(control))
            return QString::number(list->count()) + QLatin1Char(':') + list->currentText();
        if (auto* grid = qobject_cast<TNextGrid*>(control); grid && parts.size() == 2) {
            const int row = parts[1].toInt();
            return grid->CellText(row, 0) + QLatin1Char('|') + grid->CellText(row, 1);
        }
        return QStringLiteral("<unknown kind>");
    }
    return QStringLiteral("<no such control>");
}

void AddFamilies() {
    QTest::addColumn<EmulatorFamily>("family");
    QTest::addColumn<QString>("version");
    const struct {
        const char* name;
        EmulatorFamily family;
    } families[] = {{"N20", EmulatorFamily::N20},       {"N20D", EmulatorFamily::N20D},
                    {"N20_3G", EmulatorFamily::N20_3G}, {"NF20", EmulatorFamily::NF20},
                    {"N20F", EmulatorFamily::N20F},     {"N05", EmulatorFamily::N05},
                    {"N3", EmulatorFamily::N3}};
    for (const auto& f : families)
        QTest::newRow(f.name) << f.family << QString();
    // Before 1.22: 16 user and zone rows, no IN1, PGM and SMS items.
    QTest::newRow("N20 1.21") << EmulatorFamily::N20 << QStringLiteral("Ver: 1.21");
    QTest::newRow("N3 1.21") << EmulatorFamily::N3 << QStringLiteral("Ver: 1.21");
}

void Prepare(DeviceEmulator& device, const QString& version) {
    if (!version.isEmpty()) {
        device.setVersion(version.toStdString());
        device.restoreFactory();
    }
}

// The file a person makes from the device's configuration by the format's
// rules: groups 0 to 7, item lines, an empty line after each group, no "012".
QByteArray MadeByHand(const DeviceEmulator& device) {
    QByteArray out;
    for (int group = 0; group <= 7; ++group) {
        for (const TPacketData& item : device.group(group))
            if (item.Id != "012")
                out += QByteArray::fromStdString(item.Id + item.Value) + "\r\n";
        out += "\r\n";
    }
    return out;
}

QByteArray Describe(const std::vector<TSettingsDifference>& differences) {
    QByteArray out;
    for (const TSettingsDifference& d : differences)
        out += QByteArray::fromStdString(d.id + " '" + d.left + "' '" + d.right + "';");
    return out;
}

} // namespace

class TestSettingsRoundTrip : public QObject {
    Q_OBJECT
private slots:
    // Opening a file on pages that hold an N20D's configuration (32 user rows,
    // its panel types, protocols and SMS languages, "Demo account").
    void open_fileContentsToPages_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("opened");
        QTest::newRow("blanks around a line are trimmed") << QByteArray("  030site.apn  \r\n") << "APNedt"
                                                          << "site.apn" << true;
        QTest::newRow("an id alone empties the field") << QByteArray("100\r\n") << "AccountNameEdt"
                                                       << "" << true;
        QTest::newRow("blanks around the account name") << QByteArray("  100Office  \r\n") << "AccountNameEdt"
                                                        << "Office" << true;
        QTest::newRow("an empty user row empties the row") << QByteArray("302 \r\n") << "UsersNamesGrd:2"
                                                           << "|" << true;
        QByteArray sixteen;
        for (int row = 0; row < 16; ++row)
            sixteen += QByteArray::number(300 + row) + "099 Guest\r\n";
        QTest::newRow("a file of 16 user rows: row 15 from the file") << sixteen << "UsersNamesGrd:15"
                                                                      << "099|Guest" << true;
        QTest::newRow("a file of 16 user rows: rows 16 to 31 keep theirs") << sixteen << "UsersNamesGrd:20"
                                                                           << "021|Kept" << true;
        QTest::newRow("the protocol list comes back, selected by the file's code")
            << QByteArray("01802\r\n\r\n70001 TCP\r\n70102 UDP\r\n") << "ProtocolCmb"
            << "2:UDP" << true;
        QTest::newRow("an SMS language code waits for the device's list")
            << QByteArray("02602\r\n") << "SMSlanguageCmb"
            << "3:English" << true;
        QTest::newRow("a block goes whole to the reader of its first item")
            << QByteArray("030x\r\n100Office\r\n") << "AccountNameEdt"
            << "Demo account" << true;
        // What is no settings file is refused whole and changes nothing.
        QTest::newRow("a foreign first line: no settings file")
            << QByteArray("Hello\r\n100Nope\r\n\r\n100Office\r\n") << "AccountNameEdt"
            << "Demo account" << false;
        QTest::newRow("an empty file: no settings file") << QByteArray() << "AccountNameEdt"
                                                         << "Demo account" << false;
        QTest::newRow("empty lines only: no settings file") << QByteArray("\r\n\r\n\r\n") << "APNedt"
                                                            << "internet" << false;
    }
    void open_fileContentsToPages() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, probe);
        QFETCH(QString, shown);
        QFETCH(bool, opened);
        DeviceEmulator device(EmulatorFamily::N20D);
        device.setValue("320", "021 Kept");
        Pages pages;
        QVERIFY(ReadDevice(device, pages.catalogue));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteBytes(path, contents));
        QCOMPARE(LoadSettingsFile(pages.catalogue, path), opened);
        QCOMPARE(Probe(pages.catalogue.Controls(), probe), shown);
    }

    void savedAfterARead_isTheDevicesConfiguration_data() { AddFamilies(); }
    void savedAfterARead_isTheDevicesConfiguration() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, version);
        DeviceEmulator device(family);
        Prepare(device, version);
        Pages pages;
        QVERIFY(ReadDevice(device, pages.catalogue));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device.nst"));
        QVERIFY(SaveSettingsFile(pages.catalogue, path));
        const QByteArray saved = ReadBytes(path);
        const QByteArray expected = MadeByHand(device);

        // Group by group first, for a readable failure.
        const TPacketArray savedPackets = TSettingsFile::Parse(saved.toStdString());
        const TPacketArray expectedPackets = TSettingsFile::Parse(expected.toStdString());
        QCOMPARE(savedPackets.size(), expectedPackets.size());
        for (std::size_t group = 0; group < savedPackets.size(); ++group)
            QCOMPARE(DescribePackets({savedPackets[group]}), DescribePackets({expectedPackets[group]}));
        QCOMPARE(saved, expected);
    }

    // The file of one device opened on the pages of another of its family:
    // the pages then build what was saved, except for what the format leaves
    // out.
    void saveThenOpen_givesBackWhatWasSaved_data() { AddFamilies(); }
    void saveThenOpen_givesBackWhatWasSaved() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, version);
        DeviceEmulator site(family);
        Prepare(site, version);
        // Blanks at the end of values, which the file cannot keep.
        site.setValue("030", "internet  ");
        site.setValue("100", "Office  ");
        Pages a;
        QVERIFY(ReadDevice(site, a.catalogue));
        const TPacketArray saved = BuildSettingsPackets(a.catalogue);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(SaveSettingsFile(a.catalogue, path));

        // Another device of the family, configured otherwise.
        DeviceEmulator other(family);
        Prepare(other, version);
        other.setValue("012", "5678");
        other.setValue("030", "elsewhere");
        other.setValue("040", "10.0.0.1");
        other.setValue("100", "Other account");
        if (other.value("026"))
            other.setValue("026", "02");
        TPacketDataArray users = other.group(3);
        for (TPacketData& item : users)
            item.Value = item.Value == " " ? "099 Guest" : item.Value;
        other.setGroup(3, users);
        other.setGroup(5, {{"500", "Other event"}, {"501", "01113001001"}});
        other.setGroup(7, {{"700", "05 Other protocol"}, {"701", "01 TCP"}});
        Pages b;
        QVERIFY(ReadDevice(other, b.catalogue));
        const QComboBox* smsLanguages = b.catalogue.Controls().TextSMSreportingTbs->SMSlanguageCmb();
        const int smsEntries = smsLanguages->count();
        const int smsSelected = smsLanguages->currentIndex();
        // A file of the family fits: opening it asks nothing.
        QCOMPARE(SettingsFileMisfits(b.catalogue, TSettingsFile::Parse(ReadBytes(path).toStdString()),
                                     [](const QString& key) { return key; }),
                 QStringList());
        QVERIFY(LoadSettingsFile(b.catalogue, path));
        // Not in the file: the list stays as it was.
        QCOMPARE(smsLanguages->count(), smsEntries);
        QCOMPARE(smsLanguages->currentIndex(), smsSelected);

        const std::vector<TSettingsDifference> differences =
            CompareSettings(saved, BuildSettingsPackets(b.catalogue));
        // The access code field keeps the other device's code; the SMS language
        // stays selected as the other device's list had it; a value ending in
        // blanks comes back without them.
        QByteArray expected = "012 '1234' '5678';";
        if (site.value("026"))
            expected += "026 '01' '02';";
        expected += "030 'internet  ' 'internet';";
        expected += "100 'Office  ' 'Office';";
        QCOMPARE(Describe(differences), expected);
    }

    // A file saved from one device, opened on the pages of another: what does
    // not fit the other's model is listed, one line each (here "key (id)" and
    // the numbers); a file of the same family and firmware fits.
    void misfits_ofAFileOnAnotherDevice_data() {
        QTest::addColumn<EmulatorFamily>("fileFamily");
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QStringList>("fileValues");  // "id=value" changed in the saved file
        QTest::addColumn<EmulatorFamily>("deviceFamily"); // the pages' device
        QTest::addColumn<QString>("deviceVersion");
        QTest::addColumn<QStringList>("misfits"); // "Key (id)" of each line, "Key rows table-rows" for names
        const auto n20d = EmulatorFamily::N20D;
        const auto n05 = EmulatorFamily::N05;
        const auto n20 = EmulatorFamily::N20;
        QTest::newRow("the same family") << n20d << QString() << QStringList() << n20d << QString() << QStringList();
        QTest::newRow("N05 on N20D")
            << n05 << QString() << QStringList() << n20d << QString()
            << QStringList{"FitWidth (019)", "FitChannels (020)", "FitChannels (021)", "FitNoItem (070)",
                           "FitNoItem (071)", "FitNoItem (072)", "FitNoItem (073)", "FitNoItem (074)"};
        QTest::newRow("N20D on N05")
            << n20d << QString() << QStringList() << n05 << QString()
            << QStringList{"FitNoItem (015)", "FitChannels (020)", "FitChannels (021)", "FitNoItem (035)",
                           "FitNoItem (036)", "FitNoItem (037)", "FitNoItem (060)"};
        QTest::newRow("newer firmware on an older one")
            << n20 << QString() << QStringList{"320=021 Late user", "321=022 Later user"} << n20
            << QStringLiteral("Ver: 1.21")
            << QStringList{"FitNoItem (024)", "FitNoItem (025)", "FitNoItem (026)", "FitNoItem (027)",
                           "FitNamesRows 2 16"};
        QTest::newRow("values the device does not offer")
            << n20d << QString() << QStringList{"024=05", "018=44", "013=09"} << n20d << QString()
            << QStringList{"FitEntry (013)", "FitEntry (018)", "FitEntry (024)"};
    }
    void misfits_ofAFileOnAnotherDevice() {
        QFETCH(EmulatorFamily, fileFamily);
        QFETCH(QString, fileVersion);
        QFETCH(QStringList, fileValues);
        QFETCH(EmulatorFamily, deviceFamily);
        QFETCH(QString, deviceVersion);
        QFETCH(QStringList, misfits);
        DeviceEmulator site(fileFamily);
        Prepare(site, fileVersion);
        Pages a;
        QVERIFY(ReadDevice(site, a.catalogue));
        TPacketArray file = TSettingsFile::Parse(TSettingsFile::Format(BuildSettingsPackets(a.catalogue)));
        for (const QString& pair : fileValues)
            for (TPacket& block : file)
                for (TPacketData& item : block.Items)
                    if (item.Id == pair.section(QLatin1Char('='), 0, 0).toStdString())
                        item.Value = pair.section(QLatin1Char('='), 1).toStdString();

        DeviceEmulator device(deviceFamily);
        Prepare(device, deviceVersion);
        Pages b;
        // Before any device: nothing to fit.
        const auto lookup = [](const QString& key) {
            return key.startsWith(QLatin1String("Fit")) ? key + QStringLiteral(" %1 %2 %3") : key;
        };
        QVERIFY(SettingsFileMisfits(b.catalogue, file, lookup).isEmpty());
        QVERIFY(ReadDevice(device, b.catalogue));
        const QStringList lines = SettingsFileMisfits(b.catalogue, file, lookup);
        // Each line by its text's key and the id it names (a field the pages
        // give no caption here is named by its id alone); the names line by
        // its numbers.
        QStringList found;
        static const QRegularExpression id(QStringLiteral("(?:^\\w+ |\\()([0-9][0-9A-F]{2})(?:\\)| )"));
        for (const QString& line : lines) {
            const QString key = line.section(QLatin1Char(' '), 0, 0);
            const QRegularExpressionMatch named = id.match(line);
            found << (named.hasMatch() ? key + QStringLiteral(" (") + named.captured(1) + QLatin1Char(')')
                                       : key + QLatin1Char(' ') + line.section(QLatin1Char(' '), -2));
        }
        QCOMPARE(found, misfits);
    }
};

QObject* NewTestSettingsRoundTrip() {
    return new TestSettingsRoundTrip;
}

#include "tst_settingsroundtrip.moc"
