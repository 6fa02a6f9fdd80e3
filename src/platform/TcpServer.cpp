#include "TcpServer.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcRemote, "nconfig.remote")

namespace {

// Bounds what one read takes from a device that floods the connection: the
// framer sees the bytes in pieces, and the event loop runs between them.
constexpr qint64 kReadBufferSize = 64 * 1024;
// How long closing a connection waits for written bytes to leave.
constexpr int kDrainTimeoutMs = 300;

} // namespace

TTcpServer::TTcpServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_framer([this](const TByteArray& batch) { deliver(batch); }) {
    connect(m_server, &QTcpServer::newConnection, this, &TTcpServer::onNewConnection);
}

TTcpServer::~TTcpServer() {
    // No deliveries from here on: the receive handler's owner may be gone already.
    setReceiveHandler(nullptr);
    Close();
}

bool TTcpServer::ParseListenAddress(const QString& text, QHostAddress* address) {
    const QString trimmed = text.trimmed();
    QHostAddress parsed;
    if (trimmed.isEmpty())
        parsed = QHostAddress(QHostAddress::AnyIPv4);
    else if (trimmed.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed = QHostAddress(QHostAddress::LocalHost);
    else if (!parsed.setAddress(trimmed))
        return false;
    if (address)
        *address = parsed;
    return true;
}

QString TTcpServer::addressText(const QHostAddress& address) {
    // A device reaching a dual-stack socket over IPv4 shows as ::ffff:a.b.c.d.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

bool TTcpServer::Open() {
    if (IsOpen())
        return true;
    m_errorString.clear();
    QHostAddress address;
    if (!ParseListenAddress(m_address, &address)) {
        m_errorString = QStringLiteral("'%1' is not an IP address").arg(m_address);
        return false;
    }
    if (!m_server->listen(address, m_port)) {
        m_errorString = m_server->errorString();
        return false;
    }
    qCInfo(lcRemote).noquote() << "listening on" << Endpoint();
    return true;
}

void TTcpServer::Close() {
    DropPeer();
    if (m_server->isListening()) {
        qCInfo(lcRemote).noquote() << "no longer listening on" << Endpoint();
        m_server->close();
    }
}

bool TTcpServer::IsOpen() const {
    return m_server->isListening();
}

quint16 TTcpServer::ServerPort() const {
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QString TTcpServer::Endpoint() const {
    if (!m_server->isListening())
        return {};
    const QHostAddress address = m_server->serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(m_server->serverPort());
}

bool TTcpServer::HasPeer() const {
    return m_peer && m_peer->state() == QAbstractSocket::ConnectedState;
}

QString TTcpServer::PeerAddress() const {
    return m_peer ? m_peerAddress : QString();
}

void TTcpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const QString address = addressText(socket->peerAddress());
        if (m_peer) {
            // One device at a time: the data communication holds the state of one
            // exchange. The newcomer is closed gracefully and may try again later.
            qCInfo(lcRemote).noquote() << "refused a device from" << address << "- the device from"
                                       << m_peerAddress << "is connected";
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->deleteLater();
            emit PeerRefused(address);
            continue;
        }
        m_peer = socket;
        m_peerAddress = address;
        m_framer.Reset();
        socket->setReadBufferSize(kReadBufferSize);
        // A GPRS connection can die without a word; keep-alive probes find out.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket != m_peer)
                return;
            const QByteArray data = socket->readAll();
            m_framer.Feed(TByteArray(data.begin(), data.end()));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == m_peer)
                onPeerGone();
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // The remote side closing is followed by disconnected(); other errors
            // (reset, network down) end the connection the same way.
            if (socket == m_peer && error != QAbstractSocket::RemoteHostClosedError &&
                socket->state() != QAbstractSocket::ConnectedState)
                onPeerGone();
        });
        qCInfo(lcRemote).noquote() << "device connected from" << address;
        emit PeerConnected(address);
    }
}

void TTcpServer::onPeerGone() {
    // Raised from inside the socket's own notification: the socket goes later.
    const QString address = m_peerAddress;
    const QPointer<TTcpServer> self(this);
    qCInfo(lcRemote).noquote() << "the device from" << address << "closed its connection";
    releasePeer();
    deliver({});
    if (self)
        emit PeerLost(address);
}

void TTcpServer::releasePeer() {
    m_framer.Reset();
    if (!m_peer)
        return;
    QTcpSocket* socket = m_peer;
    m_peer = nullptr;
    m_peerAddress.clear();
    socket->disconnect(this);
    // What was written last (a read's closing acknowledge, the restart request)
    // reaches the device before its connection goes: the socket is deleted
    // before the event loop would write what it still holds.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(kDrainTimeoutMs);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->disconnectFromHost();
    socket->deleteLater();
}

void TTcpServer::DropPeer() {
    if (!m_peer)
        return;
    qCInfo(lcRemote).noquote() << "closing the connection of the device from" << m_peerAddress;
    releasePeer();
}

void TTcpServer::write(const TByteArray& bytes) {
    if (!HasPeer())
        throw std::runtime_error("No device is connected");
    const qint64 written =
        m_peer->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size()))
        throw std::runtime_error("The connection refused the bytes: " + m_peer->errorString().toStdString());
    // Hand the bytes to the system now rather than at the next turn of the event loop.
    m_peer->flush();
}
