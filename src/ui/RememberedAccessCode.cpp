#include "RememberedAccessCode.h"

#include "CredentialStore.h"
#include "LoginState.h"
#include "SettingsStore.h"
#include "TextCodec.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

const QString kValue = QStringLiteral("AccessCode");

QElapsedTimer& Clock() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

} // namespace

// Announces an answer of the store once the handler has taken it in.
class TRememberedAccessCode::AnnounceAfter {
public:
    explicit AnnounceAfter(TRememberedAccessCode& owner) : m_owner(owner) {}
    ~AnnounceAfter() { emit m_owner.StoreAnswered(); }
    AnnounceAfter(const AnnounceAfter&) = delete;
    AnnounceAfter& operator=(const AnnounceAfter&) = delete;

private:
    TRememberedAccessCode& m_owner;
};

TRememberedAccessCode::TRememberedAccessCode(TLoginState& login, QString preferencesKey, QObject* parent)
    : QObject(parent), m_login(login), m_key(std::move(preferencesKey)) {}

void TRememberedAccessCode::Load() {
    // Only a remembered code is read, as before.
    if (!m_login.Remember())
        return;
    const std::optional<QString> clearText = SettingsStore::readString(m_key, kValue);
    if (!CredentialStore::Enabled()) {
        Finish(clearText);
        return;
    }
    m_loading = true;
    m_loadStart = Clock().elapsed();
    m_fallback = clearText;
    // A store that does not answer in time is no store for this run.
    QTimer::singleShot(kLoadDeadlineMs, this, [this] { GiveUpWaiting(); });
    CredentialStore::Read(kValue, this, [this, clearText](CredentialStore::TOutcome outcome, const QString& secret) {
        if (!m_loading)
            return; // answered after the deadline: the run goes on without it
        AnnounceAfter answered(*this);
        switch (outcome) {
        case CredentialStore::TOutcome::Ok:
        case CredentialStore::TOutcome::NotFound:
            if (outcome == CredentialStore::TOutcome::Ok)
                m_inStore = secret;
            // A clear-text code in the preferences is the newer one (a save
            // puts it there only when the store did not take it): it moves
            // into the store, and leaves the preferences once stored.
            if (clearText) {
                Finish(clearText);
                MoveIntoStore(*clearText);
            } else if (outcome == CredentialStore::TOutcome::Ok) {
                Finish(secret);
                m_place = QStringLiteral("store");
            } else {
                Finish(std::nullopt);
            }
            break;
        case CredentialStore::TOutcome::Unavailable:
            Finish(clearText);
            break;
        }
    });
}

void TRememberedAccessCode::Finish(const std::optional<QString>& code) {
    m_loading = false;
    if (!code)
        return;
    m_login.SetAccessCode(TextCodec::fromQString(*code));
    m_place = QStringLiteral("preferences");
}

void TRememberedAccessCode::MoveIntoStore(const QString& code) {
    m_saving = true;
    CredentialStore::Write(kValue, code, this, [this, code](CredentialStore::TOutcome outcome) {
        AnnounceAfter answered(*this);
        m_saving = false;
        if (outcome != CredentialStore::TOutcome::Ok)
            return; // stays in the preferences, as without a store
        m_inStore = code;
        if (SettingsStore::removeValue(m_key, kValue))
            m_place = QStringLiteral("store");
    });
}

bool TRememberedAccessCode::WaitFor(const bool& pending, qint64 deadlineMs) {
    const qint64 left = deadlineMs - Clock().elapsed();
    if (!pending || left <= 0)
        return !pending;
    // Every answer of the store comes through the event loop and is announced;
    // the deadline ends the wait in any case.
    QEventLoop loop;
    connect(this, &TRememberedAccessCode::StoreAnswered, &loop, [&] {
        if (!pending)
            loop.quit();
    });
    QTimer::singleShot(left, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !pending;
}

void TRememberedAccessCode::GiveUpWaiting() {
    if (!m_loading)
        return;
    AnnounceAfter givenUp(*this);
    Finish(m_fallback);
}

void TRememberedAccessCode::AwaitLoaded() {
    WaitFor(m_loading, m_loadStart + kLoadDeadlineMs);
    // The deadline has passed: the code is the preferences' from now on, not
    // whatever the store may say later.
    GiveUpWaiting();
}

void TRememberedAccessCode::Save() {
    // Nothing when the code is not remembered: an earlier stored code stays.
    // Nothing either while the preferences do not exist (the remember flag
    // itself is not kept then).
    // A move into the store that is still on its way ends first: it takes the
    // clear text out of the preferences.
    WaitFor(m_saving, Clock().elapsed() + kSaveDeadlineMs);
    if (!m_login.Remember() || !SettingsStore::keyExists(m_key))
        return;
    const QString code = TextCodec::toQString(m_login.AccessCode());
    if (!CredentialStore::Enabled()) {
        SettingsStore::writeString(m_key, kValue, code, false);
        m_place = QStringLiteral("preferences");
        return;
    }
    if (m_inStore == code && !SettingsStore::readString(m_key, kValue)) {
        m_place = QStringLiteral("store");
        return; // already there
    }
    bool pending = true;
    bool stored = false;
    {
        // An answer after the deadline finds nobody to tell.
        QObject waiting;
        CredentialStore::Write(kValue, code, &waiting, [&](CredentialStore::TOutcome outcome) {
            AnnounceAfter answered(*this);
            pending = false;
            stored = outcome == CredentialStore::TOutcome::Ok;
        });
        WaitFor(pending, Clock().elapsed() + kSaveDeadlineMs);
    }
    if (stored) {
        m_inStore = code;
        SettingsStore::removeValue(m_key, kValue);
        m_place = QStringLiteral("store");
    } else {
        // No store took it: the preferences keep it, as they always did.
        SettingsStore::writeString(m_key, kValue, code, false);
        m_place = QStringLiteral("preferences");
    }
}
