/*
 * Computes the differences of two packet arrays with CompareSettings and prints them in the form
 * the output option picks. Raw output walks the differences directly. Shown and JSON output first
 * open both sides in headless catalogues and turn the differences into shown differences before
 * printing them.
 */
#include "SettingsText.h"

#include "Cli.h"
#include "Console.h"
#include "DeviceIdentity.h"
#include "HeadlessCatalogue.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"
#include "TextCodec.h"

#include <iostream>

namespace cli {

namespace {

void PrintRaw(const std::vector<TSettingsDifference>& differences) {
    // A heading is printed whenever a difference's group differs from the one before it. The first
    // flag forces the opening heading even when that group is the char 0 the tracker starts with.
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
}

} // namespace

// Digits '0' to '9' name a group, so '3' gives "group 3". Any other char is described, through
// ConsoleDeviceText, as a block that is not read.
std::string SettingsGroupName(char group) {
    if (group >= '0' && group <= '9')
        return std::string("group ") + group;
    return "no group (first id starts " + ConsoleDeviceText(std::string(1, group), true) + ", not read when opened)";
}

int PrintSettingsDiff(const TPacketArray& from, const TPacketArray& to, const SettingsDiffSides& sides) {
    const std::vector<TSettingsDifference> differences = CompareSettings(from, to);
    // Decided before any output: 0 when there are no differences, 1 otherwise, whatever the output
    // form.
    const int exit = differences.empty() ? Ok : Failed;
    if (sides.shown.output == Output::Raw) {
        PrintRaw(differences);
        return exit;
    }
    // Both catalogues get the same model and version, so both sides are captioned by the same
    // pages. The text output takes its page order from the left catalogue only.
    THeadlessCatalogue left(sides.model, sides.version);
    THeadlessCatalogue right(sides.model, sides.version);
    left.Open(from);
    right.Open(to);
    const std::vector<TShownDifference> shown =
        ShowDifferences(differences, left.Catalogue(), right.Catalogue(), sides.shown.showSecrets);
    if (sides.shown.output == Output::Json) {
        PrintJson({{QStringLiteral("left"), sides.left},
                   {QStringLiteral("right"), sides.right},
                   {QStringLiteral("model"), TextCodec::toQString(ModelName(sides.model))},
                   {QStringLiteral("version"), TextCodec::toQString(VersionNumber(sides.version))},
                   {QStringLiteral("differences"), DifferencesJson(shown)}});
        return exit;
    }
    PrintDifferences(std::cout, shown, TSettingsDisplay(left.Catalogue()).Pages());
    return exit;
}

} // namespace cli
