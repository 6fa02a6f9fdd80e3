/*
 * Turns packets into settings-file bytes and back, and saves and loads them through BoundedFile.
 * Format checks every item with UncarriedItem before writing any block. Parse cuts bytes into
 * trimmed lines and rebuilds the blocks with NewPacket and AddItemLine. TryFormat turns Format's
 * exception into false for SaveToFile, and LoadFromFile parses only after a successful bounded
 * read.
 */
#include "N_SettingsFile.h"

#include "BoundedFile.h"

#include <cstring>

namespace {

constexpr char kCtrlZ = 26;

} // namespace

// A file stores items only, so every packet it yields has zeroed header fields and command "F3".
// The index is returned rather than a reference because a later push_back may move the elements.
std::size_t TSettingsFile::NewPacket(TPacketArray& packets) {
    TPacket packet;
    packet.PacketCount = 0;
    packet.PacketNumber = 0;
    packet.Command = "F3";
    packets.push_back(std::move(packet));
    return packets.size() - 1;
}

void TSettingsFile::AddItemLine(TPacket& packet, const std::string& line) {
    // A shorter line cannot hold a three-character id and is dropped; a line of exactly three
    // characters gives an item with an empty value.
    if (line.size() < 3)
        return;
    packet.Items.push_back(TPacketData{line.substr(0, 3), line.substr(3)});
}

bool TSettingsFile::HoldsSettings(const TPacketArray& packets) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hexDigit = [&digit](char c) { return digit(c) || (c >= 'A' && c <= 'F'); };
    bool anyItem = false;
    for (const TPacket& packet : packets)
        for (const TPacketData& item : packet.Items) {
            const std::string& id = item.Id;
            // "10F" passes and "1a0" fails, as only upper-case A to F count; packets without any
            // item give false.
            if (id.size() != 3 || !digit(id[0]) || !hexDigit(id[1]) || !hexDigit(id[2]))
                return false;
            anyItem = true;
        }
    return anyItem;
}

bool TSettingsFile::CanCarry(const std::string& text) {
    // The explicit length 4 makes the NUL part of the searched set; the literal alone would end at
    // it.
    return text.find_first_of(std::string("\r\n\x1A\0", 4)) == std::string::npos;
}

const TPacketData* TSettingsFile::UncarriedItem(const TPacketArray& packets) {
    for (const TPacket& packet : packets)
        for (const TPacketData& item : packet.Items)
            if (item.Id != kAccessCodeId && (!CanCarry(item.Id) || !CanCarry(item.Value)))
                return &item;
    return nullptr;
}

std::string TSettingsFile::Format(const TPacketArray& packets) {
    // Checked over all packets before any byte is produced.
    if (const TPacketData* item = UncarriedItem(packets))
        throw ESettingsFileValue(item->Id);
    std::string out;
    for (const TPacket& packet : packets) {
        for (const TPacketData& item : packet.Items) {
            // The device access code stays on the device: a settings file is handed around.
            if (item.Id == kAccessCodeId)
                continue;
            out += item.Id;
            out += item.Value;
            out += "\r\n";
        }
        // Every packet, empty ones included, ends with an empty line: a packet holding
        // {"010","1A01"} gives "0101A01\r\n\r\n".
        out += "\r\n";
    }
    return out;
}

TPacketArray TSettingsFile::Parse(const char* data, std::size_t size) {
    // Everything from the first Ctrl+Z on is not part of the file.
    if (const void* eof = size ? std::memchr(data, kCtrlZ, size) : nullptr)
        size = std::size_t(static_cast<const char*>(eof) - data);

    TPacketArray packets;
    std::size_t current = NewPacket(packets);
    std::size_t pos = 0;
    while (pos < size) {
        const char* start = data + pos;
        const void* lf = std::memchr(start, '\n', size - pos);
        const std::size_t lineLength = lf ? std::size_t(static_cast<const char*>(lf) - start) : size - pos;
        pos += lineLength + (lf ? 1 : 0);

        // The text of a line stops at its first CR.
        std::size_t end = lineLength;
        if (const void* cr = std::memchr(start, '\r', lineLength))
            end = std::size_t(static_cast<const char*>(cr) - start);
        std::size_t begin = 0;
        while (begin < end && IsBlank(start[begin]))
            ++begin;
        while (end > begin && IsBlank(start[end - 1]))
            --end;

        // A line that trims to nothing starts a new block. So "0101A01\r\n\r\n" parses into the
        // item's packet plus one trailing empty packet, and empty input gives one empty packet.
        if (begin == end)
            current = NewPacket(packets);
        else
            AddItemLine(packets[current], std::string(start + begin, end - begin));
    }
    return packets;
}

bool TSettingsFile::TryFormat(const TPacketArray& packets, std::string& bytes, std::string* uncarriedId) {
    // Cleared first, so a failure elsewhere, such as in SaveBytes, leaves an empty id.
    if (uncarriedId)
        uncarriedId->clear();
    try {
        bytes = Format(packets);
    } catch (const ESettingsFileValue& refused) {
        if (uncarriedId)
            *uncarriedId = refused.ItemId();
        return false;
    }
    return true;
}

bool TSettingsFile::SaveToFile(const QString& fileName, const TPacketArray& packets,
                               std::string* uncarriedId) const {
    std::string bytes;
    // SaveBytes is reached only when formatting succeeded, so a refused item never touches the
    // file.
    return TryFormat(packets, bytes, uncarriedId) && SaveBytes(fileName, bytes);
}

bool TSettingsFile::SaveBytes(const QString& fileName, const std::string& bytes) {
    return BoundedFile::SaveWholeFile(fileName, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

bool TSettingsFile::LoadFromFile(const QString& fileName, TPacketArray& packets, QString* error) const {
    QByteArray bytes;
    if (BoundedFile::ReadRegularFile(fileName, kMaxSettingsFileSize, bytes, error) !=
        BoundedFile::TReadResult::Ok)
        return false;
    // Parse runs only after an Ok read, so packets keeps its contents on every failure.
    packets = Parse(bytes.constData(), std::size_t(bytes.size()));
    return true;
}
