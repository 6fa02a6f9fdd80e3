#include "ConfigSession.h"

#include "N_Language.h"

namespace cli {

QString ConsoleFlowHost::Lookup(const QString& key) {
    return ::Lookup(key);
}

void ConsoleFlowHost::ShowMessage(const QString& text) {
    PrintError(ConsoleText(text));
}

void ConsoleFlowHost::ShowError(const QString& text) {
    PrintError(ConsoleText(text));
}

bool ConsoleFlowHost::Confirm(const QString& text) {
    PrintError(ConsoleText(text) + (m_yes ? " yes (--yes)" : " no: run with --yes to write anyway"));
    return m_yes;
}

ConfigSession::ConfigSession(bool verbose, bool yes)
    : m_app(MakeHeadlessApplication()), Session(verbose), m_host(Session, yes), Catalogue(m_pages.Controls(), services()),
      Flow(Session.Comm(), Catalogue, Login, m_host) {
    // Every packet the device delivers reaches the pages; a copy is kept for
    // the values the device had.
    Session.Comm().PacketHandler = [this](const TPacket& packet) {
        Session.Packets.push_back(packet);
        Catalogue.DispatchReply(packet);
    };
    // As in the window, the pages show what the access level of the login
    // allows (what read prints follows it).
    QObject::connect(&Login, &TLoginState::accessLevelChanged, &Catalogue,
                     [this](bool full) { Catalogue.ApplyAccessLevel(full); });
}

bool ConfigSession::Connect(const DeviceOptions& link) {
    if (!Session.Open(link))
        return false;
    if (Flow.StatusBtnClick() != TFlowResult::Done) {
        Session.FlushPosted();
        Session.Close();
        return false;
    }
    Flow.ApplyAccessLevel();
    return true;
}

void ConfigSession::SetArchive(const ArchiveOptions& options) {
    m_archive = options.off ? nullptr : std::make_unique<ConsoleArchive>(options);
    Flow.SetArchive(m_archive.get());
}

void ConfigSession::Close() {
    Session.Close(Login.AccessCode());
    if (m_archive)
        m_archive->Flush();
}

bool ConfigSession::Read(const std::string& code, bool restore) {
    Login.SetAccessCode(code);
    Login.SetRememberAccessCode(true);
    Session.Packets.clear();
    const TFlowResult result = restore ? Flow.RestoreBtnClick() : Flow.ReadConfiguration(false);
    Session.FlushPosted();
    return result == TFlowResult::Done;
}

TCatalogueServices ConfigSession::services() {
    TCatalogueServices services;
    services.FullAccess = [this] { return Login.FullAccess(); };
    services.DeviceVersion = [this](const std::string& version) { Session.Comm().DeviceVersionField = version; };
    return services;
}

} // namespace cli
