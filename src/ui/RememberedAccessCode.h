#pragma once
// The access code the window remembers between runs. With a credential store
// on the system (CredentialStore) the code is kept there; the preferences'
// clear-text value "AccessCode" (where it was kept before, and where it still
// goes without a store) is moved into the store the first time a store is
// found. Without a store the preferences serve as they always have.
//
// The store answers asynchronously. The load starts with the window and never
// holds up its start; a command that needs the code waits for the answer at
// most until the load's deadline, then goes on with the preferences' value (a
// store that is locked behind a prompt nobody answers is as good as none).
// The save at exit waits for the store the same bounded way, and keeps the code
// in the preferences when the store does not take it.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class TLoginState;

class TRememberedAccessCode : public QObject {
    Q_OBJECT
public:
    // How long the answer of the store is waited for: the load from its
    // start, a save from its own start.
    static constexpr int kLoadDeadlineMs = 2000;
    static constexpr int kSaveDeadlineMs = 2000;

    TRememberedAccessCode(TLoginState& login, QString preferencesKey, QObject* parent = nullptr);

    // At start, once the remember flag has been read: the remembered code
    // becomes the login's code, now (preferences) or when the store answers.
    void Load();
    // True until the load has its answer (or gave up waiting).
    bool Loading() const { return m_loading; }
    // Waits for the load's answer, processing events, until its deadline.
    void AwaitLoaded();

    // At exit: keeps the login's code when it is remembered (nothing when the
    // remember flag is off, or while the preferences do not exist yet).
    void Save();

    // Where the code was last found or put: "store", "preferences" or "".
    QString Place() const { return m_place; }
    // True while a clear-text code found at the load is on its way into the store.
    bool Moving() const { return m_saving; }

signals:
    // The store answered a read or a write (waits end on it).
    void StoreAnswered();

private:
    class AnnounceAfter;
    void Finish(const std::optional<QString>& code);
    void MoveIntoStore(const QString& code);
    // The store did not answer in time: the preferences' code serves.
    void GiveUpWaiting();
    bool WaitFor(const bool& pending, qint64 deadlineMs);

    TLoginState& m_login;
    const QString m_key;
    bool m_loading = false;
    bool m_saving = false;
    qint64 m_loadStart = 0;
    std::optional<QString> m_fallback; // the preferences' clear-text code, if any
    // The code the store holds, as far as this run knows: a save of the same
    // code needs no round trip.
    std::optional<QString> m_inStore;
    QString m_place;
};
