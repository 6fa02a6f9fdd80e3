#include "N_Firmware.h"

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
