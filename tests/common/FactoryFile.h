#pragma once
// A settings file as a device of a family leaves the factory: what its Save
// would write, made without the tool (groups 0 to 7 of the emulator's factory
// configuration, in the file format).

#include "DeviceEmulator.h"
#include "N_SettingsFile.h"

#include <QByteArray>

inline QByteArray FactorySettingsFile(EmulatorFamily family) {
    TPacketArray blocks;
    for (const TPacketDataArray& group : DeviceEmulator::FactoryConfiguration(family))
        if (!group.empty() && group.front().Id[0] <= '7')
            blocks[TSettingsFile::NewPacket(blocks)].Items = group;
    return QByteArray::fromStdString(TSettingsFile::Format(blocks));
}
