/*
 * Turns console interrupts into a Qt signal and standard input into line signals, each with a
 * Windows path and a Unix path. On Windows, a console control handler that runs on its own thread
 * queues Interrupted to the object's thread. On Unix, the signal handler writes one byte to a
 * non-blocking self-pipe, which a socket notifier reads on the main thread. TStdinLines gets raw
 * bytes from a reader thread on Windows, or from a notifier on non-blocking standard input on
 * Unix. Take splits them into lines, and End closes the reader once.
 */
#include "ConsoleControl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#if defined(_WIN32)
#include <thread>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The parent writes short lines; anything longer is not from it.
constexpr qsizetype kMaxLine = 16 * 1024 * 1024;

} // namespace

// ---------------------------------------------------------------- Ctrl+C

#if defined(_WIN32)

namespace {
// Holds the current object and reads as null once that object is destroyed, so the handler then
// queues nothing.
QPointer<TConsoleInterrupt> g_interrupt;

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    // Runs on a thread of its own: the signal is raised on the object's thread.
    if (TConsoleInterrupt* target = g_interrupt.data())
        QMetaObject::invokeMethod(target, [target] { emit target->Interrupted(); }, Qt::QueuedConnection);
    // TRUE marks the event as handled, so the default handler does not end the process.
    return TRUE;
}
} // namespace

TConsoleInterrupt::TConsoleInterrupt(QObject* parent) : QObject(parent) {
    g_interrupt = this;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TConsoleInterrupt::~TConsoleInterrupt() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

void IgnoreConsoleInterrupts() {
    SetConsoleCtrlHandler(nullptr, TRUE);
}

#else

namespace {
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    // Only what is safe in a signal handler: one byte to the pipe.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void SetHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls that the signal interrupted, instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
} // namespace

TConsoleInterrupt::TConsoleInterrupt(QObject* parent) : QObject(parent) {
    // Without a pipe, no notifier or handler is installed, so Ctrl+C keeps its default action.
    if (::pipe(g_signalPipe) != 0)
        return;
    // Both ends are non-blocking, so the handler never blocks on a full pipe and the read loop
    // ends on an empty one. Close-on-exec keeps started worker processes from inheriting the ends.
    for (int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until the pipe is empty and raises Interrupted once for each read of up to 16
        // bytes.
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0)
            Raise();
    });
    SetHandler(SIGINT, OnSignal);
    SetHandler(SIGTERM, OnSignal);
}

TConsoleInterrupt::~TConsoleInterrupt() {
    // The handlers are reset before the pipe is closed, so a late signal never writes to a closed
    // descriptor.
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    delete m_notifier;
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void IgnoreConsoleInterrupts() {
    // Only SIGINT is ignored; SIGTERM keeps its action.
    SetHandler(SIGINT, SIG_IGN);
}

#endif

// ---------------------------------------------------------------- standard input

void TStdinLines::Take(const QByteArray& bytes) {
    // Once closed, later bytes are ignored.
    if (m_closed)
        return;
    m_buffer += bytes;
    // Splits at each line feed and drops one carriage return before it. For example, "a\r\nb"
    // gives the line "a" and keeps "b" until its line end arrives.
    for (qsizetype end; (end = m_buffer.indexOf('\n')) >= 0;) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        emit LineRead(line);
        // Stops as soon as the reader is closed: End has then cleared the buffer.
        if (m_closed)
            return;
    }
    // Only the unterminated tail is left at this point. A tail beyond kMaxLine ends input.
    if (m_buffer.size() > kMaxLine)
        End();
}

void TStdinLines::End() {
    if (m_closed)
        return;
    // m_closed makes End run once, so Closed is emitted a single time.
    m_closed = true;
    m_buffer.clear();
    emit Closed();
}

#if defined(_WIN32)

TStdinLines::TStdinLines(QObject* parent) : QObject(parent) {
    // A console or pipe handle cannot be watched by the event loop here: a
    // thread of its own reads, and hands what it read to this object's thread.
    QPointer<TStdinLines> self(this);
    // The reader thread is detached and keeps only a QPointer. Each chunk is queued to the
    // application object's thread and dropped if the TStdinLines is gone by then.
    std::thread([self] {
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        char buffer[4096];
        DWORD n = 0;
        // The loop ends when ReadFile fails or reads zero bytes. End is then queued after every
        // chunk already queued.
        while (input && input != INVALID_HANDLE_VALUE && ReadFile(input, buffer, sizeof buffer, &n, nullptr) &&
               n > 0) {
            const QByteArray bytes(buffer, qsizetype(n));
            QMetaObject::invokeMethod(
                qApp,
                [self, bytes] {
                    if (self)
                        self->Take(bytes);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->End();
            },
            Qt::QueuedConnection);
    }).detach();
}

TStdinLines::~TStdinLines() = default;

#else

TStdinLines::TStdinLines(QObject* parent) : QObject(parent) {
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // Standard input was made non-blocking above, so the handler can read until EAGAIN without
    // stalling the event loop.
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                Take(QByteArray(buffer, qsizetype(n)));
                continue;
            }
            // EAGAIN means drained for now. A zero read or any other error ends input: the
            // notifier is disabled so it stops firing, and End emits Closed.
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            m_notifier->setEnabled(false);
            End();
            return;
        }
    });
}

TStdinLines::~TStdinLines() = default;

#endif
