#pragma once
// A device's configuration as a read of the emulator and a Save leave it in a
// settings file: the blocks the pages give back, for tests and benchmarks that
// need a realistic file without a link.

#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "HeadlessCatalogue.h"
#include "SettingsFileFlow.h"

#include <array>
#include <functional>

// Host names are not looked up: the pages' services answer every name with "0".
inline TCatalogueServices NoNetworkServices() {
    TCatalogueServices services;
    services.ResolveHost = [](const QString&) { return QStringLiteral("0"); };
    return services;
}

// The blocks a Save writes after reading the emulator's device of this family
// with its factory configuration; `edit` changes the groups the device sends,
// `changes` are then set as the pages would take them from a file.
inline TPacketArray SavedSettingsBlocks(EmulatorFamily family, const TPacketDataArray& changes = {},
                                        const std::function<void(std::array<TPacketDataArray, 10>&)>& edit = {}) {
    auto groups = DeviceEmulator::FactoryConfiguration(family);
    if (edit)
        edit(groups);
    THeadlessCatalogue read(DeviceEmulator::ModelText(family), DeviceEmulator::DefaultVersion(family),
                            NoNetworkServices());
    TPacketArray blocks;
    for (const TPacketDataArray& group : groups) {
        blocks.emplace_back();
        blocks.back().Items = group;
    }
    if (!changes.empty()) {
        blocks.emplace_back();
        blocks.back().Items = changes;
    }
    read.Open(blocks);
    return BuildSettingsPackets(read.Catalogue());
}
