/*
 * Reads a firmware text file that arrives in chunks of any size. The file has a version line of
 * five characters, then an image line of three-character hexadecimal fields, each giving one byte;
 * the bytes are gathered into packets of kFirmwarePacketSize. Feed joins CR LF into line ends and,
 * by the reader's state, passes each byte to the version or image handler. Finish closes a last
 * line that has no line end, and Refuse records the first fault and drops all data. ReadFirmware
 * drives the reader from a read callback, and FirmwareFaultMessage turns a fault into a message
 * key with its arguments.
 */
#include "N_FirmwareReader.h"

#include "HexDigit.h"

#include <array>
#include <istream>
#include <new>

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlZ = 0x1A;
// Two hex digits, any separator, two hex digits: "01 1B" and "01.1B" both give the version code
// "011B".
constexpr std::size_t kVersionLength = 5;

// Blanks are spaces and control characters. NUL and Ctrl+Z never reach this test:
// a text firmware file cannot hold them, so they refuse the file outright.
bool IsBlank(std::uint8_t c) {
    return c <= 0x20;
}

bool IsBlankText(const std::string& text) {
    for (unsigned char c : text)
        if (!IsBlank(c))
            return false;
    return true;
}

char UpperHex(char c) {
    return (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c;
}

std::string Printable(const std::string& field) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : field) {
        // The backslash is escaped as well, so a literal "\x41" in a field cannot be mistaken for
        // an escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

} // namespace

bool TFirmwareReader::Feed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        // Once the image line has ended or a fault was found, the rest of the input is not looked
        // at, and returning false stops the caller's read loop.
        if (FState == EState::Accepted || FState == EState::Refused)
            return false;
        const std::uint8_t c = data[i];
        // A CR at the end of one chunk is held in FPendingCR until the first byte of the next
        // chunk shows whether an LF follows.
        if (FPendingCR) {
            FPendingCR = false;
            if (c == kLF) {
                EndOfLine();
                continue;
            }
            // A CR not followed by LF is an ordinary (control) character of the line.
            ProcessByte(kCR);
            // The CR may complete an image field that turns out invalid; the current byte must not
            // be processed after that fault.
            if (FState == EState::Refused)
                return false;
        }
        if (c == kCR)
            FPendingCR = true;
        else if (c == kLF)
            EndOfLine();
        else
            ProcessByte(c);
    }
    return FState == EState::VersionLine || FState == EState::ImageLine;
}

bool TFirmwareReader::Finish() {
    // A CR as the very last byte of the file has no LF after it, so it counts as an ordinary
    // character of the line.
    if (FPendingCR && (FState == EState::VersionLine || FState == EState::ImageLine)) {
        FPendingCR = false;
        ProcessByte(kCR);
    }
    if (FState == EState::VersionLine) {
        EndVersionLine();
        if (FState == EState::ImageLine)
            Refuse(EFirmwareFault::MissingImageLine, 2, 0);
    } else if (FState == EState::ImageLine) {
        if (FImageLinePresent)
            EndImageLine();
        else
            Refuse(EFirmwareFault::MissingImageLine, 2, 0);
    }
    return FState == EState::Accepted;
}

void TFirmwareReader::ProcessByte(std::uint8_t c) {
    if (FState == EState::VersionLine)
        VersionByte(c);
    else if (FState == EState::ImageLine)
        ImageByte(c);
}

void TFirmwareReader::EndOfLine() {
    if (FState == EState::VersionLine) {
        EndVersionLine();
    } else if (FState == EState::ImageLine) {
        FImageLinePresent = true;
        EndImageLine();
    }
}

void TFirmwareReader::VersionByte(std::uint8_t c) {
    ++FColumn;
    if (c == kNul || c == kCtrlZ) {
        Refuse(EFirmwareFault::ForbiddenByte, 1, FColumn, std::string(1, char(c)));
        return;
    }
    if (IsBlank(c)) {
        // Leading blanks are skipped; later blanks are held back and kept only if a non-blank
        // follows, so trailing blanks are dropped.
        if (FVersionText.empty())
            return; // leading blank
        // Interior or trailing: decided by whether another character follows.
        ++FPendingBlankCount;
        // FPendingBlanks is capped, but FPendingBlankCount counts every blank, so a long gap still
        // triggers the length check below.
        if (FPendingBlanks.size() < kVersionLength)
            FPendingBlanks += char(c);
        return;
    }
    // The text can never grow past five characters: the sixth kept character refuses at once,
    // before the line ends.
    if (FVersionText.size() + FPendingBlankCount + 1 > kVersionLength) {
        Refuse(EFirmwareFault::BadVersionLine, 1, 0);
        return;
    }
    FVersionText += FPendingBlanks;
    FPendingBlanks.clear();
    FPendingBlankCount = 0;
    FVersionText += char(c);
}

