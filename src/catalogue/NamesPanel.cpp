#include "NamesPanel.h"

#include "NextGrid.h"
#include "PageCommon.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// A names table: a centred number column of the given width and a name column,
// both edited in place, no header row.
TNextGrid* NamesGrid(QWidget* parent, const char* name, const char* numberColumn, const char* nameColumn,
                     int numberWidth) {
    auto* grid = MakeNamed<TNextGrid>(parent, name);
    TNextGrid::TColumn number;
    number.Name = QString::fromLatin1(numberColumn);
    number.MaxLength = numberWidth;
    number.Alignment = Qt::AlignCenter;
    number.Width = 44;
    TNextGrid::TColumn text;
    text.Name = QString::fromLatin1(nameColumn);
    grid->SetColumns({number, text});
    grid->horizontalHeader()->hide();
    return grid;
}
} // namespace

TNamesPanel::TNamesPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NoLangNamesPnl"));
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    QGridLayout* grid = nullptr;
    QGroupBox* group = FieldGroup(this, "NamesGrp", &grid, false);
    panel->addWidget(group);
    // The group's own grid is for label and field rows; the three tables sit
    // side by side below the account name, each under its caption.
    grid->setColumnStretch(1, 0);

    m_accountNameEdt = MakeNamed<QLineEdit>(group, "AccountNameEdt");
    m_accountNameLab = FieldLabel(group, "AccountNameLab", m_accountNameEdt);
    m_partitionsGrd = NamesGrid(group, "PartitionsNamesGrd", "NxTextColumn1", "NxTextColumn2", 2);
    m_usersGrd = NamesGrid(group, "UsersNamesGrd", "NxTextColumn3", "NxTextColumn4", 3);
    m_zonesGrd = NamesGrid(group, "ZonesNamesGrd", "NxTextColumn5", "NxTextColumn6", 3);
    // The rows come with the model's grids, at start-up and for every device.
    m_partitionsLab = FieldLabel(group, "PartitionsNamesLab", m_partitionsGrd);
    m_usersLab = FieldLabel(group, "UsersNamesLab", m_usersGrd);
    m_zonesLab = FieldLabel(group, "ZonesNamesLab", m_zonesGrd);

    auto* account = new QHBoxLayout;
    account->setSpacing(kPageSpacing);
    account->addWidget(m_accountNameLab);
    account->addWidget(m_accountNameEdt, 1);
    grid->addLayout(account, 0, 0, 1, 3);
    int column = 0;
    for (auto [label, table] : {std::pair<QLabel*, TNextGrid*>{m_partitionsLab, m_partitionsGrd},
                                {m_usersLab, m_usersGrd},
                                {m_zonesLab, m_zonesGrd}}) {
        grid->addWidget(label, 1, column);
        grid->addWidget(table, 2, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    grid->setRowStretch(2, 1);
    panel->setStretch(0, 1);
}
