#pragma once
// The device emulator as a remote device: like a communicator in the field that
// reports over GPRS, it connects to the tool over TCP and answers the tool on that
// connection. When the connection ends it connects again: after its restart ("FB"
// answered) once the restart time has passed, after a failed attempt or a refusal
// with a growing pause (the reconnect delay, doubled after each attempt that
// carried nothing, up to 8 times), so that a tool that is not listening is not
// hammered. Used by nconfig-devsim --connect, the remote tests and the remote
// benchmark.

#include "EmulatorLine.h"

#include <QString>

class QTcpSocket;
class QTimer;

class TTcpEmulatorClient : public TEmulatorLine {
    Q_OBJECT
public:
    static constexpr int kDefaultReconnectDelay = 1000; // ms
    static constexpr int kMaxBackoff = 8;               // times the reconnect delay

    // Serves `emulator` (not owned; must outlive the client).
    explicit TTcpEmulatorClient(DeviceEmulator& emulator, QObject* parent = nullptr);
    ~TTcpEmulatorClient() override;

    // Connects to the tool now, and again whenever the connection ends, until Stop.
    void Start(const QString& host, quint16 port);
    // Closes the connection and connects no more.
    void Stop();
    // The device loses its connection abruptly (no orderly close), as a GPRS
    // connection does; it connects again after the reconnect delay.
    void Drop();

    bool IsConnected() const;
    // Connections established so far.
    int Connections() const { return m_connections; }
    int ReconnectDelay() const { return m_delay; }
    void SetReconnectDelay(int ms) { m_delay = ms; }

signals:
    void Connected(const QString& endpoint);
    // The connection ended (closed by either side, or lost).
    void ConnectionEnded(const QString& reason);
    // An attempt to connect failed; the next one follows after `retryMs`.
    void AttemptFailed(const QString& error, int retryMs);

protected:
    bool WriteToTool(const TByteArray& bytes) override;
    void Restarted() override;
    // The Unplug fault: the connection is lost, as by Drop.
    void Unplugged() override { Drop(); }

private:
    void attempt();
    void onEnded(const QString& reason);
    void retryLater(int ms);
    int backoffDelay() const;

    QTcpSocket* m_socket;
    QTimer* m_retry;
    QString m_host;
    quint16 m_port = 0;
    int m_delay = kDefaultReconnectDelay;
    int m_failures = 0;        // consecutive attempts or connections that carried nothing
    qint64 m_bytesAtStart = 0; // BytesIn when the connection came up
    int m_connections = 0;
    bool m_running = false;
    bool m_up = false;
    bool m_restarting = false;
};
