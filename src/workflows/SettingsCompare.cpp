#include "SettingsCompare.h"

#include "Catalogue.h"
#include "HeadlessCatalogue.h"
#include "N_SettingsFile.h"
#include "SettingsDisplay.h"
#include "SettingsFileFlow.h"
#include "TextCodec.h"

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

// ---------------------------------------------------------------- display

namespace {

// A side's value as its pages display it, or as stored where they do not show it.
void ShowSide(const TShownItem& item, const TSettingsDifference& d, const std::string& stored, bool secret,
              bool showSecrets, QString& value, QString& storedText) {
    storedText = TextCodec::toQString(stored);
    if (secret && !showSecrets)
        storedText = MaskedText(storedText);
    // A repeated id is the pages' only at its first place.
    value = item.Known && item.Shown && d.occurrence == 0 ? item.Value : storedText;
}

} // namespace

std::vector<TShownDifference> ShowDifferences(const std::vector<TSettingsDifference>& differences,
                                              const TCatalogue& left, const TCatalogue& right,
                                              bool showSecrets) {
    const TSettingsDisplay leftPages(left, showSecrets);
    const TSettingsDisplay rightPages(right, showSecrets);
    std::vector<TShownDifference> out;
    out.reserve(differences.size());
    for (const TSettingsDifference& d : differences) {
        const TShownItem a = leftPages.Item(d.id);
        const TShownItem b = rightPages.Item(d.id);
        // Named by the side that holds the item, the left pages first.
        const TShownItem& named = (d.kind == TSettingsDifference::Added || !a.Known) && b.Known ? b : a;
        TShownDifference shown;
        shown.Difference = d;
        shown.Page = named.Page;
        shown.Group = named.Group;
        shown.Caption = named.Caption;
        shown.Shown = named.Known && named.Shown;
        shown.Secret = a.Secret || b.Secret;
        if (shown.HasLeft())
            ShowSide(a, d, d.left, shown.Secret, showSecrets, shown.LeftValue, shown.LeftStored);
        if (shown.HasRight())
            ShowSide(b, d, d.right, shown.Secret, showSecrets, shown.RightValue, shown.RightStored);
        out.push_back(std::move(shown));
    }
    return out;
}

std::vector<TShownDifference> ShowPagesAgainstFile(const std::vector<TSettingsDifference>& differences,
                                                   const TCatalogue& pages, const TPacketArray& file,
                                                   bool showSecrets) {
    THeadlessCatalogue opened(pages);
    opened.Open(file);
    return ShowDifferences(differences, pages, opened.Catalogue(), showSecrets);
}
