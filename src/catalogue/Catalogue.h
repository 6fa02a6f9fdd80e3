#pragma once
// The settings catalogue: between the item lists the device speaks and the
// controls of the pages, which are the only store of the configuration.
// Every received reply and every block of a settings file reaches the pages
// through DispatchReply; every packet written and every block saved is built
// from them by the BuildGroupN builders.
//
// Nothing here needs a visible window: the main window shows the pages, the
// command-line tools create them (THeadlessPages) and never show them.

#include "PacketParser.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class TMainPage;
class TReportingPage;
class TTextSmsPage;
class TSettingsPage;
class TStatusPanel;
class TNamesGroups;

// The controls the catalogue reads and writes: the four pages of the
// configuration and the identity panels of the status bar.
struct TCatalogueControls {
    TMainPage* MainTbs = nullptr;
    TReportingPage* GPRSGSMReportingTbs = nullptr;
    TTextSmsPage* TextSMSreportingTbs = nullptr;
    TSettingsPage* ComportTbs = nullptr;
    TStatusPanel* StatusDevPanel = nullptr;
    TStatusPanel* StatusImeiPanel = nullptr;
    TStatusPanel* StatusSNPanel = nullptr;
    TStatusPanel* StatusVerPanel = nullptr;
};

// What the catalogue needs from its owner. Every member is optional.
struct TCatalogueServices {
    // Translation of a key (the translator's Lookup when unset).
    std::function<QString(const QString&)> Lookup;
    // The access level of the login in force (full when unset).
    std::function<bool()> FullAccess;
    // The firmware version text of "002", for the data communication.
    std::function<void(const std::string&)> DeviceVersion;
};

class TCatalogue : public QObject {
    Q_OBJECT
public:
    TCatalogue(const TCatalogueControls& controls, TCatalogueServices services, QObject* parent = nullptr);
    ~TCatalogue() override;

    const TCatalogueControls& Controls() const { return m_controls; }

    // Entry point of every decoded reply, every settings file block and the
    // packet test field.
    void DispatchReply(const std::string& command, const TPacketDataArray& items);
    void DispatchReply(const TPacket& packet) { DispatchReply(packet.Command, packet.Items); }

    // Readers, one per group: each visits the items in order, skips the ids it
    // does not know and leaves controls whose items are absent as they were.
    void ApplyGroup0(const TPacketDataArray& items);
    void ApplyGroup1(const TPacketDataArray& items);
    void ApplyGroup2(const TPacketDataArray& items);
    void ApplyGroup3(const TPacketDataArray& items);
    void ApplyGroup4(const TPacketDataArray& items);
    void ApplyGroup5(const TPacketDataArray& items);
    void ApplyGroup6(const TPacketDataArray& items);
    void ApplyGroup7(const TPacketDataArray& items);
    void ApplyGroup8(const TPacketDataArray& items);
    void ApplyGroup9(const TPacketDataArray& items);

    // Builders: each empties the list and appends the group's items in their
    // fixed order, from the controls as they are now.
    void BuildGroup0(TPacketDataArray& list) const;
    void BuildGroup1(TPacketDataArray& list) const;
    void BuildGroup2(TPacketDataArray& list) const;
    void BuildGroup3(TPacketDataArray& list) const;
    void BuildGroup4(TPacketDataArray& list) const;
    void BuildGroup5(TPacketDataArray& list) const;
    void BuildGroup6(TPacketDataArray& list) const;
    void BuildGroup7(TPacketDataArray& list) const;

    // The model and version texts of the device last identified, as shown in
    // the status bar ("Dev: N20D", "Ver: 1.27"); empty before any.
    std::string ModelText() const;
    std::string VersionText() const;

    TNamesGroups& Names() const { return *m_names; }

private:
    QString Lookup(const QString& key) const;
    bool FullAccess() const;

    TCatalogueControls m_controls;
    TCatalogueServices m_services;
    std::unique_ptr<TNamesGroups> m_names;
};

// Grows the list by one item.
void AddItem(TPacketDataArray& list, const std::string& id, const std::string& value);

// The four pages and the identity panels, created without a window, for the
// command-line tools and the tests. The pages are never shown.
class THeadlessPages {
public:
    THeadlessPages();
    ~THeadlessPages();
    THeadlessPages(const THeadlessPages&) = delete;
    THeadlessPages& operator=(const THeadlessPages&) = delete;

    const TCatalogueControls& Controls() const { return m_controls; }

private:
    std::unique_ptr<QWidget> m_owner;
    TCatalogueControls m_controls;
};
