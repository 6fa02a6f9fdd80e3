#include "PortWatcher.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <windows.h>
#include <dbt.h>
#endif

#ifdef Q_OS_WIN
// WM_DEVICECHANGE reaches every top-level window of the application: the
// arrival or removal of a port (also of a virtual one) and the change of the
// device tree as a whole.
class TPortWatcher::TNativeFilter : public QAbstractNativeEventFilter {
public:
    explicit TNativeFilter(TPortWatcher* owner) : m_owner(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DEVICECHANGE &&
            (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE ||
             msg->wParam == DBT_DEVNODES_CHANGED))
            m_owner->Notify();
        return false; // the window goes on with the message as usual
    }

private:
    TPortWatcher* m_owner;
};
#else
class TPortWatcher::TNativeFilter {};

namespace {

// One watch of the device folder for the whole process, shared by every
// watcher: the system allows each user only a few watch instances.
QFileSystemWatcher* deviceFolderWatch() {
    static QPointer<QFileSystemWatcher> watch;
    if (!watch) {
        watch = new QFileSystemWatcher(QCoreApplication::instance());
        // A folder that cannot be watched (no permission, a sandbox without
        // /dev) leaves the list as it is until the next notice.
        watch->addPath(QStringLiteral("/dev"));
    }
    return watch;
}

} // namespace
#endif

TPortWatcher::TPortWatcher(QObject* parent) : TPortWatcher(QStringList(), parent) {
#ifdef Q_OS_WIN
    m_native = new TNativeFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(m_native);
#else
    m_folders = deviceFolderWatch();
    connect(m_folders, &QFileSystemWatcher::directoryChanged, this, &TPortWatcher::Notify);
#endif
}

TPortWatcher::TPortWatcher(const QStringList& folders, QObject* parent)
    : QObject(parent), m_settle(new QTimer(this)) {
    m_settle->setObjectName(QStringLiteral("PortSettleTmr"));
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &TPortWatcher::PortsMayHaveChanged);
    if (!folders.isEmpty())
        watchFolders(folders);
}

TPortWatcher::~TPortWatcher() {
#ifdef Q_OS_WIN
    if (m_native) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(m_native);
        delete m_native;
    }
#endif
}

void TPortWatcher::watchFolders(const QStringList& folders) {
    m_folders = new QFileSystemWatcher(this);
    m_folders->addPaths(folders);
    connect(m_folders, &QFileSystemWatcher::directoryChanged, this, &TPortWatcher::Notify);
}

QStringList TPortWatcher::WatchedFolders() const {
    return m_folders ? m_folders->directories() : QStringList();
}

void TPortWatcher::Notify() {
    // Restarting the timer gathers a burst into one walk after it has settled.
    m_settle->start();
}
