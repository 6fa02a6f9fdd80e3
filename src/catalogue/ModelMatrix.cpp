// Which controls each device model, firmware version and access level offers.
// Three routines share the controls and the one run last decides: the model
// adaptation when the firmware version arrives, the channel lists when the
// primary channel arrives, then the access level at the end of a read. A status
// query alone adapts to the model without the access level that follows a read.
#include "Catalogue.h"

#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "NextGrid.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <initializer_list>

namespace {

void SetShown(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* widget : widgets)
        widget->setVisible(shown);
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

void TCatalogue::AdaptToModel(const std::string& version, const std::string& model) {
    TMainPage* main = m_controls.MainTbs;
    TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    TTextSmsPage* sms = m_controls.TextSMSreportingTbs;
    const bool from122 = !VersionBefore(version, kVersion122);
    const bool from127 = !VersionBefore(version, kVersion127);
    const bool n20Family = StartsWithAny(model, N20Family);
    const bool n05 = StartsWithAny(model, N05List);
    const bool nf20 = StartsWithAny(model, NF20List);

    BuildModelGrids(model);

    // Text SMS language and event choice came with firmware 1.22.
    SetShown({sms->SMSlanguageLab(), sms->SMSlanguageCmb(), sms->SendSMSLab(), sms->SendSMSTypeCmb()}, from122);
    // So did the input and output functions, except on the models without them.
    SetShown({main->In1Lab(), main->In1Cmb(), main->PGMLab(), main->PGMCmb()}, from122 && !IsN20F(model) && !nf20);
    // The second backup telephone: the N20 family always, the N3 family from 1.27.
    rep->NoLangGroupBox5()->setVisible(n20Family || (from127 && StartsWithAny(model, N3Family)));
    SetShown({main->AccessCode2Edt(), main->AccessCode2Lab(), main->Digits4La1()}, n20Family || n05);
    // The N20 family's user rights; its account and SIM card PIN are the
    // installer's until the access level says otherwise.
    m_controls.ComportTbs->NoLangUserRightsPnl()->setVisible(n20Family);
    SetEnabled({main->AccountNrEdt(), main->SimCardPINLab(), main->SimCardPinEdt()}, !n20Family);
    SetShown({main->SimCardPINLab(), main->SimCardPinEdt()}, !n20Family);
    // No SMS ping and no second backup telephone on N05 and NF20. What an
    // earlier model hid stays hidden here: only the access level shows the SMS
    // ping again (the telephone was decided afresh above).
    for (QWidget* widget : std::initializer_list<QWidget*>{main->SMSPingTimeChk(), main->SMSPingTimeSpn(),
                                                           main->minLab(), rep->NoLangGroupBox5()})
        widget->setVisible(!widget->isHidden() && !n05 && !nf20);
    SetShown({main->panelNrLab(), main->panelNrEdt(), main->digits4la2()}, from122 && nf20);
}

void TCatalogue::ApplyAccessLevel(bool full) {
    TMainPage* main = m_controls.MainTbs;
    TSettingsPage* settings = m_controls.ComportTbs;
    // Model conditions look at the model shown now.
    const std::string model = ModelText();
    const bool n20Family = StartsWithAny(model, N20Family);
    const bool n05 = StartsWithAny(model, N05List);
    const bool nf20 = StartsWithAny(model, NF20List);

    SetShown({main->AccessCode1Lab(), main->AccessCodeEdt(), main->Digits4Lab()}, full);
    SetShown({main->AccessCode2Lab(), main->AccessCode2Edt(), main->Digits4La1(), settings->NoLangUserRightsPnl()},
             full && (n20Family || n05));
    SetShown({main->GPRSPingTimeChk(), main->GPRSPingTimeSpn(), main->sLab(), main->DATAPingTimeChk(),
              main->DataPingTimeSpn(), main->minLb1()},
             full);
    SetShown({main->SMSPingTimeChk(), main->SMSPingTimeSpn(), main->minLab()}, full && !n05 && !nf20);
    SetShown({main->TestTimeChk(), main->TestTimeSpn(), main->hLab()}, full);
    SetShown({settings->WirelessProgrammingPhonesLab(), settings->CMSPhonesGrd(), settings->PhoneNumberRemarkLb1()},
             full);
    SetShown({main->ReturnToPrimaryAfterLab(), main->ReturnToPrimaryAfterEdt(), main->sLb1(), main->SMSModeAfterLab(),
              main->SMSmodeAfterSpn(), main->timesLab()},
             full);
    // The user sees the account and the SIM card PIN as the installer's rights
    // (item "029") allow: the account to change, the PIN to look at.
    SetEnabled({main->AccountLab(), main->AccountNrEdt()}, full || settings->AccountChk()->isChecked());
    SetShown({main->SimCardPINLab(), main->SimCardPinEdt()}, full || settings->SIMcardPINchk()->isChecked());
    SetEnabled({main->SimCardPINLab(), main->SimCardPinEdt()}, full);
    SetShown({main->panelNrLab(), main->panelNrEdt(), main->digits4la2()}, full && nf20);
}
