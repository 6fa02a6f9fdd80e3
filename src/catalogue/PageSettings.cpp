/*
 * Builds the connection and general settings page on one grid. Rows 0 to 4 hold label and control
 * pairs, row 5 is a spacer, rows 6 to 8 hold the SMS programming telephones with their remark, row
 * 9 holds the user rights panel, and row 10 takes the leftover height. The serial line controls
 * exist but stay outside the layout and hidden. The object name also keys the page caption: with
 * no window title, the settings display looks up the name minus its last three characters, so
 * "ComportTbs" gives "Comport".
 */
#include "PageSettings.h"

#include "NextGrid.h"
#include "PageCommon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TSettingsPage::TSettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ComportTbs"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    grid->setVerticalSpacing(kPageSpacing);

    // Direct (the serial port below) or GPRS (a device connects over TCP).
    auto* modeLab = MakeNamed<QLabel>(this, "ConnectionModeLab");
    m_modesCmb = MakeNamed<QComboBox>(this, "DeviceConnectionModesCmb");
    m_modesCmb->setMinimumWidth(160);
    grid->addWidget(modeLab, 0, 0);
    grid->addWidget(m_modesCmb, 0, 1);

    auto* portLab = MakeNamed<QLabel>(this, "PortLab");
    m_portCmb = MakeNamed<QComboBox>(this, "ComportPortCmb");
    m_portCmb->setMinimumWidth(160);
    grid->addWidget(portLab, 1, 0);
    grid->addWidget(m_portCmb, 1, 1);

    // Where the remote link waits for the device: empty or 0.0.0.0 for every
    // IPv4 interface.
    auto* listenAddressLab = MakeNamed<QLabel>(this, "ListenAddressLab");
    m_listenAddressEdt = MakeNamed<QLineEdit>(this, "ListenAddressEdt");
    m_listenAddressEdt->setMaxLength(45); // the longest IPv6 address
    m_listenAddressEdt->setMinimumWidth(160);
    auto* listenPortLab = MakeNamed<QLabel>(this, "ListenPortLab");
    m_listenPortSpn = MakeNamed<QSpinBox>(this, "ListenPortSpn");
    // Port 0 is excluded, so the lowest listen port is 1.
    m_listenPortSpn->setRange(1, 65535);
    grid->addWidget(listenAddressLab, 2, 0);
    grid->addWidget(m_listenAddressEdt, 2, 1);
    grid->addWidget(listenPortLab, 3, 0);
    // AlignLeft keeps the spin box at its own width instead of stretching it across column 1.
    grid->addWidget(m_listenPortSpn, 3, 1, Qt::AlignLeft);

    // The fixed line settings: held for the connection unit, never offered.
    m_baudRateCmb = MakeNamed<QComboBox>(this, "ComportBaudRateCmb");
    m_dataBitsCmb = MakeNamed<QComboBox>(this, "ComportDataBitsCmb");
    m_stopBitsCmb = MakeNamed<QComboBox>(this, "ComportStopBitsCmb");
    m_parityCmb = MakeNamed<QComboBox>(this, "ComportParityCmb");
    m_flowControlCmb = MakeNamed<QComboBox>(this, "ComportFlowControlCmb");
    m_nameEdt = MakeNamed<QLineEdit>(this, "ComportNameEdt");
    // The casts give the initializer list a single element type, QWidget*. It could not deduce one
    // from six differently typed pointers.
    for (QWidget* hidden : {static_cast<QWidget*>(m_baudRateCmb), static_cast<QWidget*>(m_dataBitsCmb),
                            static_cast<QWidget*>(m_stopBitsCmb), static_cast<QWidget*>(m_parityCmb),
                            static_cast<QWidget*>(m_flowControlCmb), static_cast<QWidget*>(m_nameEdt)})
        hidden->hide();

    auto* languageLab = MakeNamed<QLabel>(this, "LanguageLab");
    m_languageCmb = MakeNamed<QComboBox>(this, "ChooseLanguageCmb");
    m_languageCmb->setMinimumWidth(160);
    grid->addWidget(languageLab, 4, 0);
    grid->addWidget(m_languageCmb, 4, 1);

    // Telephones allowed to program the device by SMS.
    m_phonesLab = MakeNamed<QLabel>(this, "WirelessProgrammingPhonesLab");
    // The settings display reads at most the first four rows of this grid as items 080 to 083: the
    // name from column 0 and the telephone from column 1. It lists them under the label above,
    // since no frame encloses them.
    m_cmsPhonesGrd = TelephoneGrid(this, "CMSPhonesGrd");
    FitGridHeight(m_cmsPhonesGrd, 4);
    m_cmsPhonesGrd->setFixedWidth(300);
    m_remarkLab = MakeNamed<QLabel>(this, "PhoneNumberRemarkLb1");
    m_remarkLab->setWordWrap(true);
    // Row 5 holds no widget; its minimum height leaves a gap above the telephones.
    grid->setRowMinimumHeight(5, kPageSpacing);
    grid->addWidget(m_phonesLab, 6, 0, 1, 3);
    grid->addWidget(m_cmsPhonesGrd, 7, 0, 1, 2);
    grid->addWidget(m_remarkLab, 8, 0, 1, 3);

    // User rights the installer grants to the user code; shown for the models
    // that know them.
    m_userRightsPnl = MakeNamed<QFrame>(this, "NoLangUserRightsPnl");
    auto* rights = new QVBoxLayout(m_userRightsPnl);
    rights->setContentsMargins(0, kPageSpacing, 0, 0);
    m_userRightsLab = MakeNamed<QLabel>(m_userRightsPnl, "UserRightsLab");
    rights->addWidget(m_userRightsLab);
    m_textSmsChk = MakeNamed<QCheckBox>(m_userRightsPnl, "TextSMSReportingChk");
    m_simPinChk = MakeNamed<QCheckBox>(m_userRightsPnl, "SIMcardPINchk");
    m_accountChk = MakeNamed<QCheckBox>(m_userRightsPnl, "AccountChk");
    rights->addWidget(m_textSmsChk);
    rights->addWidget(m_simPinChk);
    rights->addWidget(m_accountChk);
    // Hidden by default. While the panel is hidden, the display still records item 029 with all
    // three boxes, but isVisibleTo fails, so the item stays out of the page walk.
    m_userRightsPnl->hide();
    grid->addWidget(m_userRightsPnl, 9, 0, 1, 3);

    // Column 2 is empty and takes all extra width, so columns 0 and 1 keep their natural widths;
    // the three-column spans reach into it for wide content.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(10, 1);
}
