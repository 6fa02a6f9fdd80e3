// Texts the user types travel to the device, and into settings files, as 8-bit
// text in the device's code page, one item per line. A character without a byte
// there would reach the device as "?", and a pasted line break would end the
// value early: each free-text field and names cell is marked while it holds
// one, and a write or save is stopped by UnencodableTextMessage, which names
// the field.
#include "Catalogue.h"

#include "CloudService.h"
#include "DeviceIdentity.h"
#include "FieldProblem.h"
#include "MaskEdit.h"
#include "NamesGroups.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "SettingsDisplay.h"
#include "TextCodec.h"

#include <QLabel>
#include <QLineEdit>
#include <vector>

namespace {

// The caption the user knows a field by: the label that names it.
QString CaptionOrName(const QWidget* field) {
    const QString caption = FieldCaption(field);
    return caption.isEmpty() ? field->objectName() : caption;
}

struct TTextField {
    QLineEdit* Edit;
    bool Secret; // the message does not repeat what was typed
};

// The free-text fields of group 0 that the builder writes for the model shown,
// in the order of their items. Telephone fields take digits and "+" only, the
// masked and number fields hexadecimal or decimal digits: none of them can hold
// a character outside the code page.
std::vector<TTextField> WrittenTextFields(const TReportingPage* rep, const std::string& model, bool cloud) {
    std::vector<TTextField> fields;
    if (StartsWithAny(model, N05List))
        fields.push_back({rep->EncryptionKeyEdt(), true});
    else if (!cloud)
        fields.push_back({rep->EncryptionKeySpn(), true});
    fields.push_back({rep->APNedt(), false});
    fields.push_back({rep->UserEdt(), false});
    fields.push_back({rep->PasswordEdt(), true});
    if (!cloud) {
        fields.push_back({rep->DNS1Edt(), false});
        fields.push_back({rep->DNS2Edt(), false});
    }
    if (IsN20D(model)) {
        fields.push_back({rep->apnEd2(), false});
        fields.push_back({rep->userEd2(), false});
        fields.push_back({rep->passwordEd2(), true});
    }
    if (!cloud)
        fields.push_back({rep->ServerIPaddress1Edt(), false});
    fields.push_back({rep->ServerIPAddress2Edt(), false});
    return fields;
}

} // namespace

void TCatalogue::WatchUnencodableText() {
    auto problem = [this](const QString& text) { return m_names->EncodingProblem(text); };
    const TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    for (QLineEdit* edit : {static_cast<QLineEdit*>(rep->EncryptionKeyEdt()), rep->EncryptionKeySpn(), rep->APNedt(),
                            rep->UserEdt(), rep->PasswordEdt(), rep->DNS1Edt(), rep->DNS2Edt(), rep->apnEd2(),
                            rep->userEd2(), rep->passwordEd2(), rep->ServerIPaddress1Edt(),
                            rep->ServerIPAddress2Edt()})
        WatchProblem(edit, problem, this);
    WatchProblem(m_controls.TextSMSreportingTbs->NamesPanel()->AccountNameEdt(), problem, this);
}

QString TCatalogue::UnencodableTextMessage() const {
    auto message = [this](const QString& field, const QString& characters, bool secret) {
        return secret ? Lookup(QStringLiteral("UnencodableSecret")).arg(field)
                      : Lookup(QStringLiteral("UnencodableText")).arg(field, characters);
    };
    auto row = [this](const QString& field, int r) {
        return Lookup(QStringLiteral("FieldRow")).arg(field).arg(r + 1);
    };

    const TReportingPage* rep = m_controls.GPRSGSMReportingTbs;
    for (const TTextField& field : WrittenTextFields(rep, ModelText(), CloudServiceSelected())) {
        const QString characters = UncarriedCharacters(field.Edit->text());
        if (!characters.isEmpty())
            return message(CaptionOrName(field.Edit), characters, field.Secret);
    }

    const TTextSmsPage* sms = m_controls.TextSMSreportingTbs;
    const TNamesPanel* names = sms->NamesPanel();
    if (const QString characters = UncarriedCharacters(names->AccountNameEdt()->text()); !characters.isEmpty())
        return message(CaptionOrName(names->AccountNameEdt()), characters, false);
    for (const TNextGrid* grid : {names->PartitionsNamesGrd(), names->UsersNamesGrd(), names->ZonesNamesGrd()})
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int column = 0; column < grid->columnCount(); ++column)
                if (const QString characters = UncarriedCharacters(grid->CellText(r, column));
                    !characters.isEmpty())
                    return message(row(CaptionOrName(grid), r), characters, false);

    // Descriptions come from the device and codes from the event code dialog;
    // checked all the same, for every text that is written.
    const TNextGrid* codes = rep->SpecialEventCodesGrd();
    for (int r = 0; r < codes->rowCount(); ++r)
        for (int column = 0; column < codes->columnCount(); ++column)
            if (const QString characters = UncarriedCharacters(codes->CellText(r, column)); !characters.isEmpty()) {
                const QTableWidgetItem* header = codes->horizontalHeaderItem(column);
                return message(row(header ? header->text() : QString(), r), characters, false);
            }
    return {};
}

void TCatalogue::AppendHeldItems(int group, TPacketDataArray& list) const {
    m_names->AppendHeldItems(group, list);
}
