#pragma once
// Settings files (".nst"): a copy of the configuration on the pages, kept on disk.
//
// The file is 8-bit text in the device's code page, written byte for byte as the
// item values are (no conversion, no byte-order mark, no header):
//   item line  = Id + Value + CR LF
//   block      = the item lines of one packet, then one empty line (CR LF)
//   file       = the blocks in order (the save flow writes groups 0 to 7)
// The device access code, item "012", is never written.
//
// Loading is lenient, as the format has no check of its own: lines end at LF; a
// CR ends the text of its line (nothing from it to the LF belongs to the line);
// a byte 26 (Ctrl+Z) ends the file; each line is trimmed of spaces and control
// characters at both ends; an empty line starts a new block; a line of 1 or 2
// characters is ignored; any longer line is an item whose Id is its first three
// characters and whose Value the rest. Every block becomes a packet with command
// "F3", so a file written by the tool loads as its blocks plus one last empty
// packet (started by the final empty line).

#include "PacketParser.h"

#include <QString>
#include <cstddef>
#include <stdexcept>
#include <string>

// Settings files are a few KB; anything much larger is not one.
constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;

// An item holds a byte a settings file cannot carry (see TSettingsFile::CanCarry).
class ESettingsFileValue : public std::runtime_error {
public:
    explicit ESettingsFileValue(std::string id)
        : std::runtime_error("a value a settings file cannot carry"), m_id(std::move(id)) {}
    const std::string& ItemId() const { return m_id; }

private:
    std::string m_id;
};

class TSettingsFile {
public:
    // The device access code's item, which a file never holds.
    static inline const std::string kAccessCodeId = "012";
    // Spaces and control characters, as the trimming of a line counts them.
    static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    // Whether a file can carry the text and read it back as it was: not a
    // line break (CR or LF ends the line), a Ctrl+Z (ends the file) or a NUL.
    static bool CanCarry(const std::string& text);
    // The first item (of a stored packet, "012" aside) whose id or value a file
    // cannot carry; nullptr when there is none.
    static const TPacketData* UncarriedItem(const TPacketArray& packets);

    // Writes the items of the packets (commands and header fields are not
    // stored). The file is replaced whole or not at all: the bytes go to a
    // temporary file beside it, which is renamed over the old file only when
    // everything was written, so a failed save leaves the previous file intact.
    // An item the file cannot carry writes nothing: false, with its id in
    // uncarriedId when given (and an empty id for any other failure).
    bool SaveToFile(const QString& fileName, const TPacketArray& packets,
                    std::string* uncarriedId = nullptr) const;
    // The same for bytes made already (Format), written exactly as they are.
    static bool SaveBytes(const QString& fileName, const std::string& bytes);

    // Reads the blocks of a regular file of at most kMaxSettingsFileSize bytes.
    // On failure packets is left untouched and false is returned (error, when
    // given, receives a short English reason for the command-line tools).
    bool LoadFromFile(const QString& fileName, TPacketArray& packets, QString* error = nullptr) const;

    // Appends an empty packet with command "F3"; returns its index.
    static std::size_t NewPacket(TPacketArray& packets);

    // Splits one trimmed line into Id (first three characters) and Value (the
    // rest) and appends the item; lines of 1 or 2 characters are ignored.
    static void AddItemLine(TPacket& packet, const std::string& line);

    // Whether loaded blocks are a settings file at all: at least one item, and
    // every item an item of ours, whose id is a group digit followed by two
    // decimal or upper-case hexadecimal digits (the rows of the special event
    // codes). A text file or a picture read as lines is not one.
    static bool HoldsSettings(const TPacketArray& packets);

    // The exact bytes SaveToFile writes. Throws ESettingsFileValue, naming the
    // item, when an item holds a byte the file cannot carry: such a file would
    // read back other than it was saved (cut at the Ctrl+Z, the value split).
    static std::string Format(const TPacketArray& packets);
    // Format without the exception: false, with the item's id in uncarriedId
    // when given, for an item the file cannot carry (bytes then untouched).
    static bool TryFormat(const TPacketArray& packets, std::string& bytes, std::string* uncarriedId = nullptr);

    // The packets LoadFromFile gives for a file of these bytes. Never fails:
    // any bytes give at least one packet.
    static TPacketArray Parse(const char* data, std::size_t size);
    static TPacketArray Parse(const std::string& bytes) { return Parse(bytes.data(), bytes.size()); }
};
