// The lists the device offers (groups 6 to 8): entries from the items, the
// selection by the code group 0 left pending, and the lists built again for
// settings files.
#include "CatalogueFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The entries of a list as "code|caption", and the selected one.
QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemData(i).toString() + QLatin1Char('|') + list->itemText(i);
    return entries;
}

QComboBox* ListOf(const TCatalogueFixture& f, char group) {
    switch (group) {
    case '6': return f.Main()->PanelTypesCmb();
    case '7': return f.Rep()->ProtocolCmb();
    default: return f.Sms()->SMSlanguageCmb();
    }
}

} // namespace

class TestDeviceLists : public QObject {
    Q_OBJECT
private slots:
    // A read as it comes: group 0 then the lists; or a list that comes before
    // the group 0 that names its entry. The list selects by the code pending
    // when it arrives; a later group 0 changes the code, not the selection.
    void readList_selectsThePendingCode_data() {
        QTest::addColumn<char>("group");
        QTest::addColumn<QStringList>("sequence"); // "0:id=value" group 0 items, "L:value;value" the list
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("written"); // the group 0 item as built afterwards
        QTest::newRow("panel type after its group 0")
            << '6' << QStringList{"0:013=02", "L:01 Panel A;02 Panel B"} << "Panel B" << "013=02";
        QTest::newRow("panel type code that names no entry")
            << '6' << QStringList{"0:013=07", "L:01 Panel A;02 Panel B"} << "<none>" << "013=00";
        QTest::newRow("protocol before any group 0")
            << '7' << QStringList{"L:01 TCP;02 UDP", "0:018=02"} << "<none>" << "018=00";
        QTest::newRow("protocol before and after its group 0")
            << '7' << QStringList{"0:018=01", "L:01 TCP;02 UDP", "0:018=02"} << "TCP" << "018=01";
        QTest::newRow("protocol list again after a new group 0")
            << '7' << QStringList{"0:018=01", "L:01 TCP;02 UDP", "0:018=02", "L:01 TCP;02 UDP"} << "UDP"
            << "018=02";
        QTest::newRow("language after its group 0")
            << '8' << QStringList{"0:026=03", "L:01 English;02 Deutsch;03 Francais"} << "Francais" << "026=03";
        QTest::newRow("first of two entries with the same code")
            << '8' << QStringList{"0:026=02", "L:02 One;02 Two"} << "One" << "026=02";
        QTest::newRow("a second list replaces the first")
            << '6' << QStringList{"0:013=02", "L:01 A;02 B;03 C", "L:03 X"} << "<none>" << "013=00";
    }
    void readList_selectsThePendingCode() {
        QFETCH(char, group);
        QFETCH(QStringList, sequence);
        QFETCH(QString, selected);
        QFETCH(QString, written);
        TCatalogueFixture f;
        f.Identify("Dev: N20", "Ver: 1.27");
        QStringList lastList;
        for (const QString& step : sequence) {
            if (step.startsWith(QLatin1String("0:"))) {
                f.Read(Items({step.mid(2)}));
                continue;
            }
            lastList = step.mid(2).split(QLatin1Char(';'));
            TPacketDataArray items;
            for (const QString& value : lastList)
                items.push_back({std::string(1, group) + "0" + std::to_string(items.size()),
                                 TextCodec::fromQString(value)});
            f.Read(items);
        }
        QComboBox* list = ListOf(f, group);
        QStringList expected;
        for (const QString& value : lastList)
            expected << value.left(2) + QLatin1Char('|') + value.mid(3);
        QCOMPARE(Entries(list), expected);
        QCOMPARE(list->currentIndex() < 0 ? QStringLiteral("<none>") : list->currentText(), selected);
        const QStringList item = written.split(QLatin1Char('='));
        QCOMPARE(ValueOf(f.Build(), item[0].toStdString()), item[1]);
    }

