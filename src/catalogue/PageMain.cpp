/*
 * Builds the main settings page in its constructor. A device group and a codes group sit side by
 * side at widths of 3 to 2, with the timing group and then the tool's option group below them,
 * each a field group from the shared helpers. Widgets are created with the page as parent and move
 * into a group when its grid takes them, which is how each group's visibility follower sees them.
 * Rows that only some models have are hidden here, and the class's accessors hand every widget out
 * so that other code can show them. Three local helpers set the common bounds, widths and list
 * sizing.
 */
#include "PageMain.h"

#include "IntEdit.h"
#include "PageCommon.h"
#include "SettingsDisplay.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Bounds start at 0. maxLength caps the typed length separately from the maximum, as with the
// account's four hex digits.
TIntEdit* NumberEdit(QWidget* parent, const char* name, qint64 maximum, int maxLength, int width) {
    auto* edit = MakeNamed<TIntEdit>(parent, name);
    edit->SetBounds(0, maximum);
    edit->SetMaxLength(maxLength);
    edit->setFixedWidth(width);
    return edit;
}

// Bounds are set first, then the starting value. The shared fixed width and right alignment line
// up the periods of both timing columns.
TSpinEdit* PeriodSpin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* spin = MakeNamed<TSpinEdit>(parent, name);
    spin->SetBounds(minimum, maximum);
    spin->SetValue(value);
    spin->setFixedWidth(kNumberFieldWidth);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// Combos are sized to eight characters rather than to their longest entry, so long item texts
// cannot widen the page.
QComboBox* ListCombo(QWidget* parent, const char* name) {
    auto* combo = MakeNamed<QComboBox>(parent, name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    return combo;
}

} // namespace

