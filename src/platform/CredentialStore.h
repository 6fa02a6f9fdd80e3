#pragma once
// The system's credential store, through QtKeychain: the Secret Service on
// Linux (GNOME Keyring, KWallet and kin, over D-Bus), the Credential Manager on
// Windows. Secrets are kept under the service "Nconfig" by name.
//
// Every call is asynchronous (a D-Bus round trip on Linux, which a locked
// store may hold up for as long as its password prompt is open): the answer
// comes to the callback, on the caller's thread, from the event loop. Callers
// bound their waits themselves.
//
// The store is in use unless NCONFIG_CREDENTIAL_STORE is "off". Preferences
// kept in a folder of their own (NCONFIG_SETTINGS_DIR, as every test has)
// keep it out of use too unless NCONFIG_CREDENTIAL_STORE is "on": a test never
// touches the user's real store.

#include <QObject>
#include <QString>
#include <functional>

namespace CredentialStore {

enum class TOutcome {
    Ok,          // read: the secret is there; write: it was stored
    NotFound,    // read: the store has no such secret
    Unavailable, // no store, a store that refused or failed: the secret is not there
};

bool Enabled();

// The secret stored under the name. `done` runs once, unless `context` is
// destroyed first.
void Read(const QString& name, QObject* context, std::function<void(TOutcome, const QString&)> done);
// Stores (replaces) the secret under the name.
void Write(const QString& name, const QString& secret, QObject* context, std::function<void(TOutcome)> done);

} // namespace CredentialStore
