#include "SettingsCompare.h"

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
                out.push_back({TSettingsDifference::Removed, group, key.first, value, {}});
            else if (other->second != value)
                out.push_back({TSettingsDifference::Changed, group, key.first, value, other->second});
        }
        for (const auto& [key, value] : gb.ordered)
            if (!ga.byKey.count(key))
                out.push_back({TSettingsDifference::Added, group, key.first, {}, value});
    }
    return out;
}
