/*
 * Turns the catalogue's four pages into two things: a list of items, each found by a setting id,
 * and a walk of pages, groups, settings and tables in page order. TBuilder reads the controls page
 * by page. AddItem records every item and, when any of its parts is visible on its page, appends
 * those parts to the group that PlaceOf finds, creating the page and group on first use through
 * two index maps. Grids also become tables whose cells carry ids back to items. The free functions
 * find a field's caption through its label's buddy and mask secret fields.
 */
#include "SettingsDisplay.h"

#include "Catalogue.h"
#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "KeyFilterEdit.h"
#include "MaskEdit.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <map>

namespace {

// MarkSecret sets this property and IsSecretField reads it. A property lets any widget count as
// secret, not only a line edit in password mode.
const char* const kSecretProperty = "nconfigSecret";

// A caption as it reads in a sentence: without mnemonic marks and without the
// colon that ends a label.
QString Plain(QString text) {
    // Compiled once and reused. Each "&x" becomes "x", so "&Port:" gives "Port:" and "&&" gives
    // "&"; the loop below then strips the colon.
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    text.replace(mnemonic, QStringLiteral("\\1"));
    text = text.trimmed();
    // A loop, with trimming in between, so that a caption such as "Time : :" loses both colons.
    while (text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).trimmed();
    return text;
}

// An empty side is dropped without a separator: Joined("", "Tel") gives "Tel".
QString Joined(const QString& a, const QString& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QStringLiteral(", ") + b;
}

// One control's part of an item.
struct TPart {
    // The visibility of this widget on its page decides whether the part is walked.
    const QWidget* Control; // whether it is shown
    QString Caption;
    QString Value;
    bool Secret = false;
    int GridRow = -1;     // a row of a grid, which the grid may hide
    bool NoValue = false; // a list without entries shows no value whatever its item holds
};

// Builds the items and the walk of the pages, in page order.
class TBuilder {
public:
    // items and pages are the display's own members, filled in place. The builder lives only for
    // one Build call inside the display's constructor.
    TBuilder(const TCatalogue& catalogue, bool showSecrets, std::vector<TShownItem>& items,
             std::vector<TShownPage>& pages)
        : m_catalogue(catalogue), m_c(catalogue.Controls()), m_showSecrets(showSecrets), m_items(items),
          m_pages(pages) {}

    // The call order fixes the page order of the walk, because GroupIn appends a page the first
    // time one of its controls is shown. ListEntries adds only unwalked items, so it creates no
    // pages.
    void Build() {
        const std::string model = m_catalogue.ModelText();
        const bool n05 = StartsWithAny(model, N05List);
        const bool nf20 = StartsWithAny(model, NF20List);
        // Only models NF20List matches and N05List does not get the panel number, so the two
        // sources of id 070 never both apply.
        MainPage(nf20 && !n05);
        ReportingPage(n05);
        TextSmsPage();
        SettingsPage();
        ListEntries();
    }

private:
    // Every user-facing word comes from the catalogue's translation lookup, keyed by a Latin-1
    // name.
    QString Text(const char* key) const { return m_catalogue.Lookup(QString::fromLatin1(key)); }

    // ---------------------------------------------------------------- values

    QString YesNo(bool yes) const { return Text(yes ? "ValueYes" : "ValueNo"); }

    QString FieldText(const QLineEdit* field) const {
        const QString text = field->text();
        // A secret field shows one mask character per character unless the display was built with
        // showSecrets.
        return IsSecretField(field) && !m_showSecrets ? MaskedText(text) : text;
    }

    QString Choice(const QComboBox* list) const {
        // Both no selection (index -1) and an empty entry text read as the "NothingChosen" text.
        const QString text = list->currentIndex() < 0 ? QString() : list->currentText();
        return text.isEmpty() ? Text("NothingChosen") : text;
    }

    static QString WithUnit(const QString& number, const QLabel* unit) {
        // The unit comes from a separate label: "30" with a unit label reading "min" gives "30
        // min". With no unit label the number stands alone.
        const QString text = unit ? Plain(unit->text()) : QString();
        return text.isEmpty() ? number : number + QLatin1Char(' ') + text;
    }

    static QString HeaderOf(const TNextGrid* grid, int column) {
        const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
        return header ? Plain(header->text()) : QString();
    }

    // ---------------------------------------------------------------- places

