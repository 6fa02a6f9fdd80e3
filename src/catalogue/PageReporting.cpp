/*
 * Builds the GPRS and GSM reporting page in its constructor as a column of groups. From top to
 * bottom they are reporting channels and protocol, the access point, the monitoring station, the
 * SIA-IP settings, and the special event codes grid, which takes the spare height. Controls are
 * made with the page as parent and move into a group's grid when placed, so the first three groups
 * hide themselves while all their controls are hidden. The SIA-IP and event code groups are built
 * without that follower, and the SIA-IP group is hidden outright. AlignWidths ties label widths
 * across rows and panels so that fields in separate grids line up.
 */
#include "PageReporting.h"

#include "IntEdit.h"
#include "KeyFilterEdit.h"
#include "MaskEdit.h"
#include "NextGrid.h"
#include "PageCommon.h"
#include "SettingsDisplay.h"
#include "TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Sized to ten characters of content rather than to the longest entry.
QComboBox* ListCombo(QWidget* parent, const char* name) {
    auto* combo = MakeNamed<QComboBox>(parent, name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(10);
    return combo;
}

// Ports run from 0 to 65535 in at most five digits and start at 0.
TIntEdit* PortEdit(QWidget* parent, const char* name) {
    auto* edit = MakeNamed<TIntEdit>(parent, name);
    edit->SetBounds(0, 65535);
    edit->SetMaxLength(5);
    edit->SetText(QStringLiteral("0"));
    edit->setFixedWidth(kNumberFieldWidth);
    return edit;
}

// The mask is a pattern string, such as [0-9a-fA-F]{0,6} for up to six hex digits.
TMaskEdit* MaskEdit(QWidget* parent, const char* name, const char* mask, bool upper) {
    auto* edit = MakeNamed<TMaskEdit>(parent, name);
    edit->SetMask(QString::fromLatin1(mask));
    edit->SetUpperCase(upper);
    return edit;
}

// A label over a smaller, dimmer second line ("Server IP address" over "or
// domain name"), in one cell of a field grid.
QWidget* TwoLineLabel(QWidget* parent, QLabel* first, QLabel* second) {
    // Both labels move into the cell, so the grid holds one widget while each label keeps its own
    // object name for the translator.
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    first->setParent(cell);
    second->setParent(cell);
    QFont small = second->font();
    // Example: a 9 point font becomes 7.65 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    second->setFont(small);
    // PlaceholderText is the palette's dimmer text role.
    second->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(first);
    column->addWidget(second);
    return cell;
}

} // namespace

