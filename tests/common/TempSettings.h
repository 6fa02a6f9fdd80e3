#pragma once
// Points the settings store at a fresh temporary folder for the life of the object.

#include "SettingsStore.h"

#include <QTemporaryDir>

class TempSettings {
public:
    TempSettings() { SettingsStore::setFolder(m_dir.path()); }
    ~TempSettings() {
        SettingsStore::setFolder(m_previous);
        if (m_shared)
            qputenv("NCONFIG_SETTINGS_DIR", m_previousEnvironment);
    }
    QString path() const { return m_dir.path(); }

    // The tools the test starts from now on (nconfig-cli, nconfig-devsim) use
    // the same folder: a language chosen by the test is theirs too.
    void shareWithTools() {
        if (!m_shared)
            m_previousEnvironment = qgetenv("NCONFIG_SETTINGS_DIR");
        m_shared = true;
        qputenv("NCONFIG_SETTINGS_DIR", m_dir.path().toLocal8Bit());
    }

private:
    QString m_previous = SettingsStore::folder();
    QTemporaryDir m_dir;
    bool m_shared = false;
    QByteArray m_previousEnvironment;
};