    const QWidget* PageOf(const QWidget* control) const {
        // Climbs parent widgets until it reaches one of the four page widgets. A control on no
        // page gets nullptr, ShownOn then fails, and the control is never walked, so GroupIn never
        // sees a null page.
        for (const QWidget* w = control; w; w = w->parentWidget())
            if (w == m_c.MainTbs || w == m_c.GPRSGSMReportingTbs || w == m_c.TextSMSreportingTbs ||
                w == m_c.ComportTbs)
                return w;
        return nullptr;
    }

    QString PageCaption(const QWidget* page) const {
        if (!page)
            return {};
        // The translator gives a page of the window's page stack its caption;
        // pages never put into one are named by the same key.
        if (!page->windowTitle().isEmpty())
            return page->windowTitle();
        return m_catalogue.Lookup(page->objectName().chopped(3));
    }

    // The frame around a control on its page, if any.
    static const QGroupBox* FrameOf(const QWidget* control, const QWidget* page) {
        // Starts at the parent and stops before the page, so the nearest enclosing group box
        // inside the page wins and frames outside the page are ignored.
        for (const QWidget* w = control->parentWidget(); w && w != page; w = w->parentWidget())
            if (auto* box = qobject_cast<const QGroupBox*>(w))
                return box;
        return nullptr;
    }

    // Where a control is: its page, and its group (the frame around it, or the
    // label over fields that stand without one).
    struct TPlace {
        const QWidget* Page = nullptr;
        const QWidget* Group = nullptr;
        QString PageCaption;
        QString GroupCaption;
    };
    TPlace PlaceOf(const QWidget* control, const QLabel* groupLabel) const {
        TPlace place;
        place.Page = PageOf(control);
        place.PageCaption = PageCaption(place.Page);
        // An enclosing frame wins over the given label. With neither, Group stays null and the
        // control joins the page's uncaptioned group.
        if (const QGroupBox* frame = FrameOf(control, place.Page)) {
            place.Group = frame;
            place.GroupCaption = Plain(frame->title());
        } else if (groupLabel) {
            place.Group = groupLabel;
            place.GroupCaption = Plain(groupLabel->text());
        }
        return place;
    }

    static bool ShownOn(const QWidget* control, const QWidget* page) {
        // isVisibleTo asks whether the control would show once the page is shown, so the result
        // does not depend on which page is currently open.
        return control && page && control->isVisibleTo(page);
    }

    bool PartShown(const TPart& part, const QWidget* page) const {
        if (part.NoValue || !ShownOn(part.Control, page))
            return false;
        if (part.GridRow < 0)
            return true;
        const auto* grid = qobject_cast<const TNextGrid*>(part.Control);
        // A row part needs its control to be a grid that has the row and does not hide it; a row
        // part on any other control is never shown.
        return grid && part.GridRow < grid->rowCount() && !grid->isRowHidden(part.GridRow);
    }

    // Pages and groups are kept by index rather than pointer because the vectors reallocate as
    // they grow. The returned reference is used at once, before anything is appended.
    TShownGroup& GroupIn(const TPlace& place) {
        auto pageIt = m_pageIndex.find(place.Page);
        if (pageIt == m_pageIndex.end()) {
            pageIt = m_pageIndex.emplace(place.Page, m_pages.size()).first;
            m_pages.push_back({place.PageCaption, {}});
        }
        TShownPage& page = m_pages[pageIt->second];
        auto groupIt = m_groupIndex.find({place.Page, place.Group});
        if (groupIt == m_groupIndex.end()) {
            groupIt = m_groupIndex.emplace(std::pair{place.Page, place.Group}, page.Groups.size()).first;
            page.Groups.push_back({place.GroupCaption, {}, {}});
        }
        return page.Groups[groupIt->second];
    }

    // ---------------------------------------------------------------- items

