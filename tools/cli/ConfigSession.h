#pragma once
// What the configuration commands of nconfig-cli run on: the pages of the
// window, never shown, with their catalogue, the login and the workflows, on one
// link to the device (DeviceSession). read, write, restore and the backup of
// flash use it, so they behave exactly as the window does.

#include "Catalogue.h"
#include "ConfigurationFlow.h"
#include "ConsoleArchive.h"
#include "PacketParser.h"
#include "DeviceSession.h"
#include "LoginState.h"
#include "WorkflowHost.h"

#include <QApplication>
#include <memory>
#include <string>

namespace cli {

// The workflows' host on a console: messages go to stderr; the access code was
// given on the command line and is not asked for again; questions are answered
// by --yes.
class ConsoleFlowHost final : public IWorkflowHost {
public:
    ConsoleFlowHost(DeviceSession& session, bool yes) : m_session(session), m_yes(yes) {}

    QString Lookup(const QString& key) override;
    bool AskAccessCode(std::string&, bool&) override { return false; }
    void ShowWaitWindow() override {}
    void EndWaitWindow() override {}
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    bool Confirm(const QString& text) override;
    bool ConfirmRestore(const QString&, const QString&) override { return m_yes; }
    void FocusField(QWidget*, QWidget*, bool) override {}
    void SetIdleTimer(bool) override {}
    bool DebugVisible() const override { return m_session.DebugVisible(); }
    void AddDebugLine(const std::string& line) override { m_session.AddDebugLine(line); }

private:
    DeviceSession& m_session;
    bool m_yes;
};

class ConfigSession {
public:
    ConfigSession(bool verbose, bool yes);

    // Opens the link and asks for the identity, as the window's Connect does.
    // False with the reason printed.
    bool Connect(const DeviceOptions& link);

    // The read with the code of the command line: the code counts as
    // remembered, so the first attempt uses it without asking.
    bool Read(const std::string& code, bool restore);

    // Entries of the archive for what the command does (none with --no-archive).
    void SetArchive(const ArchiveOptions& options);

    // Over the remote link the device is restarted with the code now in force.
    // Then the archive keeps the entries of the command.
    void Close();

    // After the read: the settings file onto the pages as Open puts it there.
    // A file that does not fit the device (saved from another model, items or
    // entries it lacks) is refused with the list of what does not fit unless
    // `force`; false, nothing on the pages changed, with the reason printed.
    bool PutFileOnPages(const TPacketArray& blocks, bool force);

private:
    TCatalogueServices services();

    std::unique_ptr<QApplication> m_app;

public:
    DeviceSession Session;

private:
    THeadlessPages m_pages;
    ConsoleFlowHost m_host;
    std::unique_ptr<ConsoleArchive> m_archive;

public:
    TLoginState Login;
    TCatalogue Catalogue;
    TConfigurationFlow Flow;
};

// The settings file named on the command line (in the local 8-bit encoding),
// read whole and checked to be a settings file, before any device is touched;
// false with the reason printed.
bool LoadSettingsArgument(const std::string& name, TPacketArray& blocks);

} // namespace cli
