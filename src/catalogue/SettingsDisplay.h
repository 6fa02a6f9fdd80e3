#pragma once
// The configuration as the pages show it: for every item, the page and group it
// is on, its caption as the pages name it, its value as the controls display
// it, whether the pages show it for the device in force and whether it is a
// secret; and the pages walked in their order, group by group, with the
// settings and tables they show.
//
// Everything is read from the pages' own controls at the moment the display is
// made: captions are the texts of the labels and check boxes the translator
// set (or a grid's row and column), list values the text of the selected
// entry, periods the number with the unit label beside it, check boxes yes or
// no, visibility what the model, version and access level left shown. What
// this unit adds is only which controls show which item; no caption or list
// text is kept here. The compare window, the command line's read and nst
// commands and the commissioning report all show settings through it.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;
class TCatalogue;

// One setting as a line of "caption: value". An item shown by several controls
// (the user rights, the SIA-IP flags, the Contact ID test event) gives one
// setting per control.
struct TShownSetting {
    std::string Id;  // the item the setting belongs to
    QString Caption; // as the pages name it
    QString Value;   // as displayed; a secret masked unless secrets are shown
    bool Secret = false;
};

// A grid as the page shows it: the names tables, the special event codes, the
// events each text SMS telephone receives.
struct TShownTable {
    struct TRow {
        QStringList Cells;
        // The item each cell shows, one per cell; empty for a cell that shows
        // no item of its own (the row names of the event classes).
        std::vector<std::string> Ids;
    };
    QString Caption;     // the label over the grid; empty when its group names it
    QStringList Columns; // header captions; empty for a grid without a header row
    std::vector<TRow> Rows;
};

// The settings of one group of a page (a framed group, or the label over the
// fields that stand without a frame), settings first, then tables.
struct TShownGroup {
    QString Caption;
    std::vector<TShownSetting> Settings;
    std::vector<TShownTable> Tables;
};

struct TShownPage {
    QString Caption; // the page's caption, as the section tree names it
    std::vector<TShownGroup> Groups;
};

// One configuration item as the pages show it.
struct TShownItem {
    std::string Id;
    bool Known = false; // some control of the pages shows this item
    bool Shown = false; // the pages show it for the device, version and access level in force
    bool Secret = false;
    QString Page;    // caption of the page it is on
    QString Group;   // caption of its group on the page
    QString Caption; // the item's caption (for a names row: the table and the row)
    QString Value;   // as displayed; the settings of an item of several controls as "caption: value, ..."
    std::vector<TShownSetting> Settings; // the item's settings, one per control (at least one when known)
};

class TSettingsDisplay {
public:
    // A display of the pages as they are now. Secrets are masked as the pages
    // mask the receiver key, unless `showSecrets`.
    explicit TSettingsDisplay(const TCatalogue& catalogue, bool showSecrets = false);

    // An item by its id: "014", "207", "5A1", "601" (the second entry of the
    // panel types list). Unknown ids give an item that is not Known.
    TShownItem Item(const std::string& id) const;

    // The pages in the order of the section tree, each with the groups it
    // shows in page order, and in each group the settings and tables shown.
    // Pages and groups that show nothing are left out.
    const std::vector<TShownPage>& Pages() const { return m_pages; }

private:
    std::vector<TShownItem> m_items;
    std::vector<TShownPage> m_pages;
};

// The caption the pages give a field: the text of the label that names it,
// without its mnemonic and colon; empty when no label names it.
QString FieldCaption(const QWidget* field);

// A secret as the pages mask it: one mask character (the style's password
// character) per character; an empty text stays empty.
QString MaskedText(const QString& text);

// Marks a field of the pages as a secret (an access code, a password): the
// display masks it unless secrets are asked for. Fields that hide what is typed
// are secrets without the mark.
void MarkSecret(QWidget* field);
bool IsSecretField(const QWidget* field);
