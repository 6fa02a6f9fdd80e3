#pragma once
// The differences of two configurations as nconfig-cli shows them (nst diff,
// archive diff): as the pages show them, as one JSON document, or raw, group
// by group with values as ConsoleDeviceText prints them.

#include "PacketParser.h"
#include "ShownSettings.h"

#include <QString>
#include <string>

namespace cli {

// "group 3", or what a block whose first id names no group is.
std::string SettingsGroupName(char group);

struct SettingsDiffSides {
    OutputOptions shown;
    std::string model;   // the pages' device ("Dev: N20D"); empty: pages of no device
    std::string version; // "Ver: 1.27"
    QString left, right; // what the two configurations are (file names, entry ids)
};

// Prints the items added, removed and changed from `from` to `to`; returns the
// exit status of a diff: 0 the same, 1 different. Shown and JSON output need
// the headless application (MakeHeadlessApplication) and the translator.
int PrintSettingsDiff(const TPacketArray& from, const TPacketArray& to, const SettingsDiffSides& sides);

} // namespace cli