    // An item shown by one or more controls. `anchor` places it; `caption`
    // names it; with `qualify` the walk names each part by the item and the
    // part ("Contact ID ping, Zone"), else by the part alone. Items outside
    // the walk (the entries of the device's lists) are only looked up.
    void AddItem(const std::string& id, const QWidget* anchor, const QString& caption,
                 std::vector<TPart> parts, const QLabel* groupLabel = nullptr, bool qualify = false,
                 bool walk = true) {
        const TPlace place = PlaceOf(anchor, groupLabel);
        TShownItem item;
        item.Id = id;
        item.Known = true;
        item.Page = place.PageCaption;
        item.Group = place.GroupCaption;
        item.Caption = caption;
        std::vector<TShownSetting> shown;
        QStringList shownValues;
        QStringList allValues;
        for (const TPart& part : parts) {
            // The item keeps a copy of every part, shown or not, with the part's plain caption.
            TShownSetting setting{id, part.Caption, part.Value, part.Secret};
            item.Secret = item.Secret || part.Secret;
            item.Settings.push_back(setting);
            const QString value = part.Caption + QStringLiteral(": ") + part.Value;
            allValues << value;
            if (PartShown(part, place.Page)) {
                shownValues << value;
                if (qualify)
                    setting.Caption = Joined(caption, part.Caption);
                shown.push_back(setting);
            }
        }
        item.Shown = !shown.empty();
        // An item of several controls: the parts the pages show, or all of them
        // for an item they do not show.
        item.Value = item.Settings.size() == 1
                         ? item.Settings.front().Value
                         : (item.Shown ? shownValues : allValues).join(QStringLiteral(", "));
        m_items.push_back(std::move(item));
        // Items built with walk false are still recorded above, so Item can find them by id.
        if (walk && !shown.empty()) {
            TShownGroup& group = GroupIn(place);
            group.Settings.insert(group.Settings.end(), shown.begin(), shown.end());
        }
    }

    // A field named by its label: an edit, a number, a list.
    void Field(const std::string& id, const QLineEdit* edit, QString caption = {},
               const QLabel* unit = nullptr) {
        if (caption.isEmpty())
            caption = FieldCaption(edit);
        // The unit follows the text, which may already be masked; the part is secret when
        // IsSecretField says so.
        AddItem(id, edit, caption, {{edit, caption, WithUnit(FieldText(edit), unit), IsSecretField(edit)}});
    }
    void List(const std::string& id, const QComboBox* list) {
        const QString caption = FieldCaption(list);
        TPart part{list, caption, Choice(list)};
        // The device's own lists are empty until a device or a file gave them.
        part.NoValue = list->count() == 0;
        // A part with NoValue never counts as shown, so an empty list is recorded but neither
        // walked nor marked Shown.
        AddItem(id, list, caption, {part});
    }
    // A period with its own switch: the switch names it; off, or the number with its unit.
    void Period(const std::string& id, const QCheckBox* box, const TSpinEdit* spin, const QLabel* unit) {
        const QString caption = Plain(box->text());
        // An unchecked switch gives the "PeriodOff" text whatever number the spin holds.
        const QString value = box->isChecked() ? WithUnit(spin->text(), unit) : Text("PeriodOff");
        AddItem(id, spin, caption, {{spin, caption, value}});
    }
    void Boxes(const std::string& id, const QWidget* anchor, const QString& caption,
               std::initializer_list<const QCheckBox*> boxes, const QLabel* groupLabel = nullptr) {
        std::vector<TPart> parts;
        for (const QCheckBox* box : boxes)
            parts.push_back({box, Plain(box->text()), YesNo(box->isChecked())});
        AddItem(id, anchor, caption, std::move(parts), groupLabel);
    }

    // Telephones of a grid: one item per row, named by the row and the column.
    void Telephones(char tens, const TNextGrid* grid, const QLabel* groupLabel = nullptr) {
        constexpr int kTelephoneColumn = 1;
        // Reads at most four rows. The id is "0", then the tens digit, then the row, so tens '9'
        // and row 3 give "093". The caption joins the name cell with the telephone column's
        // header.
        for (int row = 0; row < std::min(grid->rowCount(), 4); ++row) {
            const QString caption = Joined(grid->CellText(row, 0), HeaderOf(grid, kTelephoneColumn));
            TPart part{grid, caption, grid->CellText(row, kTelephoneColumn)};
            part.GridRow = row;
            AddItem(std::string("0") + tens + char('0' + row), grid, caption, {part}, groupLabel);
        }
    }

    void Table(const TNextGrid* grid, TShownTable table) {
        const TPlace place = PlaceOf(grid, nullptr);
        // A table is added only when its grid shows on its page and has at least one row.
        if (ShownOn(grid, place.Page) && !table.Rows.empty())
            GroupIn(place).Tables.push_back(std::move(table));
    }

    // ---------------------------------------------------------------- pages

