#include "ConfigurationFlow.h"

#include "ArchiveHook.h"
#include "Catalogue.h"
#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "ItemEncoding.h"
#include "LoginState.h"
#include "MaskEdit.h"
#include "N_Common.h"
#include "PageChanges.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "SettingsFileFlow.h"
#include "TextCodec.h"
#include "WorkflowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include <exception>

namespace {

// The device's access codes are typed as four digits; on the wire "00" follows.
constexpr int kTypedCodeLength = 4;
const std::string kWireCodeSuffix = "00";

} // namespace

// One command at a time: a second one started from an event inside the first
// one's wait is turned away. However the command ends, the wait window is let go
// as soon as the link is idle.
class TConfigurationFlow::TRunning {
public:
    explicit TRunning(TConfigurationFlow& owner) : m_owner(owner), m_acquired(!owner.m_running) {
        if (m_acquired)
            m_owner.m_running = true;
    }
    ~TRunning() {
        if (!m_acquired)
            return;
        m_owner.m_running = false;
        m_owner.m_host.EndWaitWindow();
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;
    explicit operator bool() const { return m_acquired; }

private:
    TConfigurationFlow& m_owner;
    bool m_acquired;
};

TConfigurationFlow::TConfigurationFlow(TDataCommunication& comm, TCatalogue& catalogue, TLoginState& login,
                                       IWorkflowHost& host)
    : m_comm(comm), m_catalogue(catalogue), m_login(login), m_host(host) {}

QString TConfigurationFlow::Lookup(const char* key) const {
    return m_host.Lookup(QString::fromLatin1(key));
}

QString TConfigurationFlow::KeyText(const std::string& key) const {
    return m_host.Lookup(QString::fromStdString(key));
}

void TConfigurationFlow::ShowStatusKey() {
    // An empty key has nothing to say: a read that failed that way (a packet out
    // of order) has posted its own message already.
    if (m_comm.StatusKey.empty())
        return;
    m_host.EndWaitWindow();
    m_host.ShowMessage(m_comm.StatusText([this](const QString& key) { return m_host.Lookup(key); }));
}

// ---------------------------------------------------------------- commands

TFlowResult TConfigurationFlow::ReadBtnClick() {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    m_host.SetIdleTimer(false);
    const TFlowResult result = ReadConfigurationInner(TReadKind::Read);
    m_host.SetIdleTimer(true);
    return result;
}

TFlowResult TConfigurationFlow::WriteBtnClick() {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    // Pages that no read (or write) has filled are never sent.
    if (!m_login.SettingsRead())
        return TFlowResult::Refused;
    m_host.SetIdleTimer(false);
    TFlowResult result = ValidateConfigurationInner() ? WriteConfigurationInner() : TFlowResult::Refused;
    if (result == TFlowResult::Done && m_verifyAfterWrite) {
        std::vector<TSettingsDifference> differences;
        result = VerifyLastWriteInner(differences);
        if (!differences.empty()) {
            m_host.EndWaitWindow();
            m_host.ShowMessage(VerificationMessage(differences, m_catalogue));
        }
    }
    m_host.SetIdleTimer(true);
    return result;
}

TFlowResult TConfigurationFlow::StatusBtnClick() {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    m_host.SetIdleTimer(false);
    m_host.ShowWaitWindow();
    const bool ok = m_comm.QueryStatus();
    if (!ok)
        ShowStatusKey();
    m_host.SetIdleTimer(true);
    return ok ? TFlowResult::Done : TFlowResult::Failed;
}

TFlowResult TConfigurationFlow::RestoreBtnClick() {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    if (!m_host.ConfirmRestore(Lookup("Confirm"), Lookup("ConfirmReset")))
        return TFlowResult::Cancelled;
    return ReadConfigurationInner(TReadKind::Restore);
}

void TConfigurationFlow::Button1Click() {
    TRunning running(*this);
    if (!running)
        return;
    if (!m_comm.QueryStatus())
        m_host.ShowMessage(QStringLiteral("Can not get status"));
}

void TConfigurationFlow::Button3Click() {
    TRunning running(*this);
    if (!running)
        return;
    m_comm.ReadSettings(kTestAccessCode, true, false);
}

// ---------------------------------------------------------------- workflows

TFlowResult TConfigurationFlow::ReadConfiguration(bool restore) {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    return ReadConfigurationInner(restore ? TReadKind::Restore : TReadKind::Read);
}

bool TConfigurationFlow::ValidateConfiguration() {
    TRunning running(*this);
    return running && ValidateConfigurationInner();
}

bool TConfigurationFlow::CheckBeforeSending() {
    TRunning running(*this);
    return running && CheckBeforeSendingInner();
}

TFlowResult TConfigurationFlow::WriteConfiguration() {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    return WriteConfigurationInner();
}

TFlowResult TConfigurationFlow::VerifyLastWrite(std::vector<TSettingsDifference>& differences) {
    TRunning running(*this);
    if (!running)
        return TFlowResult::Busy;
    return VerifyLastWriteInner(differences);
}

TFlowResult TConfigurationFlow::ReadConfigurationInner(TReadKind kind) {
    const bool restore = kind == TReadKind::Restore;
    m_catalogue.RestoreChannelLists();
    bool skipPrompt = m_login.Remember();
    bool remember = m_login.Remember();
    bool attemptFailed = false;
    TFlowResult result = TFlowResult::Failed;
    for (;;) {
        if (kind == TReadKind::Read) {
            std::string candidate = m_login.Remember() ? m_login.AccessCode() : std::string(kDefaultAccessCode);
            if (skipPrompt) {
                skipPrompt = false;
            } else {
                m_host.EndWaitWindow();
                if (!m_host.AskAccessCode(candidate, remember)) {
                    result = attemptFailed ? TFlowResult::Failed : TFlowResult::Cancelled;
                    break;
                }
            }
            m_login.SetAccessCode(candidate);
            SetRememberAccessCode(remember);
        }
        m_host.ShowWaitWindow();
        // The pages change only when every packet of the reply has arrived.
        if (m_comm.ReadSettings(m_login.AccessCode(), true, restore)) {
            SetAccessLevel(AccessLevelRule());
            SetSettingsRead(true);
            result = TFlowResult::Done;
            break;
        }
        attemptFailed = true;
        ShowStatusKey();
        // A restore and a read-back use the code in force and ask nothing, so
        // nothing could change for a second attempt: they end after their first
        // failure. The device may have restored itself all the same; Read shows
        // what it holds.
        if (kind != TReadKind::Read) {
            if (restore)
                m_deviceCopy.reset();
            break;
        }
    }
    // The fields that follow the protocol follow what was just read (or what the
    // pages held, after a cancel).
    m_catalogue.ProtocolCmbChange();
    if (result == TFlowResult::Done) {
        TakeDeviceCopy();
        // The pages now hold what the device has, not what a write sent.
        if (kind != TReadKind::ReadBack)
            m_lastSent.reset();
        m_catalogue.Changes().MarkUnmodified(); // the pages show the device
        // The pages hold what the device holds: as a Save would write them now.
        // A read-back keeps an entry only when it finds otherwise than written
        // (the write's entry already holds what it confirms).
        if (kind != TReadKind::ReadBack)
            ArchivePages(m_archive, m_catalogue, restore ? TArchiveOperation::Restore : TArchiveOperation::Read);
    }
    m_host.EndWaitWindow();
    return result;
}

TFlowResult TConfigurationFlow::VerifyLastWriteInner(std::vector<TSettingsDifference>& differences) {
    differences.clear();
    if (!m_lastSent)
        return TFlowResult::Refused;
    const TPacketArray sent = *m_lastSent;
    if (ReadConfigurationInner(TReadKind::ReadBack) != TFlowResult::Done) {
        m_host.ShowMessage(Lookup("VerifyReadFailed"));
        return TFlowResult::Failed;
    }
    // The packets of the read just made, as the device sent them.
    differences = WriteVerificationDifferences(sent, m_comm.ReceivedPackets,
                                               m_lastSentCloud && m_catalogue.CloudServiceSelected());
    if (differences.empty())
        return TFlowResult::Done;
    // The write's entry holds what was sent; the archive also learns what the
    // device really holds, as read back.
    ArchivePages(m_archive, m_catalogue, TArchiveOperation::Read);
    return TFlowResult::Failed;
}

void TConfigurationFlow::TakeDeviceCopy() {
    try {
        m_deviceCopy = BuildSettingsPackets(m_catalogue);
    } catch (const std::exception&) {
        // Pages a settings file could not hold: there is no copy to keep.
        m_deviceCopy.reset();
    }
}

void TConfigurationFlow::UpdateDeviceCopyAfterWrite(const TWriteGroups& sent) {
    if (!m_deviceCopy)
        return;
    // A group the write did not send (an empty list) stays on the device as it
    // was; groups 6 and 7 are never written. A sent group is kept as a settings
    // file holds it, with the names of rows the tables lack.
    for (std::size_t group = 0; group < sent.size() && group < m_deviceCopy->size(); ++group) {
        if (sent[group].empty())
            continue;
        TPacketDataArray items = sent[group];
        m_catalogue.AppendHeldItems(int(group), items);
        (*m_deviceCopy)[group].Items = std::move(items);
    }
}

bool TConfigurationFlow::ValidateConfigurationInner() {
    const TCatalogueControls& pages = m_catalogue.Controls();
    TMainPage* main = pages.MainTbs;
    TReportingPage* reporting = pages.GPRSGSMReportingTbs;
    const bool n05 = StartsWithAny(m_catalogue.ModelText(), N05List);

    // Only full access shows the access code field.
    if (m_login.FullAccess() && main->AccessCodeEdt()->text().size() != kTypedCodeLength) {
        m_host.ShowMessage(Lookup("WrongAccessCodeLength"));
        m_host.FocusField(main, main->AccessCodeEdt(), true);
        return false;
    }
    if (n05) {
        const auto refuse = [&](const char* key, QLineEdit* field) {
            m_host.ShowError(Lookup(key));
            m_host.FocusField(reporting, field, false);
            return false;
        };
        if (reporting->moduleIdEdt()->text().size() < 3)
            return refuse("wrongModuleIdLength", reporting->moduleIdEdt());
        if (reporting->cidPingChk()->isChecked()) {
            if (reporting->cidCodeEdt()->text().isEmpty())
                return refuse("wrongCidCodeLength", reporting->cidCodeEdt());
            if (reporting->cidGroupEdt()->text().isEmpty())
                return refuse("wrongCidGroupLength", reporting->cidGroupEdt());
            if (reporting->cidZoneEdt()->text().isEmpty())
                return refuse("wrongCidZoneLength", reporting->cidZoneEdt());
        }
    }
    // A question the user may overrule.
    if (reporting->APNedt()->text().isEmpty() || main->PanelTypesCmb()->currentIndex() < 0)
        return m_host.Confirm(Lookup("emptyApnOrPanelType"));
    return true;
}

bool TConfigurationFlow::CheckBeforeSendingInner() {
    TReportingPage* reporting = m_catalogue.Controls().GPRSGSMReportingTbs;
    if (StartsWithAny(m_catalogue.ModelText(), N05List) && reporting->hexCh1()->isChecked() &&
        reporting->EncryptionKeyEdt()->text().size() % 2 != 0) {
        m_host.ShowError(Lookup("badEncryptionLength"));
        return false;
    }
    // A text the device's code page cannot carry would reach the device altered.
    if (const QString unencodable = m_catalogue.UnencodableTextMessage(); !unencodable.isEmpty()) {
        m_host.ShowError(unencodable);
        return false;
    }
    return true;
}

TConfigurationFlow::TWriteGroups TConfigurationFlow::BuildWriteGroups() const {
    TWriteGroups groups;
    for (int group = 0; group < kWritePacketCount; ++group)
        m_catalogue.BuildGroup(group, groups[std::size_t(group)]);
    return groups;
}

TPacketArray TConfigurationFlow::AsPackets(TWriteGroups groups) {
    TPacketArray packets;
    for (TPacketDataArray& items : groups)
        if (!items.empty()) {
            packets.emplace_back();
            packets.back().Command = "F3";
            packets.back().Items = std::move(items);
        }
    return packets;
}

bool TConfigurationFlow::SendGroups(TWriteGroups& sent) {
    for (int n = 1; n <= kWritePacketCount; ++n) {
        TPacketDataArray& items = sent[std::size_t(n - 1)];
        try {
            m_catalogue.BuildGroup(n - 1, items);
        } catch (const std::exception& error) {
            m_host.EndWaitWindow();
            m_host.ShowMessage(KeyText(error.what()));
            return false;
        }
        // An empty group is not sent; the packets after it keep their numbers.
        if (items.empty())
            continue;
        if (!m_comm.WritePacket(m_login.AccessCode(), items, static_cast<std::uint8_t>(n),
                                static_cast<std::uint8_t>(kWritePacketCount))) {
            ShowStatusKey();
            return false;
        }
    }
    return true;
}

TFlowResult TConfigurationFlow::WriteConfigurationInner() {
    if (!CheckBeforeSendingInner())
        return TFlowResult::Refused;
    m_host.ShowWaitWindow();
    // The first attempt uses the code in force without asking.
    bool skipPrompt = true;
    bool remember = m_login.Remember();
    for (;;) {
        std::string candidate = m_login.AccessCode();
        if (skipPrompt) {
            skipPrompt = false;
        } else {
            m_host.EndWaitWindow();
            if (!m_host.AskAccessCode(candidate, remember))
                return TFlowResult::Failed;
        }
        m_login.SetAccessCode(candidate);
        SetRememberAccessCode(remember);
        m_host.ShowWaitWindow();
        QElapsedTimer clock;
        clock.start();
        TWriteGroups sent;
        // Decided as the builder of group 0 decides it.
        const bool cloud = m_catalogue.CloudServiceSelected();
        const bool ok = SendGroups(sent);
        if (m_host.DebugVisible())
            m_host.AddDebugLine("Total settings write time: " + std::to_string(clock.elapsed()));
        if (ok) {
            UpdateDeviceCopyAfterWrite(sent);
            m_lastSent = AsPackets(std::move(sent));
            m_lastSentCloud = cloud;
            m_catalogue.Changes().MarkUnmodified(); // the device holds what the pages show
            SetSettingsRead(true);
            // What the device holds now: the pages it was written from.
            ArchivePages(m_archive, m_catalogue, TArchiveOperation::Write);
            // The login follows a code the user may just have changed on the page.
            const std::string code = CodeAfterWrite();
            if (code != m_login.AccessCode())
                m_login.SetAccessCode(code);
            return TFlowResult::Done;
        }
        // Packets the device accepted stay written; the next attempt starts again
        // with the first one. What the device holds now is not known.
        m_deviceCopy.reset();
        m_lastSent.reset();
        m_host.EndWaitWindow();
        m_host.ShowMessage(Lookup("ErrorSettingsWriteFailed"));
    }
}

std::string TConfigurationFlow::CodeAfterWrite() const {
    const TMainPage* main = m_catalogue.Controls().MainTbs;
    const std::string model = m_catalogue.ModelText();
    // The installer code is the second field, on the models that have one (the N20
    // family and N05); a user-level login and every other model (the N3 family
    // has no second field) follow the first. The code is taken as it was sent:
    // four characters, zero-filled.
    const bool secondField = StartsWithAny(model, N20Family) || StartsWithAny(model, N05List);
    const QLineEdit* field = m_login.FullAccess() && secondField ? main->AccessCode2Edt() : main->AccessCodeEdt();
    return FixWidth(TextCodec::fromQString(field->text()), kTypedCodeLength) + kWireCodeSuffix;
}

// ---------------------------------------------------------------- login state

bool TConfigurationFlow::AccessLevelRule() const {
    if (!StartsWithAny(m_catalogue.ModelText(), N20Family))
        return true;
    const QLineEdit* installerCode = m_catalogue.Controls().MainTbs->AccessCode2Edt();
    return m_login.AccessCode() == TextCodec::fromQString(installerCode->text()) + kWireCodeSuffix;
}

void TConfigurationFlow::ApplyAccessLevel() {
    SetAccessLevel(AccessLevelRule());
}

void TConfigurationFlow::SetAccessLevel(bool full) {
    m_login.SetAccessLevel(full);
}

void TConfigurationFlow::SetSettingsRead(bool value) {
    m_login.SetSettingsRead(value);
}

void TConfigurationFlow::SetRememberAccessCode(bool value) {
    m_login.SetRememberAccessCode(value);
}
