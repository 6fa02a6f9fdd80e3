#include "Catalogue.h"

#include "N_Language.h"
#include "NamesGroups.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "StatusPanel.h"
#include "TextCodec.h"

#include <QVBoxLayout>

TCatalogue::TCatalogue(const TCatalogueControls& controls, TCatalogueServices services, QObject* parent)
    : QObject(parent), m_controls(controls), m_services(std::move(services)),
      m_names(std::make_unique<TNamesGroups>(controls)) {}

TCatalogue::~TCatalogue() = default;

QString TCatalogue::Lookup(const QString& key) const {
    return m_services.Lookup ? m_services.Lookup(key) : ::Lookup(key);
}

bool TCatalogue::FullAccess() const {
    return !m_services.FullAccess || m_services.FullAccess();
}

std::string TCatalogue::ModelText() const {
    return TextCodec::fromQString(m_controls.StatusDevPanel->text());
}

std::string TCatalogue::VersionText() const {
    return TextCodec::fromQString(m_controls.StatusVerPanel->text());
}

void TCatalogue::DispatchReply(const std::string& command, const TPacketDataArray& items) {
    if (command == "F1") {
        // A device that sends no IMEI must not keep showing the previous one.
        m_controls.StatusImeiPanel->setText(QStringLiteral("IMEI: N/A"));
        ApplyGroup0(items);
    } else if (command == "F3" && !items.empty() && !items.front().Id.empty()) {
        // The first item's group picks the reader; the reader takes every item.
        switch (items.front().Id[0]) {
        case '0': ApplyGroup0(items); break;
        case '1': ApplyGroup1(items); break;
        case '2': ApplyGroup2(items); break;
        case '3': ApplyGroup3(items); break;
        case '4': ApplyGroup4(items); break;
        case '5': ApplyGroup5(items); break;
        case '6': ApplyGroup6(items); break;
        case '7': ApplyGroup7(items); break;
        case '8': ApplyGroup8(items); break;
        case '9': ApplyGroup9(items); break;
        default: break;
        }
    }
}

void TCatalogue::ApplyGroup0(const TPacketDataArray& items) {
    for (const TPacketData& item : items) {
        const QString value = TextCodec::toQString(item.Value);
        if (item.Id == "000") {
            m_controls.StatusDevPanel->setText(value);
        } else if (item.Id == "001") {
            m_controls.StatusSNPanel->setText(value);
        } else if (item.Id == "002") {
            m_controls.StatusVerPanel->setText(value);
            if (m_services.DeviceVersion)
                m_services.DeviceVersion(item.Value);
        } else if (item.Id == "003") {
            m_controls.StatusImeiPanel->setText(QStringLiteral("IMEI: ") + value);
        }
    }
}

void TCatalogue::ApplyGroup1(const TPacketDataArray& items) { m_names->ApplyGroup1(items); }
void TCatalogue::ApplyGroup2(const TPacketDataArray& items) { m_names->ApplyGroup2(items); }
void TCatalogue::ApplyGroup3(const TPacketDataArray& items) { m_names->ApplyGroup3(items); }
void TCatalogue::ApplyGroup4(const TPacketDataArray& items) { m_names->ApplyGroup4(items); }
void TCatalogue::ApplyGroup5(const TPacketDataArray& items) { m_names->ApplyGroup5(items); }
void TCatalogue::ApplyGroup6(const TPacketDataArray&) {}
void TCatalogue::ApplyGroup7(const TPacketDataArray&) {}
void TCatalogue::ApplyGroup8(const TPacketDataArray&) {}
// Group 9 carries nothing the tool uses: accepted and dropped.
void TCatalogue::ApplyGroup9(const TPacketDataArray&) {}

void TCatalogue::BuildGroup0(TPacketDataArray& list) const { list.clear(); }
void TCatalogue::BuildGroup1(TPacketDataArray& list) const { m_names->BuildGroup1(list); }
void TCatalogue::BuildGroup2(TPacketDataArray& list) const { m_names->BuildGroup2(list); }
void TCatalogue::BuildGroup3(TPacketDataArray& list) const { m_names->BuildGroup3(list); }
void TCatalogue::BuildGroup4(TPacketDataArray& list) const { m_names->BuildGroup4(list); }
void TCatalogue::BuildGroup5(TPacketDataArray& list) const { m_names->BuildGroup5(list); }
void TCatalogue::BuildGroup6(TPacketDataArray& list) const { list.clear(); }
void TCatalogue::BuildGroup7(TPacketDataArray& list) const { list.clear(); }

void AddItem(TPacketDataArray& list, const std::string& id, const std::string& value) {
    list.push_back(TPacketData{id, value});
}

THeadlessPages::THeadlessPages() : m_owner(std::make_unique<QWidget>()) {
    QWidget* owner = m_owner.get();
    m_controls.MainTbs = new TMainPage(owner);
    m_controls.GPRSGSMReportingTbs = new TReportingPage(owner);
    m_controls.TextSMSreportingTbs = new TTextSmsPage(owner);
    m_controls.ComportTbs = new TSettingsPage(owner);
    m_controls.StatusDevPanel = new TStatusPanel("StatusDevPanel", 130, owner);
    m_controls.StatusImeiPanel = new TStatusPanel("StatusImeiPanel", 190, owner);
    m_controls.StatusSNPanel = new TStatusPanel("StatusSNPanel", 130, owner);
    m_controls.StatusVerPanel = new TStatusPanel("StatusVerPanel", 110, owner);
}

THeadlessPages::~THeadlessPages() = default;
