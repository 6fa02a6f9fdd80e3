// The reporting channel rules: channel lists and bit strings, the reactions of
// the channel, protocol and SIA-IP controls, the GPRS ping period, and the
// cloud service with its bounded host lookup.
#include "CatalogueFixture.h"
#include "CloudService.h"
#include "IntEdit.h"
#include "ItemEncoding.h"
#include "KeyFilterEdit.h"
#include "MaskEdit.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "TextLimit.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Lists a combo as "text:code", with the code from TCatalogue::ChannelCode; the blank entry shows
// as ":0", and two entries that share a code, such as a cloud entry and the GPRS entry of its SIM,
// show the same number.
QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << QStringLiteral("%1:%2").arg(list->itemText(i)).arg(TCatalogue::ChannelCode(list, i));
    return entries;
}

// Selects an entry as the user does: the choice, then the list's reaction.
void Choose(QComboBox* list, const QString& text) {
    // An empty text finds the blank entry; a text the list lacks fails the test, with the text as
    // the message.
    const int index = list->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which a user's pick does, so emitting it here runs
    // the reactions that a user's choice would run.
    emit list->activated(index);
}

} // namespace

// m_settings holds a TempSettings from init to cleanup around every test function;
// cloud_hostNameFromTheSettingsStore writes through SettingsStore while it exists.
class TestChannels : public QObject {
    Q_OBJECT
private slots:
    void init() { m_settings = std::make_unique<TempSettings>(); }
    void cleanup() { m_settings.reset(); }

    void bitStrings_roundTripEveryCodeOfBothLengths() {
        for (const int length : {8, 16}) {
            for (const bool primary : {true, false}) {
                // For length 8 the codes run from 0 to 4: 4 is the highest code whose backup
                // position, 2·4−1 = 7 counted from the right, still fits in the string.
                for (int code = 0; code <= length / 2; ++code) {
                    const std::string bits = EncodeChannel(code, length, primary);
                    QCOMPARE(int(bits.size()), length);
                    QCOMPARE(int(std::count(bits.begin(), bits.end(), '1')), code == 0 ? 0 : 1);
                    QCOMPARE(DecodeChannel(bits, length, primary), code);
                }
            }
        }
        // These fixed cases show the layout: counted from the right, code c puts its "1" at
        // position 2c−2 for the primary and 2c−1 for the backup, e.g. code 6 of the backup at
        // position 11 of 16.
        QCOMPARE(EncodeChannel(2, 8, true), std::string("00000100"));
        QCOMPARE(EncodeChannel(2, 8, false), std::string("00001000"));
        QCOMPARE(EncodeChannel(3, 8, true), std::string("00010000"));
        QCOMPARE(EncodeChannel(3, 8, false), std::string("00100000"));
        QCOMPARE(EncodeChannel(4, 16, true), std::string("0000000001000000"));
        QCOMPARE(EncodeChannel(6, 16, false), std::string("0000100000000000"));
        // A "1" in the other channel's position.
        QCOMPARE(DecodeChannel("00000010", 8, true), 1);
        // The reverse of the case above does not hold: the backup reading the primary's code 1
        // position gets 0.
        QCOMPARE(DecodeChannel("00000001", 8, false), 0);
        QCOMPARE(DecodeChannel("00000000", 8, true), 0);
        // A string too short or without any "1" decodes as code 0, the blank entry.
        QCOMPARE(DecodeChannel("xx", 8, true), 0);
        // No channel owns a position beyond the model's codes.
        QCOMPARE(EncodeChannel(5, 8, true), std::string("00000000"));
    }

