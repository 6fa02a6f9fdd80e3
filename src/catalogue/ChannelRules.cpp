// The reporting channel rules: the channel lists of each model, the reactions
// of the channel, protocol and SIA-IP controls, and the GPRS ping period.
#include "Catalogue.h"

#include "CloudService.h"
#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "ItemEncoding.h"
#include "KeyFilterEdit.h"
#include "ListCodes.h"
#include "MaskEdit.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "SpinEdit.h"
#include "TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <initializer_list>
#include <vector>

namespace {

// One entry of a channel list: the key of its translated text (none for the
// blank entry and the cloud entries, whose texts are not translated), the text
// appended to it and the channel code the device knows it by.
struct TChannelEntry {
    const char* Key;
    const char* Text;
    const char* Suffix;
    int Code;
};

std::vector<TChannelEntry> ChannelEntries(const std::string& model, bool primary) {
    if (IsN20D(model)) {
        std::vector<TChannelEntry> entries{{nullptr, "", "", 0}};
        for (const auto& [suffix, base] : {std::pair<const char*, int>{"_SIM1", 0}, {"_SIM2", 3}}) {
            entries.push_back({"GPRS", nullptr, suffix, base + 1});
            entries.push_back({"DATA", nullptr, suffix, base + 2});
            entries.push_back({"SMS", nullptr, suffix, base + 3});
            // The cloud entry of each SIM takes that SIM's GPRS code.
            if (primary)
                entries.push_back({nullptr, "Corvisan", suffix, base + 1});
        }
        return entries;
    }
    const bool n05 = StartsWithAny(model, N05List);
    const bool nf20 = StartsWithAny(model, NF20List);
    std::vector<TChannelEntry> entries{{nullptr, "", "", 0}};
    if (StartsWithAny(model, N20_3GList)) {
        entries.push_back({"3G", nullptr, "", 1});
    } else {
        entries.push_back({"GPRS", nullptr, "", 1});
        entries.push_back({"DATA", nullptr, "", 2});
    }
    if (!n05 && !nf20)
        entries.push_back({"SMS", nullptr, "", 3});
    // The backup list never offers the cloud service.
    if (primary && !n05)
        entries.push_back({nullptr, "Corvisan", "", 1});
    return entries;
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

int TCatalogue::ChannelCode(const QComboBox* list, int index) {
    if (index < 0 || index >= list->count())
        return 0;
    const QVariant code = list->itemData(index);
    // The window's own entries, before the lists are built for a model, carry
    // no code: blank, "GPRS", "DATA" and "SMS" stand for the channels 0 to 3.
    return code.isValid() ? code.toInt() : index;
}

void TCatalogue::FillChannelList(QComboBox* list, bool primary, int from) {
    const std::vector<TChannelEntry> entries = ChannelEntries(ModelText(), primary);
    for (std::size_t i = std::size_t(std::max(from, 0)); i < entries.size(); ++i) {
        const TChannelEntry& entry = entries[i];
        const QString suffix = QString::fromLatin1(entry.Suffix);
        const QString text = entry.Key ? Lookup(QString::fromLatin1(entry.Key)) : QString::fromLatin1(entry.Text);
        list->addItem(text + suffix, entry.Code);
        const int index = list->count() - 1;
        if (entry.Key) {
            list->setItemData(index, QString::fromLatin1(entry.Key), kEntryKeyRole);
            list->setItemData(index, suffix, kEntrySuffixRole);
        }
    }
}

void TCatalogue::ApplyChannelLabels() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    const bool twoSims = IsN20D(ModelText());
    const QString first = twoSims ? QStringLiteral(" 1") : QString();
    rep->APNLab()->setText(Lookup(QStringLiteral("APN")) + first);
    rep->UserLab()->setText(Lookup(QStringLiteral("user")) + first);
    rep->PasswordLab()->setText(Lookup(QStringLiteral("password")) + first);
    if (twoSims) {
        rep->apnLa2()->setText(Lookup(QStringLiteral("apn")) + QStringLiteral(" 2"));
        rep->userLa2()->setText(Lookup(QStringLiteral("user")) + QStringLiteral(" 2"));
        rep->passwordLa2()->setText(Lookup(QStringLiteral("password")) + QStringLiteral(" 2"));
    }
}

void TCatalogue::BuildChannelLists() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    const std::string model = ModelText();
    const bool n05 = StartsWithAny(model, N05List);
    ApplyChannelLabels();
    rep->NoLangSIM2Pnl()->setVisible(IsN20D(model));
    for (auto [list, primary] : {std::pair<QComboBox*, bool>{rep->ReportingPrimaryCmb(), true},
                                 {rep->ReportingBackupCmb(), false}}) {
        list->clear();
        FillChannelList(list, primary, 0);
        list->setCurrentIndex(-1);
    }
    // The receiver key of every model but the SIA-IP one, whose key is in its
    // SIA-IP group.
    rep->EncryptionKeySpn()->setVisible(!n05);
    rep->EncryptionKeyLab()->setVisible(!n05);
    rep->siaIpSettingsGrp()->setVisible(n05);
}

