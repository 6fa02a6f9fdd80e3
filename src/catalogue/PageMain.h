/*
 * Declares the main settings page. Its constructor creates every control, and its accessors hand
 * each one out so that other code can fill, read, translate, show or hide it. Each accessor is
 * named after the object name its widget was given; for example, SimCardPINLab returns
 * m_simCardPinLab, which is named "SimCardPINLab". The page keeps plain pointers, and the widgets
 * are owned through their Qt parents.
 */
#pragma once
// Page "MainTbs": general settings of the device (codes, account, SIM card PIN,
// panel, input and output functions, periodic reports and timing) and the
// tool's own preferences.

#include <QWidget>

// Forward declarations keep the widget headers out of every file that includes this one.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TIntEdit;
class TSpinEdit;

class TMainPage : public QWidget {
    Q_OBJECT
public:
    // Builds the whole page; after it, every accessor returns a widget the constructor created,
    // never null.
    explicit TMainPage(QWidget* parent = nullptr);

    // Codes.
    QLabel* AccessCode1Lab() const { return m_accessCode1Lab; }
    // Holds 0 to 9999 in at most four characters; its counterpart for the second code starts
    // hidden.
    TIntEdit* AccessCodeEdt() const { return m_accessCodeEdt; }
    QLabel* Digits4Lab() const { return m_digits4Lab; }
    QLabel* AccessCode2Lab() const { return m_accessCode2Lab; }
    TIntEdit* AccessCode2Edt() const { return m_accessCode2Edt; }
    QLabel* Digits4La1() const { return m_digits4La1; }

    // Device.
    QLabel* AccountLab() const { return m_accountLab; }
    // Starts in hex mode at 65535, with HexChk checked to match.
    TIntEdit* AccountNrEdt() const { return m_accountNrEdt; }
    QCheckBox* HexChk() const { return m_hexChk; }
    QLabel* SimCardPINLab() const { return m_simCardPinLab; }
    TIntEdit* SimCardPinEdt() const { return m_simCardPinEdt; }
    // This label, its edit and digits4la2 start hidden, since they make up the panel number row.
    QLabel* panelNrLab() const { return m_panelNrLab; }
    TIntEdit* panelNrEdt() const { return m_panelNrEdt; }
    QLabel* digits4la2() const { return m_digits4la2; }
    QLabel* PanelTypesLab() const { return m_panelTypesLab; }
    QComboBox* PanelTypesCmb() const { return m_panelTypesCmb; }
    QLabel* In1Lab() const { return m_in1Lab; }
    QComboBox* In1Cmb() const { return m_in1Cmb; }
    QLabel* PGMLab() const { return m_pgmLab; }
    QComboBox* PGMCmb() const { return m_pgmCmb; }

    // Periodic reports and timing.
    QCheckBox* GPRSPingTimeChk() const { return m_gprsPingChk; }
    // Accepts 30 to 1800 in steps of 10 and starts at 30 with its check box on.
    TSpinEdit* GPRSPingTimeSpn() const { return m_gprsPingSpn; }
    QLabel* sLab() const { return m_sLab; }
    QCheckBox* DATAPingTimeChk() const { return m_dataPingChk; }
    TSpinEdit* DataPingTimeSpn() const { return m_dataPingSpn; }
    QLabel* minLb1() const { return m_minLb1; }
    QCheckBox* SMSPingTimeChk() const { return m_smsPingChk; }
    TSpinEdit* SMSPingTimeSpn() const { return m_smsPingSpn; }
    QLabel* minLab() const { return m_minLab; }
    QCheckBox* TestTimeChk() const { return m_testChk; }
    TSpinEdit* TestTimeSpn() const { return m_testSpn; }
    QLabel* hLab() const { return m_hLab; }
    QLabel* ReturnToPrimaryAfterLab() const { return m_returnLab; }
    // An integer edit for 0 to 1800 that starts at 0, unlike the neighbouring spin boxes.
    TIntEdit* ReturnToPrimaryAfterEdt() const { return m_returnEdt; }
    QLabel* sLb1() const { return m_sLb1; }
    QLabel* SMSModeAfterLab() const { return m_smsModeLab; }
    // Holds 0 to 99 and starts at 3.
    TSpinEdit* SMSmodeAfterSpn() const { return m_smsModeSpn; }
    QLabel* timesLab() const { return m_timesLab; }

    // The tool's preferences.
    QCheckBox* SaveAccessCodeChk() const { return m_saveAccessCodeChk; }
    QCheckBox* ReadAfterConnectChk() const { return m_readAfterConnectChk; }
    QCheckBox* VerifyAfterWriteChk() const { return m_verifyAfterWriteChk; }
    // Whether every successful read, write, restore and backup keeps an entry
    // in the archive (on unless switched off).
    QCheckBox* AutoArchiveChk() const { return m_autoArchiveChk; }
    // Starts disabled.
    QPushButton* RestoreBtn() const { return m_restoreBtn; }

private:
    // Each pointer is set once in the constructor and is not reassigned afterwards.
    QLabel* m_accessCode1Lab;
    TIntEdit* m_accessCodeEdt;
    QLabel* m_digits4Lab;
    QLabel* m_accessCode2Lab;
    TIntEdit* m_accessCode2Edt;
    QLabel* m_digits4La1;
    QLabel* m_accountLab;
    TIntEdit* m_accountNrEdt;
    QCheckBox* m_hexChk;
    QLabel* m_simCardPinLab;
    TIntEdit* m_simCardPinEdt;
    QLabel* m_panelNrLab;
    TIntEdit* m_panelNrEdt;
    QLabel* m_digits4la2;
    QLabel* m_panelTypesLab;
    QComboBox* m_panelTypesCmb;
    QLabel* m_in1Lab;
    QComboBox* m_in1Cmb;
    QLabel* m_pgmLab;
    QComboBox* m_pgmCmb;
    QCheckBox* m_gprsPingChk;
    TSpinEdit* m_gprsPingSpn;
    QLabel* m_sLab;
    QCheckBox* m_dataPingChk;
    TSpinEdit* m_dataPingSpn;
    QLabel* m_minLb1;
    QCheckBox* m_smsPingChk;
    TSpinEdit* m_smsPingSpn;
    QLabel* m_minLab;
    QCheckBox* m_testChk;
    TSpinEdit* m_testSpn;
    QLabel* m_hLab;
    QLabel* m_returnLab;
    TIntEdit* m_returnEdt;
    QLabel* m_sLb1;
    QLabel* m_smsModeLab;
    TSpinEdit* m_smsModeSpn;
    QLabel* m_timesLab;
    QCheckBox* m_saveAccessCodeChk;
    QCheckBox* m_readAfterConnectChk;
    QCheckBox* m_verifyAfterWriteChk;
    QCheckBox* m_autoArchiveChk;
    QPushButton* m_restoreBtn;
};
