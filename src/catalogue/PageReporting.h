/*
 * Declares the reporting page as a widget that only holds pointers to its controls and hands each
 * one out through a const accessor, so callers fill and read the controls directly. The settings
 * display reads these accessors in a fixed order: channel and protocol lists, access point fields,
 * server addresses with their ports and telephones, the SIA-IP group and the special event codes
 * grid. Some controls are read only for certain device models, so two accessors can feed one
 * setting id.
 */
#pragma once
// Page "GPRSGSMReportingTbs": reporting channels and protocol, GPRS access
// point, monitoring station servers and telephones, SIA-IP settings, special
// event codes.

#include <QWidget>

// Forward declarations are enough because the header only stores and returns pointers; code that
// calls into a control includes that control's header itself.
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class TIntEdit;
class TKeyFilterEdit;
class TMaskEdit;
class TNextGrid;

// Where each control is parented decides how it is listed: the settings display finds a control's
// page and group box by walking up its parent widgets, so moving a control into another frame
// moves it to that group.
class TReportingPage : public QWidget {
    Q_OBJECT
public:
    explicit TReportingPage(QWidget* parent = nullptr);

    // Channels, protocol and receiver key.
    QLabel* ReportingPrimaryLab() const { return m_primaryLab; }
    // Besides its own item, each channel list lends its caption to its port field, as "port
    // (channel)". That caption is found through the label whose buddy is the list.
    QComboBox* ReportingPrimaryCmb() const { return m_primaryCmb; }
    QLabel* ReportingBackupLab() const { return m_backupLab; }
    QComboBox* ReportingBackupCmb() const { return m_backupCmb; }
    QLabel* ProtocolLab() const { return m_protocolLab; }
    QComboBox* ProtocolCmb() const { return m_protocolCmb; }
    QLabel* EncryptionKeyLab() const { return m_keyLab; }
    // EncryptionKeySpn returns a QLineEdit that supplies setting 019 only for models N05List does
    // not match; EncryptionKeyEdt supplies 019 for the others.
    QLineEdit* EncryptionKeySpn() const { return m_keySpn; }

    // GPRS access point.
    QLabel* APNLab() const { return m_apnLab; }
    QLineEdit* APNedt() const { return m_apnEdt; }
    QLabel* UserLab() const { return m_userLab; }
    QLineEdit* UserEdt() const { return m_userEdt; }
    QLabel* PasswordLab() const { return m_passwordLab; }
    QLineEdit* PasswordEdt() const { return m_passwordEdt; }
    QLabel* DNS1Lab() const { return m_dns1Lab; }
    QLineEdit* DNS1Edt() const { return m_dns1Edt; }
    QLabel* DNS2Lab() const { return m_dns2Lab; }
    QLineEdit* DNS2Edt() const { return m_dns2Edt; }
    // A frame: hiding it takes any control inside it out of the settings walk, because the display
    // tests each control with isVisibleTo on its page.
    QFrame* NoLangSIM2Pnl() const { return m_sim2Pnl; }
    QLabel* apnLa2() const { return m_apnLa2; }
    QLineEdit* apnEd2() const { return m_apnEd2; }
    QLabel* userLa2() const { return m_userLa2; }
    QLineEdit* userEd2() const { return m_userEd2; }
    QLabel* passwordLa2() const { return m_passwordLa2; }
    QLineEdit* passwordEd2() const { return m_passwordEd2; }

    // Monitoring station: primary and backup server and telephone.
    QLabel* ServerIP1AddressLab() const { return m_server1Lab; }
    // orDomainLa1 and orDomainLab give the second caption line of the first and second server
    // field; the display joins each to its server label with a space.
    QLabel* orDomainLa1() const { return m_orDomainLa1; }
    QLineEdit* ServerIPaddress1Edt() const { return m_server1Edt; }
    QLabel* PortLab() const { return m_portLab; }
    // PortSpn and PortSp1 are handed to the display as line edits. Both carry the same label text,
    // so the display adds the channel caption to tell them apart.
    TIntEdit* PortSpn() const { return m_portSpn; }
    QLabel* Tel1Lab() const { return m_tel1Lab; }
    TKeyFilterEdit* Tel1Edt() const { return m_tel1Edt; }
    QLabel* ServerIP2AddressLab() const { return m_server2Lab; }
    QLabel* orDomainLab() const { return m_orDomainLab; }
    QLineEdit* ServerIPAddress2Edt() const { return m_server2Edt; }
    QLabel* PortLa1() const { return m_portLa1; }
    TIntEdit* PortSp1() const { return m_portSp1; }
    QLabel* Tel2Lab() const { return m_tel2Lab; }
    TKeyFilterEdit* Tel2Spn() const { return m_tel2Spn; }
    QFrame* NoLangGroupBox5() const { return m_groupBox5; }
    QLabel* SecondBackupReportingTelLab() const { return m_tel3Lab; }
    // Supplies setting 060 for every model.
    TKeyFilterEdit* SecondBackupTelEdt() const { return m_tel3Edt; }