TMainPage::TMainPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainTbs"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    page->setSpacing(kGroupSpacing);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(kPageSpacing + 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(kGroupSpacing);
    auto* right = new QVBoxLayout;
    right->setSpacing(kGroupSpacing);
    // The device's settings take the room their lists need; the codes less.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    page->addLayout(columns);

    // The device: account, SIM card, panel, input and output.
    QGridLayout* grid = nullptr;
    left->addWidget(FieldGroup(this, "DeviceGrp", &grid));
    // Four characters in hex mode hold the whole range, since 65535 is FFFF.
    m_accountNrEdt = NumberEdit(this, "AccountNrEdt", 65535, 4, kNumberFieldWidth);
    m_accountNrEdt->SetHexMode(true);
    m_accountNrEdt->SetValue(65535);
    m_accountLab = FieldLabel(this, "AccountLab", m_accountNrEdt);
    // Starts checked, matching the hex mode set on the account edit above.
    m_hexChk = MakeNamed<QCheckBox>(this, "HexChk");
    m_hexChk->setChecked(true);
    AddFieldRow(grid, m_accountLab, m_accountNrEdt, m_hexChk);
    // Up to eight digits, so this field is 16 pixels wider than the other number fields.
    m_simCardPinEdt = NumberEdit(this, "SimCardPinEdt", 99999999, 8, kNumberFieldWidth + 16);
    m_simCardPinEdt->SetText(QStringLiteral("0"));
    m_simCardPinLab = FieldLabel(this, "SimCardPINLab", m_simCardPinEdt);
    AddFieldRow(grid, m_simCardPinLab, m_simCardPinEdt);
    m_panelNrEdt = NumberEdit(this, "panelNrEdt", 9999, 4, kCodeFieldWidth);
    m_panelNrEdt->SetText(QStringLiteral("1"));
    m_panelNrLab = FieldLabel(this, "panelNrLab", m_panelNrEdt);
    m_digits4la2 = MakeNamed<QLabel>(this, "digits4la2");
    // The three widgets of this row are hidden right after it is placed. A hidden row takes no
    // grid space, and the device group stays shown because its other rows are visible.
    AddFieldRow(grid, m_panelNrLab, m_panelNrEdt, m_digits4la2);
    // The panel number exists on one model only; the model adaptation shows it.
    for (QWidget* w : {static_cast<QWidget*>(m_panelNrLab), static_cast<QWidget*>(m_panelNrEdt),
                       static_cast<QWidget*>(m_digits4la2)})
        w->hide();
    m_panelTypesCmb = ListCombo(this, "PanelTypesCmb");
    m_panelTypesLab = FieldLabel(this, "PanelTypesLab", m_panelTypesCmb);
    AddFieldRow(grid, m_panelTypesLab, m_panelTypesCmb);
    m_in1Cmb = ListCombo(this, "In1Cmb");
    m_in1Lab = FieldLabel(this, "In1Lab", m_in1Cmb);
    AddFieldRow(grid, m_in1Lab, m_in1Cmb);
    m_pgmCmb = ListCombo(this, "PGMCmb");
    m_pgmLab = FieldLabel(this, "PGMLab", m_pgmCmb);
    AddFieldRow(grid, m_pgmLab, m_pgmCmb);
    left->addStretch(1);

    // The device's codes: the user code, and the installer code of the models
    // that know two.
    right->addWidget(FieldGroup(this, "AccessCodesGrp", &grid));
    m_accessCodeEdt = NumberEdit(this, "AccessCodeEdt", 9999, 4, kCodeFieldWidth);
    m_accessCodeEdt->SetText(QStringLiteral("0"));
    MarkSecret(m_accessCodeEdt);
    m_accessCode1Lab = FieldLabel(this, "AccessCode1Lab", m_accessCodeEdt);
    m_digits4Lab = MakeNamed<QLabel>(this, "Digits4Lab");
    AddFieldRow(grid, m_accessCode1Lab, m_accessCodeEdt, m_digits4Lab);
    m_accessCode2Edt = NumberEdit(this, "AccessCode2Edt", 9999, 4, kCodeFieldWidth);
    m_accessCode2Edt->SetText(QStringLiteral("0"));
    MarkSecret(m_accessCode2Edt);
    m_accessCode2Lab = FieldLabel(this, "AccessCode2Lab", m_accessCode2Edt);
    m_digits4La1 = MakeNamed<QLabel>(this, "Digits4La1");
    AddFieldRow(grid, m_accessCode2Lab, m_accessCode2Edt, m_digits4La1);
    // The second code's row starts hidden like the panel number. The codes group stays visible
    // through the first code's row.
    for (QWidget* hidden : {static_cast<QWidget*>(m_accessCode2Lab), static_cast<QWidget*>(m_accessCode2Edt),
                            static_cast<QWidget*>(m_digits4La1)})
        hidden->hide();
    // Column 1 stops stretching here, so the fixed-width code edits stay narrow and column 2,
    // holding the unit labels, takes the spare width.
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    right->addStretch(1);

    // The tool's own options for this device, across the page below the
    // device's settings: the check boxes two to a row, the archive's under them,
    // then the factory restore.
    QGroupBox* options = FieldGroup(this, "OptionsGrp", &grid);
    m_saveAccessCodeChk = MakeNamed<QCheckBox>(this, "SaveAccessCodeChk");
    m_readAfterConnectChk = MakeNamed<QCheckBox>(this, "ReadAfterConnectChk");
    m_verifyAfterWriteChk = MakeNamed<QCheckBox>(this, "VerifyAfterWriteChk");
    // Placed by hand rather than with AddFieldRow, since these rows have no label column: the
    // check boxes fill columns 0 and 1, two to a row.
    grid->addWidget(m_saveAccessCodeChk, 0, 0);
    grid->addWidget(m_readAfterConnectChk, 0, 1);
    grid->addWidget(m_verifyAfterWriteChk, 1, 0);
    m_autoArchiveChk = MakeNamed<QCheckBox>(this, "AutoArchiveChk");
    m_autoArchiveChk->setChecked(true);
    grid->addWidget(m_autoArchiveChk, 2, 0, 1, 3);
    auto* restoreLab = MakeNamed<QLabel>(this, "RestoreDefaultsSettingsLab");
    m_restoreBtn = MakeNamed<QPushButton>(this, "RestoreBtn");
    // Starts disabled; nothing in this constructor enables it.
    m_restoreBtn->setEnabled(false);
    m_restoreBtn->setMinimumWidth(100);
    restoreLab->setBuddy(m_restoreBtn);
    grid->addWidget(restoreLab, 3, 0);
    grid->addWidget(m_restoreBtn, 3, 1, Qt::AlignLeft);
    // A spacing of 18 keeps the two check box columns well apart; column 2 takes the spare width,
    // so columns 0 and 1 stay at their content width.
    grid->setHorizontalSpacing(3 * kPageSpacing);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    // Periodic reports and timing, two to a row: each period beside its own
    // switch, its unit beside it. Plain labels are indented to the check boxes'
    // text. The SMS ping, which some models lack, comes last so that hiding it
    // leaves no gap.
    page->addWidget(FieldGroup(this, "TimingGrp", &grid));
    // Columns 0 to 2 and 4 to 6 hold the two halves. Column 3 is a gap of at least 12 pixels that
    // shares the spare width equally with column 7, at the far right.
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(7, 1);
    grid->setColumnMinimumWidth(3, 12);
    // A check box's text starts after its indicator and the label spacing, so indenting the plain
    // labels by that amount lines their text up with the check boxes' text.
    const int indent =
        style()->pixelMetric(QStyle::PM_IndicatorWidth) + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    int slot = 0;
    // Example: slot 0 fills row 0, columns 0 to 2; slot 1 fills row 0, columns 4 to 6; slot 5
    // fills row 2, columns 4 to 6.
    auto place = [&](QWidget* first, QWidget* field, QWidget* unit) {
        const int row = slot / 2;
        const int column = (slot % 2) * 4;
        grid->addWidget(first, row, column);
        grid->addWidget(field, row, column + 1);
        grid->addWidget(unit, row, column + 2);
        ++slot;
    };
    // The pointer parameters are references, so each call fills the page's own members.
    auto period = [&](QCheckBox*& chk, const char* chkName, TSpinEdit*& spin, const char* spinName, int minimum,
                      int maximum, int value, QLabel*& unit, const char* unitName) {
        chk = MakeNamed<QCheckBox>(this, chkName);
        spin = PeriodSpin(this, spinName, minimum, maximum, value);
        unit = MakeNamed<QLabel>(this, unitName);
        place(chk, spin, unit);
    };
    // Slot 0: the GPRS ping runs from 30 to 1800 in steps of 10 and starts switched on. Slots 1 to
    // 5 follow in call order.
    period(m_gprsPingChk, "GPRSPingTimeChk", m_gprsPingSpn, "GPRSPingTimeSpn", 30, 1800, 30, m_sLab, "sLab");
    m_gprsPingSpn->setSingleStep(10);
    m_gprsPingChk->setChecked(true);
    period(m_dataPingChk, "DATAPingTimeChk", m_dataPingSpn, "DataPingTimeSpn", 3, 180, 3, m_minLb1, "minLb1");
    period(m_testChk, "TestTimeChk", m_testSpn, "TestTimeSpn", 0, 24, 24, m_hLab, "hLab");
    // An integer edit rather than a spin box, given the spins' width and right alignment so the
    // column still lines up.
    m_returnEdt = NumberEdit(this, "ReturnToPrimaryAfterEdt", 1800, 4, kNumberFieldWidth);
    m_returnEdt->setAlignment(Qt::AlignRight);
    m_returnEdt->SetText(QStringLiteral("0"));
    m_returnLab = FieldLabel(this, "ReturnToPrimaryAfterLab", m_returnEdt);
    m_returnLab->setIndent(indent);
    m_sLb1 = MakeNamed<QLabel>(this, "sLb1");
    place(m_returnLab, m_returnEdt, m_sLb1);
    // The count is sent as two digits.
    m_smsModeSpn = PeriodSpin(this, "SMSmodeAfterSpn", 0, 99, 3);
    m_smsModeLab = FieldLabel(this, "SMSModeAfterLab", m_smsModeSpn);
    m_smsModeLab->setIndent(indent);
    m_timesLab = MakeNamed<QLabel>(this, "timesLab");
    place(m_smsModeLab, m_smsModeSpn, m_timesLab);
    // Slot 5, on the right of row 2; nothing is placed after it in this grid.
    period(m_smsPingChk, "SMSPingTimeChk", m_smsPingSpn, "SMSPingTimeSpn", 3, 180, 30, m_minLab, "minLab");
    // The option group goes in last, and the final stretch keeps all groups at the top.
    page->addWidget(options);
    page->addStretch(1);
}
