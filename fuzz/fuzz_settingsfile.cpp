// Feeds arbitrary bytes to the settings file reader, then hands the blocks to
// the pages' readers exactly as opening the file does. The reader must give at
// least one "F3" packet whatever the bytes, with items whose ids are three
// characters and whose lines hold no line end and no blanks at either end;
// saving what it read and reading that again must give the same blocks (less
// the access code, which is never saved) plus the empty block the final empty
// line starts. Then the pages are compared with the file, every difference is
// shown as the pages display each side, and all that can be taken over is taken
// over through the readers, as the compare dialog does with everything ticked.
// Before that, the checks every opener makes run on it: whether it is a
// settings file at all, and what of it does not fit the model on the pages.
// Run: build-fuzz/bin/fuzz_settingsfile -max_total_time=180 fuzz/corpus-run

#include "FuzzPages.h"
#include "N_SettingsFile.h"
#include "SettingsCompare.h"
#include "SettingsFileFlow.h"

#include <cstdint>

namespace {

bool blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

NCONFIG_FUZZ_IGNORE_FONTCONFIG_LEAKS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TPacketArray packets = TSettingsFile::Parse(reinterpret_cast<const char*>(data), size);
    FuzzCheck(!packets.empty());
    TPacketArray expected;
    for (const TPacket& packet : packets) {
        FuzzCheck(packet.Command == "F3");
        TSettingsFile::NewPacket(expected);
        for (const TPacketData& item : packet.Items) {
            FuzzCheck(item.Id.size() == 3);
            const std::string line = item.Id + item.Value;
            FuzzCheck(line.find_first_of(std::string("\r\n\x1A", 3)) == std::string::npos);
            FuzzCheck(!blank(line.front()) && !blank(line.back()));
            if (item.Id != "012")
                expected.back().Items.push_back(item);
        }
    }
    TSettingsFile::NewPacket(expected);
    FuzzCheck(TSettingsFile::Parse(TSettingsFile::Format(packets)) == expected);

    // Texts with places for their arguments, as the language file's have.
    const auto lookup = [](const QString& key) { return key + QStringLiteral(" %1 %2 %3"); };
    TCatalogue& catalogue = FuzzPages();
    // Whether it is a settings file at all, and what of it does not fit the
    // pages (whatever model an earlier input left on them), as every opener checks.
    if (TSettingsFile::HoldsSettings(packets))
        SettingsFileMisfits(catalogue, packets, lookup);
    for (const TPacket& packet : packets)
        catalogue.DispatchReply("F3", packet.Items);

    const std::vector<TSettingsDifference> differences = ComparePagesWithFile(catalogue, packets);
    for (const TSettingsDifference& d : differences)
        FuzzCheck(d.group >= '0' && d.group <= '7');
    // Each side as its pages show it: the file on pages of its own.
    FuzzCheck(ShowPagesAgainstFile(differences, catalogue, packets).size() == differences.size());
    TakeOver(catalogue, differences);
    return 0;
}
