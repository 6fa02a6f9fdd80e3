// nconfig-cli nst: look into settings files (.nst) and compare two of them,
// read exactly as the tool opens them.

#include "Cli.h"
#include "Console.h"
#include "N_SettingsFile.h"
#include "SettingsCompare.h"

#include <iostream>

namespace {

const char* const kUsage =
    "usage: nconfig-cli nst dump FILE.nst        blocks and items of a settings file\n"
    "       nconfig-cli nst diff A.nst B.nst     items added, removed and changed from A\n"
    "                                            to B, group by group\n"
    "\n"
    "Files are read as the tool opens them (lines trimmed, blocks at empty lines).\n"
    "Values are shown in the device's code page; control bytes, bytes without a\n"
    "character and the backslash are shown as \\xNN.\n"
    "Exit status: dump 0 done, 1 file unreadable; diff 0 equal, 1 different,\n"
    "2 file unreadable; both 2 on a usage error.\n";

QString qs(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

bool load(const std::string& path, TPacketArray& packets) {
    QString error;
    if (TSettingsFile().LoadFromFile(qs(path), packets, &error))
        return true;
    std::cerr << "nconfig-cli: cannot read " << path << ": " << error.toStdString() << '\n';
    return false;
}

std::string groupName(char group) {
    if (group >= '0' && group <= '9')
        return std::string("group ") + group;
    return "no group (first id starts " + ConsoleDeviceText(std::string(1, group), true) + ", not read when opened)";
}

int dump(const cli::Args& args) {
    if (args.size() != 1)
        return cli::usageError("nst dump needs one FILE", kUsage);
    TPacketArray packets;
    if (!load(args[0], packets))
        return cli::Failed;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const TPacketDataArray& items = packets[i].Items;
        std::cout << "# block " << i + 1 << ": ";
        if (items.empty()) {
            std::cout << "no items\n";
            continue;
        }
        const std::string& firstId = items.front().Id;
        std::cout << groupName(firstId[0]) << ", " << items.size()
                  << (items.size() == 1 ? " item\n" : " items\n");
        for (const TPacketData& item : items)
            std::cout << ConsoleDeviceText(item.Id, false) << '\t' << ConsoleDeviceText(item.Value, false) << '\n';
    }
    return cli::Ok;
}

int diff(const cli::Args& args) {
    if (args.size() != 2)
        return cli::usageError("nst diff needs two FILES", kUsage);
    TPacketArray a, b;
    if (!load(args[0], a) || !load(args[1], b))
        return cli::Usage;
    const std::vector<TSettingsDifference> differences = CompareSettings(a, b);
    char group = 0;
    bool first = true;
    for (const TSettingsDifference& d : differences) {
        if (first || d.group != group) {
            std::cout << groupName(d.group) << ":\n";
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
    return differences.empty() ? cli::Ok : cli::Failed;
}

int nstCommand(const cli::Args& args) {
    if (args.empty())
        return cli::usageError("nst needs a subcommand", kUsage);
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    const cli::Args rest(args.begin() + 1, args.end());
    if (args[0] == "dump")
        return dump(rest);
    if (args[0] == "diff")
        return diff(rest);
    return cli::usageError("unknown nst subcommand '" + args[0] + "'", kUsage);
}

} // namespace

NCONFIG_CLI_COMMAND("nst", "show and compare settings files (.nst)", nstCommand);
