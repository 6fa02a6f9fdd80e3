#pragma once
// Which items two configurations hold differently: two settings files, or the
// pages (their built groups) against a file; and taking over a file's values
// for chosen items through the pages' readers.
//
// A block belongs to the group named by the first character of its first
// item's id, as the reply dispatcher picks its reader; all items of a block
// count for that group, whatever their own first character. Blocks without
// items are ignored. Within a group an item is matched by its id, and a
// repeated id by how many times it occurred before.

#include "PacketParser.h"

#include <QString>
#include <string>
#include <vector>

class TCatalogue;

struct TSettingsDifference {
    enum Kind { Added, Removed, Changed };
    Kind kind;
    char group; // '0' to '9' for the groups the readers know
    std::string id;
    std::string left;   // value on the left side (empty when added)
    std::string right;  // value on the right side (empty when removed)
    int occurrence = 0; // how many items of this id came before it in its group
};

// The differences from left to right, by group in character order, within a
// group first the items of the left side in their order (removed or changed),
// then those only on the right in theirs (added).
std::vector<TSettingsDifference> CompareSettings(const TPacketArray& left, const TPacketArray& right);

// The configuration on the pages as a settings file carries it: groups 0 to 7
// from the builders, without the access code, every value as opening the file
// would give it back (blanks at the end dropped).
TPacketArray PagesAsSaved(const TCatalogue& catalogue);

// The pages (left) against a loaded settings file (right), limited to what the
// file can carry: groups 0 to 7, without the device identity ("000" to "003")
// and the access code ("012"), which a settings file never holds. Blocks of
// other groups and blocks that name no group are not compared.
std::vector<TSettingsDifference> ComparePagesWithFile(const TCatalogue& catalogue, const TPacketArray& file);

// A difference can be taken over when the file holds a value for it.
inline bool CanTakeOver(const TSettingsDifference& d) {
    return d.kind != TSettingsDifference::Removed;
}

// The "F3" replies that give the pages the file's values of the chosen
// differences (others than those that can be taken over are passed by), in the
// order the readers need them. Items the readers tie together come along with
// the pages' own values, so that what was not chosen stays as it is:
// - group 0 goes first and in its item order; the primary and backup channel
//   ("020", "021") travel together, as reading the primary rebuilds both lists;
//   the receiver key ("019") brings the SIA-IP flags ("074") that set its input
//   rules;
// - a chosen panel type, protocol or SMS language code ("013", "018", "026")
//   brings its list (groups 6, 7 and the SMS languages on the pages), whose
//   reader selects the entry by that code;
// - the names groups 1 to 4 take single rows;
// - the special event codes (5) and the lists (6, 7) are read as a whole, so
//   their block is the pages' own with the chosen values put in.
TPacketArray TakeOverPackets(const TCatalogue& catalogue, const std::vector<TSettingsDifference>& chosen);

// Hands the replies of TakeOverPackets to the pages' readers.
void TakeOver(TCatalogue& catalogue, const std::vector<TSettingsDifference>& chosen);

// A difference as the pages show it: the page, group and caption of its item,
// and each side's value as its pages display it, with the value as stored
// beside it. A side that does not hold the item has no value; a side whose
// pages do not show the item (another model's setting, a row the table does
// not have) shows the value as stored. Secrets are masked in both forms unless
// they are asked for.
struct TShownDifference {
    TSettingsDifference Difference;
    QString Page; // empty for an item no page shows
    QString Group;
    QString Caption;    // empty for an item no page shows
    bool Shown = false; // the pages show the item for the device in force
    bool Secret = false;
    QString LeftValue, LeftStored;   // empty when the left side does not hold the item
    QString RightValue, RightStored; // the same for the right side
    bool HasLeft() const { return Difference.kind != TSettingsDifference::Added; }
    bool HasRight() const { return Difference.kind != TSettingsDifference::Removed; }
};

// The differences between the configurations shown on `left` and `right`.
std::vector<TShownDifference> ShowDifferences(const std::vector<TSettingsDifference>& differences,
                                              const TCatalogue& left, const TCatalogue& right,
                                              bool showSecrets = false);
// The pages against a settings file: the file's values as the pages would
// show them once the file is opened (on pages of their own; the window's pages
// stay as they are).
std::vector<TShownDifference> ShowPagesAgainstFile(const std::vector<TSettingsDifference>& differences,
                                                   const TCatalogue& pages, const TPacketArray& file,
                                                   bool showSecrets = false);
