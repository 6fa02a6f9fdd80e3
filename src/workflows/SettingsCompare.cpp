#include "SettingsCompare.h"

#include "Catalogue.h"
#include "DeviceIdentity.h"
#include "HexDigit.h"
#include "N_SettingsFile.h"
#include "SettingsFileFlow.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

// Position of an item within its group: its id and the how-manieth item of that id it is.
using TItemKey = std::pair<std::string, int>;

struct TGroupItems {
    std::vector<std::pair<TItemKey, std::string>> ordered;
    std::map<TItemKey, std::string> byKey;
};

std::map<char, TGroupItems> ByGroup(const TPacketArray& packets) {
    std::map<char, TGroupItems> groups;
    std::map<std::pair<char, std::string>, int> seen;
    for (const TPacket& packet : packets) {
        if (packet.Items.empty())
            continue;
        const std::string& firstId = packet.Items.front().Id;
        const char group = firstId.empty() ? '\0' : firstId[0];
        TGroupItems& items = groups[group];
        for (const TPacketData& item : packet.Items) {
            const TItemKey key{item.Id, seen[{group, item.Id}]++};
            items.ordered.emplace_back(key, item.Value);
            items.byKey.emplace(key, item.Value);
        }
    }
    return groups;
}

bool IsIdentityOrAccessCode(const std::string& id) {
    return id == "000" || id == "001" || id == "002" || id == "003" || id == TSettingsFile::kAccessCodeId;
}

// The pages' groups 0 to 7 as built, without the access code, which neither a
// file nor the compare carries.
TPacketArray BuiltWithoutAccessCode(const TCatalogue& catalogue) {
    TPacketArray packets = BuildSettingsPackets(catalogue);
    for (TPacket& packet : packets)
        std::erase_if(packet.Items,
                      [](const TPacketData& item) { return item.Id == TSettingsFile::kAccessCodeId; });
    return packets;
}

// A value as a line of a settings file gives it back.
std::string TrimmedEnd(std::string value) {
    while (!value.empty() && TSettingsFile::IsBlank(value.back()))
        value.pop_back();
    return value;
}

TPacket Reply(TPacketDataArray items) {
    TPacket packet;
    packet.Command = "F3";
    packet.Items = std::move(items);
    return packet;
}

} // namespace

std::vector<TSettingsDifference> CompareSettings(const TPacketArray& left, const TPacketArray& right) {
    const std::map<char, TGroupItems> a = ByGroup(left);
    const std::map<char, TGroupItems> b = ByGroup(right);
    static const TGroupItems kNone;

    std::set<char> groups;
    for (const auto& entry : a)
        groups.insert(entry.first);
    for (const auto& entry : b)
        groups.insert(entry.first);

    std::vector<TSettingsDifference> out;
    for (const char group : groups) {
        const auto ia = a.find(group);
        const auto ib = b.find(group);
        const TGroupItems& ga = ia == a.end() ? kNone : ia->second;
        const TGroupItems& gb = ib == b.end() ? kNone : ib->second;
        for (const auto& [key, value] : ga.ordered) {
            const auto other = gb.byKey.find(key);
            if (other == gb.byKey.end())
                out.push_back({TSettingsDifference::Removed, group, key.first, value, {}, key.second});
            else if (other->second != value)
                out.push_back(
                    {TSettingsDifference::Changed, group, key.first, value, other->second, key.second});
        }
        for (const auto& [key, value] : gb.ordered)
            if (!ga.byKey.count(key))
                out.push_back({TSettingsDifference::Added, group, key.first, {}, value, key.second});
    }
    return out;
}

TPacketArray PagesAsSaved(const TCatalogue& catalogue) {
    TPacketArray packets = BuiltWithoutAccessCode(catalogue);
    for (TPacket& packet : packets)
        for (TPacketData& item : packet.Items)
            item.Value = TrimmedEnd(std::move(item.Value));
    return packets;
}

std::vector<TSettingsDifference> ComparePagesWithFile(const TCatalogue& catalogue, const TPacketArray& file) {
    std::vector<TSettingsDifference> out = CompareSettings(PagesAsSaved(catalogue), file);
    std::erase_if(out, [](const TSettingsDifference& d) {
        return d.group < '0' || d.group > '7' || (d.group == '0' && IsIdentityOrAccessCode(d.id));
    });
    return out;
}

