/*
 * Builds an archive entry from the pages and hands it to a hook. The pages are turned into a
 * settings file's bytes. The identity comes from the catalogue's identity texts plus the account
 * read back out of those bytes, and the entry goes to Record. When the bytes cannot be made,
 * NotKept gets the reason instead. A null hook makes both entry points return at once.
 */
#include "ArchiveHook.h"

#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "ItemEncoding.h"
#include "N_SettingsFile.h"
#include "SettingsFileFlow.h"
#include "TextCodec.h"

// Blocks with no items or an empty first id are skipped. The first group-0 block holding item
// "010" gives the account: a value read as 2623 yields "A3F". With no such item the result is
// empty.
QString ConfigurationAccount(const std::string& configuration) {
    for (const TPacket& block : TSettingsFile::Parse(configuration)) {
        // Group 0 is the block whose first item is of group 0, as the readers take it.
        if (block.Items.empty() || block.Items.front().Id.empty() || block.Items.front().Id[0] != '0')
            continue;
        for (const TPacketData& item : block.Items)
            if (item.Id == "010")
                return QString::number(ReadHexNumber(item.Value), 16).toUpper();
    }
    return {};
}

TDeviceIdentity ArchiveIdentity(const TCatalogue& catalogue, const std::string& configuration) {
    TDeviceIdentity device;
    device.Serial = TextCodec::toQString(catalogue.SerialText());
    device.Model = TextCodec::toQString(catalogue.ModelText());
    device.Version = TextCodec::toQString(catalogue.VersionText());
    device.Imei = TextCodec::toQString(catalogue.ImeiText());
    device.Account = ConfigurationAccount(configuration);
    return device;
}

void ArchivePages(IArchiveHook* hook, const TCatalogue& catalogue, TArchiveOperation operation) {
    if (!hook)
        return;
    std::string bytes;
    QString problem;
    if (!SettingsFileBytes(catalogue, bytes, &problem)) {
        hook->NotKept(problem);
        return;
    }
    ArchiveConfiguration(hook, catalogue, operation, bytes);
}

void ArchiveConfiguration(IArchiveHook* hook, const TCatalogue& catalogue, TArchiveOperation operation,
                          const std::string& configuration) {
    if (!hook)
        return;
    hook->Record(NewArchiveEntry(operation, ArchiveIdentity(catalogue, configuration),
                                 QByteArray::fromStdString(configuration)));
}