TReportingPage::TReportingPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GPRSGSMReportingTbs"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    page->setSpacing(kGroupSpacing);
    QGridLayout* grid = nullptr;

    // Channels and protocol in one row.
    page->addWidget(FieldGroup(this, "ReportingChannelsGrp", &grid));
    // Columns 1, 3 and 5 stretch equally, so the three combos share the spare width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    m_primaryCmb = ListCombo(this, "ReportingPrimaryCmb");
    m_primaryLab = FieldLabel(this, "ReportingPrimaryLab", m_primaryCmb);
    m_backupCmb = ListCombo(this, "ReportingBackupCmb");
    m_backupLab = FieldLabel(this, "ReportingBackupLab", m_backupCmb);
    // Before the lists are built for a model they offer the design entries.
    for (QComboBox* combo : {m_primaryCmb, m_backupCmb})
        for (const char* text : {"", "GPRS", "DATA", "SMS"})
            combo->addItem(QString::fromLatin1(text));
    m_protocolCmb = ListCombo(this, "ProtocolCmb");
    m_protocolLab = FieldLabel(this, "ProtocolLab", m_protocolCmb);
    grid->addWidget(m_primaryLab, 0, 0);
    grid->addWidget(m_primaryCmb, 0, 1);
    grid->addWidget(m_backupLab, 0, 2);
    grid->addWidget(m_backupCmb, 0, 3);
    grid->addWidget(m_protocolLab, 0, 4);
    grid->addWidget(m_protocolCmb, 0, 5);

    // GPRS access point: name, user and password in one row, the second SIM
    // card's in a row of the same columns on the models that have two, then the
    // DNS servers.
    page->addWidget(FieldGroup(this, "AccessPointGrp", &grid));
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    m_apnEdt = MakeNamed<QLineEdit>(this, "APNedt");
    m_apnLab = FieldLabel(this, "APNLab", m_apnEdt);
    m_userEdt = MakeNamed<QLineEdit>(this, "UserEdt");
    m_userLab = FieldLabel(this, "UserLab", m_userEdt);
    m_passwordEdt = MakeNamed<QLineEdit>(this, "PasswordEdt");
    MarkSecret(m_passwordEdt);
    m_passwordLab = FieldLabel(this, "PasswordLab", m_passwordEdt);
    m_dns1Edt = MakeNamed<QLineEdit>(this, "DNS1Edt");
    m_dns1Lab = FieldLabel(this, "DNS1Lab", m_dns1Edt);
    m_dns2Edt = MakeNamed<QLineEdit>(this, "DNS2Edt");
    m_dns2Lab = FieldLabel(this, "DNS2Lab", m_dns2Edt);
    grid->addWidget(m_apnLab, 0, 0);
    grid->addWidget(m_apnEdt, 0, 1);
    grid->addWidget(m_userLab, 0, 2);
    grid->addWidget(m_userEdt, 0, 3);
    grid->addWidget(m_passwordLab, 0, 4);
    grid->addWidget(m_passwordEdt, 0, 5);
    // The second SIM card's row is a panel with its own grid, so one hide removes the whole row.
    // Its spacing copies the outer grid's, so the columns match.
    m_sim2Pnl = MakeNamed<QFrame>(this, "NoLangSIM2Pnl");
    auto* sim2 = new QGridLayout(m_sim2Pnl);
    sim2->setContentsMargins(0, 0, 0, 0);
    sim2->setHorizontalSpacing(grid->horizontalSpacing());
    m_apnEd2 = MakeNamed<QLineEdit>(m_sim2Pnl, "apnEd2");
    m_apnLa2 = FieldLabel(m_sim2Pnl, "apnLa2", m_apnEd2);
    m_userEd2 = MakeNamed<QLineEdit>(m_sim2Pnl, "userEd2");
    m_userLa2 = FieldLabel(m_sim2Pnl, "userLa2", m_userEd2);
    m_passwordEd2 = MakeNamed<QLineEdit>(m_sim2Pnl, "passwordEd2");
    MarkSecret(m_passwordEd2);
    m_passwordLa2 = FieldLabel(m_sim2Pnl, "passwordLa2", m_passwordEd2);
    // Labels go in even columns and edits in odd ones, and every edit column stretches: APN at 0
    // and 1, user at 2 and 3, password at 4 and 5.
    int column = 0;
    for (auto [label, edit] : {std::pair<QLabel*, QLineEdit*>{m_apnLa2, m_apnEd2}, {m_userLa2, m_userEd2},
                               {m_passwordLa2, m_passwordEd2}}) {
        sim2->addWidget(label, 0, column);
        sim2->addWidget(edit, 0, column + 1);
        sim2->setColumnStretch(column + 1, 1);
        column += 2;
    }
    m_sim2Pnl->hide(); // the model with two SIM cards shows it
    // Spans all six columns of the outer grid, between the first SIM card's row and the DNS row.
    grid->addWidget(m_sim2Pnl, 1, 0, 1, 6);
    grid->addWidget(m_dns1Lab, 2, 0);
    grid->addWidget(m_dns1Edt, 2, 1);
    grid->addWidget(m_dns2Lab, 2, 2);
    grid->addWidget(m_dns2Edt, 2, 3);
    // Every label of a column equally wide, so the SIM 2 row lines up.
    AlignWidths({m_apnLab, m_apnLa2, m_dns1Lab});
    AlignWidths({m_userLab, m_userLa2, m_dns2Lab});
    AlignWidths({m_passwordLab, m_passwordLa2});

    // Monitoring station: primary server and telephone on the left, the backup
    // ones and the second backup telephone on the right.
    page->addWidget(FieldGroup(this, "MonitoringStationGrp", &grid));
    // Column 1 already stretches from FieldGroup; column 3 now does too, so the primary and backup
    // edits share the width.
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(kPageSpacing + 2);
    m_server1Edt = MakeNamed<QLineEdit>(this, "ServerIPaddress1Edt");
    m_server1Lab = FieldLabel(this, "ServerIP1AddressLab", m_server1Edt);
    m_orDomainLa1 = MakeNamed<QLabel>(this, "orDomainLa1");
    m_portSpn = PortEdit(this, "PortSpn");
    m_portLab = FieldLabel(this, "PortLab", m_portSpn);
    m_tel1Edt = MakeNamed<TKeyFilterEdit>(this, "Tel1Edt");
    m_tel1Lab = FieldLabel(this, "Tel1Lab", m_tel1Edt);
    m_server2Edt = MakeNamed<QLineEdit>(this, "ServerIPAddress2Edt");
    m_server2Lab = FieldLabel(this, "ServerIP2AddressLab", m_server2Edt);
    m_orDomainLab = MakeNamed<QLabel>(this, "orDomainLab");
    m_portSp1 = PortEdit(this, "PortSp1");
    m_portLa1 = FieldLabel(this, "PortLa1", m_portSp1);
    m_tel2Spn = MakeNamed<TKeyFilterEdit>(this, "Tel2Spn");
    m_tel2Lab = FieldLabel(this, "Tel2Lab", m_tel2Spn);
    grid->addWidget(TwoLineLabel(this, m_server1Lab, m_orDomainLa1), 0, 0);
    grid->addWidget(m_server1Edt, 0, 1);
    grid->addWidget(m_portLab, 1, 0);
    // Left aligned, so the fixed-width port edit stays at the start of its stretched column.
    grid->addWidget(m_portSpn, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_tel1Lab, 2, 0);
    grid->addWidget(m_tel1Edt, 2, 1);
    grid->addWidget(TwoLineLabel(this, m_server2Lab, m_orDomainLab), 0, 2);
    grid->addWidget(m_server2Edt, 0, 3);
    grid->addWidget(m_portLa1, 1, 2);
    grid->addWidget(m_portSp1, 1, 3, Qt::AlignLeft);
    grid->addWidget(m_tel2Lab, 2, 2);
    grid->addWidget(m_tel2Spn, 2, 3);
    m_groupBox5 = MakeNamed<QFrame>(this, "NoLangGroupBox5");
    auto* tel3 = new QHBoxLayout(m_groupBox5);
    tel3->setContentsMargins(0, 0, 0, 0);
    // Uses the same spacing as the station grid. With the label widths tied below, the third
    // telephone's edit starts where the column 3 edits do.
    tel3->setSpacing(kPageSpacing + 2);
    m_tel3Edt = MakeNamed<TKeyFilterEdit>(m_groupBox5, "SecondBackupTelEdt");
    m_tel3Lab = FieldLabel(m_groupBox5, "SecondBackupReportingTelLab", m_tel3Edt);
    tel3->addWidget(m_tel3Lab);
    tel3->addWidget(m_tel3Edt, 1);
    // Spans columns 2 and 3 of row 3, under the backup fields.
    grid->addWidget(m_groupBox5, 3, 2, 1, 2);
    // The receiver's key, beside the second backup telephone (the SIA-IP model
    // has its key in its own group).
    m_keySpn = MakeNamed<QLineEdit>(this, "EncryptionKeySpn");
    m_keySpn->setEchoMode(QLineEdit::Password);
    // At most six characters, shown as a password, in a field 96 pixels wide.
    SetTypingLimit(m_keySpn, 6);
    m_keySpn->setFixedWidth(kNumberFieldWidth + 24);
    m_keyLab = FieldLabel(this, "EncryptionKeyLab", m_keySpn);
    grid->addWidget(m_keyLab, 3, 0);
    grid->addWidget(m_keySpn, 3, 1, Qt::AlignLeft);
    // Includes the server label's second line and the third telephone's label, so every label on
    // the right half and in the panel gets one width.
    AlignWidths({m_server2Lab, m_orDomainLab, m_portLa1, m_tel2Lab, m_tel3Lab});

    // SIA-IP settings of the model that reports SIA-IP; hidden for the others.
    m_siaIpGrp = FieldGroup(this, "siaIpSettingsGrp", &grid, false);
    page->addWidget(m_siaIpGrp);
    grid->setColumnStretch(3, 1);
    m_receiverNumberEdt = MaskEdit(this, "receiverNumberEdt", "[0-9a-fA-F]{0,6}", true);
    m_accountPrefixEdt = MaskEdit(this, "accountPrefixEdt", "[0-9a-fA-F]{0,6}", true);
    m_moduleIdEdt = MaskEdit(this, "moduleIdEdt", "[0-9a-fA-F]{0,16}", false);
    m_keyEdt = MaskEdit(this, "EncryptionKeyEdt", "", false);
    m_keyEdt->setEchoMode(QLineEdit::Password);
    // The key edit gets no pattern; SetTypingLimit caps its length at 16.
    SetTypingLimit(m_keyEdt, 16);
    m_hexCh1 = MakeNamed<QCheckBox>(this, "hexCh1");
    m_encryptionChk = MakeNamed<QCheckBox>(this, "encryptionEnabledChk");
    m_cidPingChk = MakeNamed<QCheckBox>(this, "cidPingChk");
    m_cidCodeEdt = MaskEdit(this, "cidCodeEdt", "[0-9a-fA-F]{0,3}", true);
    m_cidGroupEdt = MaskEdit(this, "cidGroupEdt", "[0-9a-fA-F]{0,2}", true);
    m_cidZoneEdt = MaskEdit(this, "cidZoneEdt", "[0-9a-fA-F]{0,3}", true);
    for (TMaskEdit* cid : {m_cidCodeEdt, m_cidGroupEdt, m_cidZoneEdt}) {
        // 48 pixels each, narrower than the other code fields.
        cid->setFixedWidth(kCodeFieldWidth - 8);
        cid->setEnabled(false); // until the Contact ID ping is switched on
    }
    // Column 1 stops stretching, so the fixed-width receiver number stays narrow; columns 3 and 5
    // take the spare width.
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(5, 1);
    for (TMaskEdit* six : {m_receiverNumberEdt, m_accountPrefixEdt})
        six->setFixedWidth(kNumberFieldWidth);
    grid->addWidget(FieldLabel(this, "receiverNumberLab", m_receiverNumberEdt), 0, 0);
    grid->addWidget(m_receiverNumberEdt, 0, 1);
    grid->addWidget(FieldLabel(this, "accountPrefixLab", m_accountPrefixEdt), 0, 2);
    grid->addWidget(m_accountPrefixEdt, 0, 3);
    grid->addWidget(FieldLabel(this, "moduleIdLab", m_moduleIdEdt), 0, 4);
    grid->addWidget(m_moduleIdEdt, 0, 5);
    grid->addWidget(FieldLabel(this, "EncryptionKeyLa1", m_keyEdt), 1, 0);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(kPageSpacing);
    keyRow->addWidget(m_keyEdt, 1);
    keyRow->addWidget(m_hexCh1);
    // The key and its hex switch share columns 1 to 3, with the key taking the room the switch
    // leaves.
    grid->addLayout(keyRow, 1, 1, 1, 3);
    grid->addWidget(m_encryptionChk, 1, 4, 1, 2);
    auto* cidRow = new QHBoxLayout;
    cidRow->setSpacing(kPageSpacing);
    // Each code gets its label, its edit and a gap, and the stretch after the loop keeps the three
    // packed to the left.
    for (auto [name, edit] : {std::pair<const char*, TMaskEdit*>{"cidCodeLab", m_cidCodeEdt},
                              {"cidGroupLab", m_cidGroupEdt},
                              {"cidZoneLab", m_cidZoneEdt}}) {
        cidRow->addWidget(FieldLabel(this, name, edit));
        cidRow->addWidget(edit);
        cidRow->addSpacing(kPageSpacing);
    }
    cidRow->addStretch(1);
    // The ping switch covers columns 0 and 1, and the codes it governs cover columns 2 to 5.
    grid->addWidget(m_cidPingChk, 2, 0, 1, 2);
    grid->addLayout(cidRow, 2, 2, 1, 4);
    m_siaIpGrp->hide();

    // Special event codes: a description and the two Contact ID codes of each
    // event; the codes are changed only through the event code dialog.
    m_specialEventCodesGrd = MakeNamed<TNextGrid>(this, "SpecialEventCodesGrd");
    TNextGrid::TColumn event;
    event.Name = QStringLiteral("EventNxc");
    event.Editable = false;
    TNextGrid::TColumn code;
    code.Name = QStringLiteral("ContactIDEventCodeNxc");
    code.Editable = false;
    code.Alignment = Qt::AlignCenter;
    code.Width = 150;
    // Copied from the event code column, so the restore column is also centered, 150 wide and
    // read-only; only the name changes.
    TNextGrid::TColumn restore = code;
    restore.Name = QStringLiteral("ContactIDRestoreCodeNxc");
    m_specialEventCodesGrd->SetColumns({event, code, restore});
    // With no edit triggers, the cells cannot be edited in place.
    m_specialEventCodesGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QGroupBox* codes = FieldGroup(this, "SpecialEventCodesGrp", &grid, false);
    // Stretch 1 gives this group the page's spare height, and row 0's stretch passes it on to the
    // grid.
    page->addWidget(codes, 1);
    // The grid moves into the group and then spans all three of its columns.
    m_specialEventCodesGrd->setParent(codes);
    grid->addWidget(m_specialEventCodesGrd, 0, 0, 1, 3);
    grid->setRowStretch(0, 1);
}