TPacketArray TakeOverPackets(const TCatalogue& catalogue, const std::vector<TSettingsDifference>& chosen) {
    // The chosen values by group, in the order of the compare (for the lists:
    // changed entries in place, added ones in the file's order).
    std::map<char, std::vector<const TSettingsDifference*>> byGroup;
    for (const TSettingsDifference& d : chosen)
        if (CanTakeOver(d) && d.group >= '0' && d.group <= '7' &&
            !(d.group == '0' && IsIdentityOrAccessCode(d.id)))
            byGroup[d.group].push_back(&d);
    if (byGroup.empty())
        return {};

    const std::map<char, TGroupItems> pages = ByGroup(BuiltWithoutAccessCode(catalogue));
    const auto pageItems = [&pages](char group) -> const TGroupItems* {
        const auto it = pages.find(group);
        return it == pages.end() ? nullptr : &it->second;
    };
    const auto chose = [&byGroup](char group, const char* id) {
        const auto it = byGroup.find(group);
        return it != byGroup.end() && std::any_of(it->second.begin(), it->second.end(),
                                                  [id](const TSettingsDifference* d) { return d->id == id; });
    };

    TPacketArray replies;
    // Group 0: the chosen items and the companions that keep the rest as it is.
    if (const auto it = byGroup.find('0'); it != byGroup.end()) {
        TPacketDataArray items;
        for (const TSettingsDifference* d : it->second)
            AddItem(items, d->id, d->right);
        const auto addPageValue = [&](const char* id) {
            if (chose('0', id))
                return;
            if (const TGroupItems* group = pageItems('0'))
                if (const auto value = group->byKey.find({id, 0}); value != group->byKey.end())
                    AddItem(items, id, value->second);
        };
        if (chose('0', "020") || chose('0', "021")) {
            addPageValue("020");
            addPageValue("021");
        }
        if (chose('0', "019"))
            addPageValue("074");
        // The readers want group 0 in its own order, which is the order of its ids.
        std::stable_sort(items.begin(), items.end(),
                         [](const TPacketData& a, const TPacketData& b) { return a.Id < b.Id; });
        replies.push_back(Reply(std::move(items)));
    }

    for (char group = '1'; group <= '7'; ++group) {
        const auto it = byGroup.find(group);
        const bool listNeeded = (group == '6' && chose('0', "013")) || (group == '7' && chose('0', "018"));
        if (it == byGroup.end() && !listNeeded)
            continue;
        TPacketDataArray items;
        if (group <= '4') {
            // Row by row: the reader leaves the rows it is not given alone.
            for (const TSettingsDifference* d : it->second)
                AddItem(items, d->id, d->right);
            std::stable_sort(items.begin(), items.end(),
                             [](const TPacketData& a, const TPacketData& b) { return a.Id < b.Id; });
        } else {
            // Read as a whole: the pages' block with the chosen values put in.
            std::map<TItemKey, std::string> changed;
            std::vector<const TSettingsDifference*> added;
            if (it != byGroup.end())
                for (const TSettingsDifference* d : it->second) {
                    if (d->kind == TSettingsDifference::Changed)
                        changed[{d->id, d->occurrence}] = d->right;
                    else
                        added.push_back(d);
                }
            if (const TGroupItems* page = pageItems(group))
                for (const auto& [key, value] : page->ordered) {
                    const auto replaced = changed.find(key);
                    AddItem(items, key.first, replaced == changed.end() ? value : replaced->second);
                }
            for (const TSettingsDifference* d : added)
                AddItem(items, d->id, d->right);
        }
        replies.push_back(Reply(std::move(items)));
    }

    // A settings file does not carry the SMS language list: the pages' own
    // list brings the chosen code to its reader.
    if (chose('0', "026")) {
        TPacketDataArray languages;
        catalogue.BuildGroup8(languages);
        replies.push_back(Reply(std::move(languages)));
    }
    return replies;
}

void TakeOver(TCatalogue& catalogue, const std::vector<TSettingsDifference>& chosen) {
    // Built whole from the pages as they are before any of it is read.
    const TPacketArray replies = TakeOverPackets(catalogue, chosen);
    for (const TPacket& reply : replies)
        catalogue.DispatchReply(reply);
}

// ---------------------------------------------------------------- captions

