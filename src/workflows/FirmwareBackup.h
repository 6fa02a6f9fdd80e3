#pragma once
// The configuration backup before a firmware update: a failed update can leave a
// device without its configuration, so before the first packet goes out the
// device's configuration is saved to a settings file. The window offers it, the
// command line makes it unless told not to; both run this.
//
// What is saved is the device's own configuration: the copy the read workflow
// kept of the last read of this device in this connection (what the pages
// showed right after it, whatever they show now). When there is none, the
// device is read first with the read workflow, which asks for the access code
// as a read does and fills the pages. A backup that was saved is kept in the
// archive too (operation "backup"), with the bytes its file holds.

#include "FirmwareUpdate.h"

#include <QString>
#include <functional>

class TConfigurationFlow;

class TFirmwareBackup final : public IConfigurationBackup {
public:
    // target gives the file the backup goes to; it is asked once per backup, when
    // the backup is offered (or, when it is not offered, made). connected tells
    // whether the link to the device is up (always, when not given). The flow
    // must outlive this object.
    TFirmwareBackup(TConfigurationFlow& flow, std::function<QString()> target,
                    std::function<bool()> connected = {});

    bool Available() override;
    // The offer: where the file goes, and that the device is read first when
    // the configuration was not read in this connection.
    QString Question() override;
    // Reads the device when needed, then saves the copy. The file's folder is
    // created when missing; an existing file is replaced only when it is
    // replaced whole (a failed save leaves it as it was).
    TBackupOutcome Run() override;

    // Whether Run has to read the device first.
    bool NeedsRead() const;

    // The folder of the window's backups: "Nconfig backups" in the user's
    // documents folder (the home folder when there is none).
    static QString DefaultFolder();
    // The path of fileName in folder, or, when a file of that name exists
    // already, of the first free name with "_2", "_3" and so on before the
    // extension: an earlier backup is never overwritten.
    static QString FreePath(const QString& folder, const QString& fileName);

private:
    TConfigurationFlow& m_flow;
    std::function<QString()> m_target;
    std::function<bool()> m_connected;
    QString m_offered; // the file named in the last question, for the Run that follows
};
