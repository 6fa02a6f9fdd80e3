#pragma once
// The settings catalogue: between the item lists the device speaks and the
// controls of the pages, which are the only store of the configuration.
// Every received reply and every block of a settings file reaches the pages
// through DispatchReply; every packet written and every block saved is built
// from them by the BuildGroupN builders. The reactions of the pages' controls
// (reporting channels, protocol, SIA-IP key, ping period, hexadecimal account)
// are connected here too, so pages that are never shown behave the same.
//
// Nothing here needs a visible window: the main window shows the pages, the
// command-line tools create them (THeadlessPages) and never show them.

#include "PacketParser.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class TMainPage;
class TReportingPage;
class TTextSmsPage;
class TSettingsPage;
class TStatusPanel;
class TNamesGroups;
class TPageChanges;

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
    // Host name to dotted IPv4 address, "0" when it does not resolve (the
    // system resolver, bounded in time, when unset).
    std::function<QString(const QString&)> ResolveHost;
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
    // The SMS languages list as the device sends it; neither written nor kept in
    // a settings file, but its reader selects a chosen language code.
    void BuildGroup8(TPacketDataArray& list) const;
    // The builder of a group by its number, 0 to 8; any other number empties the list.
    void BuildGroup(int group, TPacketDataArray& list) const;

    // The model and version texts of the device last identified, as shown in
    // the status bar ("Dev: N20D", "Ver: 1.27"); empty before any.
    std::string ModelText() const;
    std::string VersionText() const;
    // The serial number ("001") and the IMEI ("003") as the device sent them;
    // the IMEI is empty when the last status reply carried none.
    std::string SerialText() const;
    const std::string& ImeiText() const { return m_imei; }

    // The list codes of "013" (panel type), "018" (protocol) and "026" (SMS
    // language) as last read: each waits for its list (groups 6, 7, 8), whose
    // reader selects the entry with that code.
    const std::string& PendingPanelTypeCode() const { return m_pendingPanelType; }
    const std::string& PendingProtocolCode() const { return m_pendingProtocol; }
    const std::string& PendingSmsLanguageCode() const { return m_pendingSmsLanguage; }

    // ---- model adaptation
    // Gives the telephone and event selection grids their four named rows, the
    // names tables as many rows as the version shown allows and the IN1 and PGM
    // function lists the entries of the model, keeping what they hold: rows
    // keep their texts and ticks, a list its entry by code (a code the new list
    // lacks is held until a list has it), names of rows a table loses are held
    // like names received for rows beyond it.
    void BuildModelGrids(const std::string& model);
    // Re-creates them for the model and shows, hides, enables and disables the
    // controls by the model and the version of the device ("002").
    void AdaptToModel(const std::string& version, const std::string& model);
    // Shows, hides, enables and disables the installer's controls for the
    // access level of the login (full: the installer's), by the model shown and
    // the user rights read. Runs after the section tree has been rebuilt for the
    // same level, when a connection opens or closes and after every read.
    void ApplyAccessLevel(bool full);

    // ---- reporting channels
    // Rebuilds both channel lists and the access point labels for the model shown.
    void BuildChannelLists();
    // Gives lists that protocol "83" cut back to two entries their others again.
    void RestoreChannelLists();
    // Reactions to a choice of channel or protocol (also run by the readers and
    // the read workflow).
    void ReportingPrimaryCmbSelect();
    void ReportingBackupCmbSelect();
    void ProtocolCmbChange();
    // Selects the cloud entry when the settings read name the cloud service's
    // server (run after every group 0 list).
    void DetectCloudService();
    // True when the builder writes the cloud service: the cloud entry is the
    // primary channel and the port is 55000 or 0.
    bool CloudServiceSelected() const;
    // The cloud service's host name in use.
    const QString& CloudHost() const { return m_cloudHost; }
    // The channel code an entry of a channel list carries (0 for none).
    static int ChannelCode(const QComboBox* list, int index);

    // ---- SIA-IP group and GPRS ping period
    // The key mode follows hexCh1; with a sender (the user's click) the key is
    // emptied first.
    void hexCh1Click(QObject* sender);
    void cidPingChkClick();
    // Keeps GPRSPingTimeSpn on whole tens of seconds.
    void RoundPingTime();

    // Texts the catalogue put into lists, grids and labels, again in the
    // language now in force (after the translator has translated the captions).
    void Retranslate();

    // ---- text encoding
    // Texts travel in the device's 8-bit code page. Empty when every text the
    // builders would write can be carried; otherwise the translated message
    // naming the first field (in the order of the groups) that holds a
    // character the code page has no byte for. A write or save shows it and
    // stops, so no name reaches the device or a file altered.
    QString UnencodableTextMessage() const;

    // Items a settings file keeps beside what BuildGroupN writes: names of
    // rows the names tables do not have (see TNamesGroups::AppendHeldItems).
    void AppendHeldItems(int group, TPacketDataArray& list) const;

    TNamesGroups& Names() const { return *m_names; }

    // Whether the pages hold changes neither written to a device nor saved to a
    // file. Every reply dispatched is looked at; an identity reply ("F1", the
    // status query) keeps the state the pages had.
    TPageChanges& Changes() const { return *m_changes; }

    // A text of the language the pages speak (the services' Lookup).
    QString Lookup(const QString& key) const;
    // The access level of the login in force: true for the installer's.
    bool FullAccess() const;
    // What the owner gave the catalogue: pages of their own for the same
    // configuration (THeadlessCatalogue) speak the same language and resolve
    // host names the same way.
    const TCatalogueServices& Services() const { return m_services; }

