// The cloud service: its host name, the bounded lookup, its recognition in
// received settings (DetectCloudService) and its test in the builder.
#include "CloudService.h"

#include "Catalogue.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "IntEdit.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QEventLoop>
#include <QHostInfo>
#include <QLineEdit>
#include <QTimer>
#include <memory>

QString CloudHostName() {
    const auto stored = SettingsStore::readString(QStringLiteral("Software\\Nconfig"), QStringLiteral("CloudHost"));
    if (stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return kDefaultCloudHost;
}

namespace {

QString FirstIPv4(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return QStringLiteral("0");
}

int SystemLookup(const QString& name, QObject* context, std::function<void(const QList<QHostAddress>&)> done) {
    return QHostInfo::lookupHost(name, context,
                                 [done = std::move(done)](const QHostInfo& info) { done(info.addresses()); });
}

// A dotted IPv4 address written the way the resolver writes one.
bool IsDottedIPv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

} // namespace

QString ResolveHostBounded(const QString& name, int boundMs, const THostLookup& lookup) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("0");
    QHostAddress literal;
    if (literal.setAddress(trimmed) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal.toString();

    // The answer may come after the wait has given up: it then finds no loop.
    struct TState {
        QEventLoop* loop = nullptr;
        bool answered = false;
        QString result = QStringLiteral("0");
    };
    auto state = std::make_shared<TState>();
    QEventLoop loop;
    state->loop = &loop;
    QObject context;
    auto done = [state](const QList<QHostAddress>& addresses) {
        if (state->answered)
            return;
        state->answered = true;
        state->result = FirstIPv4(addresses);
        if (state->loop)
            state->loop->quit();
    };
    const int id = lookup ? lookup(trimmed, &context, done) : SystemLookup(trimmed, &context, done);
    if (!state->answered) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::max(boundMs, 0));
        // User input waits: no command can start inside this wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    state->loop = nullptr;
    if (!state->answered && id >= 0)
        QHostInfo::abortHostLookup(id);
    return state->answered ? state->result : QStringLiteral("0");
}

// ---------------------------------------------------------------- the catalogue's side

bool TCatalogue::CloudServiceSelected() const {
    const QComboBox* primary = m_controls.GPRSGSMReportingTbs->ReportingPrimaryCmb();
    const qint64 port = m_controls.GPRSGSMReportingTbs->PortSpn()->Value();
    return primary->currentIndex() >= 0 && primary->currentText().startsWith(kCloudEntryPrefix) &&
           (port == 55000 || port == 0);
}

QString TCatalogue::ResolveHost(const QString& name) const {
    return m_services.ResolveHost ? m_services.ResolveHost(name) : ResolveHostBounded(name);
}

void TCatalogue::DetectCloudService() {
    TReportingPage* page = m_controls.GPRSGSMReportingTbs;
    const qint64 port = page->PortSpn()->Value();
    if (port != 55000 && port != 0)
        return; // whatever the server, not the cloud service: nothing to look up
    const QString server = page->ServerIPaddress1Edt()->text();
    bool matches = server == m_cloudHost;
    // The resolver answers with a dotted IPv4 address or "0" for a name that
    // does not resolve; only a dotted address can match, and an unresolvable
    // name never does.
    if (!matches && IsDottedIPv4(server))
        matches = ResolveHost(m_cloudHost) == server;
    if (!matches)
        return;

    // The cloud entry at or after the selected one: on the two-SIM model the
    // one of the SIM whose GPRS entry was read. Only a GPRS entry becomes the
    // cloud entry of its own channel code: a DATA, SMS or blank primary with a
    // leftover cloud server stays what the device reports.
    QComboBox* primary = page->ReportingPrimaryCmb();
    const int selected = primary->currentIndex();
    if (selected < 0)
        return;
    for (int i = selected; i < primary->count(); ++i) {
        if (!primary->itemText(i).startsWith(kCloudEntryPrefix))
            continue;
        if (ChannelCode(primary, i) == ChannelCode(primary, selected)) {
            primary->setCurrentIndex(i);
            ReportingPrimaryCmbSelect();
        }
        return;
    }
}
