/*
 * Builds the text SMS page. A field group holds the SMS language and send-type lists on one row,
 * with the telephone names grid beside the events grid below them; the names panel under the group
 * takes the remaining height. The send-type list starts empty and gets its two entries only from
 * FillSendSmsTypes. The events grid has a read-only class column and four check-box columns, which
 * the settings display reads as items 094 to 097.
 */
#include "PageTextSms.h"

#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageCommon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TTextSmsPage::TTextSmsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TextSMSreportingTbs"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    page->setSpacing(kPageSpacing);

    // Text SMS: language and events, then the four telephones and the classes
    // of events each receives, side by side row for row.
    QGridLayout* grid = nullptr;
    // FieldGroup returns the group box and sets grid to its layout through the pointer; every use
    // of grid below relies on that.
    page->addWidget(FieldGroup(this, "TextSmsGrp", &grid));
    // Only the two list columns stretch, so both lists share the extra width and the labels keep
    // theirs.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_smsLanguageCmb = MakeNamed<QComboBox>(this, "SMSlanguageCmb");
    m_smsLanguageLab = FieldLabel(this, "SMSlanguageLab", m_smsLanguageCmb);
    m_sendSmsTypeCmb = MakeNamed<QComboBox>(this, "SendSMSTypeCmb");
    m_sendSmsLab = FieldLabel(this, "SendSMSLab", m_sendSmsTypeCmb);
    grid->addWidget(m_smsLanguageLab, 0, 0);
    grid->addWidget(m_smsLanguageCmb, 0, 1);
    grid->addWidget(m_sendSmsLab, 0, 2);
    grid->addWidget(m_sendSmsTypeCmb, 0, 3);

    m_phoneNamesGrd = TelephoneGrid(this, "PhoneNamesGrd");
    m_eventsSelectionGrd = MakeNamed<TNextGrid>(this, "EventsSelectionGrd");
    TNextGrid::TColumn events;
    events.Name = QStringLiteral("EventClassNxc");
    events.Editable = false;
    QList<TNextGrid::TColumn> columns{events};
    // Telephone column k of the grid (1 to 4) becomes item "09" followed by k+3 in the settings
    // display, so T1 is 094 and T4 is 097.
    for (const char* name : {"T1Nxc", "T2Nxc", "T3Nxc", "T4Nxc"}) {
        TNextGrid::TColumn phone;
        phone.Name = QString::fromLatin1(name);
        phone.Kind = TNextGrid::TColumnKind::CheckBox;
        phone.Alignment = Qt::AlignCenter;
        phone.Width = 46;
        columns.append(phone);
    }
    m_eventsSelectionGrd->SetColumns(columns);
    // No cell opens an editor from the keyboard or mouse.
    m_eventsSelectionGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (TNextGrid* table : {m_phoneNamesGrd, m_eventsSelectionGrd})
        FitGridHeight(table, 4);
    auto* tables = new QHBoxLayout;
    tables->setSpacing(kPageSpacing + 2);
    // The stretch factors 4 and 6 split extra width between the names grid and the events grid in
    // that ratio.
    tables->addWidget(m_phoneNamesGrd, 4);
    tables->addWidget(m_eventsSelectionGrd, 6);
    grid->addLayout(tables, 1, 0, 1, 4);

    m_namesPanel = new TNamesPanel(this);
    page->addWidget(m_namesPanel, 1);
}

void TTextSmsPage::FillSendSmsTypes(const std::function<QString(const QString&)>& lookup) {
    const int index = m_sendSmsTypeCmb->currentIndex();
    m_sendSmsTypeCmb->clear();
    m_sendSmsTypeCmb->addItem(lookup(QStringLiteral("DescribedOnly")));
    m_sendSmsTypeCmb->addItem(lookup(QStringLiteral("All")));
    // clear() drops the selection, so the saved index is restored afterwards. With two entries, 0
    // or 1 is kept and -1 stays -1; for example, "All" at index 1 stays selected in the new
    // language.
    m_sendSmsTypeCmb->setCurrentIndex(index < m_sendSmsTypeCmb->count() ? index : -1);
}
