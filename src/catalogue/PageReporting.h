#pragma once
// Page "GPRSGSMReportingTbs": reporting channels, APN, SIA-IP, special event codes.

#include <QWidget>

class QCheckBox;
class QSpinBox;
class TNextGrid;

class TReportingPage : public QWidget {
    Q_OBJECT
public:
    explicit TReportingPage(QWidget* parent = nullptr);

    QCheckBox* GPRSPingTimeChk() const { return m_pingChk; }
    QSpinBox* GPRSPingTimeSpn() const { return m_pingSpn; }
    TNextGrid* SpecialEventCodesGrd() const { return m_specialEventCodesGrd; }

private:
    QCheckBox* m_pingChk;
    QSpinBox* m_pingSpn;
    TNextGrid* m_specialEventCodesGrd;
};
