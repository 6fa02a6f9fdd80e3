#include "SettingsText.h"

#include "Cli.h"
#include "SettingsCompare.h"
#include "TextCodec.h"

#include <cstdio>
#include <iostream>

namespace cli {

namespace {

std::string hexByte(unsigned char b) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    return buf;
}

} // namespace

std::string PrintableValue(const std::string& bytes, bool quoted) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b < 0x20 || b == 0x7F || b == '\\' || (quoted && b == '"')) {
            out += hexByte(b);
        } else if (b < 0x80) {
            out.push_back(char(b));
        } else {
            const QString decoded = TextCodec::toQString(std::string(1, char(b)));
            // Bytes the code page has no character for decode to C1 controls.
            if (decoded.isEmpty() || (decoded[0].unicode() >= 0x80 && decoded[0].unicode() <= 0x9F))
                out += hexByte(b);
            else
                out += decoded.toStdString();
        }
    }
    return quoted ? '"' + out + '"' : out;
}

std::string SettingsGroupName(char group) {
    if (group >= '0' && group <= '9')
        return std::string("group ") + group;
    return "no group (first id starts " + PrintableValue(std::string(1, group), true) + ", not read when opened)";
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
        const std::string id = PrintableValue(d.id, false);
        switch (d.kind) {
        case TSettingsDifference::Changed:
            std::cout << "  changed " << id << ": " << PrintableValue(d.left, true) << " -> "
                      << PrintableValue(d.right, true) << '\n';
            break;
        case TSettingsDifference::Removed:
            std::cout << "  removed " << id << ": " << PrintableValue(d.left, true) << '\n';
            break;
        case TSettingsDifference::Added:
            std::cout << "  added   " << id << ": " << PrintableValue(d.right, true) << '\n';
            break;
        }
    }
    return differences.empty() ? Ok : Failed;
}

} // namespace cli
