#pragma once
// What a device holds after a write, against what the write sent: the
// read-back verification of Write ("Verify after writing"), of nconfig-cli
// write --verify and of provisioning, and the changes a write makes.

#include "PacketParser.h"
#include "SettingsCompare.h"

#include <QString>
#include <vector>

class TCatalogue;

// The device's own blocks of groups 0 to 5, the groups a write sends; the
// others (lists, services) are passed by.
TPacketArray WrittenGroups(const TPacketArray& packets);

// The items a write changes or adds on a device that held `before` (as read):
// what a write sends (`sent`, groups 0 to 5) against the device's own groups
// 0 to 5. Items the device has and the write does not send stay as they are
// and are not counted.
std::vector<TSettingsDifference> WriteChanges(const TPacketArray& before, const TPacketArray& sent);

// The items of groups 0 to 5 that a write sent and a read-back of the device
// reports otherwise (Changed) or not at all (Removed). Items the device reports
// beside them do not count, nor do those a device reports in a form of its own
// after a write:
// - the access code "012": the field is written with four characters, and a
//   device may hold and report more (the six characters of its code on the line);
//   it counts when the characters written begin what it reports;
// - with `cloudKept` (the write chose the cloud service and the pages, after
//   the read-back, see it chosen again): the server "040" and its port "041",
//   which a device may report as the server's IPv4 address and port 0.
std::vector<TSettingsDifference> WriteVerificationDifferences(const TPacketArray& sent,
                                                              const TPacketArray& reported, bool cloudKept);

// The translated message of a failed verification: a line per item with its
// caption as the pages name it, the value written and what the device reports.
QString VerificationMessage(const std::vector<TSettingsDifference>& differences, const TCatalogue& pages);

// The item ids of the differences, in order, each once: "010, 100".
QString DifferenceIds(const std::vector<TSettingsDifference>& differences);
