#pragma once
// The TCP server component: the transport of the remote ("GPRS") link. A device
// in the field connects to the tool, so the tool listens on an address and port;
// the device's connection then carries the same packets as the serial line.
//
// - One device at a time: the data communication holds the state of a single
//   exchange. A second connection while one is served is closed at once (a
//   graceful close, nothing sent) and logged (category "nconfig.remote").
// - Writes each buffer to the connected device; with no device connected a
//   write throws, so an exchange fails at once instead of waiting for a reply.
// - Received bytes are framed exactly like serial bytes (TBatchFramer) and
//   delivered on the thread that owns the server (the window's thread).
// - A device connection that ends (the device closed it, or it failed) is
//   delivered as one empty batch, which ends a pending exchange at once, and
//   signalled with PeerLost.
// The receive handler may drop the peer or close the server: delivery stops there.

#include "BatchFramer.h"
#include "Transport.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

class TTcpServer : public QObject, public ITransport {
    Q_OBJECT
public:
    // Listening on every IPv4 interface: the device reaches the tool from outside.
    static inline const QString kDefaultListenAddress = QStringLiteral("0.0.0.0");
    static constexpr quint16 kDefaultListenPort = 5040;

    explicit TTcpServer(QObject* parent = nullptr);
    ~TTcpServer() override;

    // The endpoint to listen on; takes effect at the next Open. The address is an
    // IPv4 or IPv6 address, "localhost", or empty for every IPv4 interface.
    QString ListenAddress() const { return m_address; }
    void SetListenAddress(const QString& address) { m_address = address.trimmed(); }
    quint16 ListenPort() const { return m_port; }
    void SetListenPort(quint16 port) { m_port = port; }
    static bool ParseListenAddress(const QString& text, QHostAddress* address = nullptr);

    // Starts listening (true when already listening). False with ErrorString set
    // when the address is invalid or the port cannot be bound.
    bool Open();
    // Stops listening and drops the device's connection.
    void Close();
    bool IsOpen() const;
    QString ErrorString() const { return m_errorString; }
    // The endpoint listened on ("0.0.0.0:5040"), with the port actually bound
    // (port 0 binds a free one); empty while not listening.
    QString Endpoint() const;
    quint16 ServerPort() const;

    // The connected device.
    bool HasPeer() const;
    QString PeerAddress() const; // "203.0.113.5"; empty without a device
    // Closes the device's connection (after what has been written has left); no
    // empty batch is delivered and PeerLost is not signalled.
    void DropPeer();

    // Throws std::runtime_error when no device is connected.
    void write(const TByteArray& bytes) override;
    void SetReplyTimeout(int ms) override { m_framer.SetReplyTimeout(ms); }
    void FlushHeld() override { m_framer.Flush(); }
    int QuietTime() const { return m_framer.QuietTime(); }
    void SetQuietTime(int ms) { m_framer.SetQuietTime(ms); }

signals:
    void PeerConnected(const QString& address);
    // The device's connection ended; an empty batch has been delivered.
    void PeerLost(const QString& address);
    // A second device tried to connect while one is served and was turned away.
    void PeerRefused(const QString& address);

private:
    void onNewConnection();
    void onPeerGone();
    void releasePeer();
    static QString addressText(const QHostAddress& address);

    QString m_address = kDefaultListenAddress;
    quint16 m_port = kDefaultListenPort;
    QString m_errorString;
    QTcpServer* m_server;
    QPointer<QTcpSocket> m_peer;
    QString m_peerAddress;
    TBatchFramer m_framer;
};
