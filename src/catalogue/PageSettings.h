#pragma once
// Page "ComportTbs": the connection mode (direct or remote), the serial port, the
// address and port the remote link listens on, the language choice, the
// telephones allowed to program the device by SMS and the user rights the
// installer grants. The link controls are driven by the connection unit; the
// page only holds them.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class TNextGrid;

class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsPage(QWidget* parent = nullptr);

    QComboBox* ComportPortCmb() const { return m_portCmb; }
    QComboBox* ComportBaudRateCmb() const { return m_baudRateCmb; }
    QComboBox* ComportDataBitsCmb() const { return m_dataBitsCmb; }
    QComboBox* ComportStopBitsCmb() const { return m_stopBitsCmb; }
    QComboBox* ComportParityCmb() const { return m_parityCmb; }
    QComboBox* ComportFlowControlCmb() const { return m_flowControlCmb; }
    QLineEdit* ComportNameEdt() const { return m_nameEdt; }
    QComboBox* DeviceConnectionModesCmb() const { return m_modesCmb; }
    QLineEdit* ListenAddressEdt() const { return m_listenAddressEdt; }
    QSpinBox* ListenPortSpn() const { return m_listenPortSpn; }
    QComboBox* ChooseLanguageCmb() const { return m_languageCmb; }
    // Wireless programming telephones T01 to T04: name column, telephone column.
    QLabel* WirelessProgrammingPhonesLab() const { return m_phonesLab; }
    TNextGrid* CMSPhonesGrd() const { return m_cmsPhonesGrd; }
    QLabel* PhoneNumberRemarkLb1() const { return m_remarkLab; }
    QFrame* NoLangUserRightsPnl() const { return m_userRightsPnl; }
    QLabel* UserRightsLab() const { return m_userRightsLab; }
    QCheckBox* TextSMSReportingChk() const { return m_textSmsChk; }
    QCheckBox* SIMcardPINchk() const { return m_simPinChk; }
    QCheckBox* AccountChk() const { return m_accountChk; }

private:
    QComboBox* m_portCmb;
    QComboBox* m_baudRateCmb;
    QComboBox* m_dataBitsCmb;
    QComboBox* m_stopBitsCmb;
    QComboBox* m_parityCmb;
    QComboBox* m_flowControlCmb;
    QLineEdit* m_nameEdt;
    QComboBox* m_modesCmb;
    QLineEdit* m_listenAddressEdt;
    QSpinBox* m_listenPortSpn;
    QComboBox* m_languageCmb;
    QLabel* m_phonesLab;
    TNextGrid* m_cmsPhonesGrd;
    QLabel* m_remarkLab;
    QFrame* m_userRightsPnl;
    QLabel* m_userRightsLab;
    QCheckBox* m_textSmsChk;
    QCheckBox* m_simPinChk;
    QCheckBox* m_accountChk;
};