    // Each row gives a model's expected lists as "text:code" and whether the SIM 2 panel and the
    // SIA-IP group show; every primary list that has a cloud entry gives it the GPRS code of its
    // SIM (1, or 4 for SIM 2), and no backup list has one.
    void channelLists_ofEachModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("primary");
        QTest::addColumn<QStringList>("backup");
        QTest::addColumn<bool>("sim2");
        QTest::addColumn<bool>("siaIp");
        QTest::newRow("N20") << "Dev: N20" << QStringList{":0", "GPRS:1", "DATA:2", "SMS:3", "Corvisan:1"}
                             << QStringList{":0", "GPRS:1", "DATA:2", "SMS:3"} << false << false;
        QTest::newRow("N20D")
            << "Dev: N20D"
            << QStringList{":0", "GPRS_SIM1:1", "DATA_SIM1:2", "SMS_SIM1:3", "Corvisan_SIM1:1", "GPRS_SIM2:4",
                           "DATA_SIM2:5", "SMS_SIM2:6", "Corvisan_SIM2:4"}
            << QStringList{":0", "GPRS_SIM1:1", "DATA_SIM1:2", "SMS_SIM1:3", "GPRS_SIM2:4", "DATA_SIM2:5",
                           "SMS_SIM2:6"}
            << true << false;
        // A model text that merely begins with the two-SIM model's name gets the plain lists.
        QTest::newRow("N20D with more is a plain model")
            << "Dev: N20DX" << QStringList{":0", "GPRS:1", "DATA:2", "SMS:3", "Corvisan:1"}
            << QStringList{":0", "GPRS:1", "DATA:2", "SMS:3"} << false << false;
        // The 3G model's lists have no code 2; its 3G entry takes code 1.
        QTest::newRow("N20_3G") << "Dev: N20_3G" << QStringList{":0", "3G:1", "SMS:3", "Corvisan:1"}
                                << QStringList{":0", "3G:1", "SMS:3"} << false << false;
        // The only model here without a cloud entry is also the only one that shows the SIA-IP
        // group, while it hides the encryption key spin and label.
        QTest::newRow("N05") << "Dev: N05" << QStringList{":0", "GPRS:1", "DATA:2"}
                             << QStringList{":0", "GPRS:1", "DATA:2"} << false << true;
        QTest::newRow("NF20") << "Dev: NF20" << QStringList{":0", "GPRS:1", "DATA:2", "Corvisan:1"}
                              << QStringList{":0", "GPRS:1", "DATA:2"} << false << false;
    }
    void channelLists_ofEachModel() {
        QFETCH(QString, model);
        QFETCH(QStringList, primary);
        QFETCH(QStringList, backup);
        QFETCH(bool, sim2);
        QFETCH(bool, siaIp);
        TCatalogueFixture f;
        // The window's own entries until a model's lists are built.
        QCOMPARE(Entries(f.Rep()->ReportingPrimaryCmb()), QStringList({":0", "GPRS:1", "DATA:2", "SMS:3"}));
        f.Identify(model.toStdString());
        f.Read(Items({"020=00000000"}));
        QCOMPARE(Entries(f.Rep()->ReportingPrimaryCmb()), primary);
        QCOMPARE(Entries(f.Rep()->ReportingBackupCmb()), backup);
        QCOMPARE(!f.Rep()->NoLangSIM2Pnl()->isHidden(), sim2);
        QCOMPARE(!f.Rep()->siaIpSettingsGrp()->isHidden(), siaIp);
        QCOMPARE(!f.Rep()->EncryptionKeySpn()->isHidden(), !siaIp);
        QCOMPARE(!f.Rep()->EncryptionKeyLab()->isHidden(), !siaIp);
        // Only the two-SIM model renames the APN label and shows a second password label.
        QCOMPARE(f.Rep()->APNLab()->text(), sim2 ? QStringLiteral("APN 1") : QStringLiteral("APN"));
        if (sim2)
            QCOMPARE(f.Rep()->passwordLa2()->text(), QStringLiteral("password 2"));
    }

    // Every entry of every model's lists, built and read back, is the same
    // entry again (the cloud entries come back as the GPRS entry of their
    // code, their server not being the cloud's).
    void everyEntry_roundTripsThroughItsBitString() {
        for (const char* model : {"Dev: N20", "Dev: N20D", "Dev: N20_3G", "Dev: N05", "Dev: NF20"}) {
            TCatalogueFixture f;
            f.Identify(model);
            // The port 5000 read here is neither 55000 nor 0, the cloud ports that the rows of
            // cloud_data recognize.
            f.Read(Items({"020=0", "041=5000"}));
            for (const bool primary : {true, false}) {
                QComboBox* list = primary ? f.Rep()->ReportingPrimaryCmb() : f.Rep()->ReportingBackupCmb();
                const QStringList entries = Entries(list);
                for (int i = 0; i < entries.size(); ++i) {
                    list->setCurrentIndex(i);
                    const TPacketDataArray built = f.Build();
                    const QString bits = ValueOf(built, primary ? "020" : "021");
                    // The two-SIM model writes 16-character bit strings and every other model 8.
                    QCOMPARE(bits.size(), std::string(model) == "Dev: N20D" ? 16 : 8);
                    // Both strings are fed back in one read, because the backup list is built
                    // again with the primary and only a 021 in the same read gives it an entry.
                    f.Read(Items({"020=" + ValueOf(built, "020"), "021=" + ValueOf(built, "021")}));
                    const QString text = entries.at(i).section(QLatin1Char(':'), 0, 0);
                    const QString code = entries.at(i).section(QLatin1Char(':'), 1);
                    QString expected;
                    // The expected text is the first entry that has the same code: the cloud entry
                    // with code 1 reads back as GPRS, and on the two-SIM model the SIM 2 cloud
                    // entry, code 4, reads back as GPRS_SIM2.
                    for (const QString& entry : entries)
                        if (entry.section(QLatin1Char(':'), 1) == code) {
                            expected = entry.section(QLatin1Char(':'), 0, 0);
                            break;
                        }
                    QVERIFY2(list->currentText() == expected,
                             qPrintable(QStringLiteral("%1 %2: %3 read back as %4")
                                            .arg(QString::fromLatin1(model), bits, text, list->currentText())));
                }
            }
        }
    }

    void decoding_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("backup");
        // The backup list is built afresh with the primary: no entry until "021".
        QTest::newRow("N20_3G SMS") << "Dev: N20_3G" << QStringList{"020=00010000"} << "SMS" << "<none>";
        // 00000010 holds the backup's code 1 position, yet the primary still decodes it as GPRS;
        // with no 021 the backup has no entry.
        QTest::newRow("primary from a backup position") << "Dev: N20" << QStringList{"020=00000010"} << "GPRS"
                                                        << "<none>";
        QTest::newRow("backup from a primary position")
            << "Dev: N20" << QStringList{"020=00000001", "021=00000001"} << "GPRS" << "";
        // A string without any "1" ("abc", "0") selects the blank entry, while a "1" naming a code
        // the model lacks selects nothing.
        QTest::newRow("no 1 at all") << "Dev: N20" << QStringList{"020=abc", "021=0"} << "" << "";
        // The first "1" from the left decides: 00010001 has code 3 at position 4 and code 1 at
        // position 0, and shows SMS; 00001010 shows DATA from position 3, backup code 2.
        QTest::newRow("first 1 decides") << "Dev: N20" << QStringList{"020=00010001", "021=00001010"} << "SMS"
                                         << "DATA";
        QTest::newRow("code the model has not") << "Dev: N05" << QStringList{"020=00010000", "021=00100000"}
                                                << "<none>" << "<none>";
        QTest::newRow("N20D SIM 2") << "Dev: N20D" << QStringList{"020=0000000001000000", "021=0000100000000000"}
                                    << "GPRS_SIM2" << "SMS_SIM2";
        // The only "1" of this 13-character string lies past the eighth character, so neither list
        // gets an entry.
        QTest::newRow("a 1 beyond the model's positions") << "Dev: N20" << QStringList{"020=0000000000001"}
                                                          << "<none>" << "<none>";
    }
    void decoding() {
        QFETCH(QString, model);
        QFETCH(QStringList, items);
        QFETCH(QString, primary);
        QFETCH(QString, backup);
        TCatalogueFixture f;
        f.Identify(model.toStdString());
        f.Read(Items(items));
        f.Expect({"ReportingPrimaryCmb=" + primary, "ReportingBackupCmb=" + backup});
    }

    // Which fields each choice of channels leaves editable.
    void channelChoice_enablesItsFields_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        // A GPRS primary opens server 1 and its port, a GPRS backup opens server 2 and its port,
        // and the second backup telephone opens too; the two telephones stay closed.
        QTest::newRow("GPRS and GPRS")
            << "Dev: N20" << "GPRS" << "GPRS"
            << QStringList{"ServerIPaddress1Edt", "PortSpn", "orDomainLa1", "ServerIPAddress2Edt", "PortSp1",
                           "SecondBackupTelEdt", "SecondBackupReportingTelLab"}
            << QStringList{"Tel1Edt", "Tel1Lab", "Tel2Spn", "Tel2Lab"};
        // DATA and SMS open the telephones instead and close both servers and the second backup
        // telephone.
        QTest::newRow("DATA and SMS") << "Dev: N20" << "DATA" << "SMS"
                                      << QStringList{"Tel1Edt", "Tel1Lab", "Tel2Spn", "Tel2Lab"}
                                      << QStringList{"ServerIPaddress1Edt", "PortSpn", "ServerIPAddress2Edt",
                                                     "PortSp1", "SecondBackupTelEdt"};
        // Even with both channels blank, the APN and the protocol list stay enabled.
        QTest::newRow("blank and blank") << "Dev: N20" << "" << ""
                                         << QStringList{"APNedt", "ProtocolCmb"}
                                         << QStringList{"ServerIPaddress1Edt", "Tel1Edt", "ServerIPAddress2Edt",
                                                        "Tel2Spn", "SecondBackupTelEdt"};
        QTest::newRow("3G and 3G") << "Dev: N20_3G" << "3G" << "3G"
                                   << QStringList{"ServerIPaddress1Edt", "ServerIPAddress2Edt", "SecondBackupTelEdt"}
                                   << QStringList{"Tel1Edt", "Tel2Spn"};
        // The fields follow the kind of channel whatever its SIM: SMS of SIM 2 (code 6) opens
        // telephone 1, and GPRS of SIM 2 (code 4) in the backup opens server 2.
        QTest::newRow("N20D GPRS of SIM 2 in backup position 4")
            << "Dev: N20D" << "SMS_SIM2" << "GPRS_SIM2"
            << QStringList{"Tel1Edt", "ServerIPAddress2Edt", "PortSp1"}
            << QStringList{"ServerIPaddress1Edt", "Tel2Spn", "SecondBackupTelEdt"};
    }
    void channelChoice_enablesItsFields() {
        QFETCH(QString, model);
        QFETCH(QString, primary);
        QFETCH(QString, backup);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        TCatalogueFixture f;
        f.Identify(model.toStdString());
        // Reading 020=0 builds the model's lists; then the backup is chosen before the primary,
        // and the checks see what both reactions left.
        f.Read(Items({"020=0"}));
        Choose(f.Rep()->ReportingBackupCmb(), backup);
        Choose(f.Rep()->ReportingPrimaryCmb(), primary);
        for (const QString& name : enabled)
            QVERIFY2(f.Enabled(name), qPrintable(name));
        for (const QString& name : disabled)
            QVERIFY2(!f.Enabled(name), qPrintable(name));
    }

    void protocol83_cutsTheListsAndAnotherProtocolRestoresThem() {
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        // 018=01 is a pending protocol code that DeliverLists selects; the primary decodes as SMS
        // (code 3) and the backup as GPRS (code 1).
        f.Read(Items({"018=01", "020=00010000", "021=00000010"}));
        f.DeliverLists();
        QComboBox* primary = f.Rep()->ReportingPrimaryCmb();
        QComboBox* backup = f.Rep()->ReportingBackupCmb();
        QCOMPARE(primary->currentText(), QStringLiteral("SMS"));
        // Protocol code 83 cuts both lists to the blank and GPRS entries; the primary's SMS entry
        // is gone, so the list falls back to index 0, while the backup keeps GPRS.
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("Direct receiver"));
        QCOMPARE(Entries(primary), QStringList({":0", "GPRS:1"}));
        QCOMPARE(Entries(backup), QStringList({":0", "GPRS:1"}));
        QCOMPARE(primary->currentIndex(), 0);
        QCOMPARE(backup->currentText(), QStringLiteral("GPRS"));
        QVERIFY(!f.Enabled("SecondBackupTelEdt"));
        QVERIFY(!f.Enabled("SecondBackupReportingTelLab"));
        // The channel reactions did not run: the SMS telephone stays as it was.
        QVERIFY(f.Enabled("Tel1Edt"));
        // Item 060 is built with an empty value, not left absent.
        QCOMPARE(ValueOf(f.Build(), "060"), QString());

        // Another protocol restores the model's full lists, cloud entry included, and keeps the
        // choices made under code 83.
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("TCP"));
        QCOMPARE(Entries(primary), QStringList({":0", "GPRS:1", "DATA:2", "SMS:3", "Corvisan:1"}));
        QCOMPARE(Entries(backup), QStringList({":0", "GPRS:1", "DATA:2", "SMS:3"}));
        QCOMPARE(primary->currentIndex(), 0);
        QCOMPARE(backup->currentText(), QStringLiteral("GPRS"));
    }

    void protocol83_restoresTheListsOfTheTwoSimAnd3gModels_data() {
        QTest::addColumn<QString>("model");
        QTest::newRow("N20D") << "Dev: N20D";
        QTest::newRow("N20_3G") << "Dev: N20_3G";
    }
    // For the two-SIM and 3G models, the cut leaves two entries, and UDP then brings back exactly
    // the lists they held before.
    void protocol83_restoresTheListsOfTheTwoSimAnd3gModels() {
        QFETCH(QString, model);
        TCatalogueFixture f;
        f.Identify(model.toStdString());
        f.Read(Items({"020=0"}));
        const QStringList primary = Entries(f.Rep()->ReportingPrimaryCmb());
        const QStringList backup = Entries(f.Rep()->ReportingBackupCmb());
        f.DeliverLists();
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("Direct receiver"));
        QCOMPARE(f.Rep()->ReportingPrimaryCmb()->count(), 2);
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("UDP"));
        QCOMPARE(Entries(f.Rep()->ReportingPrimaryCmb()), primary);
        QCOMPARE(Entries(f.Rep()->ReportingBackupCmb()), backup);
    }

    void protocol83_leavesAListOfThreeAlone() {
        TCatalogueFixture f;
        // The three-entry model starts with DATA in both lists: 00000100 is primary code 2 and
        // 00001000 is backup code 2.
        f.Identify("Dev: N05");
        f.Read(Items({"020=00000100", "021=00001000"}));
        f.DeliverLists();
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("Direct receiver"));
        // Neither cut (it needs more than three) nor restored (it needs two).
        QCOMPARE(Entries(f.Rep()->ReportingBackupCmb()), QStringList({":0", "GPRS:1", "DATA:2"}));
        QCOMPARE(f.State("ReportingPrimaryCmb"), QString()); // DATA was after the first two
        // Another protocol leaves the three-entry lists as they are.
        Choose(f.Rep()->ProtocolCmb(), QStringLiteral("TCP"));
        QCOMPARE(Entries(f.Rep()->ReportingBackupCmb()), QStringList({":0", "GPRS:1", "DATA:2"}));
    }

    // The cloud service: a device whose primary server is the cloud host on
    // port 55000 (or 0) is shown as the cloud entry and written back as such.
    void cloud_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("written");
        // Rows compare against the constant itself, so the test depends on no particular host
        // name.
        const QString host = kDefaultCloudHost;
        // What the cloud entry writes on build: its fixed 014, 019 and DNS values, the host in
        // 040, port 55000 and protocol code 10, the code DeliverLists gives VLX_TCP.
        const QStringList cloudWritten{"014=060", "019=594038", "033=8.8.8.8", "034=8.8.4.4", "040=" + host,
                                       "041=55000", "018=10"};
        // A primary of GPRS code 1 with the host on port 55000 shows as the cloud entry: blank
        // server, port 0, ping 30 and checked; the backup, 00100000, stays SMS.
        QTest::newRow("plain") << "Dev: N20"
                               << QStringList{"014=030", "018=01", "019=123456", "020=00000001", "021=00100000",
                                              "033=1.1.1.1", "040=" + host, "041=55000"}
                               << "0" << "Corvisan"
                               << QStringList{"ServerIPaddress1Edt=", "PortSpn=0", "DNS1Edt=8.8.8.8",
                                              "ProtocolCmb=VLX_TCP", "EncryptionKeySpn=", "GPRSPingTimeSpn=30",
                                              "GPRSPingTimeChk=1", "ReportingBackupCmb=SMS"}
                               << cloudWritten + QStringList{"020=00000001", "021=00100000"};
        QTest::newRow("port 0") << "Dev: N20" << QStringList{"020=00000001", "040=" + host, "041=0"} << "0"
                                << "Corvisan" << QStringList{"PortSpn=0"} << cloudWritten;
        QTest::newRow("N20D SIM 2")
            << "Dev: N20D" << QStringList{"020=0000000001000000", "040=" + host, "041=55000"} << "0"
            << "Corvisan_SIM2" << QStringList{"ServerIPaddress1Edt="}
            << cloudWritten + QStringList{"020=0000000001000000"};
        // SIM 1 of the two-SIM model holds code 1, so its string 0000000000000001 shows the SIM 1
        // cloud entry.
        QTest::newRow("N20D SIM 1") << "Dev: N20D" << QStringList{"020=0000000000000001", "040=" + host, "041=0"}
                                    << "0" << "Corvisan_SIM1" << QStringList{}
                                    << QStringList{"020=0000000000000001", "040=" + host};
        QTest::newRow("3G") << "Dev: N20_3G" << QStringList{"020=00000001", "040=" + host, "041=55000"} << "0"
                            << "Corvisan" << QStringList{} << cloudWritten;
        // A dotted server equal to the resolver's answer counts as the host.
        QTest::newRow("server as the host's address")
            << "Dev: N20" << QStringList{"020=00000001", "040=10.20.30.40", "041=55000"} << "10.20.30.40"
            << "Corvisan" << QStringList{} << cloudWritten;
        // On port 5000 the host stays GPRS, and the build writes back the server, port and
        // protocol as read.
        QTest::newRow("wrong port stays GPRS")
            << "Dev: N20" << QStringList{"018=01", "020=00000001", "040=" + host, "041=5000"} << "0" << "GPRS"
            << QStringList{"ServerIPaddress1Edt=" + host, "PortSpn=5000"}
            << QStringList{"040=" + host, "041=5000", "018=01"};
        QTest::newRow("another address stays GPRS")
            << "Dev: N20" << QStringList{"020=00000001", "040=10.20.30.41", "041=55000"} << "10.20.30.40"
            << "GPRS" << QStringList{"ServerIPaddress1Edt=10.20.30.41"} << QStringList{"040=10.20.30.41"};
        // With the answer "0", a server of "0" on port 0 still stays GPRS.
        QTest::newRow("an unresolvable host is no server 0")
            << "Dev: N20" << QStringList{"020=00000001", "040=0", "041=0"} << "0" << "GPRS"
            << QStringList{"ServerIPaddress1Edt=0"} << QStringList{"040=0", "041=0"};
        // Only a GPRS primary becomes the cloud entry; SMS and blank keep theirs whatever the
        // server.
        QTest::newRow("SMS primary with a cloud server stays SMS")
            << "Dev: N20" << QStringList{"020=00010000", "040=" + host, "041=55000"} << "0" << "SMS"
            << QStringList{"ServerIPaddress1Edt=" + host} << QStringList{"020=00010000", "040=" + host};
        QTest::newRow("blank primary with a cloud server stays blank")
            << "Dev: N20" << QStringList{"020=00000000", "040=" + host, "041=55000"} << "0" << ""
            << QStringList{} << QStringList{"020=00000000"};
        QTest::newRow("model without the cloud") << "Dev: N05" << QStringList{"020=00000001", "040=" + host, "041=0"}
                                                 << "0" << "GPRS" << QStringList{} << QStringList{"040=" + host};
    }
    void cloud() {
        QFETCH(QString, model);
        QFETCH(QStringList, items);
        QFETCH(QString, resolved);
        QFETCH(QString, primary);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, written);
        TCatalogueFixture f;
        // The resolver's answer is set before the read, because the read is where a dotted server
        // is looked up.
        f.resolved = resolved;
        f.Identify(model.toStdString());
        f.Read(Items(items));
        f.DeliverLists();
        // The protocol list arrives after group 0: the cloud keeps its entry.
        if (primary.startsWith(QLatin1String("Corvisan")))
            f.Rep()->ProtocolCmb()->setCurrentIndex(f.Rep()->ProtocolCmb()->findText(QStringLiteral("VLX_TCP")));
        f.Expect(QStringList{"ReportingPrimaryCmb=" + primary} + shown);
        // While the cloud entry is selected, these ten controls stay disabled and
        // CloudServiceSelected reports it.
        if (primary.startsWith(QLatin1String("Corvisan"))) {
            for (const char* name : {"ServerIPaddress1Edt", "PortSpn", "DNS1Edt", "DNS2Edt", "ProtocolCmb",
                                     "EncryptionKeySpn", "GPRSPingTimeSpn", "GPRSPingTimeChk", "ReportingBackupCmb",
                                     "Tel1Edt"})
                QVERIFY2(!f.Enabled(QString::fromLatin1(name)), name);
            QVERIFY(f.catalogue.CloudServiceSelected());
        }
        const TPacketDataArray built = f.Build();
        // Only the ids the row lists are compared; other built items go unchecked.
        for (const TPacketData& expected : Items(written))
            QCOMPARE(ValueOf(built, expected.Id), TextCodec::toQString(expected.Value));
    }

    void cloud_chosenByTheUser() {
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        // A GPRS device on a plain server, with protocol code 01 pending until DeliverLists.
        f.Read(Items({"020=00000001", "040=srv", "041=5000", "018=01"}));
        f.DeliverLists();
        Choose(f.Rep()->ReportingPrimaryCmb(), QStringLiteral("Corvisan"));
        // Picking the cloud entry switches the protocol to code 10, puts port 0 and empties the
        // server; the build then writes 018=10 and the cloud host.
        f.Expect({"ProtocolCmb=VLX_TCP", "PortSpn=0", "ServerIPaddress1Edt="});
        QCOMPARE(ValueOf(f.Build(), "018"), QStringLiteral("10"));
        QCOMPARE(ValueOf(f.Build(), "040"), kDefaultCloudHost);
        // Back to GPRS: the fields are editable again and hold what they held
        // before the cloud entry was chosen.
        Choose(f.Rep()->ReportingPrimaryCmb(), QStringLiteral("GPRS"));
        QVERIFY(f.Enabled("ServerIPaddress1Edt"));
        QVERIFY(f.Enabled("ProtocolCmb"));
        QVERIFY(f.Enabled("GPRSPingTimeSpn"));
        QVERIFY(!f.catalogue.CloudServiceSelected());
        QCOMPARE(ValueOf(f.Build(), "040"), QStringLiteral("srv"));
        QCOMPARE(ValueOf(f.Build(), "041"), QStringLiteral("5000"));
    }

    // Choosing the cloud entry fixes the server, port, DNS, protocol, key and
    // ping; choosing any other primary entry afterwards gives the fields back
    // what they held, as typed or read (a ping outside the spin's bounds too).
    void cloud_anotherEntryGivesTheFieldsBack_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("cloudEntries"); // chosen in turn
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("written");
        // The values read below, written back unchanged after the fields are given back: server,
        // port, DNS, protocol code 02, key and 014.
        const QStringList gprsWritten{"040=srv.example", "041=5000", "033=1.1.1.1", "034=1.0.0.1", "018=02",
                                      "019=123456", "014=002"};
        QTest::newRow("GPRS") << "Dev: N20" << QStringList{"Corvisan"} << "GPRS" << gprsWritten;
        QTest::newRow("SMS") << "Dev: N20" << QStringList{"Corvisan"} << "SMS"
                             << QStringList{"040=srv.example", "018=02", "019=123456", "014=002"};
        QTest::newRow("blank") << "Dev: N20" << QStringList{"Corvisan"} << "" << QStringList{"040=srv.example"};
        // Choosing both SIMs' cloud entries in turn still gives back the values held before the
        // first, so the second choice saves nothing over them.
        QTest::newRow("N20D, both SIMs' cloud entries, then GPRS of SIM 2")
            << "Dev: N20D" << QStringList{"Corvisan_SIM1", "Corvisan_SIM2"} << "GPRS_SIM2" << gprsWritten;
    }
    void cloud_anotherEntryGivesTheFieldsBack() {
        QFETCH(QString, model);
        QFETCH(QStringList, cloudEntries);
        QFETCH(QString, next);
        QFETCH(QStringList, written);
        TCatalogueFixture f;
        f.Identify(model.toStdString());
        // The GPRS entry of code 1: 16 characters on the two-SIM model, 8 on the others.
        const QString gprs = model == QLatin1String("Dev: N20D") ? QStringLiteral("0000000000000001")
                                                                 : QStringLiteral("00000001");
        f.Read(Items({"014=002", "018=02", "019=123456", "020=" + gprs, "033=1.1.1.1", "034=1.0.0.1",
                      "040=srv.example", "041=5000"}));
        f.DeliverLists();
        // 014=002 shows the ping as 20, below the 30 that gprsPing_keptOnTensOfSeconds shows the
        // spin raising a typed 12 to, so the given-back value lies outside the spin's bounds.
        const QStringList before{"ServerIPaddress1Edt=srv.example", "PortSpn=5000", "DNS1Edt=1.1.1.1",
                                 "DNS2Edt=1.0.0.1", "ProtocolCmb=UDP", "EncryptionKeySpn=123456",
                                 "GPRSPingTimeSpn=20", "GPRSPingTimeChk=1"};
        f.Expect(before);
        for (const QString& entry : cloudEntries) {
            Choose(f.Rep()->ReportingPrimaryCmb(), entry);
            f.Expect({"ServerIPaddress1Edt=", "PortSpn=0", "ProtocolCmb=VLX_TCP", "EncryptionKeySpn=",
                      "GPRSPingTimeSpn=30", "DNS1Edt=8.8.8.8"});
        }
        Choose(f.Rep()->ReportingPrimaryCmb(), next);
        f.Expect(before);
        // Once given back, the saved values are dropped.
        QVERIFY(!f.catalogue.HoldsValuesBeforeCloud());
        const TPacketDataArray built = f.Build();
        for (const TPacketData& expected : Items(written))
            QCOMPARE(ValueOf(built, expected.Id), TextCodec::toQString(expected.Value));
        // Given back once: the cloud and another entry again give back what the
        // fields hold now.
        f.Set({"ServerIPaddress1Edt=typed.example"});
        Choose(f.Rep()->ReportingPrimaryCmb(), cloudEntries.first());
        Choose(f.Rep()->ReportingPrimaryCmb(), next);
        f.Expect({"ServerIPaddress1Edt=typed.example", "PortSpn=5000"});
    }

    // A read or an opened file brings its own values: what the fields held
    // before the cloud entry was chosen on the earlier pages is forgotten. A
    // status query (identity only) forgets nothing.
    void cloud_aReadForgetsTheValuesBeforeTheCloud_data() {
        QTest::addColumn<bool>("settings");
        QTest::newRow("settings read") << true;
        QTest::newRow("status reply") << false;
    }
    void cloud_aReadForgetsTheValuesBeforeTheCloud() {
        QFETCH(bool, settings);
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        f.Read(Items({"020=00000001", "040=srv.example", "041=5000"}));
        f.DeliverLists();
        Choose(f.Rep()->ReportingPrimaryCmb(), QStringLiteral("Corvisan"));
        // Picking the cloud entry saved the GPRS fields.
        QVERIFY(f.catalogue.HoldsValuesBeforeCloud());
        if (settings) {
            // A device that reports to the cloud: read, it shows the cloud entry.
            f.Read(Items({"020=00000001", "040=" + kDefaultCloudHost, "041=55000"}));
            f.Expect({"ReportingPrimaryCmb=Corvisan"});
        } else {
            f.Identify("Dev: N20");
        }
        // The settings read dropped the saved values, so GPRS afterwards keeps the cloud's blank
        // server; after the status reply, GPRS gives back srv.example.
        QCOMPARE(f.catalogue.HoldsValuesBeforeCloud(), !settings);
        Choose(f.Rep()->ReportingPrimaryCmb(), QStringLiteral("GPRS"));
        f.Expect({settings ? QStringLiteral("ServerIPaddress1Edt=") : QStringLiteral("ServerIPaddress1Edt=srv.example")});
    }

    void cloud_withoutAVlxTcpProtocolSelectsNone() {
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        f.Read(Items({"020=00000001", "018=01"}));
        // The protocol list delivered here has no code 10.
        f.DeliverLists({{"01", "TCP"}, {"02", "UDP"}});
        Choose(f.Rep()->ReportingPrimaryCmb(), QStringLiteral("Corvisan"));
        f.Expect({"ProtocolCmb=<none>"});
        // With no protocol selected, the build writes 018 as 00.
        QCOMPARE(ValueOf(f.Build(), "018"), QStringLiteral("00"));
    }

    void cloud_hostNameFromTheSettingsStore() {
        // Writes the host name through SettingsStore within this test's TempSettings; a catalogue
        // created afterwards reports it, recognizes it and builds it.
        SettingsStore::writeString(QStringLiteral("Software\\Nconfig"), QStringLiteral("CloudHost"),
                                   QStringLiteral("alarm.example.net"), true);
        TCatalogueFixture f;
        QCOMPARE(f.catalogue.CloudHost(), QStringLiteral("alarm.example.net"));
        f.Identify("Dev: N20");
        f.Read(Items({"020=00000001", "040=alarm.example.net", "041=55000"}));
        f.Expect({"ReportingPrimaryCmb=Corvisan"});
        QCOMPARE(ValueOf(f.Build(), "040"), QStringLiteral("alarm.example.net"));
    }

    // The host is looked up only when the answer can matter.
    void cloud_looksUpTheHostOnlyForADottedServerOnTheCloudPort_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("lookups");
        QTest::newRow("dotted server, cloud port") << QStringList{"040=1.2.3.4", "041=55000"} << 1;
        QTest::newRow("dotted server, port 0") << QStringList{"040=1.2.3.4", "041=0"} << 1;
        QTest::newRow("dotted server, other port") << QStringList{"040=1.2.3.4", "041=5000"} << 0;
        QTest::newRow("name server") << QStringList{"040=srv.example", "041=55000"} << 0;
        QTest::newRow("the host itself") << QStringList{"040=" + kDefaultCloudHost, "041=55000"} << 0;
        QTest::newRow("empty server") << QStringList{"040=", "041=0"} << 0;
    }
    void cloud_looksUpTheHostOnlyForADottedServerOnTheCloudPort() {
        QFETCH(QStringList, items);
        QFETCH(int, lookups);
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        // Reset after Identify, so only lookups made by the read are counted.
        f.resolveCalls = 0;
        f.Read(Items(QStringList{"020=00000001"} + items));
        QCOMPARE(f.resolveCalls, lookups);
    }

    // answerAfterMs 0 calls done inside the lookup, a positive value calls it later from a timer,
    // and -1 never calls it; a dotted name is returned without asking, and an empty name gives "0"
    // without asking.
    void resolveHostBounded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answerAfterMs"); // -1: never
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("asked");
        QTest::newRow("answers at once") << "host" << 0 << "10.0.0.7" << true;
        QTest::newRow("answers soon") << "host" << 50 << "10.0.0.7" << true;
        QTest::newRow("never answers") << "host" << -1 << "0" << true;
        // An answer 600 ms after the 400 ms bound is too late, and the result is "0".
        QTest::newRow("answers too late") << "host" << 1000 << "0" << true;
        QTest::newRow("dotted address needs no lookup") << "10.1.1.1" << -1 << "10.1.1.1" << false;
        QTest::newRow("empty name") << "" << -1 << "0" << false;
    }
    void resolveHostBounded() {
        QFETCH(QString, name);
        QFETCH(int, answerAfterMs);
        QFETCH(QString, result);
        QFETCH(bool, asked);
        constexpr int kBound = 400;
        bool wasAsked = false;
        // Answers from an object of its own, as a resolver thread would: the
        // answer may come after the wait has ended.
        QObject resolver;
        const THostLookup lookup = [&](const QString&, QObject*,
                                       std::function<void(const QList<QHostAddress>&)> done) {
            wasAsked = true;
            const QList<QHostAddress> addresses{QHostAddress(QStringLiteral("::1")),
                                                QHostAddress(QStringLiteral("10.0.0.7"))};
            if (answerAfterMs == 0)
                done(addresses);
            else if (answerAfterMs > 0)
                QTimer::singleShot(answerAfterMs, &resolver, [done, addresses] { done(addresses); });
            return -1;
        };
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ResolveHostBounded(name, kBound, lookup), result);
        // Every row returns within the bound plus a second, 1400 ms.
        QVERIFY2(clock.elapsed() < kBound + 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(wasAsked, asked);
        // A lookup that never answers takes the whole wait, less 50 ms of timer slack.
        if (answerAfterMs < 0 && asked)
            QVERIFY(clock.elapsed() >= kBound - 50);
        if (answerAfterMs >= kBound)
            QTest::qWait(answerAfterMs - kBound + 200); // the late answer finds nobody waiting
    }

    // With no network the system resolver may take many seconds; the window
    // waits no longer than the bound.
    void resolveHostBounded_systemResolverIsBounded() {
        QElapsedTimer clock;
        clock.start();
        // A real lookup of a name that cannot resolve, with a 300 ms bound: the answer is "0"
        // within 1.5 s.
        const QString result = ResolveHostBounded(QStringLiteral("nconfig-no-such-host.invalid"), 300);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(result, QStringLiteral("0"));
    }

    void hexCh1_userClickEmptiesTheKeyAndSetsTheMode() {
        TCatalogueFixture f;
        f.Identify("Dev: N05");
        // The model that shows the SIA-IP group; 019 is read as the key, and 074 as flags in which
        // 00000100 selects hex below.
        f.Read(Items({"019=secret", "074=00000000"}));
        TMaskEdit* key = f.Rep()->EncryptionKeyEdt();
        QCOMPARE(key->text(), QStringLiteral("secret"));
        // Text mode: up to 16 characters of any kind, kept in the case typed.
        QCOMPARE(TypingLimit(key), 16);
        QCOMPARE(key->Mask(), QStringLiteral(".{0,16}"));
        QVERIFY(!key->UpperCase());
        // Clicking the hex box empties the key, allows 32 hex digits and turns letters to upper
        // case.
        f.Rep()->hexCh1()->click();
        QCOMPARE(key->text(), QString());
        QCOMPARE(TypingLimit(key), 32);
        QCOMPARE(key->Mask(), QStringLiteral("[0-9a-fA-F]{0,32}"));
        QVERIFY(key->UpperCase());
        // Non-hex characters are dropped and letters are raised: "ab-x9" becomes "AB9".
        QTest::keyClicks(key, QStringLiteral("ab-x9"));
        QCOMPARE(key->text(), QStringLiteral("AB9"));
        // Read again: the flag sets the mode and the key read is kept.
        f.Read(Items({"019=0a1b", "074=00000100"}));
        // The flag in 074 selects hex mode, but the key read keeps its lower-case letters.
        QCOMPARE(key->text(), QStringLiteral("0a1b"));
        QVERIFY(key->UpperCase());
    }

    void cidPingChk_enablesTheTestEventFields() {
        TCatalogueFixture f;
        f.Identify("Dev: N05");
        // The test event fields stay disabled until a read sets 074.
        QVERIFY(!f.Enabled("cidCodeEdt"));
        f.Read(Items({"074=00000010"}));
        for (const char* name : {"cidCodeEdt", "cidGroupEdt", "cidZoneEdt"})
            QVERIFY2(f.Enabled(QString::fromLatin1(name)), name);
        // Clicking the box unchecks it and disables the zone again.
        f.Rep()->cidPingChk()->click();
        QVERIFY(!f.Enabled("cidZoneEdt"));
    }

    void gprsPing_keptOnTensOfSeconds_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("shown");
        // Typed values go to a ten, and a value ending in 5 goes to the even ten: 35 and 45 both
        // to 40, 55 to 60.
        QTest::newRow("35 left") << "35" << 0 << 40;
        QTest::newRow("45 left") << "45" << 0 << 40;
        QTest::newRow("55 left") << "55" << 0 << 60;
        // A value below the lowest bound is raised to 30.
        QTest::newRow("below the bounds left") << "12" << 0 << 30;
        // 1800 is the top, so a step up stays there; a step from the typed 35 lands on 40, and a
        // step down from 300 goes ten lower, to 290.
        QTest::newRow("up at 1800 stays") << "1800" << 1 << 1800;
        QTest::newRow("up from 35") << "35" << 1 << 40;
        QTest::newRow("down from 300") << "300" << -1 << 290;
    }
    void gprsPing_keptOnTensOfSeconds() {
        QFETCH(QString, typed);
        QFETCH(int, step);
        QFETCH(int, shown);
        TCatalogueFixture f;
        TSpinEdit* spin = f.Main()->GPRSPingTimeSpn();
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // A step reacts at once; without one, editingFinished stands in for leaving the field.
        if (step != 0)
            spin->stepBy(step);
        else
            emit spin->editingFinished();
        QCOMPARE(spin->Value(), shown);
    }

    void telephoneFields_takeDigitsAndALeadingPlusOnly() {
        TCatalogueFixture f;
        for (TKeyFilterEdit* edit : {f.Rep()->Tel1Edt(), f.Rep()->Tel2Spn(), f.Rep()->SecondBackupTelEdt()}) {
            // The fields are enabled first, because the channel rules may leave them disabled and
            // a disabled edit takes no keys.
            edit->setEnabled(true);
            // Letters, spaces and any "+" after the first character are dropped: "+37a0+6 1"
            // becomes "+37061".
            QTest::keyClicks(edit, QStringLiteral("+37a0+6 1"));
            QCOMPARE(edit->text(), QStringLiteral("+37061"));
        }
        for (TNextGrid* grid : {f.Sms()->PhoneNamesGrd(), f.Settings()->CMSPhonesGrd()}) {
            QVERIFY(grid->KeyFilter());
            // With the same first argument, the grid filter lets "+" through when the third
            // argument is 0 but not when it is 2, never lets a letter through, and lets backspace
            // (character 8) through.
            QVERIFY(grid->KeyFilter()(1, QLatin1Char('+'), 0));
            QVERIFY(!grid->KeyFilter()(1, QLatin1Char('+'), 2));
            QVERIFY(!grid->KeyFilter()(1, QLatin1Char('x'), 0));
            QVERIFY(grid->KeyFilter()(1, QChar(8), 3));
        }
    }

private:
    std::unique_ptr<TempSettings> m_settings;
};

// Creates the test object on the heap for a test runner to execute.
QObject* NewTestChannels() {
    return new TestChannels;
}

#include "tst_channels.moc"
