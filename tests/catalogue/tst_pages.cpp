// The pages as created: kinds, bounds, masks, lengths and defaults of the
// general group's controls; layouts that close up around hidden controls; texts
// the catalogue makes following a change of language.
#include "CatalogueFixture.h"
#include "IntEdit.h"
#include "MaskEdit.h"
#include "TextLimit.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

// Each test builds its own TCatalogueFixture, so a control changed in one test or data row never
// carries over into the next.
class TestPages : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a TIntEdit's object name, its maximum, how many characters can be typed,
    // whether it starts in hex, and the text it shows at creation. Only the account row is in hex,
    // so only it runs the decimal branch of integerEdits.
    void integerEdits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<int>("typingLimit");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("shown");
        QTest::newRow("account") << "AccountNrEdt" << qint64(65535) << 4 << true << "FFFF";
        QTest::newRow("SIM card PIN") << "SimCardPinEdt" << qint64(99999999) << 8 << false << "0";
        QTest::newRow("access code") << "AccessCodeEdt" << qint64(9999) << 4 << false << "0";
        QTest::newRow("second access code") << "AccessCode2Edt" << qint64(9999) << 4 << false << "0";
        QTest::newRow("return to primary") << "ReturnToPrimaryAfterEdt" << qint64(1800) << 4 << false << "0";
        QTest::newRow("port") << "PortSpn" << qint64(65535) << 5 << false << "0";
        QTest::newRow("backup port") << "PortSp1" << qint64(65535) << 5 << false << "0";
        QTest::newRow("panel number") << "panelNrEdt" << qint64(9999) << 4 << false << "1";
    }
    // The typing limit is the digit count of the maximum in the edit's base. For example, 65535 is
    // FFFF in hex (4), 99999999 takes 8 digits and 1800 takes 4.
    void integerEdits() {
        QFETCH(QString, name);
        QFETCH(qint64, maximum);
        QFETCH(int, typingLimit);
        QFETCH(bool, hex);
        QFETCH(QString, shown);
        TCatalogueFixture f;
        auto* edit = f.Find<TIntEdit>(name);
        QVERIFY(edit);
        QCOMPARE(edit->Minimum(), qint64(0));
        QCOMPARE(edit->Maximum(), maximum);
        QCOMPARE(TypingLimit(edit), typingLimit);
        QCOMPARE(edit->HexMode(), hex);
        QCOMPARE(edit->text(), shown);
        // The account shown in decimal takes five digits.
        if (hex) {
            // Clearing the main page's hex box must show the same stored value again, not reset
            // it: FFFF reads back as 65535 in decimal.
            f.Main()->HexChk()->setChecked(false);
            QCOMPARE(edit->text(), QStringLiteral("65535"));
            QCOMPARE(TypingLimit(edit), 5);
        }
    }

    // The value column is the default a fresh catalogue gives, for example 30 for GPRS ping, which
    // is also its minimum. The box column names a check box whose state is checked too. An empty
    // box, as in the last row, skips that check.
    void spinEdits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("checked");
        QTest::newRow("GPRS ping") << "GPRSPingTimeSpn" << 30 << 1800 << 10 << 30 << "GPRSPingTimeChk" << true;
        QTest::newRow("SMS ping") << "SMSPingTimeSpn" << 3 << 180 << 1 << 30 << "SMSPingTimeChk" << false;
        QTest::newRow("DATA ping") << "DataPingTimeSpn" << 3 << 180 << 1 << 3 << "DATAPingTimeChk" << false;
        QTest::newRow("test period") << "TestTimeSpn" << 0 << 24 << 1 << 24 << "TestTimeChk" << false;
        QTest::newRow("SMS mode switch-over, two digits") << "SMSmodeAfterSpn" << 0 << 99 << 1 << 3 << "" << false;
    }
    // f.State reads a check box as the string "1" or "0". Only the GPRS ping box starts checked.
    void spinEdits() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, value);
        QFETCH(QString, box);
        QFETCH(bool, checked);
        TCatalogueFixture f;
        auto* spin = f.Find<TSpinEdit>(name);
        QVERIFY(spin);
        QCOMPARE(spin->MinValue(), minimum);
        QCOMPARE(spin->MaxValue(), maximum);
        QCOMPARE(spin->singleStep(), step);
        QCOMPARE(spin->Value(), value);
        if (!box.isEmpty())
            QCOMPARE(f.State(box), checked ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // The typed and shown columns pin how the mask filters typing. Characters outside the set are
    // dropped ("x1f" shows "1F"), typing stops at the maximum length ("ab12cdef" under {0,6} shows
    // "AB12CD"), and with upper false the case stays ("ab-9" shows "ab9"). The key row keeps
    // spaces and cuts at 16 characters: "Key with spaces " with its trailing space.
    void maskedEdits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("account prefix") << "accountPrefixEdt" << "[0-9a-fA-F]{0,6}" << true << true << "ab12cdef"
                                        << "AB12CD";
        QTest::newRow("receiver number") << "receiverNumberEdt" << "[0-9a-fA-F]{0,6}" << true << true << "x1f"
                                         << "1F";
        QTest::newRow("module id keeps case") << "moduleIdEdt" << "[0-9a-fA-F]{0,16}" << false << true << "ab-9"
                                              << "ab9";
        // The three Contact ID edits start disabled, so the enabled column is false for them.
        QTest::newRow("Contact ID code") << "cidCodeEdt" << "[0-9a-fA-F]{0,3}" << true << false << "1a2b" << "1A2";
        QTest::newRow("Contact ID group") << "cidGroupEdt" << "[0-9a-fA-F]{0,2}" << true << false << "fff" << "FF";
        QTest::newRow("Contact ID zone") << "cidZoneEdt" << "[0-9a-fA-F]{0,3}" << true << false << "0g01" << "001";
        QTest::newRow("SIA-IP key in text mode") << "EncryptionKeyEdt" << ".{0,16}" << false << true
                                                 << "Key with spaces and more" << "Key with spaces ";
    }
    void maskedEdits() {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, upper);
        QFETCH(bool, enabled);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TCatalogueFixture f;
        auto* edit = f.Find<TMaskEdit>(name);
        QVERIFY(edit);
        QCOMPARE(edit->Mask(), mask);
        QCOMPARE(edit->UpperCase(), upper);
        QCOMPARE(edit->isEnabled(), enabled);
        // The edit is enabled before typing so that the disabled Contact ID edits also take the
        // clicked keys.
        edit->setEnabled(true);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // The key spin and the key edit both hide their text as password echo. The spin takes 6
    // characters and the edit 16, matching the {0,16} mask of the key edit.
    void keyFields_areShownAsStars() {
        TCatalogueFixture f;
        QCOMPARE(f.Rep()->EncryptionKeySpn()->echoMode(), QLineEdit::Password);
        QCOMPARE(TypingLimit(f.Rep()->EncryptionKeySpn()), 6);
        QCOMPARE(f.Rep()->EncryptionKeyEdt()->echoMode(), QLineEdit::Password);
        QCOMPARE(TypingLimit(f.Rep()->EncryptionKeyEdt()), 16);
    }

    void lists_asCreated() {
        TCatalogueFixture f;
        f.Expect({"SendSMSTypeCmb=<none>", "In1Cmb=<none>", "PGMCmb=<none>", "ReportingPrimaryCmb=",
                  "ProtocolCmb=<none>", "PanelTypesCmb=<none>", "SMSlanguageCmb=<none>"});
        QCOMPARE(f.Sms()->SendSMSTypeCmb()->count(), 2);
        QCOMPARE(f.Sms()->SendSMSTypeCmb()->itemText(1), QStringLiteral("All"));
        QCOMPARE(f.Main()->In1Cmb()->count(), 2);
        QCOMPARE(f.Main()->PGMCmb()->count(), 4);
        // The phone names, event selection and CMS phones grids each start with four rows.
        for (TNextGrid* grid : {f.Sms()->PhoneNamesGrd(), f.Sms()->EventsSelectionGrd(), f.Settings()->CMSPhonesGrd()})
            QCOMPARE(grid->rowCount(), 4);
        f.Expect({"EventsSelectionGrd[1,0]=Open/Close", "CMSPhonesGrd[3,0]=T04", "PhoneNamesGrd[0,0]=T1"});
        // Row 1 of the events grid, the Open/Close row, is visible before any model is identified.
        QVERIFY(!f.Sms()->EventsSelectionGrd()->isRowHidden(1));
    }

    // The model column is the identification text, and an empty string means no model. The N20FX
    // row shows that the model name is matched whole: a longer name gets the defaults, not the
    // N20F layout.
    void modelGrids_ofEachModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("in1");
        QTest::addColumn<int>("pgmEntries");
        QTest::addColumn<bool>("openCloseRow");
        QTest::newRow("no model") << "" << QStringList{"01", "02"} << 4 << true;
        QTest::newRow("N20C has the bell, not the backup input") << "Dev: N20C" << QStringList{"01"} << 5 << true;
        QTest::newRow("N20F has no open/close") << "Dev: N20F" << QStringList{"01", "02"} << 4 << false;
        QTest::newRow("NF20 has no open/close") << "Dev: NF20" << QStringList{"01", "02"} << 4 << false;
        QTest::newRow("N20F with more is another model") << "Dev: N20FX" << QStringList{"01", "02"} << 4 << true;
    }
    // Items 024 and 094 are read before identifying, so the lists and grids already hold values
    // when the model reshapes them. The test then checks the In1 codes, the PGM entries and
    // whether the Open/Close row stays visible.
    void modelGrids_ofEachModel() {
        QFETCH(QString, model);
        QFETCH(QStringList, in1);
        QFETCH(int, pgmEntries);
        QFETCH(bool, openCloseRow);
        TCatalogueFixture f;
        // Items 024 and 094 are read before identifying, so the lists and grids already hold
        // values when the model reshapes them.
        f.Read(Items({"024=01", "094=1111"}));
        f.Identify(model.toStdString());
        QStringList codes;
        for (int i = 0; i < f.Main()->In1Cmb()->count(); ++i)
            codes << f.Main()->In1Cmb()->itemData(i).toString();
        QCOMPARE(codes, in1);
        QCOMPARE(f.Main()->PGMCmb()->count(), pgmEntries);
        // Only the five-entry list, the N20C's, has an index 4, and that entry is PGMBell.
        if (pgmEntries == 5)
            QCOMPARE(f.Main()->PGMCmb()->itemText(4), QStringLiteral("PGMBell"));
        QCOMPARE(!f.Sms()->EventsSelectionGrd()->isRowHidden(1), openCloseRow);
        // What the rows and lists held stays: every model's list has "01".
        f.Expect({"In1Cmb=IN1std", "EventsSelectionGrd[0,1]=1"});
    }

    // A hidden row takes no room and a group whose controls are all hidden is
    // hidden itself, so a model without some fields leaves no gaps.
    void hiddenControls_leaveNoGaps() {
        TCatalogueFixture f;
        auto* device = f.Find<QGroupBox>(QStringLiteral("DeviceGrp"));
        auto* timing = f.Find<QGroupBox>(QStringLiteral("TimingGrp"));
        QVERIFY(device && timing);
        // The height is taken before hiding. Hiding the In1 and PGM labels and combos must shrink
        // the hint by more than 40 pixels, and the failure message prints both heights.
        const int deviceHeight = device->sizeHint().height();
        for (QWidget* w : std::initializer_list<QWidget*>{f.Main()->In1Lab(), f.Main()->In1Cmb(), f.Main()->PGMLab(),
                                                          f.Main()->PGMCmb()})
            w->hide();
        QVERIFY2(device->sizeHint().height() < deviceHeight - 40,
                 qPrintable(QStringLiteral("%1 -> %2").arg(deviceHeight).arg(device->sizeHint().height())));
        // Other controls of the device group stay shown, so the group itself must not hide.
        QVERIFY(!device->isHidden());

        // User access hides every period: the group goes with them, and comes
        // back with the first one shown.
        const QList<QWidget*> periods = timing->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Only the group's own widgets are counted, and there must be at least 18 of them.
        QVERIFY(periods.size() >= 18);
        for (QWidget* w : periods)
            w->hide();
        QVERIFY(timing->isHidden());
        f.Main()->TestTimeChk()->show();
        QVERIFY(!timing->isHidden());

        // The access codes group with neither code.
        for (QWidget* w : std::initializer_list<QWidget*>{f.Main()->AccessCode1Lab(), f.Main()->AccessCodeEdt(),
                                                          f.Main()->Digits4Lab()})
            w->hide();
        // Hiding the label, the edit and the digits note of the first access code is enough to
        // hide the whole access codes group.
        QVERIFY(f.Find<QGroupBox>(QStringLiteral("AccessCodesGrp"))->isHidden());
    }

    void texts_followTheLanguage() {
        QString suffix;
        // The catalogue runs here on headless pages with its own services instead of the fixture,
        // so that the lookup can be swapped.
        THeadlessPages pages;
        TCatalogueServices services;
        // The lookup captures suffix by reference. Setting suffix later retranslates every key
        // without rebuilding the services, and while it is empty each text is its own key.
        services.Lookup = [&suffix](const QString& key) { return key + suffix; };
        TCatalogue catalogue(pages.Controls(), services);
        // The F1 reply identifies an N20D, and the F3 reply sets items 020, 024 and 027. These
        // values choose the current entries checked below, such as GPRS_SIM2.
        catalogue.DispatchReply("F1", {{"000", "Dev: N20D"}, {"002", "Ver: 1.27"}});
        catalogue.DispatchReply("F3", {{"020", "0000000001000000"}, {"024", "02"}, {"027", "02"}});
        const auto* rep = pages.Controls().GPRSGSMReportingTbs;
        QCOMPARE(rep->ReportingPrimaryCmb()->currentText(), QStringLiteral("GPRS_SIM2"));

        suffix = QStringLiteral("-de");
        // The translator sets the captions by the controls' keys first.
        rep->APNLab()->setText(QStringLiteral("APN-de"));
        catalogue.Retranslate();
        QCOMPARE(rep->ReportingPrimaryCmb()->currentText(), QStringLiteral("GPRS-de_SIM2"));
        // Item 4 keeps its untranslated name Corvisan_SIM1, while the GPRS and SMS entries carry
        // the suffix.
        QCOMPARE(rep->ReportingPrimaryCmb()->itemText(4), QStringLiteral("Corvisan_SIM1"));
        QCOMPARE(rep->ReportingBackupCmb()->itemText(3), QStringLiteral("SMS-de_SIM1"));
        QCOMPARE(rep->APNLab()->text(), QStringLiteral("APN-de 1"));
        QCOMPARE(rep->apnLa2()->text(), QStringLiteral("apn-de 2"));
        const auto* main = pages.Controls().MainTbs;
        QCOMPARE(main->In1Cmb()->currentText(), QStringLiteral("IN1backup-de"));
        QCOMPARE(main->PGMCmb()->itemText(0), QStringLiteral("PGMctrlOutput-de"));
        const auto* sms = pages.Controls().TextSMSreportingTbs;
        QCOMPARE(sms->SendSMSTypeCmb()->currentText(), QStringLiteral("All-de"));
        QCOMPARE(sms->EventsSelectionGrd()->CellText(3, 0), QStringLiteral("Special-de"));
        QCOMPARE(pages.Controls().ComportTbs->CMSPhonesGrd()->CellText(0, 0), QStringLiteral("T01-de"));
        // The channel rules compare with the translation in force.
        catalogue.ReportingPrimaryCmbSelect();
        QVERIFY(rep->ServerIPaddress1Edt()->isEnabled());
    }
};

// The object is created with new and no parent, so the caller owns it and must delete it.
QObject* NewTestPages() {
    return new TestPages;
}

#include "tst_pages.moc"
