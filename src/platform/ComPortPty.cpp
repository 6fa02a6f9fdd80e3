/*
 * Runs the emulated device on the master side of a Unix pseudo-terminal, so a tool that opens the
 * slave path sees an ordinary serial port. Open creates and unlocks the master, opens and holds
 * the slave in raw mode, makes the master non-blocking and watches it with a socket notifier.
 * onReadable hands what the tool wrote to FromTool, and WriteToTool carries replies back. Unplug
 * closes both descriptors and can run at any time: from the destructor, from a failed Open or from
 * the emulator's unplug fault. Without pseudo-terminals, Open and WriteToTool report failure.
 */
#include "ComPortPty.h"

#include <QSocketNotifier>
#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#define NCONFIG_HAVE_PTY 1
#endif

TPtyEmulatorServer::TPtyEmulatorServer(DeviceEmulator& emulator, QObject* parent)
    : TEmulatorLine(emulator, parent) {}

TPtyEmulatorServer::~TPtyEmulatorServer() {
    Unplug();
}

bool TPtyEmulatorServer::Supported() {
#ifdef NCONFIG_HAVE_PTY
    return true;
#else
    return false;
#endif
}

bool TPtyEmulatorServer::Open(QString* error) {
#ifdef NCONFIG_HAVE_PTY
    if (IsOpen())
        return true;
    // Each failure below goes through fail. It formats the failing call with the errno text before
    // anything else can change errno, then lets Unplug close the descriptors already opened, so a
    // half-built line is never left open.
    const auto fail = [&](const char* what) {
        if (error)
            *error =
                QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        Unplug();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    const char* name = ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    // The server holds the slave open itself, so the master does not see a hangup while the tool
    // has its port closed.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveHold < 0)
        return fail("open slave");
    // Raw mode is set before the tool opens the port, so the line discipline neither edits nor
    // echoes the device's bytes.
    termios tio{};
    if (tcgetattr(m_slaveHold, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveHold, TCSANOW, &tio);
    }
    // Non-blocking, so a read in onReadable and a write in WriteToTool return EAGAIN instead of
    // stalling the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TPtyEmulatorServer::onReadable);
    return true;
#else
    if (error)
        *error = QStringLiteral("Pseudo-terminals are not available on this system");
    return false;
#endif
}

void TPtyEmulatorServer::Unplug() {
    DropPending();
    delete m_notifier;
    m_notifier = nullptr;
#ifdef NCONFIG_HAVE_PTY
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
#endif
    m_slaveHold = -1;
    m_master = -1;
}

void TPtyEmulatorServer::Unplugged() {
    Unplug();
    emit FaultUnplugged();
}

void TPtyEmulatorServer::onReadable() {
#ifdef NCONFIG_HAVE_PTY
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    // A zero read or a hard error ends the line. The notifier is turned off so it stops reporting
    // the failed master, and Hangup is raised.
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // EIO: no process has the slave open any more. Our own hold on the slave
        // prevents that, so this is a real failure of the line.
        m_notifier->setEnabled(false);
        emit Hangup();
        return;
    }
    FromTool(TByteArray(buffer, buffer + n));
#endif
}

bool TPtyEmulatorServer::WriteToTool(const TByteArray& bytes) {
#ifdef NCONFIG_HAVE_PTY
    std::size_t off = 0;
    // A non-blocking write may take only part of the bytes, so this loops and retries after 1 ms
    // on EAGAIN. While the tool does not read, the call waits. With no master it returns false,
    // except for empty bytes: then off is 0, which equals the size, so the result is true.
    while (m_master >= 0 && off < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                usleep(1000);
                continue;
            }
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return off == bytes.size();
#else
    Q_UNUSED(bytes);
    return false;
#endif
}
