// The pieces of provisioning that need no device: the CSV grammar of the
// values file, a device's values taken onto the pages through the readers,
// and which differences a read-back after a write counts.

#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "ProvisionValues.h"
#include "SettingsFileSupport.h"
#include "WriteVerification.h"

#include <QTest>

namespace {

// Records as "line:field|field;" for compact table rows.
QByteArray Describe(const std::vector<TCsvRecord>& records) {
    QByteArray out;
    for (const TCsvRecord& r : records) {
        out += QByteArray::number(r.line) + ':';
        // The bar goes before every field except the first, so a record of two empty fields still
        // shows one bar ("1:|;") and a record with no fields shows only "2:;".
        for (std::size_t i = 0; i < r.fields.size(); ++i)
            out += (i ? "|" : "") + QByteArray::fromStdString(r.fields[i]);
        out += ';';
    }
    return out;
}

// Wraps the items in one packet so that DescribePackets gives the bracketed form the tables use,
// such as "[010:1A01|100:Bank]".
QByteArray Describe(const TPacketDataArray& items) {
    TPacket packet;
    packet.Items = items;
    return DescribePackets({packet});
}

// Pages that hold what a device of the family holds, as after a read.
struct DevicePages {
    // Fills the pages the way a read would: the identity reply with model, serial and version
    // under items 000 to 002, then one F3 reply for each group the emulated device holds, and only
    // after all replies the protocol change.
    explicit DevicePages(EmulatorFamily family) {
        DeviceEmulator device(family);
        catalogue.DispatchReply("F1", {{"000", device.modelText()}, {"001", device.serial()},
                                       {"002", device.version()}});
        // Groups 0 through 9 are tried; an empty group is not dispatched at all.
        for (int group = 0; group <= 9; ++group)
            if (!device.group(group).empty())
                catalogue.DispatchReply("F3", device.group(group));
        catalogue.ProtocolCmbChange();
    }
    // What the pages write for an item, as a settings file holds it.
    std::string Written(const std::string& id) const {
        for (const TPacket& packet : PagesAsSaved(catalogue))
            for (const TPacketData& item : packet.Items)
                if (item.Id == id)
                    return item.Value;
        return "<none>";
    }
    // Declared before the catalogue, so it is constructed first; the catalogue is built from its
    // controls.
    THeadlessPages pages;
    // The fourth part of the catalogue's setup is a callable that answers "0" for any text it is
    // given.
    TCatalogue catalogue{pages.Controls(), {{}, {}, {}, [](const QString&) { return QStringLiteral("0"); }}};
};

} // namespace