void TCatalogue::RestoreChannelLists() {
    // A list cut back by protocol "83" holds the blank entry and its first
    // channel; the rest of the model's list follows them again, in place.
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    if (rep->ReportingPrimaryCmb()->count() == 2)
        FillChannelList(rep->ReportingPrimaryCmb(), true, 2);
    if (rep->ReportingBackupCmb()->count() == 2)
        FillChannelList(rep->ReportingBackupCmb(), false, 2);
}

void TCatalogue::ReadChannel(const std::string& value, bool primary) {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    if (primary)
        BuildChannelLists();
    QComboBox* list = primary ? rep->ReportingPrimaryCmb() : rep->ReportingBackupCmb();
    const int code = DecodeChannel(value, ChannelBitLength(ModelText()), primary);
    int found = -1;
    for (int i = 0; i < list->count() && found < 0; ++i)
        if (ChannelCode(list, i) == code)
            found = i;
    list->setCurrentIndex(found);
    if (primary)
        ReportingPrimaryCmbSelect();
    else
        ReportingBackupCmbSelect();
}

bool TCatalogue::IsGprsText(const QString& text) const {
    for (const char* key : {"GPRS", "3G"}) {
        const QString translation = Lookup(QString::fromLatin1(key));
        if (!translation.isEmpty() && text.startsWith(translation))
            return true;
    }
    return false;
}

bool TCatalogue::BothChannelsGprs() const {
    const TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    return IsGprsText(rep->ReportingPrimaryCmb()->currentText()) &&
           IsGprsText(rep->ReportingBackupCmb()->currentText());
}

bool TCatalogue::ProtocolIs83() const {
    return SelectedCode(m_controls.GPRSGSMReportingTbs->ProtocolCmb()) == "83";
}

