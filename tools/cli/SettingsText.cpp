#include "SettingsText.h"

#include "Cli.h"
#include "Console.h"
#include "SettingsCompare.h"

#include <iostream>

namespace cli {

std::string SettingsGroupName(char group) {
    if (group >= '0' && group <= '9')
        return std::string("group ") + group;
    return "no group (first id starts " + ConsoleDeviceText(std::string(1, group), true) + ", not read when opened)";
}

int PrintSettingsDifferences(const TPacketArray& from, const TPacketArray& to) {
    const std::vector<TSettingsDifference> differences = CompareSettings(from, to);
    char group = 0;
    bool first = true;
    for (const TSettingsDifference& d : differences) {
        if (first || d.group != group) {
            std::cout << SettingsGroupName(d.group) << ":\n";
            group = d.group;
            first = false;
        }
        const std::string id = ConsoleDeviceText(d.id, false);
        switch (d.kind) {
        case TSettingsDifference::Changed:
            std::cout << "  changed " << id << ": " << ConsoleDeviceText(d.left, true) << " -> "
                      << ConsoleDeviceText(d.right, true) << '\n';
            break;
        case TSettingsDifference::Removed:
            std::cout << "  removed " << id << ": " << ConsoleDeviceText(d.left, true) << '\n';
            break;
        case TSettingsDifference::Added:
            std::cout << "  added   " << id << ": " << ConsoleDeviceText(d.right, true) << '\n';
            break;
        }
    }
    return differences.empty() ? Ok : Failed;
}

} // namespace cli
