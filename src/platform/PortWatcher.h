#pragma once
// Tells when serial devices may have come or gone, by the system's own notices
// and never by polling: walking the port list costs thousands of system calls,
// and an idle window must cost next to nothing.
//
// Linux and other Unix systems: a watch of the device folder (/dev), whose
// entries appear and vanish as adapters are plugged in and out. Windows: the
// device-change message the system broadcasts to top-level windows.
//
// Notices come in bursts (a USB adapter makes several nodes and links, then gets
// its permissions): they are gathered, and PortsMayHaveChanged comes once the
// burst has settled.

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

class TPortWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 250;

    // Watches the system's devices.
    explicit TPortWatcher(QObject* parent = nullptr);
    // Watches the given folders instead (tests; no system notices are taken).
    TPortWatcher(const QStringList& folders, QObject* parent);
    ~TPortWatcher() override;

    // A notice: something may have changed. The system's notices arrive here;
    // tests call it to stand for one.
    void Notify();

    // The folders watched (empty on Windows, or when no watch could be set).
    QStringList WatchedFolders() const;

signals:
    void PortsMayHaveChanged();

private:
    void watchFolders(const QStringList& folders);

    QFileSystemWatcher* m_folders = nullptr; // the process's shared watch of /dev, or a test's own
    QTimer* m_settle;
    class TNativeFilter;
    TNativeFilter* m_native = nullptr;
};
