#pragma once
// A serial port without hardware: a pseudo-terminal whose slave side the tool opens
// as its port, while the device emulator answers on the master side. Used by
// nconfig-devsim, the serial tests and the serial benchmark. Unix only; elsewhere
// Open fails with a message saying so.

#include "EmulatorLine.h"

#include <QString>

class QSocketNotifier;

class TPtyEmulatorServer : public TEmulatorLine {
    Q_OBJECT
public:
    // Serves `emulator` (not owned; must outlive the server).
    explicit TPtyEmulatorServer(DeviceEmulator& emulator, QObject* parent = nullptr);
    ~TPtyEmulatorServer() override;

    static bool Supported();

    // Creates the pseudo-terminal (raw mode). False with `error` set when it cannot.
    bool Open(QString* error = nullptr);
    bool IsOpen() const { return m_master >= 0; }
    // The path the tool opens as its port ("/dev/pts/7").
    QString PortPath() const { return m_slavePath; }

    // Closes the device's side: for the tool the port vanishes, as an unplugged
    // USB adapter does. Pending replies are dropped.
    void Unplug();

signals:
    // The tool's side closed the port or the line failed.
    void Hangup();
    // The device's Unplug fault unplugged the line.
    void FaultUnplugged();

protected:
    bool WriteToTool(const TByteArray& bytes) override;
    void Unplugged() override;

private:
    void onReadable();

    int m_master = -1;
    int m_slaveHold = -1; // keeps the line alive while the tool has the port closed
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
};
