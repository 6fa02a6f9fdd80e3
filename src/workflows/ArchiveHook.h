#pragma once
// The archive's place in the workflows. After every successful read, write,
// factory restore and configuration backup, the workflow makes an entry (the
// device's identity and the configuration as the exact bytes a Save writes)
// and hands it to the program's archive hook: the window keeps it on the
// archive's thread, nconfig-cli after the device command. Provisioning and any
// other caller of the same workflows records the same way.
//
// An archive never fails, delays or blocks a device command: the hook takes
// the entry and returns; its failure is one line for the user (status bar,
// stderr) that the entry could not be kept, and why. Nothing of a
// configuration is ever logged.

#include "ArchiveTypes.h"

#include <QString>
#include <string>

class TCatalogue;

class IArchiveHook {
public:
    virtual ~IArchiveHook() = default;
    // A command succeeded: keep its entry.
    virtual void Record(const TArchiveEntry& entry) = 0;
    // A command succeeded but its entry could not be made (the pages hold a
    // value a settings file cannot carry): the reason, translated.
    virtual void NotKept(const QString& reason) = 0;
};

// The account number a configuration holds (item "010" of group 0) as the main
// page shows it after a read: hexadecimal in upper case; empty when none.
QString ConfigurationAccount(const std::string& configuration);

// The device of the pages as the archive files it: model, serial number,
// version and IMEI as the device sent them (the identity panels), with the
// account of the configuration.
TDeviceIdentity ArchiveIdentity(const TCatalogue& catalogue, const std::string& configuration);

// Makes the entry of the pages (the bytes a Save writes of them) and hands it
// to the hook; nothing without a hook.
void ArchivePages(IArchiveHook* hook, const TCatalogue& catalogue, TArchiveOperation operation);
// The same for a configuration given as a settings file's bytes (the backup
// before a firmware update: what the backup file holds).
void ArchiveConfiguration(IArchiveHook* hook, const TCatalogue& catalogue, TArchiveOperation operation,
                          const std::string& configuration);
