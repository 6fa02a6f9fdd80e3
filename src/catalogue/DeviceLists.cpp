// Groups 6 to 9: the choice lists the device offers (panel types, reporting
// protocols, text message languages) and a group the tool has no use for.
// The tool knows none of these lists itself: each list holds exactly what the
// device, or a settings file, last supplied.
#include "Catalogue.h"

#include "ListCodes.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "TextCodec.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Refills a list from the items of one packet, one entry per item: the code is
// the value's first two characters, the caption the value from its fourth on
// (the third separates them and is not looked at). The ids say nothing. The
// entry whose code is the pending one is selected; without such an entry
// nothing is. Nothing here is the user's choice, so the list's change signals
// stay silent: the reactions to a choice run where the read workflow wants them.
void ReadList(QComboBox* list, const TPacketDataArray& items, const std::string& pending) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const TPacketData& item : items) {
        const std::string& value = item.Value;
        AddCodedEntry(list, TextCodec::toQString(value.size() > 3 ? value.substr(3) : std::string()),
                      value.substr(0, 2));
    }
    list->setCurrentIndex(FindCode(list, pending));
}

// One item per entry, in list order: ids counted on from `firstId`, values the
// code, a space and the caption.
void BuildList(TPacketDataArray& list, const QComboBox* control, int firstId) {
    list.clear();
    for (int i = 0; i < control->count(); ++i)
        AddItem(list, std::to_string(firstId + i),
                TextCodec::fromQString(control->itemData(i).toString()) + " " +
                    TextCodec::fromQString(control->itemText(i)));
}

} // namespace

void TCatalogue::ApplyGroup6(const TPacketDataArray& items) {
    ReadList(m_controls.MainTbs->PanelTypesCmb(), items, m_pendingPanelType);
}

void TCatalogue::ApplyGroup7(const TPacketDataArray& items) {
    ReadList(m_controls.GPRSGSMReportingTbs->ProtocolCmb(), items, m_pendingProtocol);
}

void TCatalogue::ApplyGroup8(const TPacketDataArray& items) {
    ReadList(m_controls.TextSMSreportingTbs->SMSlanguageCmb(), items, m_pendingSmsLanguage);
}

// Group 9 carries nothing the tool uses: accepted and dropped.
void TCatalogue::ApplyGroup9(const TPacketDataArray&) {}

// Panel types and protocols travel only into settings files; the device's
// language list is not kept there.
void TCatalogue::BuildGroup6(TPacketDataArray& list) const {
    BuildList(list, m_controls.MainTbs->PanelTypesCmb(), 600);
}

void TCatalogue::BuildGroup7(TPacketDataArray& list) const {
    BuildList(list, m_controls.GPRSGSMReportingTbs->ProtocolCmb(), 700);
}

void TCatalogue::BuildGroup8(TPacketDataArray& list) const {
    BuildList(list, m_controls.TextSMSreportingTbs->SMSlanguageCmb(), 800);
}