private:
    // The readers' part of DispatchReply.
    void ApplyReply(const std::string& command, const TPacketDataArray& items);
    QString ResolveHost(const QString& name) const;
    void ConnectReactions();
    bool IsGprsText(const QString& text) const;
    bool BothChannelsGprs() const;
    bool ProtocolIs83() const;
    void FillChannelList(QComboBox* list, bool primary, int from);
    void ReadChannel(const std::string& value, bool primary);
    void SetKeyMode(bool hex);
    void ApplyChannelLabels();
    void WatchUnencodableText();
    // Refills a list of the model (IN1, PGM) and selects the entry of the code
    // chosen before, or of the held one; a code the list lacks is held.
    void RefillCodedList(QComboBox* list, std::string& held, const std::function<void(QComboBox*)>& fill);

    TCatalogueControls m_controls;
    TCatalogueServices m_services;
    std::unique_ptr<TNamesGroups> m_names;
    std::unique_ptr<TPageChanges> m_changes; // made last, when the pages stand as created
    QString m_cloudHost;
    std::string m_pendingPanelType;
    std::string m_pendingProtocol;
    std::string m_pendingSmsLanguage;
    std::string m_imei;
    // IN1 and PGM codes a model's list did not offer, kept for the next list that does.
    std::string m_heldIn1Code;
    std::string m_heldPgmCode;
};

// Grows the list by one item.
void AddItem(TPacketDataArray& list, const std::string& id, const std::string& value);

// The keys a telephone field takes: digits, backspace, and "+" only while the
// caret is at the start.
bool TelephoneKeyAllowed(QChar character, int caret);

// The four pages and the identity panels, created without a window, for the
// command-line tools and the tests. The pages are never shown. When the
// translator exists, their captions are translated as the window's are.
class THeadlessPages {
public:
    THeadlessPages();
    ~THeadlessPages();
    THeadlessPages(const THeadlessPages&) = delete;
    THeadlessPages& operator=(const THeadlessPages&) = delete;

    const TCatalogueControls& Controls() const { return m_controls; }
    // Translates the captions again in the language now in force, as the
    // translator translates the window (the catalogue's own texts follow with
    // TCatalogue::Retranslate). Nothing happens without a translator.
    void Translate();

private:
    std::unique_ptr<QWidget> m_owner;
    TCatalogueControls m_controls;
};
