/*
 * Drives one QTcpSocket with a single-shot retry timer. Start records the endpoint and calls
 * attempt, which connects only while running and unconnected. A failed attempt (errorOccurred
 * while never up) and an ended connection (disconnected, then onEnded) both schedule attempt again
 * through the timer. m_failures counts fruitless attempts and connections in a row and sets the
 * backoff pause. m_up tells a connection that came up from an attempt that never did.
 */
#include "TcpEmulatorClient.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

TTcpEmulatorClient::TTcpEmulatorClient(DeviceEmulator& emulator, QObject* parent)
    : TEmulatorLine(emulator, parent), m_socket(new QTcpSocket(this)), m_retry(new QTimer(this)) {
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &TTcpEmulatorClient::attempt);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_up = true;
        ++m_connections;
        // Kept so that onEnded can tell whether this connection received anything.
        m_bytesAtStart = BytesIn();
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit Connected(m_host + QLatin1Char(':') + QString::number(m_port));
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = m_socket->readAll();
        FromTool(TByteArray(data.begin(), data.end()));
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        onEnded(m_restarting ? QStringLiteral("restarting") : QStringLiteral("the connection was closed"));
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_up || m_socket->state() != QAbstractSocket::UnconnectedState)
            return; // a connection that ends reports through disconnected()
        // After Stop, or when a retry is already scheduled, another error of the same attempt
        // neither counts nor reschedules.
        if (!m_running || m_retry->isActive())
            return;
        ++m_failures;
        const int wait = backoffDelay();
        emit AttemptFailed(m_socket->errorString(), wait);
        retryLater(wait);
    });
}

TTcpEmulatorClient::~TTcpEmulatorClient() {
    m_running = false;
    // Detached before abort so that the signals raised by aborting reach no handler of a client
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void TTcpEmulatorClient::Start(const QString& host, quint16 port) {
    m_host = host;
    m_port = port;
    m_running = true;
    m_failures = 0;
    attempt();
}

void TTcpEmulatorClient::Stop() {
    // Cleared first so that the disconnected raised by the close below leads onEnded to schedule
    // nothing.
    m_running = false;
    m_retry->stop();
    m_socket->disconnectFromHost();
    // Forces the socket unconnected when the orderly close left it closing, for example with bytes
    // still to write.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
}

void TTcpEmulatorClient::Drop() {
    m_socket->abort();
}

bool TTcpEmulatorClient::IsConnected() const {
    return m_up && m_socket->state() == QAbstractSocket::ConnectedState;
}

int TTcpEmulatorClient::backoffDelay() const {
    // The factor is 1, 2, 4 or 8 for 1, 2, 3, and 4 or more failures (0 failures also gives 1), so
    // with 1000 ms the pauses are 1000, 2000, 4000 and 8000 ms.
    const int factor = 1 << std::min(std::max(m_failures - 1, 0), 3);
    return m_delay * std::min(factor, kMaxBackoff);
}

void TTcpEmulatorClient::attempt() {
    if (!m_running || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // A new attempt clears the restart flag, so its failure is counted and backed off like any
    // other.
    m_restarting = false;
    m_socket->connectToHost(m_host, m_port);
}

void TTcpEmulatorClient::retryLater(int ms) {
    if (m_running)
        m_retry->start(ms);
}

void TTcpEmulatorClient::onEnded(const QString& reason) {
    // Runs once per connection; a socket that never came up ends through errorOccurred instead.
    if (!m_up)
        return;
    m_up = false;
    // Replies still on their way are lost with the connection.
    DropPending();
    // A connection that carried nothing (turned away by a tool that serves another
    // device) counts as a failed attempt.
    if (BytesIn() > m_bytesAtStart || m_restarting)
        m_failures = 0;
    else
        ++m_failures;
    // Read before emitting, because a ConnectionEnded handler may call Start, whose attempt clears
    // the flag.
    const bool restart = m_restarting;
    emit ConnectionEnded(reason);
    // With 1000 ms and two empty connections in a row, the pause is 2000 ms; a restart always
    // waits exactly the delay.
    retryLater(restart ? m_delay : std::max(m_delay, backoffDelay()));
}

bool TTcpEmulatorClient::WriteToTool(const TByteArray& bytes) {
    if (!IsConnected())
        return false;
    const qint64 written =
        m_socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    m_socket->flush();
    return written == static_cast<qint64>(bytes.size());
}

void TTcpEmulatorClient::Restarted() {
    // The device restarts: its connection goes (after the answer has left), and it
    // connects again once it is up.
    if (!IsConnected())
        return;
    // Set before the orderly close so that onEnded reports "restarting", resets the failure count
    // and reconnects after the plain delay.
    m_restarting = true;
    m_socket->disconnectFromHost();
}
