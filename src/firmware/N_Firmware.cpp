#include "N_Firmware.h"

#include "HexDigit.h"
#include "RegularFile.h"

bool TFirmware::LoadFirmware(const std::string& path) {
    ClearFirmware();
    // Only a regular file of a bounded size is read: a FIFO or a device would
    // block the window or feed it for ever.
    RegularFile::TReader file;
    switch (file.Open(path, kMaxFirmwareFileSize)) {
    case RegularFile::TOpenResult::Ok:
        break;
    case RegularFile::TOpenResult::NotFound:
        FLastFault.Code = EFirmwareFault::FileNotFound;
        return false;
    case RegularFile::TOpenResult::CannotOpen:
        FLastFault.Code = EFirmwareFault::CannotOpen;
        return false;
    case RegularFile::TOpenResult::NotRegular:
        FLastFault.Code = EFirmwareFault::NotAFile;
        return false;
    case RegularFile::TOpenResult::TooLarge:
        FLastFault.Code = EFirmwareFault::FileTooLarge;
        return false;
    }
    // The file closes when it goes out of scope, whatever the outcome.
    return ReadFirmware([&file](char* buffer, std::size_t size) { return file.Read(buffer, size); },
                        FVersionCode, FPackets, FLastFault);
}

void TFirmware::ClearFirmware() {
    TArrayOfByteArray().swap(FPackets); // give the memory back, not just the size
    FVersionCode.clear();
    FLastFault = {};
}

void TFirmware::GetFirmwarePacket(int index, TByteArray& out) const {
    if (index < 0 || index >= PacketCount())
        throw EFirmwareError(kInvalidFirmwarePacketNumber);
    out = FPackets[std::size_t(index)];
}

std::string FirmwareVersionNumber(const std::string& versionCode) {
    if (versionCode.size() != 4)
        return {};
    int digits[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = HexDigit(static_cast<unsigned char>(versionCode[i]));
        if (digit < 0)
            return {};
        digits[i] = digit;
    }
    const int major = digits[0] * 16 + digits[1];
    const int minor = digits[2] * 16 + digits[3];
    return std::to_string(major) + '.' + (minor < 10 ? "0" : "") + std::to_string(minor);
}
