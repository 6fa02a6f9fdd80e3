#include "ConfigSession.h"

#include "N_Language.h"
#include "SettingsFileFlow.h"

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
    // A collector (the parent of a worker) hears of a question only when its
    // answer stopped the command: the question is then the reason.
    if (MessagesCollected()) {
        if (!m_yes)
            PrintError(ConsoleText(text));
        return m_yes;
    }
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

bool ConfigSession::PutFileOnPages(const TPacketArray& blocks, bool force) {
    // A file of another model would reach the device decoded for this one
    // (channels of another length, a longer key cut): refused unless forced.
    const auto lookup = [](const QString& key) { return ::Lookup(key); };
    if (const QStringList misfits = SettingsFileMisfits(Catalogue, blocks, lookup); !misfits.isEmpty() && !force) {
        PrintError(ConsoleText(SettingsFileMisfitText(Catalogue, misfits, lookup)));
        PrintError("nothing was written; --force writes the file all the same");
        return false;
    }
    PutSettingsOnPages(Catalogue, blocks);
    return true;
}

bool LoadSettingsArgument(const std::string& name, TPacketArray& blocks) {
    const QString fileName = QString::fromLocal8Bit(name.c_str());
    const TSettingsFileRead file = ReadSettingsFile(fileName);
    if (file.Ok()) {
        blocks = file.Blocks;
        return true;
    }
    const auto lookup = [](const QString& key) { return ::Lookup(key); };
    if (file.ErrorKey == QLatin1String("NotASettingsFile"))
        PrintError(ConsoleText(SettingsFileReadMessage(file, fileName, lookup)));
    else
        PrintError(ConsoleText(::Lookup(file.ErrorKey)) + " (" + name +
                   (file.Reason.isEmpty() ? std::string() : ": " + file.Reason.toStdString()) + ")");
    return false;
}

} // namespace cli