void TCatalogue::ReportingPrimaryCmbSelect() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    TMainPage* main = m_controls.MainTbs;
    SetEnabled({rep->SecondBackupReportingTelLab(), rep->SecondBackupTelEdt()}, BothChannelsGprs());
    SetEnabled({rep->ReportingBackupCmb(), rep->ProtocolCmb(), rep->EncryptionKeySpn(), rep->DNS1Lab(),
                rep->DNS1Edt(), rep->DNS2Lab(), rep->DNS2Edt(), rep->APNLab(), rep->APNedt(), rep->UserLab(),
                rep->UserEdt(), rep->PasswordLab(), rep->PasswordEdt(), main->GPRSPingTimeChk(),
                main->GPRSPingTimeSpn()},
               true);
    const std::initializer_list<QWidget*> server{rep->ServerIP1AddressLab(), rep->ServerIPaddress1Edt(),
                                                 rep->orDomainLa1(), rep->PortLab(), rep->PortSpn()};
    const std::initializer_list<QWidget*> telephone{rep->Tel1Lab(), rep->Tel1Edt()};

    QComboBox* primary = rep->ReportingPrimaryCmb();
    const QString text = primary->currentText();
    const bool cloud = primary->currentIndex() > 0 && text.startsWith(kCloudEntryPrefix);
    if (!cloud)
        GiveBackValuesBeforeCloud();
    if (primary->currentIndex() <= 0) {
        SetEnabled(server, false);
        SetEnabled(telephone, false);
    } else if (IsGprsText(text)) {
        SetEnabled(server, true);
        SetEnabled(telephone, false);
    } else if (cloud) {
        // The cloud service fixes the server, DNS, protocol, key and ping; the
        // builder writes its constants whatever these controls show.
        KeepValuesBeforeCloud();
        rep->ServerIPaddress1Edt()->setEnabled(false);
        rep->ServerIPaddress1Edt()->clear();
        rep->PortSpn()->setEnabled(false);
        rep->PortSpn()->SetValue(0);
        rep->DNS1Edt()->setEnabled(false);
        rep->DNS1Edt()->setText(QString::fromLatin1(kCloudDns1));
        rep->DNS2Edt()->setEnabled(false);
        rep->DNS2Edt()->setText(QString::fromLatin1(kCloudDns2));
        rep->ProtocolCmb()->setEnabled(false);
        rep->ProtocolCmb()->setCurrentIndex(rep->ProtocolCmb()->findText(kCloudProtocol, Qt::MatchExactly));
        rep->EncryptionKeySpn()->setEnabled(false);
        rep->EncryptionKeySpn()->clear();
        main->GPRSPingTimeSpn()->setEnabled(false);
        main->GPRSPingTimeSpn()->SetValue(0); // its bounds make it the minimum
        main->GPRSPingTimeChk()->setEnabled(false);
        main->GPRSPingTimeChk()->setChecked(true);
        rep->ReportingBackupCmb()->setEnabled(false);
        rep->Tel1Edt()->setEnabled(false);
    } else {
        SetEnabled(server, false);
        SetEnabled(telephone, true);
    }
}

void TCatalogue::KeepValuesBeforeCloud() {
    // Only the first choice of the cloud entry: once chosen, its own values stand
    // in the fields (another select event, the second SIM's cloud entry).
    if (m_beforeCloud)
        return;
    const TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    const TMainPage* main = m_controls.MainTbs;
    TValuesBeforeCloud kept;
    kept.Server = rep->ServerIPaddress1Edt()->text();
    kept.Port = rep->PortSpn()->text();
    kept.Dns1 = rep->DNS1Edt()->text();
    kept.Dns2 = rep->DNS2Edt()->text();
    kept.Key = rep->EncryptionKeySpn()->text();
    kept.Ping = main->GPRSPingTimeSpn()->cleanText();
    kept.PingChecked = main->GPRSPingTimeChk()->isChecked();
    kept.ProtocolCode = SelectedCode(rep->ProtocolCmb());
    kept.ProtocolIndex = rep->ProtocolCmb()->currentIndex();
    m_beforeCloud = std::move(kept);
}

