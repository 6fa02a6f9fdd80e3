#pragma once
// What a command that runs worker processes needs of the console:
// - TConsoleInterrupt turns Ctrl+C (and, on Unix, a polite kill, SIGTERM) into a
//   Qt signal on the main thread, so the command can end its workers in order
//   and report what they reached instead of dying;
// - the workers themselves take no notice of Ctrl+C (the console sends it to
//   every process on it): the command that started them tells them to stop;
// - TStdinLines hands a worker the lines its parent writes to its standard
//   input, and tells it when the parent closed it (or died).

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

class TConsoleInterrupt : public QObject {
    Q_OBJECT
public:
    // One at a time; installs the handlers until destroyed.
    explicit TConsoleInterrupt(QObject* parent = nullptr);
    ~TConsoleInterrupt() override;

signals:
    // Each Ctrl+C (or SIGTERM), on the thread of this object.
    void Interrupted();

private:
    void Raise() { emit Interrupted(); }
#if !defined(_WIN32)
    QSocketNotifier* m_notifier = nullptr;
#endif
};

// Ctrl+C on the console no longer ends this process.
void IgnoreConsoleInterrupts();

class TStdinLines : public QObject {
    Q_OBJECT
public:
    // Starts watching standard input.
    explicit TStdinLines(QObject* parent = nullptr);
    ~TStdinLines() override;

signals:
    // A whole line, without its line end.
    void LineRead(const QByteArray& line);
    // Standard input ended: the parent closed it, or is gone.
    void Closed();

private:
    void Take(const QByteArray& bytes);
    void End();

    QByteArray m_buffer;
    bool m_closed = false;
#if !defined(_WIN32)
    QSocketNotifier* m_notifier = nullptr;
#endif
};