    void MainPage(bool panelNumber) {
        const TMainPage* main = m_c.MainTbs;
        QString account = main->AccountNrEdt()->text();
        if (main->AccountNrEdt()->HexMode())
            account += QStringLiteral(" (") + Plain(main->HexChk()->text()) + QLatin1Char(')');
        const QString accountCaption = FieldCaption(main->AccountNrEdt());
        // Built without Field so that the value can carry the hex note.
        AddItem("010", main->AccountNrEdt(), accountCaption,
                {{main->AccountNrEdt(), accountCaption, account}});
        Field("011", main->SimCardPinEdt());
        if (panelNumber)
            Field("070", main->panelNrEdt());
        List("013", main->PanelTypesCmb());
        List("024", main->In1Cmb());
        List("025", main->PGMCmb());
        Field("012", main->AccessCodeEdt());
        Field("028", main->AccessCode2Edt());
        Period("014", main->GPRSPingTimeChk(), main->GPRSPingTimeSpn(), main->sLab());
        Period("023", main->DATAPingTimeChk(), main->DataPingTimeSpn(), main->minLb1());
        Period("016", main->TestTimeChk(), main->TestTimeSpn(), main->hLab());
        Field("022", main->ReturnToPrimaryAfterEdt(), {}, main->sLb1());
        const QString smsMode = FieldCaption(main->SMSmodeAfterSpn());
        // Gets its caption from its label and its value from its text with the "times" unit.
        AddItem("017", main->SMSmodeAfterSpn(), smsMode,
                {{main->SMSmodeAfterSpn(), smsMode,
                  WithUnit(main->SMSmodeAfterSpn()->text(), main->timesLab())}});
        Period("015", main->SMSPingTimeChk(), main->SMSPingTimeSpn(), main->minLab());
    }

    void ReportingPage(bool n05) {
        const TReportingPage* rep = m_c.GPRSGSMReportingTbs;
        List("020", rep->ReportingPrimaryCmb());
        List("021", rep->ReportingBackupCmb());
        List("018", rep->ProtocolCmb());

        Field("030", rep->APNedt());
        Field("031", rep->UserEdt());
        Field("032", rep->PasswordEdt());
        Field("035", rep->apnEd2());
        Field("036", rep->userEd2());
        Field("037", rep->passwordEd2());
        Field("033", rep->DNS1Edt());
        Field("034", rep->DNS2Edt());

        // The server fields carry a second line under their label; the two
        // ports have the same label, each stands under its channel.
        const auto server = [&](const char* id, QLineEdit* edit, const QLabel* label, const QLabel* second) {
            // The caption is the first label and the second line joined by a space.
            Field(id, edit, Plain(label->text()) + QLatin1Char(' ') + Plain(second->text()));
        };
        const auto port = [&](const char* id, QLineEdit* edit, const QComboBox* channel) {
            // Both ports share one label text, so the caption takes the form "label (channel
            // label)".
            Field(id, edit,
                  FieldCaption(edit) + QStringLiteral(" (") + FieldCaption(channel) + QLatin1Char(')'));
        };
        server("040", rep->ServerIPaddress1Edt(), rep->ServerIP1AddressLab(), rep->orDomainLa1());
        port("041", rep->PortSpn(), rep->ReportingPrimaryCmb());
        Field("042", rep->Tel1Edt());
        server("050", rep->ServerIPAddress2Edt(), rep->ServerIP2AddressLab(), rep->orDomainLab());
        port("051", rep->PortSp1(), rep->ReportingBackupCmb());
        Field("052", rep->Tel2Spn());
        Field("060", rep->SecondBackupTelEdt());
        if (!n05)
            Field("019", rep->EncryptionKeySpn());

        // SIA-IP settings of the model that reports SIA-IP.
        if (n05)
            Field("070", rep->receiverNumberEdt());
        Field("071", rep->accountPrefixEdt());
        Field("072", rep->moduleIdEdt());
        if (n05)
            Field("019", rep->EncryptionKeyEdt());
        // Anchored at hexCh1, so the item is placed where the SIA-IP boxes are.
        Boxes("074", rep->hexCh1(), Plain(rep->siaIpSettingsGrp()->title()),
              {rep->hexCh1(), rep->encryptionEnabledChk(), rep->cidPingChk()});
        std::vector<TPart> event;
        for (const TMaskEdit* edit : {rep->cidCodeEdt(), rep->cidGroupEdt(), rep->cidZoneEdt()})
            event.push_back({edit, FieldCaption(edit), edit->text()});
        // With qualify true, each Contact ID part is walked under the item's caption joined to the
        // field caption.
        AddItem("073", rep->cidCodeEdt(), Plain(rep->cidPingChk()->text()), std::move(event), nullptr, true);

        SpecialEventCodes(rep->SpecialEventCodesGrd());
    }

