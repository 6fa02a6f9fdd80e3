#pragma once
// Small helpers shared by the page classes of the main window.

#include <QString>
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLabel;

// Creates a child control with its object name; the translator finds its
// caption by that name.
template <typename T, typename... Args> T* MakeNamed(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A page of the main window's page stack that holds nothing yet: the sections
// the tree does not offer, and the blank page shown for unknown keys.
class TBlankPage : public QWidget {
    Q_OBJECT
public:
    TBlankPage(const char* name, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QString::fromLatin1(name));
    }
};

// Spacing of the pages: compact, so that every model's fields fit the fixed
// window without scrolling.
inline constexpr int kPageMargin = 8;
inline constexpr int kPageSpacing = 6;
inline constexpr int kGroupSpacing = 4; // between the groups of a page
inline constexpr int kNumberFieldWidth = 72; // periods, ports, codes
inline constexpr int kCodeFieldWidth = 56;   // four-digit codes

// A titled group of fields laid out in a grid of label, field and unit columns.
// The group hides itself while every control in it is hidden, and shows itself
// again when one is shown, so a model that lacks a whole group leaves no empty
// frame; hidden rows take no space.
QGroupBox* FieldGroup(QWidget* parent, const char* name, QGridLayout** grid, bool hideWhenEmpty = true);
// Makes `container` follow the visibility of its child widgets (see FieldGroup).
void HideWhenEmpty(QWidget* container);

// Appends a row to a field grid: label in column 0, field in column 1 (spanning
// to the end when there is no unit), unit in column 2. Returns the row.
int AddFieldRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* unit = nullptr);

// A label whose text the translator sets, with the field it describes as buddy.
QLabel* FieldLabel(QWidget* parent, const char* name, QWidget* buddy = nullptr);

class TNextGrid;
// A grid of telephones: a name column ("PhoneNxc") and an editable telephone
// column ("TelephoneNxc"); rows and names come from the model's grids.
TNextGrid* TelephoneGrid(QWidget* parent, const char* name);
// Fixes the grid's height to show its header and `rows` rows without scrolling.
void FitGridHeight(TNextGrid* grid, int rows);

// Keeps the widgets (labels of fields in different grids or panels) at the
// width of the widest of them, whatever their texts become, so the fields
// beside them line up.
void AlignWidths(const QList<QWidget*>& widgets);