class TestProvision : public QObject {
    Q_OBJECT

private slots:
    // An error of 0 with a line of 0 means the text parses; otherwise the records column holds
    // what was already complete before the failure.
    void csv_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("records"); // as Describe gives them
        QTest::addColumn<int>("error");          // TCsvError::Kind
        QTest::addColumn<int>("errorLine");
        QTest::newRow("plain, LF") << QByteArray("a,b\n1,2\n") << QByteArray("1:a|b;2:1|2;") << 0 << 0;
        QTest::newRow("CR LF, no last line end") << QByteArray("a,b\r\n1,2") << QByteArray("1:a|b;2:1|2;") << 0 << 0;
        // A lone CR ends a line just as LF does.
        QTest::newRow("lone CR") << QByteArray("a\r1\r") << QByteArray("1:a;2:1;") << 0 << 0;
        QTest::newRow("empty fields") << QByteArray(",\n,x,\n") << QByteArray("1:|;2:|x|;") << 0 << 0;
        QTest::newRow("empty line") << QByteArray("a\n\nb\n") << QByteArray("1:a;2:;3:b;") << 0 << 0;
        QTest::newRow("quoted comma and quote") << QByteArray("\"a,b\",\"say \"\"hi\"\"\"\n")
                                                << QByteArray("1:a,b|say \"hi\";") << 0 << 0;
        QTest::newRow("quoted empty") << QByteArray("\"\",x\n") << QByteArray("1:|x;") << 0 << 0;
        QTest::newRow("line break inside quotes counts")
            << QByteArray("\"a\nb\",c\r\nd\n") << QByteArray("1:a\nb|c;3:d;") << 0 << 0;
        QTest::newRow("quote in a plain field") << QByteArray("a\nb\"c\n") << QByteArray("1:a;")
                                                << int(TCsvError::QuoteInField) << 2;
        QTest::newRow("text after the closing quote") << QByteArray("\"a\" ,b\n") << QByteArray()
                                                      << int(TCsvError::TextAfterQuote) << 1;
        QTest::newRow("unclosed quote named where it opened")
            << QByteArray("x\n\"a\nb\nc") << QByteArray("1:x;") << int(TCsvError::UnclosedQuote) << 2;
    }
    void csv() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, records);
        QFETCH(int, error);
        QFETCH(int, errorLine);
        std::vector<TCsvRecord> out;
        TCsvError failure;
        // ParseCsv must return true exactly when the row expects no error.
        QCOMPARE(ParseCsv(text.constData(), std::size_t(text.size()), out, failure), error == 0);
        QCOMPARE(int(failure.kind), error);
        QCOMPARE(failure.line, errorLine);
        // Compared on failure too, which checks what the parse keeps up to the error.
        QCOMPARE(Describe(out), records);
    }

    // A spreadsheet's file: a byte-order mark, CR LF, blank rows, empty cells,
    // values in the device's code page.
    void valuesFile_takesASpreadsheetsFile() {
        TValuesFile file;
        QString error;
        // The header cell "Serial " differs in case and spacing and " 010" has a leading space,
        // yet both are taken, and the byte-order mark in front is skipped.
        QVERIFY2(file.Parse("\xEF\xBB\xBF" "Serial , 010,100\r\nS-1,1A01,M\xC3\xBCller\r\n,,\r\n S-2 ,,Bank\r\n\r\n",
                            QStringLiteral("v.csv"), &error),
                 qPrintable(error));
        QCOMPARE(file.Ids(), (std::vector<std::string>{"010", "100"}));
        // Only two rows: the row of empty cells and the final empty line make none.
        QCOMPARE(int(file.Rows().size()), 2);
        const TDeviceValues* first = file.Find(QStringLiteral("S-1"));
        QVERIFY(first);
        // The name's two UTF-8 bytes in the file are held as one byte in the value, in the
        // device's code page.
        QCOMPARE(Describe(first->items), QByteArray("[010:1A01|100:M\xFCller]"));
        const TDeviceValues* second = file.Find(QStringLiteral("S-2"));
        QVERIFY(second);
        QCOMPARE(second->line, 4);
        // " S-2 " is found as "S-2", and its empty 010 cell leaves that item out instead of
        // writing an empty value.
        QCOMPARE(Describe(second->items), QByteArray("[100:Bank]"));
        QVERIFY(!file.Find(QStringLiteral("S-3")));
    }

    void valuesItems_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("known");
        // Three-character ids the values file may hold.
        for (const char* id : {"010", "030", "035", "070", "083", "097", "100", "215", "331", "431", "5A2"})
            QTest::newRow(id) << QString::fromLatin1(id) << true;
        // Refused: the identity items 000 and 001, the access code 012, ids of two or four
        // characters, and ids such as 5A3 beside the accepted 5A2.
        for (const char* id : {"000", "001", "012", "038", "101", "5A3", "600", "700", "900", "10", "0100"})
            QTest::newRow(id) << QString::fromLatin1(id) << false;
    }
    void valuesItems() {
        QFETCH(QString, id);
        QFETCH(bool, known);
        QCOMPARE(IsValuesFileItem(id.toStdString()), known);
    }

    // Values reach the pages through the readers; what the pages write back
    // otherwise (a field this model lacks, a value cut or not taken) is named.
    void deviceValues_landOnThePagesOrAreNamed_data() {
        QTest::addColumn<QByteArray>("values");   // as a packet
        QTest::addColumn<QByteArray>("written");  // "ID=VALUE;" the pages write afterwards
        QTest::addColumn<QByteArray>("notTaken"); // the ids named
        // Lower-case hex "1a01" comes out as "1A01"; a list code keeps its text after the number.
        QTest::newRow("account, names, list code")
            << QByteArray("[010:1a01|013:01|100:Shop|203:004 Garage]")
            << QByteArray("010=1A01;013=01;100=Shop;203=004 Garage;") << QByteArray();
        // "12" is written as "0012" while "060" stays as it is.
        QTest::newRow("numbers written in their own form")
            << QByteArray("[011:12|022:060]") << QByteArray("011=0012;022=060;") << QByteArray();
        // A value too long is cut ("123456" to "1234"), an unknown code falls to "00", a
        // non-number to "0000", and all three ids are named in the order given.
        QTest::newRow("cut, unknown code, not a number")
            << QByteArray("[011:123456|013:99|010:zz]") << QByteArray("011=1234;013=00;010=0000;")
            << QByteArray("011,013,010");
        QTest::newRow("a field this model lacks") << QByteArray("[035:apn2]") << QByteArray("035=<none>;")
                                                   << QByteArray("035");
    }
    void deviceValues_landOnThePagesOrAreNamed() {
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, notTaken);
        // Built fresh for each row, so no row sees values an earlier row applied.
        DevicePages device(EmulatorFamily::N20);
        const std::vector<std::string> named = ApplyDeviceValues(device.catalogue, PacketsFrom(values).front().Items);
        QByteArray got;
        // The ids to check come from the expected text itself; the empty piece after the last
        // semicolon is skipped.
        for (const QByteArray& pair : written.split(';'))
            if (!pair.isEmpty()) {
                // Ids are taken as the first three characters of each pair.
                const std::string id = pair.left(3).toStdString();
                got += QByteArray::fromStdString(id + "=" + device.Written(id) + ";");
            }
        QCOMPARE(got, written);
        QByteArray ids;
        // The named ids are joined with commas in the order ApplyDeviceValues returned them.
        for (const std::string& id : named)
            ids += (ids.isEmpty() ? "" : ",") + QByteArray::fromStdString(id);
        QCOMPARE(ids, notTaken);
    }

    // What a read-back counts against what was written: changed and missing
    // items; not the device's other items, nor the forms a device legitimately
    // reports in.
    void verification_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<bool>("cloudKept");
        QTest::addColumn<QByteArray>("differences"); // "C010" changed, "R100" not reported
        // The extra item 038 and the whole extra packet 600 in the report count for nothing.
        QTest::newRow("held as written") << QByteArray("[010:1A01|030:a][100:X]")
                                         << QByteArray("[010:1A01|030:a|038:z][100:X][600:p]") << false << QByteArray();
        QTest::newRow("old value kept") << QByteArray("[010:1A01|030:a]") << QByteArray("[010:1A2B|030:a]") << false
                                        << QByteArray("C010");
        QTest::newRow("not reported") << QByteArray("[010:1A01][100:X]") << QByteArray("[010:1A01]") << false
                                      << QByteArray("R100");
        // A reported access code with two more digits after the written one counts as equal.
        QTest::newRow("access code with its line digits") << QByteArray("[012:1234]") << QByteArray("[012:123400]")
                                                          << false << QByteArray();
        QTest::newRow("another access code") << QByteArray("[012:1234]") << QByteArray("[012:5678]") << false
                                             << QByteArray("C012");
        // With cloudKept, an address in 040 and port 0 in 041 match the sent server name and port;
        // 033 is still compared and equal.
        QTest::newRow("cloud server by its address")
            << QByteArray("[040:cloud.example|041:55000|033:8.8.8.8]")
            << QByteArray("[040:192.0.2.7|041:0|033:8.8.8.8]") << true << QByteArray();
        // Without cloudKept the same report gives both items as changed, in the order sent.
        QTest::newRow("server changed without the cloud")
            << QByteArray("[040:cloud.example|041:55000]") << QByteArray("[040:192.0.2.7|041:0]") << false
            << QByteArray("C040,C041");
        QTest::newRow("a list block is not compared") << QByteArray("[010:1]") << QByteArray("[010:1][600:x]")
                                                       << false << QByteArray();
    }
    void verification() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, reported);
        QFETCH(bool, cloudKept);
        QFETCH(QByteArray, differences);
        QByteArray got;
        // Each difference is written as C for Changed and R for anything else, followed by the id,
        // joined by commas.
        for (const TSettingsDifference& d :
             WriteVerificationDifferences(PacketsFrom(sent), PacketsFrom(reported), cloudKept))
            got += (got.isEmpty() ? "" : ",") + QByteArray(d.kind == TSettingsDifference::Changed ? "C" : "R") +
                   QByteArray::fromStdString(d.id);
        QCOMPARE(got, differences);
    }
};

// The object is created without a parent, so whoever calls this owns it.
QObject* NewTestProvision() {
    return new TestProvision;
}

#include "tst_provision.moc"
