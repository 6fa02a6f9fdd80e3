#include "PageReporting.h"

#include "NextGrid.h"
#include "PageCommon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

TReportingPage::TReportingPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GPRSGSMReportingTbs"));
    auto* grid = new QGridLayout(this);

    m_pingChk = MakeNamed<QCheckBox>(this, "GPRSPingTimeChk");
    m_pingChk->setChecked(true);
    m_pingSpn = MakeNamed<QSpinBox>(this, "GPRSPingTimeSpn");
    m_pingSpn->setRange(30, 1800);
    m_pingSpn->setSingleStep(10);
    m_pingSpn->setValue(30);
    auto* unitLab = MakeNamed<QLabel>(this, "sLab");
    grid->addWidget(m_pingChk, 0, 0);
    grid->addWidget(m_pingSpn, 0, 1);
    grid->addWidget(unitLab, 0, 2);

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
    code.Width = 110;
    TNextGrid::TColumn restore = code;
    restore.Name = QStringLiteral("ContactIDRestoreCodeNxc");
    m_specialEventCodesGrd->SetColumns({event, code, restore});
    m_specialEventCodesGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->addWidget(m_specialEventCodesGrd, 1, 0, 1, 4);

    grid->setColumnStretch(3, 1);
    grid->setRowStretch(1, 1);
}