void TCatalogue::GiveBackValuesBeforeCloud() {
    if (!m_beforeCloud)
        return;
    const TValuesBeforeCloud kept = std::move(*m_beforeCloud);
    m_beforeCloud.reset();
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    TMainPage* main = m_controls.MainTbs;
    // Texts as they stood: a received value outside a control's bounds stays
    // as received, as it did before.
    rep->ServerIPaddress1Edt()->setText(kept.Server);
    rep->PortSpn()->SetText(kept.Port);
    rep->DNS1Edt()->setText(kept.Dns1);
    rep->DNS2Edt()->setText(kept.Dns2);
    rep->EncryptionKeySpn()->setText(kept.Key);
    bool pingIsNumber = false;
    const int ping = kept.Ping.trimmed().toInt(&pingIsNumber);
    if (pingIsNumber)
        main->GPRSPingTimeSpn()->SetReceivedValue(ping);
    else
        main->GPRSPingTimeSpn()->clear();
    main->GPRSPingTimeChk()->setChecked(kept.PingChecked);
    // The protocol entry by its code; an entry without one by its place.
    QComboBox* protocol = rep->ProtocolCmb();
    const int byCode = kept.ProtocolCode.empty() ? -1 : FindCode(protocol, kept.ProtocolCode);
    protocol->setCurrentIndex(byCode >= 0 ? byCode
                                          : (kept.ProtocolIndex < protocol->count() ? kept.ProtocolIndex : -1));
}

void TCatalogue::ReportingBackupCmbSelect() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    SetEnabled({rep->SecondBackupReportingTelLab(), rep->SecondBackupTelEdt()}, BothChannelsGprs() && !ProtocolIs83());
    const std::initializer_list<QWidget*> server{rep->ServerIP2AddressLab(), rep->orDomainLab(),
                                                 rep->ServerIPAddress2Edt(), rep->PortLa1(), rep->PortSp1()};
    const std::initializer_list<QWidget*> telephone{rep->Tel2Lab(), rep->Tel2Spn()};
    const int index = rep->ReportingBackupCmb()->currentIndex();
    if (index <= 0) {
        SetEnabled(server, false);
        SetEnabled(telephone, false);
    } else if (index == 1 || index == 4) {
        // The GPRS (3G) entries: position 1, and 4 for the second SIM's.
        SetEnabled(server, true);
        SetEnabled(telephone, false);
    } else {
        SetEnabled(server, false);
        SetEnabled(telephone, true);
    }
}

void TCatalogue::ProtocolCmbChange() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    if (rep->ProtocolCmb()->currentIndex() < 0)
        return;
    if (!ProtocolIs83()) {
        if (BothChannelsGprs())
            SetEnabled({rep->SecondBackupTelEdt(), rep->SecondBackupReportingTelLab()}, true);
        RestoreChannelLists();
        return;
    }
    // Protocol "83" reports over the first channel only, without a second
    // backup telephone. The channel reactions do not run on these changes.
    SetEnabled({rep->SecondBackupTelEdt(), rep->SecondBackupReportingTelLab()}, false);
    for (QComboBox* list : {rep->ReportingPrimaryCmb(), rep->ReportingBackupCmb()}) {
        if (list->currentIndex() > 1)
            list->setCurrentIndex(0);
        if (list->count() > 3)
            for (int i = list->count() - 1; i >= 2; --i)
                list->removeItem(i);
    }
}

// ---------------------------------------------------------------- SIA-IP and ping period

void TCatalogue::SetKeyMode(bool hex) {
    TMaskEdit* key = m_controls.GPRSGSMReportingTbs->EncryptionKeyEdt();
    SetTypingLimit(key, hex ? 32 : 16);
    key->SetMask(hex ? QStringLiteral("[0-9a-fA-F]{0,32}") : QStringLiteral(".{0,16}"));
    key->SetUpperCase(hex);
}

void TCatalogue::hexCh1Click(QObject* sender) {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    if (sender)
        rep->EncryptionKeyEdt()->clear();
    SetKeyMode(rep->hexCh1()->isChecked());
}

void TCatalogue::cidPingChkClick() {
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    SetEnabled({rep->cidCodeEdt(), rep->cidGroupEdt(), rep->cidZoneEdt()}, rep->cidPingChk()->isChecked());
}

void TCatalogue::RoundPingTime() {
    TSpinEdit* spin = m_controls.MainTbs->GPRSPingTimeSpn();
    if (spin->cleanText().trimmed().isEmpty())
        return;
    spin->SetValue(RoundToTens(spin->Value()));
}
