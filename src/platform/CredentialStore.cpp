/*
 * Maps QtKeychain read and write jobs onto the three outcomes of CredentialStore, and decides from
 * the environment and the settings folder whether the store is used at all. Each call creates a
 * job that deletes itself, connects its finished signal to a lambda that runs in the thread of
 * `context`, and then starts the job. OutcomeOf turns the job's error code into the outcome.
 */
#include "CredentialStore.h"

#include "SettingsStore.h"

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Nconfig");

CredentialStore::TOutcome OutcomeOf(const QKeychain::Job* job) {
    switch (job->error()) {
    case QKeychain::NoError:
        return CredentialStore::TOutcome::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::TOutcome::NotFound;
    default:
        // No backend, no session bus, a store that is locked and stays so, a
        // user who declined: the secret is not to be had from the store.
        return CredentialStore::TOutcome::Unavailable;
    }
}

} // namespace

namespace CredentialStore {

bool Enabled() {
    const QByteArray setting = qgetenv("NCONFIG_CREDENTIAL_STORE").trimmed().toLower();
    if (setting == "off")
        return false;
    // Any value other than "off" or "on", an unset variable included, leaves the choice to whether
    // the preferences live in a folder of their own.
    return setting == "on" || !SettingsStore::folderSet();
}

void Read(const QString& name, QObject* context, std::function<void(TOutcome, const QString&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    // The job deletes itself after finished, so nothing here keeps or frees it.
    job->setAutoDelete(true);
    job->setKey(name);
    // With `context` as the receiver, the callback is dropped if `context` is destroyed before the
    // job finishes.
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        const TOutcome outcome = OutcomeOf(finished);
        // The text is read only on Ok; NotFound and Unavailable hand the callback an empty string.
        done(outcome,
             outcome == TOutcome::Ok ? static_cast<QKeychain::ReadPasswordJob*>(finished)->textData() : QString());
    });
    job->start();
}

void Write(const QString& name, const QString& secret, QObject* context, std::function<void(TOutcome)> done) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(name);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) { done(OutcomeOf(finished)); });
    job->start();
}

} // namespace CredentialStore
