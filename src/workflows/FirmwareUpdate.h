#pragma once
// The firmware update: choosing a firmware file for the connected device and
// sending it to the device packet by packet while every other command is locked.
// The main window and nconfig-cli run this same code, each with a host of its own
// that shows what happens (the firmware page, a console).

#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <string>

class TDataCommunication;
class TFirmware;

// Where a transfer stands. Reported when a transfer is about to start (nothing
// accepted yet), when the device has accepted the start request, and after every
// accepted packet.
struct TFirmwareProgress {
    bool Accepted = false;   // the device has accepted the start request
    int Packets = 0;         // packets accepted so far
    int PacketCount = 0;     // packets of the file
    qint64 Bytes = 0;        // image bytes accepted so far
    qint64 TotalBytes = 0;   // image bytes of the file
    qint64 ElapsedMs = 0;    // since the device accepted the start request
    qint64 RemainingMs = -1; // estimated from the pace so far; -1 until a packet was accepted
};

// "0:07", "4:31", "1:02:03" (hours only when there are any). Empty for a negative time.
QString FormatDuration(qint64 ms);

// The configuration backup made before anything of the update is sent. Both
// calls come inside the transfer's busy state; Run may talk to the device (read
// it) and ask for the access code.
struct TBackupOutcome {
    bool Saved = false;
    QString FileName; // where the configuration went (or was to go)
    QString Reason;   // translated: why it could not be saved
};
class IConfigurationBackup {
public:
    virtual ~IConfigurationBackup() = default;
    // Whether there is a device to back up now: false on a closed link, where
    // the transfer fails at once by itself and nothing is offered.
    virtual bool Available() { return true; }
    // The translated question that offers the backup.
    virtual QString Question() = 0;
    virtual TBackupOutcome Run() = 0;
};

// The file name a backup gets: model, serial number and date,
// "N20D_000123456_2024-05-31.nst" for "Dev: N20D". Characters a file name cannot
// hold on Windows or Linux become "_"; a missing part becomes "unknown".
QString BackupFileName(const QString& modelText, const QString& serial, const QDate& date);

// What the update needs from the program that runs it.
class IFirmwareUpdateHost {
public:
    virtual ~IFirmwareUpdateHost() = default;

    // The model text of the identified device ("Dev: N20D"); empty when none was identified.
    virtual QString DeviceModel() const = 0;
    // The six-character access code the start request carries.
    virtual std::string AccessCode() const = 0;

    // A file passed the model check and is being loaded: show its path.
    virtual void ShowFirmwareFile(const QString& path) = 0;
    // Whether a transfer can be started (a valid file is loaded).
    virtual void SetStartEnabled(bool enabled) = 0;

    // The busy state: on before anything is asked or sent, off when the transfer
    // has ended, however it ended.
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowProgress(const TFirmwareProgress& progress) = 0;
    // Only asked when a backup is installed, inside the busy state: whether to
    // run it now. The question is the backup's own offer.
    virtual bool WantBackup(const QString& question) = 0;

    // Translated outcome texts: the completion and the declined version ...
    virtual void ShowMessage(const QString& text) = 0;
    // ... and a refused file, a failed backup or a failed transfer.
    virtual void ShowError(const QString& text) = 0;
};

class TFirmwareUpdate {
public:
    enum class TChoice {
        Accepted,   // valid file for this device: Start is enabled
        WrongModel, // the name does not begin with the device's model code: nothing changed
        BadFile,    // not a valid firmware file: shown, Start disabled
        Busy,       // a transfer is running: nothing changed
    };
    enum class TOutcome {
        Written,         // every packet was accepted
        VersionDeclined, // the device answered the start request "VERNROK": nothing was sent
        Failed,          // the device or the link failed; the key is in the data communication
        BackupFailed,    // the backup was asked for and failed: nothing was sent
        ModelUnknown,    // the device has not named its model for certain: nothing was sent
        NotStarted,      // no valid file, or a transfer is already running
    };

    // The data communication and the firmware file object are the program's and
    // must outlive this object; so must the host.
    TFirmwareUpdate(TDataCommunication* dataCommunication, TFirmware* firmware, IFirmwareUpdateHost* host);

    // Checks the file's name against the device's model code, then loads it.
    TChoice SelectFirmwareFile(const QString& path);
    // Runs the transfer of the loaded file and shows its outcome. Nothing is
    // asked or sent unless the device has named its model for certain and the
    // file's name begins with that model's code (the device may have changed
    // since the file was chosen).
    TOutcome Start();
    // Shows the completion message exactly as a successful transfer does.
    void ShowCompletion();
    bool Running() const { return m_running; }

    // The backup before the transfer (not owned; it must outlive its use);
    // nullptr: none is offered.
    void SetConfigurationBackup(IConfigurationBackup* backup) { m_backup = backup; }
    bool HasConfigurationBackup() const { return m_backup != nullptr; }

    // The model code of a model text: what follows "Dev: " ("N20D"), empty when none.
    static QString ModelCode(const QString& modelText);
    // Whether the model text names a model for certain: "Dev: " followed by a
    // code of letters, digits, "_", "-" and "." (what a firmware file's name
    // can begin with). Not so for no model, "Dev: " alone or a code without
    // the prefix.
    static bool ModelKnown(const QString& modelText);
    // Whether the file's name (without its folder) begins with the model code,
    // letter case counting. Any name passes when no device was identified.
    static bool FileMatchesModel(const QString& path, const QString& modelText);
    // "FirmwareWritten" with every "[n]" turned into a line break (CR LF).
    static QString CompletionText();

private:
    class TProgressGauge;
    class TRunning;

    TDataCommunication* m_comm;
    TFirmware* m_firmware;
    IFirmwareUpdateHost* m_host;
    IConfigurationBackup* m_backup = nullptr;
    QString m_path; // the file loaded last
    bool m_running = false;
};
