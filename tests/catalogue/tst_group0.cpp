// The general group: item encodings, the reader (received lists into the
// controls), the builder (controls into the list) and the round trip of the
// emulator's configurations.
#include "CatalogueFixture.h"
#include "DeviceEmulator.h"
#include "IntEdit.h"
#include "ItemEncoding.h"

#include <QTest>

// Declared as a metatype so that QTest::addColumn and QFETCH can carry EmulatorFamily values in
// data rows.
Q_DECLARE_METATYPE(EmulatorFamily)

namespace {
// Model identification texts handed to Identify, as a device names itself. The reader and the
// builder choose their items by these texts.
const QString kN20 = QStringLiteral("Dev: N20");
const QString kN20D = QStringLiteral("Dev: N20D");
const QString kN05 = QStringLiteral("Dev: N05");
const QString kNF20 = QStringLiteral("Dev: NF20");
const QString kN3 = QStringLiteral("Dev: N3");
} // namespace

class TestGroup0 : public QObject {
    Q_OBJECT
private slots:
    // The width column is used only by FixWidth and HexNumber and is 0 elsewhere. Worked:
    // ReadHexNumber of "1A2B" is 1*4096 + 10*256 + 2*16 + 11 = 6699. HexNumber of 74565, which is
    // hexadecimal 12345, needs five digits and gets them, because the width is only a minimum.
    void encodings_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("output");
        QTest::newRow("FixWidth pads with zeros") << "FixWidth" << "7" << 4 << "0007";
        QTest::newRow("FixWidth cuts to the first characters") << "FixWidth" << "12345678" << 4 << "1234";
        QTest::newRow("FixWidth of empty text") << "FixWidth" << "" << 3 << "000";
        QTest::newRow("StripPlus drops a leading plus") << "StripPlus" << "+123" << 0 << "123";
        QTest::newRow("StripPlus keeps a plus inside") << "StripPlus" << "1+23" << 0 << "1+23";
        QTest::newRow("StripPlus drops one plus only") << "StripPlus" << "++1" << 0 << "+1";
        QTest::newRow("decimal number") << "ReadNumber" << "0180" << 0 << "180";
        QTest::newRow("decimal with a sign is no number") << "ReadNumber" << "-5" << 0 << "0";
        QTest::newRow("decimal with a space is no number") << "ReadNumber" << " 5" << 0 << "0";
        // 99999999999 exceeds an int, so ReadNumber gives 0, like any text that is not plain
        // digits.
        QTest::newRow("decimal beyond an int is no number") << "ReadNumber" << "99999999999" << 0 << "0";
        QTest::newRow("empty decimal") << "ReadNumber" << "" << 0 << "0";
        QTest::newRow("hexadecimal upper") << "ReadHexNumber" << "1A2B" << 0 << "6699";
        QTest::newRow("hexadecimal lower") << "ReadHexNumber" << "ff" << 0 << "255";
        QTest::newRow("hexadecimal with other letters") << "ReadHexNumber" << "1G" << 0 << "0";
        QTest::newRow("hex of 255 in four digits") << "HexNumber" << "255" << 4 << "00FF";
        QTest::newRow("hex longer than four digits") << "HexNumber" << "74565" << 4 << "12345";
        // RoundToTens rounds a half to the even ten: 35 becomes 40, 45 becomes 40, 55 becomes 60
        // and 1795 becomes 1800. 44 becomes 40 by ordinary rounding.
        QTest::newRow("35 s rounds to 40") << "RoundToTens" << "35" << 0 << "40";
        QTest::newRow("45 s rounds to 40") << "RoundToTens" << "45" << 0 << "40";
        QTest::newRow("55 s rounds to 60") << "RoundToTens" << "55" << 0 << "60";
        QTest::newRow("1795 s rounds to 1800") << "RoundToTens" << "1795" << 0 << "1800";
        QTest::newRow("44 s rounds to 40") << "RoundToTens" << "44" << 0 << "40";
    }
    void encodings() {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(int, width);
        QFETCH(QString, output);
        // Inputs are passed as std::string, the type the encoding functions take. HexNumber reads
        // its input as a long long and RoundToTens as an int. An unknown function name leaves out
        // empty, so the compare fails.
        const std::string in = input.toStdString();
        std::string out;
        if (function == QLatin1String("FixWidth"))
            out = FixWidth(in, width);
        else if (function == QLatin1String("StripPlus"))
            out = StripPlus(in);
        else if (function == QLatin1String("ReadNumber"))
            out = std::to_string(ReadNumber(in));
        else if (function == QLatin1String("ReadHexNumber"))
            out = std::to_string(ReadHexNumber(in));
        else if (function == QLatin1String("HexNumber"))
            out = HexNumber(std::stoll(in), width);
        else if (function == QLatin1String("RoundToTens"))
            out = std::to_string(RoundToTens(std::stoi(in)));
        QCOMPARE(QString::fromStdString(out), output);
    }

    // Received lists through DispatchReply: what the controls show afterwards.
    void read_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("fullAccess");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("identity items") << kN20 << true << QStringList{"001=SN9", "003=3569"}
                                        << QStringList{"StatusSNPanel=SN9", "StatusImeiPanel=IMEI: 3569"};
        // A group 0 reply that carries id 300 or unknown ids must not fill group 3 controls or the
        // phone grid.
        QTest::newRow("group 3 items and unknown ids in a group 0 list are skipped")
            << kN20 << true << QStringList{"010=00FF", "300=Name", "038=x", "099=y", "084=9"}
            << QStringList{"AccountNrEdt=FF", "APNedt=", "CMSPhonesGrd[3,1]="};
        QTest::newRow("account read as hexadecimal") << kN20 << true << QStringList{"010=1a2b"}
                                                     << QStringList{"AccountNrEdt=1A2B", "HexChk=1"};
        QTest::newRow("account not a number") << kN20 << true << QStringList{"010=12X4"}
                                              << QStringList{"AccountNrEdt=0"};
        QTest::newRow("access code of six with full access") << kN20 << true << QStringList{"012=123400"}
                                                             << QStringList{"AccessCodeEdt=123400"};
        // With user access, only the first four digits of a six-digit access code are shown.
        QTest::newRow("access code of six with user access") << kN20 << false << QStringList{"012=123400"}
                                                             << QStringList{"AccessCodeEdt=1234"};
        QTest::newRow("SIM PIN and second code as received")
            << kN20 << true << QStringList{"011=12345678", "028=98"}
            << QStringList{"SimCardPinEdt=12345678", "AccessCode2Edt=98"};
        QTest::newRow("GPRS ping 000 unchecks") << kN20 << true << QStringList{"014=000"}
                                                << QStringList{"GPRSPingTimeSpn=0", "GPRSPingTimeChk=0"};
        // Ping periods are received in tens of seconds. 018 becomes 180 s, 000 becomes 0 with the
        // check box cleared, and 999 becomes 9990 even though that lies beyond the spin box's
        // bounds.
        QTest::newRow("GPRS ping 018 is 180 s") << kN20 << true << QStringList{"014=018"}
                                                << QStringList{"GPRSPingTimeSpn=180", "GPRSPingTimeChk=1"};
        QTest::newRow("GPRS ping above the bounds kept") << kN20 << true << QStringList{"014=999"}
                                                         << QStringList{"GPRSPingTimeSpn=9990"};
        QTest::newRow("SMS ping of N20") << kN20 << true << QStringList{"015=005"}
                                         << QStringList{"SMSPingTimeSpn=5", "SMSPingTimeChk=1"};
        // Models that ignore item 015 keep the defaults, 30 and unchecked.
        QTest::newRow("SMS ping ignored for N05") << kN05 << true << QStringList{"015=005"}
                                                  << QStringList{"SMSPingTimeSpn=30", "SMSPingTimeChk=0"};
        QTest::newRow("SMS ping ignored for NF20") << kNF20 << true << QStringList{"015=005"}
                                                   << QStringList{"SMSPingTimeSpn=30"};
        QTest::newRow("test period and DATA ping") << kN20 << true << QStringList{"016=12", "023=000"}
                                                   << QStringList{"TestTimeSpn=12", "TestTimeChk=1",
                                                                  "DataPingTimeSpn=0", "DATAPingTimeChk=0"};
        QTest::newRow("SMS mode switch-over") << kN20 << true << QStringList{"017=05"}
                                              << QStringList{"SMSmodeAfterSpn=5"};
        QTest::newRow("SMS mode switch-over not a number") << kN20 << true << QStringList{"017=x"}
                                                           << QStringList{"SMSmodeAfterSpn=0"};
        // Item 022 is in tens of seconds too, so 180 becomes 1800.
        QTest::newRow("return to primary in tens of seconds") << kN20 << true << QStringList{"022=180"}
                                                              << QStringList{"ReturnToPrimaryAfterEdt=1800"};
        QTest::newRow("receiver key longer than its field is kept")
            << kN20 << true << QStringList{"019=1234567"} << QStringList{"EncryptionKeySpn=1234567"};
        QTest::newRow("IN1 and PGM by code") << kN20 << true << QStringList{"024=02", "025=04"}
                                             << QStringList{"In1Cmb=IN1backup", "PGMCmb=PGMlostBoth"};
        // An IN1 code with no entry leaves the earlier choice, here IN1backup from code 02.
        QTest::newRow("IN1 unknown code keeps the selection")
            << kN20 << true << QStringList{"024=02", "024=09"} << QStringList{"In1Cmb=IN1backup"};
        QTest::newRow("SMS type 02") << kN20 << true << QStringList{"027=02"} << QStringList{"SendSMSTypeCmb=All"};
        QTest::newRow("SMS type 0A selects nothing") << kN20 << true << QStringList{"027=01", "027=0A"}
                                                     << QStringList{"SendSMSTypeCmb=<none>"};
        // The second, third and fourth characters of the user rights set the three boxes, so
        // "0101" gives 1, 0, 1. The next row shows that "00" changes only the box its second
        // character reaches.
        QTest::newRow("user rights") << kN20 << true << QStringList{"029=0101"}
                                     << QStringList{"TextSMSReportingChk=1", "SIMcardPINchk=0", "AccountChk=1"};
        QTest::newRow("user rights shorter than four set what they hold")
            << kN20 << true << QStringList{"029=0111", "029=00"}
            << QStringList{"TextSMSReportingChk=0", "SIMcardPINchk=1", "AccountChk=1"};
        QTest::newRow("access point and servers")
            << kN20 << true
            << QStringList{"030=apn", "031=u", "032=p", "033=1.1.1.1", "034=2.2.2.2", "040=srv", "041=05000",
                           "042=+3706", "050=srv2", "051=x", "052=123", "060=456"}
            << QStringList{"APNedt=apn", "UserEdt=u", "PasswordEdt=p", "DNS1Edt=1.1.1.1", "DNS2Edt=2.2.2.2",
                           "ServerIPaddress1Edt=srv", "PortSpn=5000", "Tel1Edt=+3706", "ServerIPAddress2Edt=srv2",
                           "PortSp1=0", "Tel2Spn=123", "SecondBackupTelEdt=456"};
        QTest::newRow("SIM 2 access point on N20D") << kN20D << true << QStringList{"035=a2", "036=u2", "037=p2"}
                                                    << QStringList{"apnEd2=a2", "userEd2=u2", "passwordEd2=p2"};
        QTest::newRow("SIM 2 access point ignored on N20") << kN20 << true << QStringList{"035=a2"}
                                                           << QStringList{"apnEd2="};
        QTest::newRow("second backup telephone ignored on N05") << kN05 << true << QStringList{"060=456"}
                                                                << QStringList{"SecondBackupTelEdt="};
        // Item 070 means the SIA-IP receiver on N05, the panel number on NF20, and nothing on N20.
        QTest::newRow("070 is the SIA-IP receiver on N05") << kN05 << true << QStringList{"070=00AB12"}
                                                           << QStringList{"receiverNumberEdt=00AB12", "panelNrEdt=1"};
        QTest::newRow("070 is the panel number on NF20") << kNF20 << true << QStringList{"070=17"}
                                                         << QStringList{"receiverNumberEdt=", "panelNrEdt=17"};
        QTest::newRow("070 ignored on N20") << kN20 << true << QStringList{"070=17"}
                                            << QStringList{"receiverNumberEdt=", "panelNrEdt=1"};
        QTest::newRow("SIA-IP items ignored on N20") << kN20 << true
                                                     << QStringList{"071=12", "072=34", "073=111222333", "074=111"}
                                                     << QStringList{"accountPrefixEdt=", "moduleIdEdt=",
                                                                    "cidCodeEdt=", "hexCh1=0", "cidPingChk=0"};
        // The Contact ID test event skips its first character, then takes three for the code, two
        // for the group and three for the zone, so "111222333" gives 112, 22 and 333. Only a value
        // of nine characters is read.
        QTest::newRow("Contact ID test event of nine") << kN05 << true << QStringList{"073=111222333"}
                                                       << QStringList{"cidCodeEdt=112", "cidGroupEdt=22",
                                                                      "cidZoneEdt=333"};
        QTest::newRow("Contact ID test event of eight ignored")
            << kN05 << true << QStringList{"073=11122233"} << QStringList{"cidCodeEdt=", "cidZoneEdt="};
        QTest::newRow("SIA-IP flags") << kN05 << true << QStringList{"074=00000101"}
                                      << QStringList{"hexCh1=1", "cidPingChk=0", "encryptionEnabledChk=1"};
        // A two-character flags value sets all three boxes, while a one-character value sets none.
        QTest::newRow("SIA-IP flags of two") << kN05 << true << QStringList{"074=00000111", "074=10"}
                                             << QStringList{"hexCh1=0", "cidPingChk=1", "encryptionEnabledChk=0"};
        QTest::newRow("SIA-IP flags of one ignored") << kN05 << true << QStringList{"074=00000111", "074=0"}
                                                     << QStringList{"hexCh1=1", "cidPingChk=1",
                                                                    "encryptionEnabledChk=1"};
        QTest::newRow("SIA-IP key of 32 kept in hexadecimal mode")
            << kN05 << true << QStringList{"019=0123456789ABCDEF0123456789ABCDEF", "074=00000100"}
            << QStringList{"EncryptionKeyEdt=0123456789ABCDEF0123456789ABCDEF"};
        QTest::newRow("SIA-IP key of 32 kept in text mode")
            << kN05 << true << QStringList{"019=0123456789ABCDEF0123456789ABCDEF", "074=00000000"}
            << QStringList{"EncryptionKeyEdt=0123456789ABCDEF0123456789ABCDEF"};
        // A hexadecimal key shows as upper-case text, yet a key read later in text mode keeps its
        // own case.
        QTest::newRow("a text key after a hexadecimal one keeps its case")
            << kN05 << true << QStringList{"019=00aa", "074=00000100", "019=secret", "074=00000000"}
            << QStringList{"EncryptionKeyEdt=secret", "hexCh1=0"};
        QTest::newRow("upper-case fields keep received lower case")
            << kN05 << true << QStringList{"070=00ab12", "071=abc", "073=1a2b3c4d5"}
            << QStringList{"receiverNumberEdt=00ab12", "accountPrefixEdt=abc", "cidCodeEdt=a2b"};
        QTest::newRow("telephones by row") << kN20 << true
                                           << QStringList{"080=+123", "083=4", "090=5", "093=6"}
                                           << QStringList{"CMSPhonesGrd[0,1]=+123", "CMSPhonesGrd[3,1]=4",
                                                          "PhoneNamesGrd[0,1]=5", "PhoneNamesGrd[3,1]=6"};
        QTest::newRow("event classes of T1") << kN20 << true << QStringList{"094=1010"}
                                             << QStringList{"EventsSelectionGrd[0,1]=1", "EventsSelectionGrd[1,1]=0",
                                                            "EventsSelectionGrd[2,1]=1",
                                                            "EventsSelectionGrd[3,1]=0"};
        // T1 to T4 are columns 1 to 4 of the events grid. Item 097 with "10101" fills only four
        // rows, and the other columns stay 0.
        QTest::newRow("event classes of T4 use four characters")
            << kN20 << true << QStringList{"097=10101"}
            << QStringList{"EventsSelectionGrd[0,4]=1", "EventsSelectionGrd[3,4]=0", "EventsSelectionGrd[0,1]=0"};
        // A version reply between telephone items must not reset the grids, so rows 0 and 1 and
        // the T1 name in column 0 remain.
        QTest::newRow("a version keeps what the telephone grids hold")
            << kN20 << true << QStringList{"090=111", "002=Ver: 1.27", "091=222"}
            << QStringList{"PhoneNamesGrd[0,1]=111", "PhoneNamesGrd[1,1]=222", "PhoneNamesGrd[0,0]=T1",
                           "StatusVerPanel=Ver: 1.27"};
    }
    void read() {
        QFETCH(QString, model);
        QFETCH(bool, fullAccess);
        QFETCH(QStringList, items);
        QFETCH(QStringList, shown);
        // Each row starts a fresh fixture, identifies the model, reads the items, and compares
        // only the listed controls.
        TCatalogueFixture f;
        f.fullAccess = fullAccess;
        f.Identify(model.toStdString());
        f.Read(Items(items));
        f.Expect(shown);
    }

    void read_listCodesWaitForTheirLists() {
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        // Items 013, 018 and 026 select entries of lists that arrive later, so their codes are
        // only kept as pending.
        f.Read(Items({"013=02", "018=83", "026=07"}));
        QCOMPARE(f.catalogue.PendingPanelTypeCode(), std::string("02"));
        QCOMPARE(f.catalogue.PendingProtocolCode(), std::string("83"));
        QCOMPARE(f.catalogue.PendingSmsLanguageCode(), std::string("07"));
        // Nothing to select before the lists arrive: the builder writes "00".
        const TPacketDataArray built = f.Build();
        QCOMPARE(ValueOf(built, "013"), QStringLiteral("00"));
        QCOMPARE(ValueOf(built, "018"), QStringLiteral("00"));
        QCOMPARE(ValueOf(built, "026"), QStringLiteral("00"));
        // Once the lists arrive, the pending codes select their entries and the builder writes
        // them back.
        f.DeliverLists();
        QCOMPARE(ValueOf(f.Build(), "013"), QStringLiteral("02"));
        QCOMPARE(ValueOf(f.Build(), "018"), QStringLiteral("83"));
        // A settings file's language waits for the device's list: the
        // selection, and so the built value, stays.
        f.Sms()->SMSlanguageCmb()->setCurrentIndex(1);
        f.Read(Items({"026=01"}));
        QCOMPARE(ValueOf(f.Build(), "026"), QStringLiteral("02"));
        QCOMPARE(f.catalogue.PendingSmsLanguageCode(), std::string("01"));
    }

    void dispatch_showsTheAccountInHexadecimalAgainAfterEveryReply_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty group reply") << "F3" << QStringList{};
        QTest::newRow("group 1 reply") << "F3" << QStringList{"100=Name"};
        QTest::newRow("other command") << "F5" << QStringList{"010=0010"};
    }
    void dispatch_showsTheAccountInHexadecimalAgainAfterEveryReply() {
        QFETCH(QString, command);
        QFETCH(QStringList, items);
        TCatalogueFixture f;
        f.Read(Items({"010=00FF"}));
        // With hexadecimal display off, 00FF shows as decimal 255. The reply must bring back FF.
        f.Main()->HexChk()->setChecked(false);
        f.Expect({"AccountNrEdt=255"});
        f.catalogue.DispatchReply(command.toStdString(), Items(items));
        f.Expect({"HexChk=1", "AccountNrEdt=FF"});
    }

    // Controls set as the user leaves them, then what the builder writes.
    void build_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("written");
        // With no model and no items, the builder writes the values of an empty window, such as
        // account FFFF and GPRS ping 003.
        QTest::newRow("defaults of a new window")
            << "" << QStringList{} << QStringList{}
            << QStringList{"010=FFFF", "011=0000", "012=0000", "013=00", "014=003", "015=000", "016=00", "017=03",
                           "018=00", "020=00000000", "022=000", "023=000", "041=0", "094=0000"};
        QTest::newRow("access code of six written as its first four")
            << kN20 << QStringList{"012=123400"} << QStringList{} << QStringList{"012=1234"};
        // The SIM PIN keeps its first four digits, so "12345678" becomes "1234". The second code
        // is padded to four, so "7" becomes "0007".
        QTest::newRow("SIM PIN of eight and of one")
            << kN20 << QStringList{"011=12345678", "028=7"} << QStringList{} << QStringList{"011=1234", "028=0007"};
        QTest::newRow("GPRS ping 000 stays 000") << kN20 << QStringList{"014=000"} << QStringList{}
                                                 << QStringList{"014=000"};
        // 1800 s is written as 180 tens. Unchecking the box writes 000 whatever the spin box
        // holds.
        QTest::newRow("GPRS ping 1800 checked") << kN20 << QStringList{} << QStringList{"GPRSPingTimeSpn=1800"}
                                                << QStringList{"014=180"};
        QTest::newRow("GPRS ping unchecked writes zeros")
            << kN20 << QStringList{} << QStringList{"GPRSPingTimeSpn=1800", "GPRSPingTimeChk=0"}
            << QStringList{"014=000"};
        QTest::newRow("switched periods") << kN20 << QStringList{}
                                          << QStringList{"SMSPingTimeChk=1", "SMSPingTimeSpn=45", "TestTimeChk=1",
                                                         "TestTimeSpn=6", "DATAPingTimeChk=1",
                                                         "DataPingTimeSpn=120"}
                                          << QStringList{"015=045", "016=06", "023=120"};
        // Unlike RoundToTens, item 022 drops the remainder, so 1795 becomes 179.
        QTest::newRow("return to primary drops the remainder")
            << kN20 << QStringList{} << QStringList{"ReturnToPrimaryAfterEdt=1795"} << QStringList{"022=179"};
        QTest::newRow("account 1A2B back as read") << kN20 << QStringList{"010=1a2b"} << QStringList{}
                                                   << QStringList{"010=1A2B"};
        // Decimal 255 with hexadecimal display off is written as four hexadecimal digits, 00FF.
        QTest::newRow("account 255 in four hexadecimal digits")
            << kN20 << QStringList{} << QStringList{"HexChk=0", "AccountNrEdt=255"} << QStringList{"010=00FF"};
        QTest::newRow("SMS type 0A written 00") << kN20 << QStringList{"027=0A"} << QStringList{}
                                                << QStringList{"027=00"};
        QTest::newRow("SMS type All") << kN20 << QStringList{"027=02"} << QStringList{} << QStringList{"027=02"};
        // Telephone grid cells are written without a leading plus, while the edit of item 042
        // keeps it.
        QTest::newRow("telephone cells lose a leading plus, edits keep it")
            << kN20 << QStringList{"080=+123", "092=+9", "042=+123"} << QStringList{}
            << QStringList{"080=123", "092=9", "042=+123"};
        // An event class value longer than four characters is cut to four. Item 095, which was not
        // received, is written as 0000.
        QTest::newRow("event classes") << kN20 << QStringList{"094=10101", "096=0110"} << QStringList{}
                                       << QStringList{"094=1010", "095=0000", "096=0110"};
        // The first character of the user rights is written as 0, so "1101" becomes "0101".
        QTest::newRow("user rights flags after a zero") << kN20 << QStringList{"029=1101"} << QStringList{}
                                                        << QStringList{"029=0101"};
        // Flags "11111101" come back as "00000101". Item 073 keeps its leading character, code and
        // group, and takes zone 7 as 007.
        QTest::newRow("SIA-IP items of N05")
            << kN05 << QStringList{"073=111222333", "074=11111101"}
            << QStringList{"receiverNumberEdt=AB", "cidZoneEdt=7"}
            << QStringList{"070=AB", "073=111222007", "074=00000101"};
        QTest::newRow("Contact ID fields padded") << kN05 << QStringList{}
                                                  << QStringList{"cidCodeEdt=1", "cidGroupEdt=", "cidZoneEdt=A"}
                                                  << QStringList{"073=10010000A"};
        // On N05, item 019 comes from the SIA-IP key, so the spin box set to 999 is not written.
        QTest::newRow("receiver key of N05 from the SIA-IP group")
            << kN05 << QStringList{"019=ABCD"} << QStringList{"EncryptionKeySpn=999"} << QStringList{"019=ABCD"};
        QTest::newRow("panel number of NF20") << kNF20 << QStringList{"070=0012"} << QStringList{}
                                              << QStringList{"070=0012"};
    }
    void build() {
        QFETCH(QString, model);
        QFETCH(QStringList, items);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, written);
        TCatalogueFixture f;
        // An empty model leaves the fixture unidentified, as in a new window.
        if (!model.isEmpty())
            f.Identify(model.toStdString());
        f.Read(Items(items));
        // Set changes the controls after reading, as the user leaves them. Only the ids listed in
        // written are compared.
        f.Set(settings);
        const TPacketDataArray built = f.Build();
        for (const TPacketData& expected : Items(written))
            QCOMPARE(ValueOf(built, expected.Id), TextCodec::toQString(expected.Value));
    }

    void build_secondBackupTelephoneIsEmptyWithProtocol83() {
        TCatalogueFixture f;
        f.Identify("Dev: N20");
        f.Read(Items({"018=83", "060=456"}));
        // Before the protocol list arrives, code 83 is only pending, so item 060 is still written.
        QCOMPARE(ValueOf(f.Build(), "060"), QStringLiteral("456")); // no protocol list yet
        f.DeliverLists();
        // Once 83 is selected, the builder writes 060 empty while the edit still holds 456.
        QCOMPARE(ValueOf(f.Build(), "060"), QString());
        QCOMPARE(f.State("SecondBackupTelEdt"), QStringLiteral("456"));
    }

    // Which items the builder writes, in which order, for each model and version.
    void build_itemsOfEachModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("ids");
        // The ids are listed in the order the builder writes them, so a missing or moved item
        // fails the compare.
        const QString head = "010 011 012 013 014 015 016 017 018 019 020 021 022 023";
        const QString phones = "080 081 082 083 090 091 092 093 094 095 096 097";
        const QString servers = "040 041 042 050 051 052";
        QTest::newRow("N20 1.27") << kN20 << "Ver: 1.27"
                                  << head + " 024 025 026 027 028 029 030 031 032 033 034 " + servers + " 060 " +
                                         phones;
        QTest::newRow("N20 1.21 has no IN1, PGM and SMS settings")
            << kN20 << "Ver: 1.21" << head + " 028 029 030 031 032 033 034 " + servers + " 060 " + phones;
        // Versions compare like decimal fractions: 1.100 comes before 1.22, so it gets the items
        // of 1.21, and 1.3 below comes after 1.27.
        QTest::newRow("N20 1.100 sorts before 1.22")
            << kN20 << "Ver: 1.100" << head + " 028 029 030 031 032 033 034 " + servers + " 060 " + phones;
        QTest::newRow("N20D has the SIM 2 access point")
            << kN20D << "Ver: 1.27"
            << head + " 024 025 026 027 028 029 030 031 032 033 034 035 036 037 " + servers + " 060 " + phones;
        // QString(head) makes a copy because remove works in place and head is const. Item 015 is
        // dropped for NF20.
        QTest::newRow("NF20 without SMS ping, with its panel number")
            << kNF20 << "Ver: 1.27"
            << QString(head).remove(" 015") + " 024 025 026 027 028 029 030 031 032 033 034 " + servers +
                   " 060 070 " + phones;
        QTest::newRow("N05 with its SIA-IP items")
            << kN05 << "Ver: 1.22"
            << QString(head).remove(" 015") + " 024 025 026 027 028 029 030 031 032 033 034 " + servers +
                   " 070 071 072 073 074 " + phones;
        QTest::newRow("N3 before 1.27") << kN3 << "Ver: 1.22"
                                        << head + " 024 025 026 027 030 031 032 033 034 " + servers + " " + phones;
        // Version 1.3 counts as 1.27 or later, so N32 writes 060.
        QTest::newRow("N32 from 1.27 writes the second backup telephone")
            << "Dev: N32" << "Ver: 1.3"
            << head + " 024 025 026 027 030 031 032 033 034 " + servers + " 060 " + phones;
        // An unknown model gets the common items, without 028, 029 and 060.
        QTest::newRow("unknown model") << "Dev: X9" << "Ver: 1.27"
                                       << head + " 024 025 026 027 030 031 032 033 034 " + servers + " " + phones;
    }
    void build_itemsOfEachModel() {
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(QString, ids);
        TCatalogueFixture f;
        f.Identify(model.toStdString(), version.toStdString());
        // The ids are joined with spaces and compared as one string, so their order counts.
        QCOMPARE(Ids(f.Build()).join(QLatin1Char(' ')), ids);
    }

    // A device's configuration read and written back unchanged: the same items
    // with the same values in the same order, for the emulator's configuration
    // of every family.
    void emulatorConfiguration_writtenBackUnchanged_data() {
        QTest::addColumn<EmulatorFamily>("family");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("N20") << EmulatorFamily::N20 << ""
                             << QStringList{"ReportingPrimaryCmb=GPRS", "ReportingBackupCmb=SMS", "PortSpn=5000",
                                            "GPRSPingTimeSpn=300", "In1Cmb=IN1std"};
        QTest::newRow("N20 before 1.22") << EmulatorFamily::N20 << "Ver: 1.21" << QStringList{"In1Cmb=<none>"};
        QTest::newRow("N20D") << EmulatorFamily::N20D << ""
                              << QStringList{"ReportingPrimaryCmb=GPRS_SIM1", "ReportingBackupCmb=SMS_SIM1",
                                             "apnEd2=internet2"};
        QTest::newRow("N20_3G") << EmulatorFamily::N20_3G << ""
                                << QStringList{"ReportingPrimaryCmb=3G", "ReportingBackupCmb=SMS"};
        QTest::newRow("NF20") << EmulatorFamily::NF20 << ""
                              << QStringList{"ReportingBackupCmb=DATA", "panelNrEdt=1"};
        QTest::newRow("N20F") << EmulatorFamily::N20F << "" << QStringList{"ReportingPrimaryCmb=GPRS"};
        QTest::newRow("N05") << EmulatorFamily::N05 << ""
                             << QStringList{"ReportingBackupCmb=DATA", "EncryptionKeyEdt=0123456789ABCDEF",
                                            "hexCh1=1", "cidCodeEdt=602", "moduleIdEdt=00000000000000A1"};
        QTest::newRow("N3 1.22") << EmulatorFamily::N3 << "" << QStringList{"ReportingPrimaryCmb=GPRS"};
        QTest::newRow("N3 1.27") << EmulatorFamily::N3 << "Ver: 1.27" << QStringList{"SecondBackupTelEdt=37060000003"};
    }
    void emulatorConfiguration_writtenBackUnchanged() {
        QFETCH(EmulatorFamily, family);
        QFETCH(QString, version);
        QFETCH(QStringList, shown);
        DeviceEmulator device(family);
        // setVersion and then restoreFactory, so the factory configuration matches that version.
        // An empty version keeps the emulator's own.
        if (!version.isEmpty()) {
            device.setVersion(version.toStdString());
            device.restoreFactory();
        }
        TCatalogueFixture f;
        // Identifies with the emulator's own model text and version, so the reader and builder
        // choose the same items it sends.
        f.Identify(device.modelText(), device.version());
        const TPacketDataArray received = device.group(0);
        f.Read(received);
        // Lists are delivered before the checks, so list-backed combo boxes show their choices and
        // the builder writes their codes.
        f.DeliverLists();
        f.Expect(shown);
        const TPacketDataArray built = f.Build();
        // Requires the same ids in the same order, then each value equal.
        QCOMPARE(Ids(built), Ids(received));
        for (const TPacketData& item : received)
            QCOMPARE(ValueOf(built, item.Id), TextCodec::toQString(item.Value));
    }
};

// Made without a parent, so whoever runs the test deletes it.
QObject* NewTestGroup0() {
    return new TestGroup0;
}

#include "tst_group0.moc"