    void SpecialEventCodes(const TNextGrid* grid) {
        static const char kHex[] = "0123456789ABCDEF";
        TShownTable table;
        for (int column = 0; column < 3; ++column)
            table.Columns << HeaderOf(grid, column);
        for (int row = 0; row < std::min(grid->rowCount(), 16); ++row) {
            // The row becomes one hex digit, so row 10 gives prefix "5A", and the column adds the
            // last digit: row 10, column 2 is "5A2".
            const std::string prefix = std::string("5") + kHex[row];
            const QString description = grid->CellText(row, 0);
            TShownTable::TRow shown;
            for (int column = 0; column < 3; ++column) {
                QString value = grid->CellText(row, column);
                // An inactive code is greyed out on the page.
                if (column > 0 && grid->CellState(row, column) == QLatin1String("False"))
                    value += QLatin1Char(' ') + Text("CodeInactive");
                const std::string id = prefix + char('0' + column);
                // Column 0 always links to its item; the other cells link only when they carry a
                // state. A cell without a state still gets an item, but its table cell has an
                // empty id.
                const bool item = column == 0 || !grid->CellState(row, column).isNull();
                // The default caption fills "FieldRow" with the column header and the row counted
                // from 1. For columns 1 and 2 a non-empty description replaces it with
                // "description, header".
                QString caption = Text("FieldRow").arg(table.Columns[column]).arg(row + 1);
                if (column > 0 && !description.isEmpty())
                    caption = Joined(description, table.Columns[column]);
                TPart part{grid, caption, value};
                part.GridRow = row;
                // Not walked: the table stands in the walk for these cells.
                AddItem(id, grid, caption, {part}, nullptr, false, false);
                shown.Cells << value;
                shown.Ids.push_back(item ? id : std::string());
            }
            table.Rows.push_back(std::move(shown));
        }
        Table(grid, std::move(table));
    }

    void TextSmsPage() {
        const TTextSmsPage* sms = m_c.TextSMSreportingTbs;
        List("026", sms->SMSlanguageCmb());
        List("027", sms->SendSMSTypeCmb());
        Telephones('9', sms->PhoneNamesGrd());

        // The event classes each telephone receives: one item per telephone
        // (a column), a row per class.
        const TNextGrid* events = sms->EventsSelectionGrd();
        TShownTable table;
        for (int column = 0; column < events->columnCount(); ++column)
            table.Columns << HeaderOf(events, column);
        // Columns 1 to 4 map to ids 094 to 097 (column + 3); the second bound guards a grid with
        // fewer columns.
        for (int column = 1; column <= 4 && column < events->columnCount(); ++column) {
            std::vector<TPart> parts;
            for (int row = 0; row < std::min(events->rowCount(), 4); ++row) {
                TPart part{events, events->CellText(row, 0), YesNo(events->Checked(row, column))};
                part.GridRow = row;
                parts.push_back(part);
            }
            // Each item holds one yes/no part per class row. Its caption joins the telephone's
            // header with the class column's header.
            AddItem("09" + std::to_string(column + 3), events,
                    Joined(table.Columns[column], table.Columns[0]), std::move(parts), nullptr, false, false);
        }
        for (int row = 0; row < std::min(events->rowCount(), 4); ++row) {
            // Hidden rows are left out of the table. The column items above still hold them, but
            // PartShown marks those parts as not shown.
            if (events->isRowHidden(row))
                continue;
            // The class name cell carries an empty id, so it links to no item.
            TShownTable::TRow shown{{events->CellText(row, 0)}, {std::string()}};
            for (int column = 1; column <= 4 && column < events->columnCount(); ++column) {
                shown.Cells << YesNo(events->Checked(row, column));
                shown.Ids.push_back("09" + std::to_string(column + 3));
            }
            table.Rows.push_back(std::move(shown));
        }
        Table(events, std::move(table));

        const TNamesPanel* names = sms->NamesPanel();
        Field("100", names->AccountNameEdt());
        Names(2, names->PartitionsNamesGrd());
        Names(3, names->UsersNamesGrd());
        Names(4, names->ZonesNamesGrd());
    }