    // The ids say nothing; the value is code, one separator of any kind, caption.
    void readList_valuesOfAnyShape_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("entry");
        QTest::newRow("any separator") << QByteArray("05xCaption") << "05|Caption";
        QTest::newRow("caption keeps its spaces") << QByteArray("12  two spaces ") << "12| two spaces ";
        QTest::newRow("code and separator only") << QByteArray("07 ") << "07|";
        QTest::newRow("code only") << QByteArray("07") << "07|";
        QTest::newRow("short code") << QByteArray("7") << "7|";
        QTest::newRow("empty") << QByteArray() << "|";
        QTest::newRow("8-bit caption") << QByteArray("01 Fran\xe7" "ais") << QString::fromUtf8("01|Fran\xc3\xa7" "ais");
    }
    void readList_valuesOfAnyShape() {
        QFETCH(QByteArray, value);
        QFETCH(QString, entry);
        TCatalogueFixture f;
        f.Read({{"7zz", "01 First"}, {"123", value.toStdString()}});
        QCOMPARE(Entries(f.Rep()->ProtocolCmb()), (QStringList{"01|First", entry}));
    }

    // Selecting the pending entry is not the user's choice: the protocol
    // reactions (which cut the channel lists for protocol "83") do not run,
    // and the list announces no change.
    void readList_raisesNoChange() {
        TCatalogueFixture f;
        f.Identify("Dev: N20", "Ver: 1.27");
        f.Read(Items({"018=83", "020=00000010"}));
        QComboBox* protocol = f.Rep()->ProtocolCmb();
        const int channels = f.Rep()->ReportingPrimaryCmb()->count();
        QSignalSpy changed(protocol, &QComboBox::currentIndexChanged);
        QSignalSpy activated(protocol, &QComboBox::activated);
        f.Read({{"700", "01 TCP"}, {"701", "83 Direct receiver"}});
        QCOMPARE(protocol->currentText(), QStringLiteral("Direct receiver"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(f.Rep()->ReportingPrimaryCmb()->count(), channels);
    }

    void group9_isDropped() {
        TCatalogueFixture f;
        f.Read({{"900", "0"}, {"000", "Dev: N05"}, {"600", "01 Panel"}});
        QVERIFY(f.catalogue.ModelText().empty());
        QCOMPARE(f.Main()->PanelTypesCmb()->count(), 0);
    }

    // Settings files keep panel types and protocols: built as ids 600 and 700
    // on, "code caption", and read back into pages that select by the file's
    // group 0. The language list is not kept.
    void buildLists_roundTripThroughTheReaders() {
        TCatalogueFixture f;
        f.Identify("Dev: N20", "Ver: 1.27");
        f.Read(Items({"013=03", "018=10", "026=02"}));
        f.DeliverLists();
        TPacketDataArray panels;
        for (int i = 1; i <= 12; ++i)
            panels.push_back({"6" + std::to_string(10 + i),
                              (i < 10 ? "0" : "") + std::to_string(i) + "-Panel " + std::to_string(i)});
        f.Read(panels);

        TPacketDataArray built6{{"xxx", "stale"}}, built7;
        f.catalogue.BuildGroup6(built6);
        f.catalogue.BuildGroup7(built7);
        QCOMPARE(built6.size(), std::size_t(12));
        QCOMPARE(Ids(built6).first(), QStringLiteral("600"));
        QCOMPARE(Ids(built6).last(), QStringLiteral("611"));
        QCOMPARE(ValueOf(built6, "610"), QStringLiteral("11 Panel 11"));
        QCOMPARE(Ids(built7), (QStringList{"700", "701", "702", "703"}));
        QCOMPARE(ValueOf(built7, "702"), QStringLiteral("10 VLX_TCP"));
        QCOMPARE(ValueOf(built7, "703"), QStringLiteral("83 Direct receiver"));

        // A file's blocks in file order: group 0, then the lists.
        TCatalogueFixture other;
        other.Identify("Dev: N20", "Ver: 1.27");
        const TPacketDataArray group0 = f.Build();
        for (const TPacketDataArray& block : {group0, built6, built7})
            other.Read(block);
        QCOMPARE(Entries(other.Main()->PanelTypesCmb()), Entries(f.Main()->PanelTypesCmb()));
        QCOMPARE(Entries(other.Rep()->ProtocolCmb()), Entries(f.Rep()->ProtocolCmb()));
        other.Expect({"PanelTypesCmb=Panel 3", "ProtocolCmb=VLX_TCP", "SMSlanguageCmb=<none>"});
        QCOMPARE(other.catalogue.PendingSmsLanguageCode(), std::string("02"));

        // Empty lists give empty blocks.
        TCatalogueFixture empty;
        empty.catalogue.BuildGroup6(built6);
        QVERIFY(built6.empty());
    }
};

QObject* NewTestDeviceLists() {
    return new TestDeviceLists;
}

#include "tst_lists.moc"