    // SIA-IP settings.
    QGroupBox* siaIpSettingsGrp() const { return m_siaIpGrp; }
    // Read as setting 070 only for models N05List matches; the main page's panel number takes that
    // id only for models it does not match, so at most one control feeds it.
    TMaskEdit* receiverNumberEdt() const { return m_receiverNumberEdt; }
    TMaskEdit* accountPrefixEdt() const { return m_accountPrefixEdt; }
    TMaskEdit* moduleIdEdt() const { return m_moduleIdEdt; }
    TMaskEdit* EncryptionKeyEdt() const { return m_keyEdt; }
    // hexCh1 anchors item 074, which holds hexCh1, encryptionEnabledChk and cidPingChk as three
    // yes/no parts, named by the title of siaIpSettingsGrp.
    QCheckBox* hexCh1() const { return m_hexCh1; }
    QCheckBox* encryptionEnabledChk() const { return m_encryptionChk; }
    QCheckBox* cidPingChk() const { return m_cidPingChk; }
    // The three Contact ID fields form item 073, anchored at cidCodeEdt and named by cidPingChk's
    // text.
    TMaskEdit* cidCodeEdt() const { return m_cidCodeEdt; }
    TMaskEdit* cidGroupEdt() const { return m_cidGroupEdt; }
    TMaskEdit* cidZoneEdt() const { return m_cidZoneEdt; }

    // Read as a table of at most 16 rows and 3 columns. A cell's state text decides whether the
    // cell links to an item and whether it is marked inactive.
    TNextGrid* SpecialEventCodesGrd() const { return m_specialEventCodesGrd; }

private:
    QLabel* m_primaryLab;
    QComboBox* m_primaryCmb;
    QLabel* m_backupLab;
    QComboBox* m_backupCmb;
    QLabel* m_protocolLab;
    QComboBox* m_protocolCmb;
    QLabel* m_keyLab;
    QLineEdit* m_keySpn;
    QLabel* m_apnLab;
    QLineEdit* m_apnEdt;
    QLabel* m_userLab;
    QLineEdit* m_userEdt;
    QLabel* m_passwordLab;
    QLineEdit* m_passwordEdt;
    QLabel* m_dns1Lab;
    QLineEdit* m_dns1Edt;
    QLabel* m_dns2Lab;
    QLineEdit* m_dns2Edt;
    QFrame* m_sim2Pnl;
    QLabel* m_apnLa2;
    QLineEdit* m_apnEd2;
    QLabel* m_userLa2;
    QLineEdit* m_userEd2;
    QLabel* m_passwordLa2;
    QLineEdit* m_passwordEd2;
    QLabel* m_server1Lab;
    QLabel* m_orDomainLa1;
    QLineEdit* m_server1Edt;
    QLabel* m_portLab;
    TIntEdit* m_portSpn;
    QLabel* m_tel1Lab;
    TKeyFilterEdit* m_tel1Edt;
    QLabel* m_server2Lab;
    QLabel* m_orDomainLab;
    QLineEdit* m_server2Edt;
    QLabel* m_portLa1;
    TIntEdit* m_portSp1;
    QLabel* m_tel2Lab;
    TKeyFilterEdit* m_tel2Spn;
    QFrame* m_groupBox5;
    QLabel* m_tel3Lab;
    TKeyFilterEdit* m_tel3Edt;
    QGroupBox* m_siaIpGrp;
    TMaskEdit* m_receiverNumberEdt;
    TMaskEdit* m_accountPrefixEdt;
    TMaskEdit* m_moduleIdEdt;
    TMaskEdit* m_keyEdt;
    QCheckBox* m_hexCh1;
    QCheckBox* m_encryptionChk;
    QCheckBox* m_cidPingChk;
    TMaskEdit* m_cidCodeEdt;
    TMaskEdit* m_cidGroupEdt;
    TMaskEdit* m_cidZoneEdt;
    TNextGrid* m_specialEventCodesGrd;
};
