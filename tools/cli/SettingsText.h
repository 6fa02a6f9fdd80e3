#pragma once
// The differences of two configurations as nconfig-cli shows them, group by
// group (nst diff, archive diff); values as ConsoleDeviceText prints them.

#include "PacketParser.h"

#include <string>

namespace cli {

// "group 3", or what a block whose first id names no group is.
std::string SettingsGroupName(char group);

// Prints the items added, removed and changed from `from` to `to`, group by
// group; returns the exit status of a diff: 0 the same, 1 different.
int PrintSettingsDifferences(const TPacketArray& from, const TPacketArray& to);

} // namespace cli
