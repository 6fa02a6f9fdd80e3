// Group 0, the general group: its reader, its builder and the grids and lists
// of its model-dependent rows.
#include "Catalogue.h"

#include "CloudService.h"
#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "ItemEncoding.h"
#include "KeyFilterEdit.h"
#include "ListCodes.h"
#include "MaskEdit.h"
#include "NamesGroups.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "SpinEdit.h"
#include "StatusPanel.h"
#include "TextCodec.h"
#include "TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>

namespace {

// Row names of the grids of group 0, as translation keys.
const char* const kEventClassKeys[] = {"Alarm/Restore", "Open/Close", "Service", "Special"};
const char* const kSmsPhoneKeys[] = {"T1", "T2", "T3", "T4"};
const char* const kProgrammingPhoneKeys[] = {"T01", "T02", "T03", "T04"};
constexpr int kPhoneRows = 4;
constexpr int kPartitionRows = 16;
constexpr int kFewNames = 16;  // users and zones before firmware 1.22
constexpr int kManyNames = 32; // from 1.22 on
constexpr int kTelephoneColumn = 1;

QString Text(const std::string& value) {
    return TextCodec::toQString(value);
}

std::string Bytes(const QString& text) {
    return TextCodec::fromQString(text);
}

// A received number for a spin edit: beyond the range of an int it is the
// largest the spin can show.
int SpinNumber(long long value) {
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A switched period: the number shown as received, the box checked exactly
// when it is above 0.
void ReadSwitchedPeriod(QCheckBox* box, TSpinEdit* spin, long long seconds) {
    spin->SetReceivedValue(SpinNumber(seconds));
    box->setChecked(seconds > 0);
}

// The row of an item "08n" or "09n": its last digit.
int RowOf(const std::string& id) {
    return id[2] - '0';
}

void SetTelephoneCell(TNextGrid* grid, int row, const std::string& value) {
    if (row < grid->rowCount())
        grid->SetCellText(row, kTelephoneColumn, Text(value));
}

std::string TelephoneItem(const TNextGrid* grid, int row) {
    return StripPlus(Bytes(grid->CellText(row, kTelephoneColumn)));
}

// Selects the entry with the code; false (and the selection unchanged) when
// the list has none.
bool SelectCode(QComboBox* list, const std::string& code) {
    const int index = FindCode(list, code);
    if (index >= 0)
        list->setCurrentIndex(index);
    return index >= 0;
}

void AddKeyedEntry(QComboBox* list, const QString& text, const char* key, const char* code) {
    AddCodedEntry(list, text, code);
    list->setItemData(list->count() - 1, QString::fromLatin1(key), kEntryKeyRole);
}

} // namespace

// ---------------------------------------------------------------- reader

void TCatalogue::ApplyGroup0(const TPacketDataArray& items) {
    TMainPage* main = m_controls.MainTbs;
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    TTextSmsPage* sms = m_controls.TextSMSreportingTbs;
    TSettingsPage* settings = m_controls.ComportTbs;

    for (const TPacketData& item : items) {
        const std::string& id = item.Id;
        const std::string& v = item.Value;
        // Model rows test the model shown when the item is processed: the one
        // of the latest "000".
        const std::string model = ModelText();
        const bool n05 = StartsWithAny(model, N05List);
        const bool nf20 = StartsWithAny(model, NF20List);

        if (id == "000") {
            m_controls.StatusDevPanel->setText(Text(v));
        } else if (id == "001") {
            m_controls.StatusSNPanel->setText(Text(v));
        } else if (id == "002") {
            m_controls.StatusVerPanel->setText(Text(v));
            if (m_services.DeviceVersion)
                m_services.DeviceVersion(v);
            AdaptToModel(v, model);
        } else if (id == "003") {
            m_imei = v;
            m_controls.StatusImeiPanel->setText(QStringLiteral("IMEI: ") + Text(v));
        } else if (id == "010") {
            main->AccountNrEdt()->SetText(QString::number(ReadHexNumber(v), main->AccountNrEdt()->HexMode() ? 16 : 10).toUpper());
        } else if (id == "011") {
            main->SimCardPinEdt()->SetText(Text(v));
        } else if (id == "012") {
            main->AccessCodeEdt()->SetText(Text(FullAccess() ? v : v.substr(0, 4)));
        } else if (id == "013") {
            m_pendingPanelType = v;
        } else if (id == "014") {
            ReadSwitchedPeriod(main->GPRSPingTimeChk(), main->GPRSPingTimeSpn(), ReadNumber(v) * 10);
        } else if (id == "015") {
            if (!n05 && !nf20)
                ReadSwitchedPeriod(main->SMSPingTimeChk(), main->SMSPingTimeSpn(), ReadNumber(v));
        } else if (id == "016") {
            ReadSwitchedPeriod(main->TestTimeChk(), main->TestTimeSpn(), ReadNumber(v));
        } else if (id == "017") {
            main->SMSmodeAfterSpn()->SetReceivedValue(SpinNumber(ReadNumber(v)));
        } else if (id == "018") {
            m_pendingProtocol = v;
        } else if (id == "019") {
            if (n05) {
                // Room for a key of either mode; "074" then applies its mode.
                TMaskEdit* key = rep->EncryptionKeyEdt();
                SetTypingLimit(key, 32);
                key->SetMask(QString());
                key->SetUpperCase(false);
                SetTextUncut(key, Text(v));
            } else {
                SetTextUncut(rep->EncryptionKeySpn(), Text(v));
            }
        } else if (id == "020") {
            ReadChannel(v, true);
        } else if (id == "021") {
            ReadChannel(v, false);
        } else if (id == "022") {
            main->ReturnToPrimaryAfterEdt()->SetText(QString::number(ReadNumber(v) * 10));
        } else if (id == "023") {
            ReadSwitchedPeriod(main->DATAPingTimeChk(), main->DataPingTimeSpn(), ReadNumber(v));
        } else if (id == "024") {
            if (SelectCode(main->In1Cmb(), v))
                m_heldIn1Code.clear();
        } else if (id == "025") {
            if (SelectCode(main->PGMCmb(), v))
                m_heldPgmCode.clear();
        } else if (id == "026") {
            m_pendingSmsLanguage = v;
        } else if (id == "027") {
            const long long index = ReadHexNumber(v) - 1;
            QComboBox* types = sms->SendSMSTypeCmb();
            types->setCurrentIndex(index >= 0 && index < types->count() ? int(index) : -1);
        } else if (id == "028") {
            main->AccessCode2Edt()->SetText(Text(v));
        } else if (id == "029") {
            // Character 1 carries nothing; 2 to 4 are the rights, each only when present.
            QCheckBox* const rights[] = {settings->TextSMSReportingChk(), settings->SIMcardPINchk(),
                                         settings->AccountChk()};
            for (std::size_t i = 0; i < 3; ++i)
                if (v.size() > i + 1)
                    rights[i]->setChecked(v[i + 1] == '1');
        } else if (id == "030") {
            rep->APNedt()->setText(Text(v));
        } else if (id == "031") {
            rep->UserEdt()->setText(Text(v));
        } else if (id == "032") {
            rep->PasswordEdt()->setText(Text(v));
        } else if (id == "033") {
            rep->DNS1Edt()->setText(Text(v));
        } else if (id == "034") {
            rep->DNS2Edt()->setText(Text(v));
        } else if (id == "035" || id == "036" || id == "037") {
            if (IsN20D(model)) {
                QLineEdit* sim2[] = {rep->apnEd2(), rep->userEd2(), rep->passwordEd2()};
                sim2[id[2] - '5']->setText(Text(v));
            }
        } else if (id == "040") {
            rep->ServerIPaddress1Edt()->setText(Text(v));
        } else if (id == "041") {
            rep->PortSpn()->SetText(QString::number(ReadNumber(v)));
        } else if (id == "042") {
            rep->Tel1Edt()->setText(Text(v));
        } else if (id == "050") {
            rep->ServerIPAddress2Edt()->setText(Text(v));
        } else if (id == "051") {
            rep->PortSp1()->SetText(QString::number(ReadNumber(v)));
        } else if (id == "052") {
            rep->Tel2Spn()->setText(Text(v));
        } else if (id == "060") {
            if (!n05)
                rep->SecondBackupTelEdt()->setText(Text(v));
        } else if (id == "070") {
            if (n05)
                rep->receiverNumberEdt()->setText(Text(v));
            else if (nf20)
                main->panelNrEdt()->SetText(Text(v));
        } else if (id == "071") {
            if (n05)
                rep->accountPrefixEdt()->setText(Text(v));
        } else if (id == "072") {
            if (n05)
                rep->moduleIdEdt()->setText(Text(v));
        } else if (id == "073") {
            // Character 1 carries nothing; code, group and zone follow.
            if (n05 && v.size() == 9) {
                rep->cidCodeEdt()->setText(Text(v.substr(1, 3)));
                rep->cidGroupEdt()->setText(Text(v.substr(4, 2)));
                rep->cidZoneEdt()->setText(Text(v.substr(6, 3)));
            }
        } else if (id == "074") {
            // Flags counted from the end: key in hexadecimal, Contact ID ping,
            // encryption. The key read from "019" is kept in either mode.
            if (n05 && v.size() > 1) {
                const std::size_t n = v.size();
                rep->encryptionEnabledChk()->setChecked(v[n - 1] == '1');
                rep->cidPingChk()->setChecked(v[n - 2] == '1');
                rep->hexCh1()->setChecked(n >= 3 && v[n - 3] == '1');
                hexCh1Click(nullptr);
            }
        } else if (id.size() == 3 && id[0] == '0' && id[1] == '8' && id[2] >= '0' && id[2] <= '3') {
            SetTelephoneCell(settings->CMSPhonesGrd(), RowOf(id), v);
        } else if (id.size() == 3 && id[0] == '0' && id[1] == '9' && id[2] >= '0' && id[2] <= '3') {
            SetTelephoneCell(sms->PhoneNamesGrd(), RowOf(id), v);
        } else if (id.size() == 3 && id[0] == '0' && id[1] == '9' && id[2] >= '4' && id[2] <= '7') {
            // "094" is column T1 (column 1) ... "097" column T4; character i is row i.
            TNextGrid* events = sms->EventsSelectionGrd();
            const int column = RowOf(id) - 3;
            for (int row = 0; row < std::min(events->rowCount(), 4); ++row)
                if (std::size_t(row) < v.size())
                    events->SetChecked(row, column, v[std::size_t(row)] == '1');
        }
    }
    DetectCloudService();
}

// ---------------------------------------------------------------- builder

void TCatalogue::BuildGroup0(TPacketDataArray& list) const {
    const TMainPage* main = m_controls.MainTbs;
    const TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    const TTextSmsPage* sms = m_controls.TextSMSreportingTbs;
    const TSettingsPage* settings = m_controls.ComportTbs;
    const std::string model = ModelText();
    const std::string version = VersionText();
    const bool n05 = StartsWithAny(model, N05List);
    const bool nf20 = StartsWithAny(model, NF20List);
    const bool n20Family = StartsWithAny(model, N20Family);
    // Decided once: the cloud service fixes several items whatever the
    // disabled controls show.
    const bool cloud = CloudServiceSelected();
    const int channelBits = ChannelBitLength(model);
    auto text = [](const QLineEdit* edit) { return Bytes(edit->text()); };
    auto channel = [&](const QComboBox* listControl, bool primary) {
        const int index = listControl->currentIndex();
        return EncodeChannel(index < 0 ? 0 : ChannelCode(listControl, index), channelBits, primary);
    };

    list.clear();
    AddItem(list, "010", HexNumber(main->AccountNrEdt()->Value(), 4));
    AddItem(list, "011", FixWidth(text(main->SimCardPinEdt()), 4));
    AddItem(list, "012", FixWidth(text(main->AccessCodeEdt()), 4));
    AddItem(list, "013", SelectedCodeItem(main->PanelTypesCmb()));
    AddItem(list, "014", cloud ? std::string(kCloudPing)
                               : SwitchedPeriod(main->GPRSPingTimeChk()->isChecked(),
                                                main->GPRSPingTimeSpn()->Value() / 10, 3));
    if (!n05 && !nf20)
        AddItem(list, "015",
                SwitchedPeriod(main->SMSPingTimeChk()->isChecked(), main->SMSPingTimeSpn()->Value(), 3));
    AddItem(list, "016", SwitchedPeriod(main->TestTimeChk()->isChecked(), main->TestTimeSpn()->Value(), 2));
    AddItem(list, "017", FixWidth(std::to_string(main->SMSmodeAfterSpn()->Value()), 2));
    AddItem(list, "018", SelectedCodeItem(rep->ProtocolCmb()));
    AddItem(list, "019", n05     ? text(rep->EncryptionKeyEdt())
                         : cloud ? std::string(kCloudReceiverKey)
                                 : text(rep->EncryptionKeySpn()));
    AddItem(list, "020", channel(rep->ReportingPrimaryCmb(), true));
    AddItem(list, "021", channel(rep->ReportingBackupCmb(), false));
    AddItem(list, "022", FixWidth(std::to_string(main->ReturnToPrimaryAfterEdt()->Value() / 10), 3));
    AddItem(list, "023",
            SwitchedPeriod(main->DATAPingTimeChk()->isChecked(), main->DataPingTimeSpn()->Value(), 3));
    if (!VersionBefore(version, kVersion122)) {
        AddItem(list, "024", SelectedCodeItem(main->In1Cmb()));
        AddItem(list, "025", SelectedCodeItem(main->PGMCmb()));
        AddItem(list, "026", SelectedCodeItem(sms->SMSlanguageCmb()));
        const int type = sms->SendSMSTypeCmb()->currentIndex();
        AddItem(list, "027", type < 0 ? std::string("00") : FixWidth(std::to_string(type + 1), 2));
    }
    if (n20Family || n05) {
        AddItem(list, "028", FixWidth(text(main->AccessCode2Edt()), 4));
        AddItem(list, "029", std::string("0") + Flag(settings->TextSMSReportingChk()->isChecked()) +
                                  Flag(settings->SIMcardPINchk()->isChecked()) +
                                  Flag(settings->AccountChk()->isChecked()));
    }
    AddItem(list, "030", text(rep->APNedt()));
    AddItem(list, "031", text(rep->UserEdt()));
    AddItem(list, "032", text(rep->PasswordEdt()));
    AddItem(list, "033", cloud ? std::string(kCloudDns1) : text(rep->DNS1Edt()));
    AddItem(list, "034", cloud ? std::string(kCloudDns2) : text(rep->DNS2Edt()));
    if (IsN20D(model)) {
        AddItem(list, "035", text(rep->apnEd2()));
        AddItem(list, "036", text(rep->userEd2()));
        AddItem(list, "037", text(rep->passwordEd2()));
    }
    AddItem(list, "040", cloud ? Bytes(m_cloudHost) : text(rep->ServerIPaddress1Edt()));
    AddItem(list, "041", cloud ? std::string(kCloudPort) : text(rep->PortSpn()));
    AddItem(list, "042", text(rep->Tel1Edt()));
    AddItem(list, "050", text(rep->ServerIPAddress2Edt()));
    AddItem(list, "051", text(rep->PortSp1()));
    AddItem(list, "052", text(rep->Tel2Spn()));
    if (n20Family || (StartsWithAny(model, N3Family) && !VersionBefore(version, kVersion127)))
        AddItem(list, "060", ProtocolIs83() ? std::string() : text(rep->SecondBackupTelEdt()));
    if (n05)
        AddItem(list, "070", text(rep->receiverNumberEdt()));
    else if (nf20)
        AddItem(list, "070", text(main->panelNrEdt()));
    if (n05) {
        AddItem(list, "071", text(rep->accountPrefixEdt()));
        AddItem(list, "072", text(rep->moduleIdEdt()));
        // Appended piece by piece: GCC 12 at -O3 takes "1" + a temporary for an
        // overlapping copy (a false -Wrestrict) and stops the release build.
        std::string testEvent = "1";
        testEvent += FixWidth(text(rep->cidCodeEdt()), 3);
        testEvent += FixWidth(text(rep->cidGroupEdt()), 2);
        testEvent += FixWidth(text(rep->cidZoneEdt()), 3);
        AddItem(list, "073", testEvent);
        AddItem(list, "074", std::string("00000") + Flag(rep->hexCh1()->isChecked()) +
                                 Flag(rep->cidPingChk()->isChecked()) +
                                 Flag(rep->encryptionEnabledChk()->isChecked()));
    }
    for (int row = 0; row < kPhoneRows; ++row)
        AddItem(list, "08" + std::to_string(row), TelephoneItem(settings->CMSPhonesGrd(), row));
    for (int row = 0; row < kPhoneRows; ++row)
        AddItem(list, "09" + std::to_string(row), TelephoneItem(sms->PhoneNamesGrd(), row));
    const TNextGrid* events = sms->EventsSelectionGrd();
    for (int column = 1; column <= 4; ++column) {
        std::string flags;
        for (int row = 0; row < 4; ++row)
            flags += Flag(events->Checked(row, column));
        AddItem(list, "09" + std::to_string(column + 3), flags);
    }
}

// ---------------------------------------------------------------- model grids

// The grids and lists of group 0 and the names tables are part of the
// configuration on the pages: a model or version that arrives (the status query
// of every connect, or a read) gives them that model's rows and entries and
// keeps what they held. Rows that still exist keep their text and ticks; a list
// keeps its entry by code when the new list has that code, and holds the code
// until a list has it again; names of rows a table loses are held as names of
// rows beyond a table are. Reconnecting therefore changes nothing on the pages,
// and a configuration read from one device can be written to another.
void TCatalogue::BuildModelGrids(const std::string& model) {
    const bool n20c = StartsWithAny(model, N20CList);

    TNextGrid* events = m_controls.TextSMSreportingTbs->EventsSelectionGrd();
    events->EnsureRows(4);
    for (int row = 0; row < 4; ++row)
        events->SetCellText(row, 0, Lookup(QString::fromLatin1(kEventClassKeys[row])));
    // Models without open/close reporting have no such row to choose; its ticks
    // stay for a model that has it.
    events->setRowHidden(1, IsN20F(model) || StartsWithAny(model, NF20List));

    auto phones = [this](TNextGrid* grid, const char* const* keys) {
        grid->EnsureRows(kPhoneRows);
        for (int row = 0; row < kPhoneRows; ++row)
            grid->SetCellText(row, 0, Lookup(QString::fromLatin1(keys[row])));
    };
    phones(m_controls.TextSMSreportingTbs->PhoneNamesGrd(), kSmsPhoneKeys);
    phones(m_controls.ComportTbs->CMSPhonesGrd(), kProgrammingPhoneKeys);

    // Firmware from 1.22 on knows twice as many users and zones. The version is
    // the one shown, empty before any device.
    const int namedRows = VersionBefore(VersionText(), kVersion122) ? kFewNames : kManyNames;
    m_names->SetTableRows(2, kPartitionRows);
    m_names->SetTableRows(3, namedRows);
    m_names->SetTableRows(4, namedRows);

    RefillCodedList(m_controls.MainTbs->In1Cmb(), m_heldIn1Code, [this, n20c](QComboBox* in1) {
        AddKeyedEntry(in1, Lookup(QStringLiteral("IN1std")), "IN1std", "01");
        if (!n20c)
            AddKeyedEntry(in1, Lookup(QStringLiteral("IN1backup")), "IN1backup", "02");
    });
    RefillCodedList(m_controls.MainTbs->PGMCmb(), m_heldPgmCode, [this, n20c](QComboBox* pgm) {
        AddKeyedEntry(pgm, Lookup(QStringLiteral("PGMctrlOutput")), "PGMctrlOutput", "01");
        AddKeyedEntry(pgm, Lookup(QStringLiteral("PGMlostPrimary")), "PGMlostPrimary", "02");
        AddKeyedEntry(pgm, Lookup(QStringLiteral("PGMlostSecondary")), "PGMlostSecondary", "03");
        AddKeyedEntry(pgm, Lookup(QStringLiteral("PGMlostBoth")), "PGMlostBoth", "04");
        if (n20c)
            AddKeyedEntry(pgm, Lookup(QStringLiteral("PGMBell")), "PGMBell", "05");
    });
}

void TCatalogue::RefillCodedList(QComboBox* list, std::string& held, const std::function<void(QComboBox*)>& fill) {
    // The entry chosen now, or the one a list without it could not show.
    const std::string chosen = list->currentIndex() >= 0 ? SelectedCode(list) : held;
    const QSignalBlocker quiet(list);
    list->clear();
    fill(list);
    const int index = chosen.empty() ? -1 : FindCode(list, chosen);
    list->setCurrentIndex(index);
    held = index < 0 ? chosen : std::string();
}

// ---------------------------------------------------------------- language

void TCatalogue::Retranslate() {
    TTextSmsPage* sms = m_controls.TextSMSreportingTbs;
    sms->FillSendSmsTypes([this](const QString& key) { return Lookup(key); });
    TNextGrid* events = sms->EventsSelectionGrd();
    for (int row = 0; row < std::min(events->rowCount(), 4); ++row)
        events->SetCellText(row, 0, Lookup(QString::fromLatin1(kEventClassKeys[row])));
    auto phones = [this](TNextGrid* grid, const char* const* keys) {
        for (int row = 0; row < std::min(grid->rowCount(), kPhoneRows); ++row)
            grid->SetCellText(row, 0, Lookup(QString::fromLatin1(keys[row])));
    };
    phones(sms->PhoneNamesGrd(), kSmsPhoneKeys);
    phones(m_controls.ComportTbs->CMSPhonesGrd(), kProgrammingPhoneKeys);
    // Entries that carry their key get its text again; the cloud entries and
    // the device's own lists carry none.
    for (QComboBox* listControl :
         {m_controls.MainTbs->In1Cmb(), m_controls.MainTbs->PGMCmb(),
          m_controls.GPRSGSMReportingTbs->ReportingPrimaryCmb(), m_controls.GPRSGSMReportingTbs->ReportingBackupCmb()})
        for (int i = 0; i < listControl->count(); ++i) {
            const QString key = listControl->itemData(i, kEntryKeyRole).toString();
            if (!key.isEmpty())
                listControl->setItemText(i, Lookup(key) + listControl->itemData(i, kEntrySuffixRole).toString());
        }
    ApplyChannelLabels();
}
