#pragma once
// The commands that move the whole configuration between the device and the
// pages: read, write (with its validation), status query and factory restore,
// with the login state they keep (access code, remember flag, access level,
// settings-read flag). The main window wires its buttons to them; nconfig-cli
// runs the same commands on pages that are never shown. Both talk to the user
// only through their IWorkflowHost.
//
// Every command runs to its end before it returns, on the thread of the pages.
// A command started while another one runs (from an event handled inside the
// wait for the device) is ignored.

#include "PacketParser.h"
#include "WriteVerification.h"

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

class IArchiveHook;
class IWorkflowHost;
class TCatalogue;
class TDataCommunication;
class TLoginState;

// How a command ended.
enum class TFlowResult {
    Done,      // the device did what was asked
    Cancelled, // the user closed the access code question; nothing more was sent
    Refused,   // a check before sending refused the pages (or the user said No); nothing was sent
    Failed,    // the device or the link failed; the reason has been shown
    Busy,      // another command is running: nothing was done
};

class TConfigurationFlow {
public:
    // The access code of the hidden test read.
    static constexpr const char* kTestAccessCode = "594038";
    // Packets of a write: packet n carries group n - 1.
    static constexpr int kWritePacketCount = 6;

    // All four must outlive the flow.
    TConfigurationFlow(TDataCommunication& comm, TCatalogue& catalogue, TLoginState& login, IWorkflowHost& host);

    // ---- commands of the window's buttons
    // Read with the access code question (unless a remembered code is tried first).
    TFlowResult ReadBtnClick();
    // Validation, then the write. Only after a read or write has succeeded: pages
    // never filled from a device are not sent. With verification after writing
    // on, the device is then read back and what it holds otherwise is shown
    // (the result is then Failed).
    TFlowResult WriteBtnClick();
    // The status query: the device's identity into the status bar.
    TFlowResult StatusBtnClick();
    // The factory restore question, then the restore and the read of its reply.
    TFlowResult RestoreBtnClick();
    // Hidden test buttons: a status query reported without translation, and a
    // read with the fixed test code, without question, wait window or outcome.
    void Button1Click();
    void Button3Click();

    // ---- the workflows
    // The read; with restore, the device first returns to its factory settings.
    TFlowResult ReadConfiguration(bool restore);
    // The checks of the fields before a write; false when one refused (its
    // message shown, its field focused) or the user declined to write.
    bool ValidateConfiguration();
    // The checks that stop a write before anything is sent, whatever the
    // validation said (an odd hexadecimal key on N05, a text the device's code
    // page cannot carry); false with the message shown.
    bool CheckBeforeSending();
    // The write of groups 0 to 5.
    TFlowResult WriteConfiguration();
    // The item lists of groups 0 to 5 as a write sends them (an empty list is not sent).
    using TWriteGroups = std::array<TPacketDataArray, kWritePacketCount>;
    TWriteGroups BuildWriteGroups() const;
    // The groups as "F3" packets, one per group that is sent.
    static TPacketArray AsPackets(TWriteGroups groups);

    // ---- read-back verification
    // Reads the device again with the code in force (no question, one attempt),
    // as a read does (the pages then show what the device holds), and compares
    // what it reports of groups 0 to 5 with what the last write sent. Done when
    // the device holds all of it; Failed when the read failed (its reason shown)
    // or the device reports items otherwise (in `differences`, nothing shown);
    // Refused when nothing was written since the last read or restore.
    TFlowResult VerifyLastWrite(std::vector<TSettingsDifference>& differences);
    // Whether WriteBtnClick verifies (the window's program option; off at first).
    void SetVerifyAfterWrite(bool on) { m_verifyAfterWrite = on; }
    bool VerifyAfterWrite() const { return m_verifyAfterWrite; }

    // ---- login state
    // Full access unless an N20 family device was logged into with another code
    // than its installer code (the second code field followed by "00").
    bool AccessLevelRule() const;
    // The rule applied (after a read, on every change of the connection).
    void ApplyAccessLevel();
    void SetAccessLevel(bool full);
    void SetSettingsRead(bool value);
    void SetRememberAccessCode(bool value);

    bool Running() const { return m_running; }
    const TCatalogue& Catalogue() const { return m_catalogue; }

    // ---- the archive
    // Where the entries of successful reads, writes and restores go (and the
    // backup's, through this flow); nothing is recorded without a hook. The
    // hook must outlive the flow or be unset first.
    void SetArchive(IArchiveHook* hook) { m_archive = hook; }
    IArchiveHook* Archive() const { return m_archive; }

    // ---- the device's own configuration
    // The configuration of the device as the pages showed it right after the
    // last successful read (or restore), as a settings file holds it (groups 0
    // to 7); a successful write carries its groups 0 to 5 into it. It stays what
    // the device holds when the pages change afterwards (typing, an opened
    // settings file). Nothing until a read succeeds, and nothing again once
    // ForgetDeviceCopy was called (the link was closed: the next device may be
    // another one).
    const std::optional<TPacketArray>& DeviceCopy() const { return m_deviceCopy; }
    void ForgetDeviceCopy() {
        m_deviceCopy.reset();
        m_lastSent.reset();
    }

private:
    class TRunning;
    QString Lookup(const char* key) const;
    QString KeyText(const std::string& key) const;
    // The translated status key of the last operation, when there is one.
    void ShowStatusKey();
    // The code the device has after a successful write, for the login to follow.
    std::string CodeAfterWrite() const;
    // One attempt at sending the groups, each built as it goes out into `sent`;
    // false on the first refusal (shown).
    bool SendGroups(TWriteGroups& sent);
    // The workflows, run inside a command that holds the running mark. A read
    // asks for the code (unless a remembered one is tried first) and asks again
    // after a failure; a restore and a read-back use the code in force and end
    // after their first failure.
    enum class TReadKind { Read, Restore, ReadBack };
    TFlowResult ReadConfigurationInner(TReadKind kind);
    TFlowResult VerifyLastWriteInner(std::vector<TSettingsDifference>& differences);
    bool ValidateConfigurationInner();
    bool CheckBeforeSendingInner();
    TFlowResult WriteConfigurationInner();
    // The device's copy after a successful read (whole), or after a successful
    // write (the groups it sent).
    void TakeDeviceCopy();
    void UpdateDeviceCopyAfterWrite(const TWriteGroups& sent);

    TDataCommunication& m_comm;
    TCatalogue& m_catalogue;
    TLoginState& m_login;
    IWorkflowHost& m_host;
    bool m_running = false;
    std::optional<TPacketArray> m_deviceCopy;
    bool m_verifyAfterWrite = false;
    // What the last successful write sent, and whether it chose the cloud
    // service; nothing once a read or restore has replaced the pages.
    std::optional<TPacketArray> m_lastSent;
    bool m_lastSentCloud = false;
    IArchiveHook* m_archive = nullptr;
};
