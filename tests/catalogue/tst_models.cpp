// What each device model, firmware version and access level offers: controls
// shown, hidden, enabled and disabled, the rows of the grids, the entries of the
// input and output lists and the items of the general group written; and the
// order in which the model adaptation, the channel lists and the access level
// override one another.
#include "CatalogueFixture.h"
#include "IntEdit.h"
#include "NamesGroups.h"
#include "NamesPanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

namespace {

// Controls that come and go together, by the names the table below uses.
const QMap<QString, QStringList>& Bundles() {
    static const QMap<QString, QStringList> bundles{
        {"code1", {"AccessCode1Lab", "AccessCodeEdt", "Digits4Lab"}},
        {"code2", {"AccessCode2Lab", "AccessCode2Edt", "Digits4La1"}},
        {"rights", {"NoLangUserRightsPnl"}},
        {"pings", {"GPRSPingTimeChk", "GPRSPingTimeSpn", "sLab", "DATAPingTimeChk", "DataPingTimeSpn", "minLb1"}},
        {"smsPing", {"SMSPingTimeChk", "SMSPingTimeSpn", "minLab"}},
        {"test", {"TestTimeChk", "TestTimeSpn", "hLab"}},
        {"cmsPhones", {"WirelessProgrammingPhonesLab", "CMSPhonesGrd", "PhoneNumberRemarkLb1"}},
        {"timing",
         {"ReturnToPrimaryAfterLab", "ReturnToPrimaryAfterEdt", "sLb1", "SMSModeAfterLab", "SMSmodeAfterSpn",
          "timesLab"}},
        {"account", {"AccountLab", "AccountNrEdt"}},
        {"pin", {"SimCardPINLab", "SimCardPinEdt"}},
        {"panelNr", {"panelNrLab", "panelNrEdt", "digits4la2"}},
        {"smsSettings", {"SMSlanguageLab", "SMSlanguageCmb", "SendSMSLab", "SendSMSTypeCmb"}},
        {"io", {"In1Lab", "In1Cmb", "PGMLab", "PGMCmb"}},
        {"tel3", {"NoLangGroupBox5"}},
        {"sim2", {"NoLangSIM2Pnl"}},
        {"key", {"EncryptionKeyLab", "EncryptionKeySpn"}},
        {"siaIp", {"siaIpSettingsGrp"}},
    };
    return bundles;
}

// The controls whose enabled state the access level decides.
const QStringList kEnableControls{"AccountLab", "AccountNrEdt", "SimCardPINLab", "SimCardPinEdt"};

// Items of the general group as the builder writes them, in pieces.
const QString kHead = "010 011 012 013 014 015 016 017 018 019 020 021 022 023";
const QString kHeadNoSmsPing = "010 011 012 013 014 016 017 018 019 020 021 022 023";
const QString k122 = " 024 025 026 027";
const QString kCodes2 = " 028 029";
const QString kApn = " 030 031 032 033 034";
const QString kSim2 = " 035 036 037";
const QString kServers = " 040 041 042 050 051 052";
const QString k060 = " 060";
const QString kSiaIp = " 070 071 072 073 074";
const QString kPanelNr = " 070";
const QString kPhones = " 080 081 082 083 090 091 092 093 094 095 096 097";

// How the pages got their state: a status reply alone, or a read of the
// general group followed by the access level of the login.
enum class TAccess { Status, Full, User };

QString Codes(const QComboBox* list) {
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        codes << list->itemData(i).toString();
    return codes.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(TAccess)

class TestModelMatrix : public QObject {
    Q_OBJECT

    // A control "shown" would be seen with its page: neither it nor a container
    // on its page is hidden.
    static bool Shown(const TCatalogueFixture& f, const QString& name) {
        QWidget* control = f.Find(name);
        return control && control->isVisibleTo(f.Main()->parentWidget());
    }

    static void AddRow(const char* name, const char* model, const char* version, TAccess access, const char* rights,
                       const char* shown, const char* enabled, int userRows, const char* in1, const char* pgm,
                       bool openClose, const QString& ids) {
        QTest::newRow(name) << QString::fromLatin1(model) << QString::fromLatin1(version) << access
                            << QString::fromLatin1(rights) << QString::fromLatin1(shown).split(' ', Qt::SkipEmptyParts)
                            << QString::fromLatin1(enabled).split(' ', Qt::SkipEmptyParts) << userRows
                            << QString::fromLatin1(in1) << QString::fromLatin1(pgm) << openClose << ids;
    }

private slots:
    void matrix_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<TAccess>("access");
        QTest::addColumn<QString>("rights");      // item "029" read, if any
        QTest::addColumn<QStringList>("shown");   // bundles shown; every other bundle hidden
        QTest::addColumn<QStringList>("enabled"); // of kEnableControls; the others disabled
        QTest::addColumn<int>("userRows");        // rows of the user and zone names tables
        QTest::addColumn<QString>("in1");         // codes of the IN1 entries
        QTest::addColumn<QString>("pgm");
        QTest::addColumn<bool>("openClose"); // Open/Close row of the event selection
        QTest::addColumn<QString>("ids");    // items the general group's builder writes

        const char* all = "AccountLab AccountNrEdt SimCardPINLab SimCardPinEdt";
        const char* in1 = "01 02";
        const char* pgm = "01 02 03 04";
        const auto F = TAccess::Full;
        const auto U = TAccess::User;
        const auto S = TAccess::Status;

        // Full access after a read, every column of the model matrix.
        AddRow("N3 1.22", "Dev: N3", "Ver: 1.22", F, "",
               "code1 pings smsPing test cmsPhones timing account pin io smsSettings key", all, 32, in1, pgm, true,
               kHead + k122 + kApn + kServers + kPhones);
        AddRow("N32 1.3 counts as from 1.27", "Dev: N32", "Ver: 1.3", F, "",
               "code1 pings smsPing test cmsPhones timing account pin io smsSettings tel3 key", all, 32, in1, pgm,
               true, kHead + k122 + kApn + kServers + k060 + kPhones);
        AddRow("W3 before 1.22", "Dev: W3", "Ver: 1.21", F, "",
               "code1 pings smsPing test cmsPhones timing account pin key", all, 16, in1, pgm, true,
               kHead + kApn + kServers + kPhones);
        AddRow("N05 1.22", "Dev: N05", "Ver: 1.22", F, "0111",
               "code1 code2 rights pings test cmsPhones timing account pin io smsSettings siaIp", all, 32, in1, pgm,
               true, kHeadNoSmsPing + k122 + kCodes2 + kApn + kServers + kSiaIp + kPhones);
        AddRow("N05 1.100 sorts before 1.22", "Dev: N05", "Ver: 1.100", F, "",
               "code1 code2 rights pings test cmsPhones timing account pin siaIp", all, 16, in1, pgm, true,
               kHeadNoSmsPing + kCodes2 + kApn + kServers + kSiaIp + kPhones);
        AddRow("N20 1.27", "Dev: N20", "Ver: 1.27", F, "0000",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin io smsSettings tel3 key", all, 32,
               in1, pgm, true, kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("W20 1.21", "Dev: W20", "Ver: 1.21", F, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin tel3 key", all, 16, in1, pgm, true,
               kHead + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("N20C 1.22: the bell, no backup input", "Dev: N20C", "Ver: 1.22", F, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin io smsSettings tel3 key", all, 32,
               "01", "01 02 03 04 05", true, kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("N20D 1.27: the second SIM", "Dev: N20D", "Ver: 1.27", F, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin io smsSettings tel3 sim2 key", all,
               32, in1, pgm, true, kHead + k122 + kCodes2 + kApn + kSim2 + kServers + k060 + kPhones);
        AddRow("N20F 1.3: no IN1 and PGM shown, yet written", "Dev: N20F", "Ver: 1.3", F, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin smsSettings tel3 key", all, 32, in1,
               pgm, false, kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("NF20 1.27: panel number, 060 written though hidden", "Dev: NF20", "Ver: 1.27", F, "",
               "code1 code2 rights pings test cmsPhones timing account pin panelNr smsSettings key", all, 32, in1, pgm,
               false, kHeadNoSmsPing + k122 + kCodes2 + kApn + kServers + k060 + kPanelNr + kPhones);
        AddRow("NF20 1.21: the access level shows the panel number", "Dev: NF20", "Ver: 1.21", F, "",
               "code1 code2 rights pings test cmsPhones timing account pin panelNr key", all, 16, in1, pgm, false,
               kHeadNoSmsPing + kCodes2 + kApn + kServers + k060 + kPanelNr + kPhones);
        AddRow("N20_3G 1.22", "Dev: N20_3G", "Ver: 1.22", F, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account pin io smsSettings tel3 key", all, 32,
               in1, pgm, true, kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("unknown model", "Dev: X9", "Ver: 1.27", F, "",
               "code1 pings smsPing test cmsPhones timing account pin io smsSettings key", all, 32, in1, pgm, true,
               kHead + k122 + kApn + kServers + kPhones);
        AddRow("model in other letter case is unknown", "Dev: n20d", "Ver: 1.27", F, "",
               "code1 pings smsPing test cmsPhones timing account pin io smsSettings key", all, 32, in1, pgm, true,
               kHead + k122 + kApn + kServers + kPhones);
        AddRow("no device", "", "", F, "", "code1 pings smsPing test cmsPhones timing account pin key", all, 16, in1,
               pgm, true, kHead + kApn + kServers + kPhones);

        // User access: only what the installer's rights allow.
        AddRow("N20D user without rights", "Dev: N20D", "Ver: 1.27", U, "0000",
               "account io smsSettings tel3 sim2 key", "", 32, in1, pgm, true,
               kHead + k122 + kCodes2 + kApn + kSim2 + kServers + k060 + kPhones);
        AddRow("N20 user may see the PIN and change the account", "Dev: N20", "Ver: 1.22", U, "0011",
               "account pin io smsSettings tel3 key", "AccountLab AccountNrEdt", 32, in1, pgm, true,
               kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("NF20 user may see the PIN", "Dev: NF20", "Ver: 1.27", U, "0010", "account pin smsSettings key", "", 32,
               in1, pgm, false, kHeadNoSmsPing + k122 + kCodes2 + kApn + kServers + k060 + kPanelNr + kPhones);
        AddRow("N20F 1.21 user may change the account", "Dev: N20F", "Ver: 1.21", U, "0001", "account tel3 key",
               "AccountLab AccountNrEdt", 16, in1, pgm, false,
               kHead + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("N3 with user access", "Dev: N3", "Ver: 1.27", U, "0000", "account io smsSettings tel3 key", "", 32,
               in1, pgm, true, kHead + k122 + kApn + kServers + k060 + kPhones);

        // A status reply alone: the model adaptation without the access level.
        AddRow("N20 status: account and PIN are the installer's", "Dev: N20", "Ver: 1.27", S, "",
               "code1 code2 rights pings smsPing test cmsPhones timing account io smsSettings tel3 key", "AccountLab",
               32, in1, pgm, true, kHead + k122 + kCodes2 + kApn + kServers + k060 + kPhones);
        AddRow("NF20 status before 1.22: no panel number", "Dev: NF20", "Ver: 1.21", S, "",
               "code1 code2 rights pings test cmsPhones timing account key", "AccountLab", 16, in1, pgm, false,
               kHeadNoSmsPing + kCodes2 + kApn + kServers + k060 + kPanelNr + kPhones);
        AddRow("NF20 status from 1.22: panel number", "Dev: NF20", "Ver: 1.22", S, "",
               "code1 code2 rights pings test cmsPhones timing account panelNr smsSettings key", "AccountLab", 32, in1,
               pgm, false, kHeadNoSmsPing + k122 + kCodes2 + kApn + kServers + k060 + kPanelNr + kPhones);
        AddRow("N05 status: user rights only with the access level", "Dev: N05", "Ver: 1.22", S, "",
               "code1 code2 pings test cmsPhones timing account pin io smsSettings key", all, 32, in1, pgm, true,
               kHeadNoSmsPing + k122 + kCodes2 + kApn + kServers + kSiaIp + kPhones);
        AddRow("N32 status 1.27", "Dev: N32", "Ver: 1.27", S, "",
               "code1 pings smsPing test cmsPhones timing account pin io smsSettings tel3 key", all, 32, in1, pgm, true,
               kHead + k122 + kApn + kServers + k060 + kPhones);
    }

    void matrix() {
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(TAccess, access);
        QFETCH(QString, rights);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, enabled);
        QFETCH(int, userRows);
        QFETCH(QString, in1);
        QFETCH(QString, pgm);
        QFETCH(bool, openClose);
        QFETCH(QString, ids);

        TCatalogueFixture f;
        f.fullAccess = access != TAccess::User;
        f.Identify(model.toStdString(), version.toStdString());
        if (access != TAccess::Status) {
            // The general group of a read: the primary channel builds the
            // channel lists, "029" brings the user rights.
            QStringList items{"020=00000000"};
            if (!rights.isEmpty())
                items << "029=" + rights;
            f.Read(Items(items));
            f.catalogue.ApplyAccessLevel(access == TAccess::Full);
        }

        for (auto bundle = Bundles().cbegin(); bundle != Bundles().cend(); ++bundle)
            for (const QString& name : bundle.value())
                QVERIFY2(Shown(f, name) == shown.contains(bundle.key()),
                         qPrintable(QStringLiteral("%1 (%2) %3").arg(name, bundle.key(),
                                                                    Shown(f, name) ? "shown" : "hidden")));
        for (const QString& name : kEnableControls)
            QVERIFY2(f.Find(name)->isEnabled() == enabled.contains(name),
                     qPrintable(name + (f.Find(name)->isEnabled() ? " enabled" : " disabled")));

        const TNamesPanel* names = f.Sms()->NamesPanel();
        QCOMPARE(names->PartitionsNamesGrd()->rowCount(), 16);
        QCOMPARE(names->UsersNamesGrd()->rowCount(), userRows);
        QCOMPARE(names->ZonesNamesGrd()->rowCount(), userRows);
        for (const TNextGrid* grid :
             {f.Sms()->PhoneNamesGrd(), f.Sms()->EventsSelectionGrd(), f.Settings()->CMSPhonesGrd()})
            QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(Codes(f.Main()->In1Cmb()), in1);
        QCOMPARE(Codes(f.Main()->PGMCmb()), pgm);
        QCOMPARE(!f.Sms()->EventsSelectionGrd()->isRowHidden(1), openClose);
        QCOMPARE(Ids(f.Build()).join(QLatin1Char(' ')), ids);
    }

    // The routines override one another: the last one run decides.
    void precedence_smsPingHiddenByAModelWaitsForTheAccessLevel() {
        TCatalogueFixture f;
        f.Identify("Dev: N05", "Ver: 1.22");
        QVERIFY(!Shown(f, "SMSPingTimeSpn"));
        f.Identify("Dev: N20", "Ver: 1.27");
        QVERIFY(!Shown(f, "SMSPingTimeSpn"));
        QVERIFY(!Shown(f, "minLab"));
        // The second backup telephone is decided afresh by every adaptation.
        QVERIFY(Shown(f, "NoLangGroupBox5"));
        f.catalogue.ApplyAccessLevel(true);
        QVERIFY(Shown(f, "SMSPingTimeSpn"));
        QVERIFY(Shown(f, "SMSPingTimeChk"));
    }

    void precedence_panelNumberAndAccountFollowTheLastRoutine() {
        TCatalogueFixture f;
        f.Identify("Dev: NF20", "Ver: 1.21");
        QVERIFY(!Shown(f, "panelNrEdt"));
        QVERIFY(!f.Main()->AccountNrEdt()->isEnabled());
        f.catalogue.ApplyAccessLevel(true);
        QVERIFY(Shown(f, "panelNrEdt"));
        QVERIFY(f.Main()->AccountNrEdt()->isEnabled());
        // A status query of the same device, without a read after it.
        f.Identify("Dev: NF20", "Ver: 1.21");
        QVERIFY(!Shown(f, "panelNrEdt"));
        QVERIFY(!f.Main()->AccountNrEdt()->isEnabled());
        QVERIFY(!Shown(f, "SimCardPinEdt"));
        // The SIA-IP group follows the primary channel's lists, not the model
        // adaptation: shown for N05 only once "020" is read.
        f.Identify("Dev: N05", "Ver: 1.22");
        QVERIFY(!Shown(f, "siaIpSettingsGrp"));
        f.Read(Items({"020=00000000"}));
        QVERIFY(Shown(f, "siaIpSettingsGrp"));
        QVERIFY(!Shown(f, "EncryptionKeySpn"));
    }

    // Groups whose every control the level hides go with them, and come back.
    void accessLevel_groupsOfHiddenControlsGo() {
        TCatalogueFixture f;
        f.Identify("Dev: N20D", "Ver: 1.27");
        f.Read(Items({"029=0000"}));
        f.catalogue.ApplyAccessLevel(false);
        for (const char* group : {"AccessCodesGrp", "TimingGrp"})
            QVERIFY2(!Shown(f, QString::fromLatin1(group)), group);
        QVERIFY(Shown(f, "DeviceGrp"));
        f.catalogue.ApplyAccessLevel(true);
        for (const char* group : {"AccessCodesGrp", "TimingGrp", "DeviceGrp"})
            QVERIFY2(Shown(f, QString::fromLatin1(group)), group);
    }

    // Every "002" re-creates the grids empty: grid items follow the last one.
    // A firmware version arrives with the status query of every connect: the
    // grids and lists take the rows and entries of the model and keep what they
    // hold, so that a reconnect, or another device of the family, changes
    // nothing on the pages.
    void versionItem_keepsWhatTheGridsAndListsHold() {
        TCatalogueFixture f;
        f.Identify("Dev: N20D", "Ver: 1.27");
        const TNamesPanel* names = f.Sms()->NamesPanel();
        f.Read(Items({"080=111", "090=222", "094=1111", "024=02", "025=03"}));
        f.Read(Items({"305=006 Ann", "330=031 Zoe"}));
        f.Read(Items({"410=011 Door"}));
        const QStringList held{"CMSPhonesGrd[0,1]=111", "PhoneNamesGrd[0,1]=222", "EventsSelectionGrd[0,1]=1",
                               "EventsSelectionGrd[3,1]=1", "In1Cmb=IN1backup", "PGMCmb=PGMlostSecondary",
                               "UsersNamesGrd[5,1]=Ann", "UsersNamesGrd[30,1]=Zoe", "ZonesNamesGrd[10,1]=Door"};
        const TPacketDataArray group0 = f.Build();

        f.Identify("Dev: N20D", "Ver: 1.27"); // reconnected
        f.Expect(held + QStringList{"CMSPhonesGrd[0,0]=T01", "EventsSelectionGrd[2,0]=Service"});
        QVERIFY(f.Build() == group0);
        QCOMPARE(names->UsersNamesGrd()->rowCount(), 32);

        // A model without the backup input and older firmware: 16 names; what
        // does not fit is held, not written to it, and kept in a settings file.
        f.Identify("Dev: N20C", "Ver: 1.21");
        f.Expect({"In1Cmb=<none>", "PGMCmb=PGMlostSecondary", "PhoneNamesGrd[0,1]=222",
                  "UsersNamesGrd[5,1]=Ann"});
        QCOMPARE(names->UsersNamesGrd()->rowCount(), 16);
        QCOMPARE(f.catalogue.Names().HeldCount(3), 1);
        TPacketDataArray kept;
        f.catalogue.AppendHeldItems(3, kept);
        QCOMPARE(Pairs(kept), QStringList{"330=031 Zoe"});

        // Back on the first device: everything as it was.
        f.Identify("Dev: N20D", "Ver: 1.27");
        f.Expect(held);
        QCOMPARE(f.catalogue.Names().HeldCount(3), 0);
        QVERIFY(f.Build() == group0);

        // A choice made meanwhile replaces the held code.
        f.Identify("Dev: N20C", "Ver: 1.27");
        f.Main()->In1Cmb()->setCurrentIndex(0);
        emit f.Main()->In1Cmb()->activated(0);
        f.Identify("Dev: N20D", "Ver: 1.27");
        f.Expect({"In1Cmb=IN1std"});
    }

    // Pages as created, before any device: the grids and lists for no model.
    void startUp_gridsAndListsForNoModel() {
        TCatalogueFixture f;
        const TNamesPanel* names = f.Sms()->NamesPanel();
        QCOMPARE(names->PartitionsNamesGrd()->rowCount(), 16);
        QCOMPARE(names->UsersNamesGrd()->rowCount(), 16);
        QCOMPARE(names->ZonesNamesGrd()->rowCount(), 16);
        QCOMPARE(Codes(f.Main()->In1Cmb()), QStringLiteral("01 02"));
        QCOMPARE(Codes(f.Main()->PGMCmb()), QStringLiteral("01 02 03 04"));
        QVERIFY(!f.Sms()->EventsSelectionGrd()->isRowHidden(1));
        // The design's visibility: every model has these, no model those.
        for (const char* name : {"SMSlanguageCmb", "In1Cmb", "SMSPingTimeSpn", "AccessCodeEdt", "SimCardPinEdt"})
            QVERIFY2(Shown(f, QString::fromLatin1(name)), name);
        for (const char* name : {"AccessCode2Edt", "NoLangUserRightsPnl", "panelNrEdt", "NoLangSIM2Pnl",
                                 "siaIpSettingsGrp"})
            QVERIFY2(!Shown(f, QString::fromLatin1(name)), name);
    }
};

QObject* NewTestModelMatrix() {
    return new TestModelMatrix;
}

#include "tst_models.moc"
