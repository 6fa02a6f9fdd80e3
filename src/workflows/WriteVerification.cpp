/*
 * Compares configurations as packet arrays around a write. WrittenGroups keeps only the blocks of
 * groups 0 to 5, and WriteChanges and WriteVerificationDifferences pass their arrays through it
 * before CompareSettings, then drop the kinds of difference that do not apply. VerificationMessage
 * and DifferenceIds turn the remaining differences into text.
 */
#include "WriteVerification.h"

#include "Catalogue.h"
#include "SettingsDisplay.h"
#include "TextCodec.h"

#include <QStringList>
#include <algorithm>

// A block's group is judged by the first character of its first item's id alone: a block starting
// with "040" is kept, one starting with "310" is dropped. So is a block without items or whose
// first id is empty.
TPacketArray WrittenGroups(const TPacketArray& packets) {
    TPacketArray out;
    for (const TPacket& packet : packets)
        if (!packet.Items.empty() && !packet.Items.front().Id.empty() && packet.Items.front().Id[0] >= '0' &&
            packet.Items.front().Id[0] <= '5')
            out.push_back(packet);
    return out;
}

std::vector<TSettingsDifference> WriteChanges(const TPacketArray& before, const TPacketArray& sent) {
    std::vector<TSettingsDifference> changes = CompareSettings(WrittenGroups(before), sent);
    // `before` is the left side, so Removed means an item the device holds that the write does not
    // send.
    std::erase_if(changes, [](const TSettingsDifference& d) { return d.kind == TSettingsDifference::Removed; });
    return changes;
}

std::vector<TSettingsDifference> WriteVerificationDifferences(const TPacketArray& sent,
                                                              const TPacketArray& reported, bool cloudKept) {
    // `sent` is the left side here, so Added means an item the device reports beside what was
    // sent.
    std::vector<TSettingsDifference> out = CompareSettings(sent, WrittenGroups(reported));
    std::erase_if(out, [cloudKept](const TSettingsDifference& d) {
        if (d.kind == TSettingsDifference::Added)
            return true;
        if (d.group != '0' || d.kind != TSettingsDifference::Changed)
            return false;
        if (d.id == "012")
            return d.right.compare(0, d.left.size(), d.left) == 0;
        return cloudKept && (d.id == "040" || d.id == "041");
    });
    return out;
}

QString VerificationMessage(const std::vector<TSettingsDifference>& differences, const TCatalogue& pages) {
    const TSettingsDisplay display(pages);
    QStringList lines{pages.Lookup(QStringLiteral("VerifyFailed"))};
    for (const TSettingsDifference& d : differences) {
        const QString id = TextCodec::toQString(d.id);
        const QString caption = display.Item(d.id).Caption;
        const QString item = caption.isEmpty() ? id : id + QLatin1Char(' ') + caption;
        lines << (d.kind == TSettingsDifference::Removed
                      ? pages.Lookup(QStringLiteral("VerifyItemMissing")).arg(item, TextCodec::toQString(d.left))
                      : pages.Lookup(QStringLiteral("VerifyItemChanged"))
                            .arg(item, TextCodec::toQString(d.left), TextCodec::toQString(d.right)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString DifferenceIds(const std::vector<TSettingsDifference>& differences) {
    QStringList ids;
    for (const TSettingsDifference& d : differences)
        if (const QString id = TextCodec::toQString(d.id); !ids.contains(id))
            ids << id;
    return ids.join(QStringLiteral(", "));
}
