#pragma once
// Which items two configurations hold differently: two settings files, or the
// pages (their built groups) against a file.
//
// A block belongs to the group named by the first character of its first
// item's id, as the reply dispatcher picks its reader; all items of a block
// count for that group, whatever their own first character. Blocks without
// items are ignored. Within a group an item is matched by its id, and a
// repeated id by how many times it occurred before.

#include "PacketParser.h"

#include <string>
#include <vector>

struct TSettingsDifference {
    enum Kind { Added, Removed, Changed };
    Kind kind;
    char group; // '0' to '9' for the groups the readers know
    std::string id;
    std::string left;  // value on the left side (empty when added)
    std::string right; // value on the right side (empty when removed)
};

// The differences from left to right, by group in character order, within a
// group first the items of the left side in their order (removed or changed),
// then those only on the right in theirs (added).
std::vector<TSettingsDifference> CompareSettings(const TPacketArray& left, const TPacketArray& right);