void TFirmwareReader::EndVersionLine() {
    const std::string& v = FVersionText;
    // Character 3 is a separator of any kind and is not examined.
    if (v.size() != kVersionLength || HexDigit(v[0]) < 0 || HexDigit(v[1]) < 0 || HexDigit(v[3]) < 0 ||
        HexDigit(v[4]) < 0) {
        Refuse(EFirmwareFault::BadVersionLine, 1, 0, v);
        return;
    }
    FVersionCode = {UpperHex(v[0]), UpperHex(v[1]), UpperHex(v[3]), UpperHex(v[4])};
    FState = EState::ImageLine;
    FColumn = 0;
}

void TFirmwareReader::ImageByte(std::uint8_t c) {
    FImageLinePresent = true;
    ++FColumn;
    if (c == kNul || c == kCtrlZ) {
        Refuse(EFirmwareFault::ForbiddenByte, 2, FColumn, std::string(1, char(c)));
        return;
    }
    // FField holds at most three characters, because every third one commits the field and resets
    // FFieldLength to 0.
    FField[FFieldLength++] = char(c);
    if (FFieldLength == 3)
        CommitField();
}

void TFirmwareReader::CommitField() {
    const std::size_t length = FFieldLength;
    FFieldLength = 0;
    std::size_t first = 0;
    std::size_t last = length;
    // Blanks around the digits are trimmed: "  A" gives 0x0A, while a field of only blanks is
    // invalid.
    while (first < last && IsBlank(std::uint8_t(FField[first])))
        ++first;
    while (last > first && IsBlank(std::uint8_t(FField[last - 1])))
        --last;
    // Fields start at columns 1, 4, 7...; FColumn is the field's last character.
    const std::size_t column = FColumn - (FColumn - 1) % 3;
    unsigned value = 0;
    bool valid = first < last;
    for (std::size_t i = first; valid && i < last; ++i) {
        const int d = HexDigit(std::uint8_t(FField[i]));
        valid = d >= 0;
        // Three hex digits give at most 0xFFF, so value cannot overflow.
        value = value * 16 + unsigned(d < 0 ? 0 : d);
    }
    if (!valid) {
        Refuse(EFirmwareFault::InvalidField, 2, column, std::string(FField, length));
        return;
    }
    if (FPackets.empty() || FPackets.back().size() == kFirmwarePacketSize) {
        // The size limit is tested only when a new packet is opened, so a packet already begun is
        // always filled.
        if (FImageSize >= kMaxFirmwareImageSize) {
            Refuse(EFirmwareFault::ImageTooLarge, 2, column);
            return;
        }
        FPackets.emplace_back();
        FPackets.back().reserve(kFirmwarePacketSize);
    }
    // Only the low eight bits count: "1FF" is 0xFF.
    FPackets.back().push_back(std::uint8_t(value & 0xFF));
    ++FImageSize;
}

void TFirmwareReader::EndImageLine() {
    // A field of two characters cut short by the line end is read as far as it
    // goes; a single last character (a field starting at the line's last
    // character) is not a field.
    if (FFieldLength >= 2)
        CommitField();
    FFieldLength = 0;
    // CommitField may just have refused the file, and a refused file must stay refused.
    if (FState != EState::ImageLine)
        return;
    if (FImageSize == 0)
        Refuse(EFirmwareFault::EmptyImage, 2, 0);
    else if (FImageSize % kFirmwarePacketSize != 0)
        Refuse(EFirmwareFault::IncompletePacket, 2, 0);
    else
        FState = EState::Accepted;
}

void TFirmwareReader::Refuse(EFirmwareFault code, int line, std::size_t column, std::string field) {
    FState = EState::Refused;
    FFault.Code = code;
    FFault.Line = line;
    FFault.Column = column;
    FFault.ImageSize = FImageSize;
    FFault.Field = std::move(field);
    // Nothing of a refused file is kept.
    FVersionCode.clear();
    // Swapping with an empty array releases the memory, where clear() would keep the capacity.
    TArrayOfByteArray().swap(FPackets);
}