namespace {

QString WithoutColon(QString text) {
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString Joined(const QString& a, const QString& b) {
    return a + QStringLiteral(", ") + b;
}

// Group 0 items named by one caption key.
const std::map<std::string, const char*>& Group0Keys() {
    static const std::map<std::string, const char*> keys = {
        {"010", "Account"},
        {"011", "SIMcardPIN"},
        {"013", "PanelTypes"},
        {"014", "GPRSPingTime"},
        {"015", "SMSPingTime"},
        {"016", "TestTime"},
        {"017", "SMSModeAfter"},
        {"018", "Protocol"},
        {"019", "EncryptionKey"},
        {"022", "ReturnToPrimaryAfter"},
        {"023", "DATAPingTime"},
        {"024", "In1"},
        {"025", "PGM"},
        {"026", "SMSlanguage"},
        {"027", "SendSMS"},
        {"028", "AccessCode2"},
        {"029", "UserRights"},
        {"030", "APN"},
        {"031", "User"},
        {"032", "Password"},
        {"033", "DNS1"},
        {"034", "DNS2"},
        {"040", "ServerIP1Address"},
        {"041", "Port"},
        {"042", "Tel1"},
        {"050", "ServerIP2Address"},
        {"051", "CompareBackupPort"},
        {"052", "Tel2"},
        {"060", "SecondBackupReportingTel"},
        {"071", "accountPrefix"},
        {"072", "moduleId"},
        {"073", "CompareCidTestEvent"},
        {"074", "siaIpSettings"},
    };
    return keys;
}

QString Group0Caption(const std::string& id, const std::string& model, const TLookup& lookup) {
    const auto key = [&lookup](const char* k) { return WithoutColon(lookup(QString::fromLatin1(k))); };
    if (const auto it = Group0Keys().find(id); it != Group0Keys().end())
        return key(it->second);
    if (id == "020")
        return Joined(key("ReportingChannels"), key("ReportingPrimary"));
    if (id == "021")
        return Joined(key("ReportingChannels"), key("ReportingBackup"));
    if (id == "035" || id == "036" || id == "037") {
        static const char* const sim1[] = {"APN", "User", "Password"};
        return lookup(QStringLiteral("CompareSim2")).arg(key(sim1[id[2] - '5']));
    }
    if (id == "070")
        return key(StartsWithAny(model, NF20List) ? "panelNr" : "receiverNumber");
    const char last = id.size() == 3 ? id[2] : '\0';
    if (id.compare(0, 2, "08") == 0 && last >= '0' && last <= '3') {
        static const char* const phones[] = {"T01", "T02", "T03", "T04"};
        return Joined(key("WirelessProgrammingPhones"), key(phones[last - '0']));
    }
    if (id.compare(0, 2, "09") == 0 && last >= '0' && last <= '7') {
        static const char* const phones[] = {"T1", "T2", "T3", "T4"};
        return Joined(key(last <= '3' ? "TextSms" : "EventClass"), key(phones[(last - '0') % 4]));
    }
    return {};
}

// The row of a names item ("207" is row 7), or -1.
int DecimalRow(const std::string& id) {
    if (id.size() != 3 || id[1] < '0' || id[1] > '9' || id[2] < '0' || id[2] > '9')
        return -1;
    return (id[1] - '0') * 10 + (id[2] - '0');
}

} // namespace

QString SettingsGroupCaption(char group, const TLookup& lookup) {
    if (group < '0' || group > '7')
        return {};
    static const char* const keys[] = {"CompareGroup0", "CompareGroup1", "CompareGroup2", "CompareGroup3",
                                       "CompareGroup4", "CompareGroup5", "CompareGroup6", "CompareGroup7"};
    return lookup(QString::fromLatin1(keys[group - '0']));
}

QString SettingsItemCaption(char group, const std::string& id, const std::string& model,
                            const TLookup& lookup) {
    const QString row = lookup(QStringLiteral("CompareRow"));
    switch (group) {
    case '0':
        return Group0Caption(id, model, lookup);
    case '1':
        return id == "100" ? SettingsGroupCaption(group, lookup) : QString();
    case '2':
    case '3':
    case '4':
        if (const int r = DecimalRow(id); r >= 0)
            return row.arg(r + 1);
        return {};
    case '5': {
        const int r = id.size() == 3 ? HexDigit(static_cast<unsigned char>(id[1])) : -1;
        const int column = id.size() == 3 ? HexDigit(static_cast<unsigned char>(id[2])) : -1;
        if (r < 0 || column < 0 || column > 2)
            return {};
        static const char* const columns[] = {"Event", "ContactIDEventCode", "ContactIDRestoreCode"};
        return Joined(row.arg(r + 1), lookup(QString::fromLatin1(columns[column])));
    }
    case '6':
    case '7':
        // The readers take every item of a list block as one entry, in order.
        if (const int r = DecimalRow(id); r >= 0)
            return lookup(QStringLiteral("CompareEntry")).arg(r + 1);
        return {};
    default:
        return {};
    }
}
