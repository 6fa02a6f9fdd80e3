/*
 * Layout helpers for the page classes: they build named field groups on a label, field and unit
 * grid, add rows to them, and create labels and telephone grids. Two filter objects keep the pages
 * tidy when controls are shown and hidden after construction. One hides a container once all its
 * child widgets are hidden. The other keeps a set of labels at one width. Both are Qt children of
 * a widget they watch, so they are deleted with it, and both return false, so they only observe
 * events and never consume them.
 */
#include "PageCommon.h"

#include "NextGrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <algorithm>

namespace {

// Shows its container while at least one of the container's child widgets is
// not hidden. Watches the children's explicit show and hide.
class TVisibilityFollower : public QObject {
public:
    // Parented to the container, so it is deleted with it. Only the container is filtered here;
    // its children are reached through ChildAdded or HideWhenEmpty.
    explicit TVisibilityFollower(QWidget* container) : QObject(container), m_container(container) {
        container->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A widget that arrives later gets the filter when it arrives, for example when
            // addWidget reparents a field into the group's grid. ChildAdded events seen on the
            // children themselves are ignored.
            if (watched == m_container)
                if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                    child->installEventFilter(this);
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched != m_container)
                Update();
            break;
        default:
            break;
        }
        return false;
    }

    // Only explicitly hidden children count as hidden (isHidden), so a child that is not shown yet
    // still keeps the container up; windows are skipped. Example: a group with three rows hides
    // the last field still shown, so any is false while the group is not hidden; the two agree, so
    // setVisible(false) runs. Showing one field again reverses this.
    void Update() {
        bool any = false;
        for (QObject* child : m_container->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow() && !widget->isHidden())
                any = true;
        // setVisible is called only when the state must change, which spares the container
        // redundant show and hide events.
        if (any == m_container->isHidden())
            m_container->setVisible(any);
    }

private:
    QWidget* m_container;
};

// Sets every widget's minimum width to the widest size hint among them, again
// whenever the layout of one of their parents is asked to change (a new text).
class TWidthAligner : public QObject {
public:
    // The parents are watched rather than the widgets, because a new text makes the widget ask its
    // parent's layout for a LayoutRequest.
    TWidthAligner(const QList<QWidget*>& widgets, QObject* parent) : QObject(parent) {
        for (QWidget* widget : widgets) {
            m_widgets.append(widget);
            if (QWidget* holder = widget->parentWidget())
                holder->installEventFilter(this);
        }
        Align();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            Align();
        return false;
    }

private:
    // Example: size hints of 60, 85 and 72 give every widget a minimum width of 85. Widgets
    // already deleted are skipped through their QPointer.
    void Align() {
        int widest = 0;
        for (const QPointer<QWidget>& widget : m_widgets)
            if (widget)
                widest = std::max(widest, widget->sizeHint().width());
        // Only a changed width is set. setMinimumWidth makes the parent's layout ask again, and
        // the second pass then finds nothing to change, so the filtering settles.
        for (const QPointer<QWidget>& widget : m_widgets)
            if (widget && widget->minimumWidth() != widest)
                widget->setMinimumWidth(widest);
    }

    QList<QPointer<QWidget>> m_widgets;
};

} // namespace

// The aligner is a child of the first widget and lives as long as that widget does. An empty list
// creates nothing.
void AlignWidths(const QList<QWidget*>& widgets) {
    if (!widgets.isEmpty())
        new TWidthAligner(widgets, widgets.front());
}

// Widgets already in the container get the filter here; later ones get it through ChildAdded.
void HideWhenEmpty(QWidget* container) {
    auto* follower = new TVisibilityFollower(container);
    for (QObject* child : container->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->installEventFilter(follower);
}

// Column 1, the field column, takes all spare width. The layout is handed back through grid, which
// must point somewhere.
QGroupBox* FieldGroup(QWidget* parent, const char* name, QGridLayout** grid, bool hideWhenEmpty) {
    auto* group = MakeNamed<QGroupBox>(parent, name);
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(kPageMargin, 4, kPageMargin, 5);
    layout->setHorizontalSpacing(kPageSpacing);
    layout->setVerticalSpacing(4);
    layout->setColumnStretch(1, 1);
    if (hideWhenEmpty)
        HideWhenEmpty(group);
    *grid = layout;
    return group;
}

int AddFieldRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* unit) {
    // An empty grid starts at row 0 whatever rowCount reports; otherwise the row goes below the
    // last one. Label, field and unit may each be null to leave their cell empty. A field without
    // a unit spans columns 1 and 2.
    const int row = grid->count() == 0 ? 0 : grid->rowCount();
    if (label)
        grid->addWidget(label, row, 0);
    if (field)
        grid->addWidget(field, row, 1, 1, unit ? 1 : 2);
    if (unit)
        grid->addWidget(unit, row, 2);
    return row;
}

QLabel* FieldLabel(QWidget* parent, const char* name, QWidget* buddy) {
    auto* label = MakeNamed<QLabel>(parent, name);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// Only the name column is made read-only and 64 pixels wide; the telephone column keeps TColumn's
// defaults.
TNextGrid* TelephoneGrid(QWidget* parent, const char* name) {
    auto* grid = MakeNamed<TNextGrid>(parent, name);
    TNextGrid::TColumn phone;
    phone.Name = QStringLiteral("PhoneNxc");
    phone.Editable = false;
    phone.Width = 64;
    TNextGrid::TColumn number;
    number.Name = QStringLiteral("TelephoneNxc");
    grid->SetColumns({phone, number});
    return grid;
}

void FitGridHeight(TNextGrid* grid, int rows) {
    // Example: a frame width of 1, a header hint of 24 and 3 rows of 22 give 2 + 24 + 66 = 92
    // pixels. With the scroll bar always off, no width is kept for it.
    const int frame = 2 * grid->frameWidth();
    grid->setFixedHeight(frame + grid->horizontalHeader()->sizeHint().height() +
                         rows * grid->verticalHeader()->defaultSectionSize());
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
