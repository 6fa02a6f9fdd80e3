#pragma once
// Settings files as nconfig-cli shows them: values in the device's code page,
// control bytes, bytes without a character and the backslash as \xNN; and the
// differences of two configurations group by group (nst diff, archive diff).

#include "PacketParser.h"

#include <string>

namespace cli {

// Readable UTF-8 text of an 8-bit value; quoted, a '"' is escaped too and the
// text is put in quotes.
std::string PrintableValue(const std::string& bytes, bool quoted);

// "group 3", or what a block whose first id names no group is.
std::string SettingsGroupName(char group);

// Prints the items added, removed and changed from `from` to `to`, group by
// group; returns the exit status of a diff: 0 the same, 1 different.
int PrintSettingsDifferences(const TPacketArray& from, const TPacketArray& to);

} // namespace cli
