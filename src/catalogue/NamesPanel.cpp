#include "NamesPanel.h"

#include "NextGrid.h"
#include "PageCommon.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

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
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    m_accountNameEdt = MakeNamed<QLineEdit>(this, "AccountNameEdt");
    m_partitionsGrd = NamesGrid(this, "PartitionsNamesGrd", "NxTextColumn1", "NxTextColumn2", 2);
    m_usersGrd = NamesGrid(this, "UsersNamesGrd", "NxTextColumn3", "NxTextColumn4", 3);
    m_zonesGrd = NamesGrid(this, "ZonesNamesGrd", "NxTextColumn5", "NxTextColumn6", 3);
    // The rows come with the model's grids, at start-up and for every device.

    grid->addWidget(m_accountNameEdt, 0, 0, 1, 3);
    grid->addWidget(m_partitionsGrd, 1, 0);
    grid->addWidget(m_usersGrd, 1, 1);
    grid->addWidget(m_zonesGrd, 1, 2);
}