    // A names table: one item per row, its number and name side by side.
    void Names(int group, const TNextGrid* grid) {
        TShownTable table;
        table.Caption = FieldCaption(grid);
        for (int row = 0; row < grid->rowCount(); ++row) {
            // Each id is the group number times 100 plus the row, so group 3, row 5 gives "305".
            const std::string id = std::to_string(group * 100 + row);
            const QString number = grid->CellText(row, 0);
            const QString name = grid->CellText(row, 1);
            const QString caption = Text("FieldRow").arg(table.Caption).arg(row + 1);
            QString value = number;
            if (!name.isEmpty())
                value = value.isEmpty() ? name : value + QLatin1Char(' ') + name;
            TPart part{grid, caption, value};
            part.GridRow = row;
            AddItem(id, grid, caption, {part}, nullptr, false, false);
            // Both cells of a row link to the same item.
            table.Rows.push_back({{number, name}, {id, id}});
        }
        Table(grid, std::move(table));
    }

    void SettingsPage() {
        const TSettingsPage* settings = m_c.ComportTbs;
        // No frame encloses these telephones, so the phones label names their group.
        Telephones('8', settings->CMSPhonesGrd(), settings->WirelessProgrammingPhonesLab());
        Boxes("029", settings->TextSMSReportingChk(), Plain(settings->UserRightsLab()->text()),
              {settings->TextSMSReportingChk(), settings->SIMcardPINchk(), settings->AccountChk()},
              settings->UserRightsLab());
    }

    // The entries of the lists the device delivers (panel types, protocols, SMS
    // languages), as a settings file numbers them: not settings of their own,
    // only looked up.
    void ListEntries() {
        // Each entry's id is the digit times 100 plus the entry's index, so the third protocol is
        // "702". The limit of 100 keeps each list within its hundred.
        const std::pair<char, const QComboBox*> lists[] = {{'6', m_c.MainTbs->PanelTypesCmb()},
                                                           {'7', m_c.GPRSGSMReportingTbs->ProtocolCmb()},
                                                           {'8', m_c.TextSMSreportingTbs->SMSlanguageCmb()}};
        for (const auto& [digit, list] : lists) {
            const QString label = FieldCaption(list);
            for (int i = 0; i < list->count() && i < 100; ++i) {
                const QString caption = Text("FieldEntry").arg(label).arg(i + 1);
                const std::string id = std::to_string((digit - '0') * 100 + i);
                AddItem(id, list, caption, {{list, caption, list->itemText(i)}}, nullptr, false, false);
            }
        }
    }

    const TCatalogue& m_catalogue;
    const TCatalogueControls& m_c;
    bool m_showSecrets;
    std::vector<TShownItem>& m_items;
    std::vector<TShownPage>& m_pages;
    std::map<const QWidget*, std::size_t> m_pageIndex;
    std::map<std::pair<const QWidget*, const QWidget*>, std::size_t> m_groupIndex; // by page and group
};

} // namespace

TSettingsDisplay::TSettingsDisplay(const TCatalogue& catalogue, bool showSecrets) {
    // The display holds a snapshot of the controls taken when it is built; later edits on the
    // pages do not reach it.
    TBuilder(catalogue, showSecrets, m_items, m_pages).Build();
}

// A linear scan that returns the first item with the id. For an id not found it returns an item
// with only Id set.
TShownItem TSettingsDisplay::Item(const std::string& id) const {
    for (const TShownItem& item : m_items)
        if (item.Id == id)
            return item;
    TShownItem unknown;
    unknown.Id = id;
    return unknown;
}

// Climbs to the top-level window and scans all its labels for the one whose buddy is the field.
// The first match in findChildren order wins; a field without such a label gets an empty caption.
QString FieldCaption(const QWidget* field) {
    const QWidget* root = field;
    while (root->parentWidget())
        root = root->parentWidget();
    const auto labels = root->findChildren<QLabel*>();
    for (const QLabel* label : labels)
        if (label->buddy() == field)
            return Plain(label->text());
    return {};
}

QString MaskedText(const QString& text) {
    // The mask keeps the text's length and uses the current style's password character.
    const QChar mask(QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    return QString(text.size(), mask);
}

void MarkSecret(QWidget* field) {
    field->setProperty(kSecretProperty, true);
}

bool IsSecretField(const QWidget* field) {
    // Any echo mode other than Normal counts as secret. Otherwise the property decides, and a
    // missing property converts to false.
    if (const auto* edit = qobject_cast<const QLineEdit*>(field);
        edit && edit->echoMode() != QLineEdit::Normal)
        return true;
    return field->property(kSecretProperty).toBool();
}