bool ReadFirmware(const TFirmwareSource& read, std::string& versionCode, TArrayOfByteArray& packets,
                  TFirmwareFault& fault) {
    // The outputs are emptied first, so any failure leaves them empty whichever path returns.
    versionCode.clear();
    TArrayOfByteArray().swap(packets);
    fault = {};
    try {
        TFirmwareReader reader;
        std::array<char, 64 * 1024> buffer;
        for (bool wantMore = true; wantMore;) {
            const std::ptrdiff_t count = read(buffer.data(), buffer.size());
            if (count < 0) {
                // The source returns -2 for a file larger than allowed, any other negative value
                // for a read failure, and 0 at the end of the input.
                fault.Code = count == -2 ? EFirmwareFault::FileTooLarge : EFirmwareFault::ReadError;
                return false;
            }
            if (count == 0)
                break;
            wantMore = reader.Feed(reinterpret_cast<const std::uint8_t*>(buffer.data()), std::size_t(count));
        }
        if (!reader.Finish()) {
            // On success the reader's fault stays default; the caller's fault was reset above.
            fault = reader.Fault();
            return false;
        }
        versionCode = reader.VersionCode();
        packets = std::move(reader.Packets());
        return true;
    } catch (const std::bad_alloc&) {
        versionCode.clear();
        TArrayOfByteArray().swap(packets);
        fault = {};
        fault.Code = EFirmwareFault::OutOfMemory;
        return false;
    } catch (...) {
        versionCode.clear();
        TArrayOfByteArray().swap(packets);
        fault = {};
        fault.Code = EFirmwareFault::ReadError;
        return false;
    }
}

bool ReadFirmware(std::istream& in, std::string& versionCode, TArrayOfByteArray& packets,
                  TFirmwareFault& fault) {
    return ReadFirmware(
        [&in](char* buffer, std::size_t size) -> std::ptrdiff_t {
            // A short last read sets the fail state, so its bytes are still returned, and the call
            // after it returns 0 to end the loop.
            if (!in)
                return 0;
            in.read(buffer, std::streamsize(size));
            if (in.bad())
                return -1;
            return std::ptrdiff_t(in.gcount());
        },
        versionCode, packets, fault);
}

TFirmwareFaultMessage FirmwareFaultMessage(const TFirmwareFault& fault) {
    const std::string line = std::to_string(fault.Line);
    const std::string column = std::to_string(fault.Column);
    switch (fault.Code) {
    case EFirmwareFault::None:
        return {"FirmwareFaultNone", {}};
    case EFirmwareFault::FileNotFound:
        return {"FirmwareFaultFileNotFound", {}};
    case EFirmwareFault::NotAFile:
        return {"FirmwareFaultNotAFile", {}};
    case EFirmwareFault::CannotOpen:
        return {"FirmwareFaultCannotOpen", {}};
    case EFirmwareFault::ReadError:
        return {"FirmwareFaultReadError", {}};
    case EFirmwareFault::BadVersionLine:
        return {"FirmwareFaultBadVersionLine", {Printable(fault.Field)}};
    case EFirmwareFault::MissingImageLine:
        return {"FirmwareFaultMissingImageLine", {}};
    case EFirmwareFault::ForbiddenByte:
        // A forbidden byte is either NUL or Ctrl+Z, and the field holds that byte, which chooses
        // between the two keys.
        return {fault.Field == std::string(1, '\0') ? "FirmwareFaultNulByte" : "FirmwareFaultCtrlZByte",
                {line, column}};
    case EFirmwareFault::InvalidField:
        // A field of only blanks gets its own key, because trimming left no digits to test.
        return {IsBlankText(fault.Field) ? "FirmwareFaultEmptyField" : "FirmwareFaultNotHexField",
                {line, column, Printable(fault.Field)}};
    case EFirmwareFault::EmptyImage:
        return {"FirmwareFaultEmptyImage", {}};
    case EFirmwareFault::IncompletePacket:
        return {"FirmwareFaultIncompletePacket",
                {std::to_string(fault.ImageSize), std::to_string(kFirmwarePacketSize)}};
    case EFirmwareFault::ImageTooLarge:
        return {"FirmwareFaultImageTooLarge", {std::to_string(kMaxFirmwareImageSize)}};
    case EFirmwareFault::OutOfMemory:
        return {"FirmwareFaultOutOfMemory", {}};
    case EFirmwareFault::FileTooLarge:
        return {"FirmwareFaultFileTooLarge", {std::to_string(kMaxFirmwareFileSize)}};
    }
    // Reached only for a code value outside the enumerators handled above.
    return {"FirmwareFaultUnknown", {}};
}
