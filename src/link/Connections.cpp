#include "Connections.h"

#include "ComPort.h"
#include "N_Common.h"
#include "N_Language.h"
#include "PortWatcher.h"
#include "Prompts.h"
#include "SettingsStore.h"
#include "TcpServer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QWidget>
#include <exception>

// ---- deferred messages ------------------------------------------------------

QEvent::Type TShowMessageEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool HandleShowMessageEvent(QWidget* window, QEvent* event) {
    if (event->type() != TShowMessageEvent::Type())
        return false;
    Prompts().message(window, static_cast<TShowMessageEvent*>(event)->Text);
    return true;
}

// ---- host names -------------------------------------------------------------

namespace {

THostResolver& hostResolver() {
    static THostResolver resolver;
    return resolver;
}

} // namespace

void SetHostResolver(THostResolver resolver) {
    hostResolver() = std::move(resolver);
}

QString ResolveHost(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("0");
    QHostAddress literal;
    if (literal.setAddress(trimmed) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal.toString();
    const QList<QHostAddress> addresses =
        hostResolver() ? hostResolver()(trimmed) : QHostInfo::fromName(trimmed).addresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("0");
}

// ---- the link logic ---------------------------------------------------------

namespace {

const QString kSettingsRoot = QStringLiteral("Software\\Nconfig\\");
// Marks a selector entry that names the port in use although it is not present.
constexpr int kAbsentPortRole = Qt::UserRole + 1;

void selectData(QComboBox* combo, const QVariant& value) {
    if (!combo)
        return;
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// A field of the settings page loses the focus when a command starts: its wait
// window disables the page, or its dialog opens. That is no confirmation of
// what was typed there: the link must not change under a running command.
bool commandStarting(const QWidget* field, const TDataCommunication* comm) {
    return (field && !field->isEnabled()) || QApplication::activeModalWidget() != nullptr ||
           (comm && comm->IsBusy());
}

template <typename T> bool currentData(const QComboBox* combo, T& out) {
    if (!combo || combo->currentIndex() < 0 || !combo->currentData().isValid())
        return false;
    out = static_cast<T>(combo->currentData().toInt());
    return true;
}

} // namespace

TConnections::TConnections(TComPort* mainComPort, TDataCommunication* dataCommunication,
                           const TConnectionControls& controls, IConnectionHost* host, QObject* parent)
    : QObject(parent), m_port(mainComPort), m_comm(dataCommunication), m_ui(controls), m_host(host),
      m_idleTimer(new QTimer(this)), m_portWatcher(new TPortWatcher(this)) {
    m_idleTimer->setObjectName(QStringLiteral("tmrTCPTimeout"));
    m_idleTimer->setInterval(kIdleTimeoutMs);
    connect(m_idleTimer, &QTimer::timeout, this, &TConnections::tmrTCPTimeoutTimer);

    connect(m_port, &TComPort::PortLost, this, &TConnections::onPortLost);

    if (m_ui.ConnectDisconnectBtn)
        connect(m_ui.ConnectDisconnectBtn, &QAbstractButton::clicked, this,
                &TConnections::ConnectDisconnectBtnClick);
    if (m_ui.DeviceConnectionModesCmb) {
        if (m_ui.DeviceConnectionModesCmb->count() == 0)
            m_ui.DeviceConnectionModesCmb->addItems(
                {lookup(QStringLiteral("Direct")), QStringLiteral("GPRS")});
        connect(m_ui.DeviceConnectionModesCmb, &QComboBox::activated, this,
                &TConnections::DeviceConnectionModesCmbChange);
    }
    // activated: the user's choice only, not the refills of the list.
    if (m_ui.ComportPortCmb) {
        connect(m_ui.ComportPortCmb, &QComboBox::activated, this, &TConnections::ComportPortCmbChange);
        // Ports the system does not list (pseudo-terminals, some virtual ports)
        // are typed: a path on Linux, "COMn" on Windows.
        m_ui.ComportPortCmb->setEditable(true);
        m_ui.ComportPortCmb->setInsertPolicy(QComboBox::NoInsert);
        // What is typed is the port used: completing a name inline would turn
        // "/dev/pts/1" into "/dev/pts/12" on Enter. Matches are offered in a
        // list below the field instead, picked only on purpose.
        if (QCompleter* completer = m_ui.ComportPortCmb->completer()) {
            completer->setCompletionMode(QCompleter::PopupCompletion);
            completer->setCaseSensitivity(Qt::CaseSensitive);
        }
        m_ui.ComportPortCmb->lineEdit()->setMaxLength(kMaxPortNameLength);
        connect(m_ui.ComportPortCmb->lineEdit(), &QLineEdit::editingFinished, this,
                &TConnections::ComportPortTyped);
    }
    if (m_ui.ApplyBtn)
        connect(m_ui.ApplyBtn, &QAbstractButton::clicked, this, &TConnections::ApplyBtnClick);
    if (m_ui.CancelBtn)
        connect(m_ui.CancelBtn, &QAbstractButton::clicked, this, &TConnections::CancelBtnClick);

    fillSettingSelectors();
    // One walk over the ports serves both the selector and the hot-plug check.
    const QList<TPortInfo> ports = TComPort::AvailablePorts();
    fillPortList(ports);
    m_lastPorts = presentPortNames(ports);
    // The hidden selectors show the settings in use from the start, not their
    // first entries (which Apply would otherwise put on the port).
    CancelBtnClick();
    // Hot-plug: the list is walked again only when the system signals that
    // devices came or went.
    connect(m_portWatcher, &TPortWatcher::PortsMayHaveChanged, this, &TConnections::checkPortSet);
}

TConnections::~TConnections() = default;

QString TConnections::lookup(const QString& key) const {
    return ::Lookup(key);
}

void TConnections::message(const QString& text) {
    Prompts().message(m_ui.Window, text);
}

void TConnections::fillSettingSelectors() {
    const auto fill = [](QComboBox* combo, const QList<QPair<QString, int>>& items) {
        if (!combo || combo->count() > 0)
            return;
        for (const auto& [text, value] : items)
            combo->addItem(text, value);
    };
    QList<QPair<QString, int>> bauds;
    for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200})
        bauds.append({QString::number(baud), baud});
    fill(m_ui.ComportBaudRateCmb, bauds);
    fill(m_ui.ComportDataBitsCmb, {{QStringLiteral("5"), QSerialPort::Data5},
                                   {QStringLiteral("6"), QSerialPort::Data6},
                                   {QStringLiteral("7"), QSerialPort::Data7},
                                   {QStringLiteral("8"), QSerialPort::Data8}});
    fill(m_ui.ComportStopBitsCmb, {{QStringLiteral("1"), QSerialPort::OneStop},
                                   {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop},
                                   {QStringLiteral("2"), QSerialPort::TwoStop}});
    fill(m_ui.ComportParityCmb, {{QStringLiteral("None"), QSerialPort::NoParity},
                                 {QStringLiteral("Odd"), QSerialPort::OddParity},
                                 {QStringLiteral("Even"), QSerialPort::EvenParity},
                                 {QStringLiteral("Mark"), QSerialPort::MarkParity},
                                 {QStringLiteral("Space"), QSerialPort::SpaceParity}});
    fill(m_ui.ComportFlowControlCmb, {{QStringLiteral("None"), QSerialPort::NoFlowControl},
                                      {QStringLiteral("Hardware"), QSerialPort::HardwareControl},
                                      {QStringLiteral("Software"), QSerialPort::SoftwareControl}});
}

bool TConnections::OpenSerialLink() {
    try {
        if (m_comm)
            m_comm->DeviceVersionField.clear();
        if (!m_port->Open())
            throw std::runtime_error(m_port->ErrorString().toStdString());
        if (m_ui.ConnectDisconnectBtn)
            m_ui.ConnectDisconnectBtn->setText(lookup(QStringLiteral("Disconnect")));
        SetConnected(true);
        return true;
    } catch (const std::exception&) {
        message(lookup(QStringLiteral("ErrorOpenComport")));
        return false;
    }
}

bool TConnections::CloseSerialLink() {
    try {
        if (!m_port->Close())
            throw std::runtime_error(m_port->ErrorString().toStdString());
        if (m_ui.ConnectDisconnectBtn)
            m_ui.ConnectDisconnectBtn->setText(lookup(QStringLiteral("Connect")));
        SetConnected(false);
        return true;
    } catch (const std::exception&) {
        message(lookup(QStringLiteral("ErrorCloseComport")));
        return false;
    }
}

void TConnections::setRemoteCaption(bool connected) {
    if (m_ui.ConnectDisconnectBtn)
        m_ui.ConnectDisconnectBtn->setText(
            lookup(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect")));
}

void TConnections::ConnectRemoteLink() {
    if (!m_comm)
        return;
    // The device can only come while the tool listens.
    if (m_tcp && !m_tcp->IsOpen() && !openTcpServer()) {
        UpdateRemoteStatus();
        return;
    }
    if (m_host)
        m_host->ShowWaitWindow();
    // Without a device connected the wake-up fails at once ("NoConnectionToObject").
    const bool woken = m_comm->ConnectRemote();
    if (m_host)
        m_host->EndWaitWindow();
    if (woken) {
        setRemoteCaption(true);
        SetConnected(true);
        return;
    }
    // A peer that does not answer the wake-up is no device of ours (or a stuck
    // one): its connection goes, so that the device can connect again.
    if (m_tcp)
        m_tcp->DropPeer();
    UpdateRemoteStatus();
    message(lookup(QStringLiteral("CannotConnectToObject")) + QStringLiteral(": ") +
            m_comm->StatusText([this](const QString& key) { return lookup(key); }));
}

void TConnections::DisconnectRemoteLink(bool silent) {
    setRemoteCaption(false);
    SetConnected(false);
    // A device whose connection is gone cannot be restarted: only its state is left.
    bool restartFailed = false;
    if (!silent && m_comm && (!m_tcp || m_tcp->HasPeer())) {
        if (m_host)
            m_host->ShowWaitWindow();
        restartFailed = !m_comm->RestartRemote(m_host ? m_host->CurrentAccessCode() : std::string());
        if (m_host)
            m_host->EndWaitWindow();
    }
    // The restarting device drops its connection; a dead one must not keep the
    // place of the device when it connects again.
    if (m_tcp)
        m_tcp->DropPeer();
    UpdateRemoteStatus();
    if (restartFailed)
        message(lookup(QStringLiteral("CannotRestartObject")) + QStringLiteral(": ") +
                m_comm->StatusText([this](const QString& key) { return lookup(key); }));
}

void TConnections::SetConnected(bool connected) {
    m_connected = connected;
    // The lock keeps the selector disabled whatever the link state.
    if (m_ui.DeviceConnectionModesCmb)
        m_ui.DeviceConnectionModesCmb->setEnabled(!connected && !m_modeLocked);
    for (QWidget* field :
         {static_cast<QWidget*>(m_ui.ListenAddressEdt), static_cast<QWidget*>(m_ui.ListenPortSpn)})
        if (field)
            field->setEnabled(!connected);
    if (m_ui.StatusBtn)
        m_ui.StatusBtn->setEnabled(connected);
    if (m_ui.ReadBtn)
        m_ui.ReadBtn->setEnabled(connected);
    if (m_ui.WriteBtn)
        m_ui.WriteBtn->setEnabled(connected && m_host && m_host->SettingsRead());
    if (m_ui.RestoreBtn)
        m_ui.RestoreBtn->setEnabled(connected && m_linkMode == Direct);
    if (m_linkMode == Gprs)
        SetIdleTimer(connected);
    if (connected) {
        if (m_ui.ConnectedLab)
            m_ui.ConnectedLab->setText(lookup(QStringLiteral("Connected")));
        if (m_ui.StatusBtn)
            m_ui.StatusBtn->click();
        // The status query's wait window must not keep ReadBtn out of reach.
        if (m_host)
            m_host->EndWaitWindow();
        // The status query may have lost the link again (ABORT, unplugged port):
        // ReadBtn is then disabled and no read starts.
        if (m_ui.ReadAfterConnectChk && m_ui.ReadAfterConnectChk->isChecked() && m_ui.ReadBtn &&
            m_ui.ReadBtn->isEnabled())
            m_ui.ReadBtn->click();
    } else if (m_ui.ConnectedLab) {
        m_ui.ConnectedLab->setText(lookup(QStringLiteral("Disconnected")));
    }
    if (m_host)
        m_host->ApplyAccessLevel();
}

void TConnections::SetLinkMode(int index) {
    m_linkMode = index == Gprs ? Gprs : Direct;
    if (m_ui.DeviceConnectionModesCmb && m_ui.DeviceConnectionModesCmb->count() > m_linkMode)
        m_ui.DeviceConnectionModesCmb->setCurrentIndex(m_linkMode);
    if (m_comm)
        m_comm->LinkMode = m_linkMode == Gprs ? TLinkMode::Tcp : TLinkMode::Serial;
    // The tool listens only while the remote mode is chosen.
    if (m_tcp) {
        if (m_linkMode == Gprs)
            openTcpServer();
        else
            m_tcp->Close();
    }
    UpdateRemoteStatus();
}

void TConnections::LockLinkMode(bool lock) {
    m_modeLocked = lock;
    if (lock)
        SetLinkMode(Direct);
    if (m_ui.DeviceConnectionModesCmb)
        m_ui.DeviceConnectionModesCmb->setEnabled(!lock && !m_connected);
}

void TConnections::UpdateLinkCaption(const QString& name) {
    m_linkName = name;
    if (m_ui.ComportNameEdt)
        m_ui.ComportNameEdt->setText(name);
    if (m_ui.DeviceConnectionModesCmb && m_ui.DeviceConnectionModesCmb->count() > 0)
        m_ui.DeviceConnectionModesCmb->setItemText(0, lookup(QStringLiteral("Direct")) + QLatin1Char(' ') +
                                                          name + QLatin1Char(' ') +
                                                          PortDisplayName(m_port->PortName()));
    // The caption follows the port in use (at start-up the remembered one), and so
    // does the selector.
    selectPortInUse();
}

void TConnections::Retranslate() {
    if (QComboBox* combo = m_ui.ComportPortCmb) {
        const QSignalBlocker block(combo);
        for (int i = 0; i < combo->count(); ++i)
            if (TComPort::IsDemoName(combo->itemData(i).toString()))
                combo->setItemText(i, PortDisplayName(kDemoPortName));
    }
    UpdateLinkCaption(m_linkName); // also shows the port in use in the selector's field
}

QString TConnections::PortDisplayName(const QString& portName) {
    return TComPort::IsDemoName(portName) ? ::Lookup(QStringLiteral("DemoDevice")) : portName;
}

QString TConnections::PortNameFromTyped(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || name.size() > kMaxPortNameLength)
        return QString();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QString();
    if (TComPort::IsDemoName(name) || name.compare(PortDisplayName(kDemoPortName), Qt::CaseInsensitive) == 0)
        return kDemoPortName;
#ifdef Q_OS_WIN
    // "COM7", also written "com7" or "\\.\COM7".
    static const QRegularExpression com(QStringLiteral(R"(^(?:\\\\\.\\)?COM([1-9][0-9]{0,2})$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    return match.hasMatch() ? QStringLiteral("COM") + match.captured(1) : QString();
#else
    return name;
#endif
}

QString TConnections::selectedPortName() const {
    const QComboBox* combo = m_ui.ComportPortCmb;
    if (!combo)
        return QString();
    const QString text = combo->currentText();
    // A chosen entry carries its port name (the demo device's text is translated).
    for (int index : {combo->currentIndex(), combo->findText(text)})
        if (index >= 0 && combo->itemText(index) == text) {
            const QString name = combo->itemData(index).toString();
            return name.isEmpty() ? text.trimmed() : name;
        }
    return PortNameFromTyped(text);
}

void TConnections::ApplyPortSettings() {
    const bool wasOpen = m_port->IsOpen();
    if (const QString name = selectedPortName(); !name.isEmpty())
        m_port->SetPortName(name);
    int baud = 0;
    if (currentData(m_ui.ComportBaudRateCmb, baud))
        m_port->SetBaudRate(baud);
    QSerialPort::DataBits dataBits{};
    if (currentData(m_ui.ComportDataBitsCmb, dataBits))
        m_port->SetDataBits(dataBits);
    QSerialPort::StopBits stopBits{};
    if (currentData(m_ui.ComportStopBitsCmb, stopBits))
        m_port->SetStopBits(stopBits);
    QSerialPort::Parity parity{};
    if (currentData(m_ui.ComportParityCmb, parity))
        m_port->SetParity(parity);
    QSerialPort::FlowControl flow{};
    if (currentData(m_ui.ComportFlowControlCmb, flow))
        m_port->SetFlowControl(flow);
    UpdateLinkCaption(m_ui.ComportNameEdt ? m_ui.ComportNameEdt->text() : m_linkName);
    SavePortSetting(*m_port, kPortSettingName);
    // In the remote mode the serial port is not in use: a connected remote device
    // stays connected.
    if (m_linkMode == Gprs)
        return;
    CloseSerialLink();
    if (wasOpen)
        OpenSerialLink();
}

void TConnections::CancelBtnClick() {
    selectPortInUse();
    selectData(m_ui.ComportBaudRateCmb, m_port->BaudRate());
    selectData(m_ui.ComportDataBitsCmb, static_cast<int>(m_port->DataBits()));
    selectData(m_ui.ComportStopBitsCmb, static_cast<int>(m_port->StopBits()));
    selectData(m_ui.ComportParityCmb, static_cast<int>(m_port->Parity()));
    selectData(m_ui.ComportFlowControlCmb, static_cast<int>(m_port->FlowControl()));
    if (m_ui.ComportNameEdt)
        m_ui.ComportNameEdt->setText(m_linkName);
    fillListenFields();
}

bool TConnections::SavePortSetting(const TComPort& port, const QString& linkName) {
    return SettingsStore::writeString(kSettingsRoot + linkName, QStringLiteral("Port"), port.PortName(),
                                      true);
}

bool TConnections::LoadPortSetting(TComPort& port, const QString& linkName) {
    const QString key = kSettingsRoot + linkName;
    if (!SettingsStore::keyExists(key))
        return false;
    // An empty value names no port that could ever open: the port in use stays.
    if (const auto name = SettingsStore::readString(key, QStringLiteral("Port")); name && !name->isEmpty())
        port.SetPortName(*name);
    return true;
}

bool TConnections::SaveRemoteSetting(const TTcpServer& server) {
    const QString key = kSettingsRoot + kRemoteSettingName;
    return SettingsStore::writeString(key, QStringLiteral("Address"), server.ListenAddress(), true) &&
           SettingsStore::writeString(key, QStringLiteral("Port"), QString::number(server.ListenPort()),
                                      true);
}

bool TConnections::LoadRemoteSetting(TTcpServer& server) {
    const QString key = kSettingsRoot + kRemoteSettingName;
    if (!SettingsStore::keyExists(key))
        return false;
    // What cannot be listened on (edited by hand, or damaged) leaves the default.
    if (const auto address = SettingsStore::readString(key, QStringLiteral("Address"));
        address && !address->trimmed().isEmpty() && TTcpServer::ParseListenAddress(*address))
        server.SetListenAddress(*address);
    if (const auto port = SettingsStore::readString(key, QStringLiteral("Port"))) {
        bool ok = false;
        const uint value = port->trimmed().toUInt(&ok);
        if (ok && value >= 1 && value <= 65535)
            server.SetListenPort(static_cast<quint16>(value));
    }
    return true;
}

QSet<QString> TConnections::presentPortNames(const QList<TPortInfo>& ports) {
    QSet<QString> names;
    for (const TPortInfo& info : ports)
        if (!info.Demo)
            names.insert(info.Name);
    return names;
}

void TConnections::RefreshPortList() {
    if (m_ui.ComportPortCmb)
        fillPortList(TComPort::AvailablePorts());
}

void TConnections::fillPortList(const QList<TPortInfo>& ports) {
    if (!m_ui.ComportPortCmb)
        return;
    QComboBox* combo = m_ui.ComportPortCmb;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const TPortInfo& info : ports) {
        combo->addItem(info.Demo ? PortDisplayName(kDemoPortName) : info.Name, info.Name);
        combo->setItemData(combo->count() - 1, PortToolTip(info), Qt::ToolTipRole);
    }
    selectPortInUse();
}

QString TConnections::PortToolTip(const TPortInfo& info) {
    QString tip = info.Description;
    if (info.HasUsbIds)
        tip += QStringLiteral(" (USB %1:%2)")
                   .arg(info.VendorId, 4, 16, QLatin1Char('0'))
                   .arg(info.ProductId, 4, 16, QLatin1Char('0'));
    return tip.trimmed();
}

void TConnections::selectPortInUse() {
    QComboBox* combo = m_ui.ComportPortCmb;
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    const QString name = m_port->PortName();
    // An entry added earlier for a port that is not present goes when another
    // port is in use.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, kAbsentPortRole).toBool() && combo->itemData(i).toString() != name)
            combo->removeItem(i);
    int index = combo->findData(name);
    if (index < 0)
        index = combo->findText(name);
    // The port in use is not present (unplugged, or a pseudo-terminal the
    // system does not list): the selector still names it.
    if (index < 0)
        index = addAbsentPortEntry(name);
    combo->setCurrentIndex(index);
    if (combo->isEditable())
        combo->setEditText(combo->itemText(index));
}

int TConnections::addAbsentPortEntry(const QString& name) {
    QComboBox* combo = m_ui.ComportPortCmb;
    combo->addItem(PortDisplayName(name), name);
    const int index = combo->count() - 1;
    combo->setItemData(index, true, kAbsentPortRole);
    return index;
}

void TConnections::checkPortSet() {
    const QList<TPortInfo> ports = TComPort::AvailablePorts();
    QSet<QString> now = presentPortNames(ports);
    if (now == m_lastPorts)
        return;
    m_lastPorts = std::move(now);
    fillPortList(ports);
}

void TConnections::HandleAbort() {
    if (m_connected && m_linkMode == Direct)
        CloseSerialLink();
    else if (m_connected && m_linkMode == Gprs)
        DisconnectRemoteLink(true);
    else if (m_linkMode == Gprs && m_tcp && m_tcp->HasPeer() && !(m_comm && m_comm->IsBusy())) {
        // A device nobody has woken said "ABORT" on its own: its connection ends,
        // as the serial link would. Left open, each further packet of that kind
        // would queue one more message box.
        m_tcp->DropPeer();
        UpdateRemoteStatus();
    }
    PostMessageText(lookup(QStringLiteral("AbortReceived")));
}

void TConnections::onPortLost() {
    // The port closed itself and ended any exchange; the window follows.
    if (m_connected && m_linkMode == Direct)
        CloseSerialLink();
    PostMessageText(lookup(QStringLiteral("PortLost")));
    RefreshPortList();
}

void TConnections::onRemotePeerLost() {
    // The device's connection ended: an exchange waiting for it has ended already
    // (the empty batch). Nothing can be restarted over a connection that is gone.
    if (m_connected && m_linkMode == Gprs) {
        DisconnectRemoteLink(true);
        PostMessageText(lookup(QStringLiteral("RemoteLinkLost")));
    }
    UpdateRemoteStatus();
}

void TConnections::SetTcpServer(TTcpServer* tcpServer) {
    if (m_tcp)
        m_tcp->disconnect(this);
    m_tcp = tcpServer;
    if (m_tcp) {
        connect(m_tcp, &TTcpServer::PeerLost, this, &TConnections::onRemotePeerLost);
        connect(m_tcp, &TTcpServer::PeerConnected, this, &TConnections::UpdateRemoteStatus);
    }
    if (m_ui.ListenAddressEdt)
        connect(m_ui.ListenAddressEdt, &QLineEdit::editingFinished, this, &TConnections::ApplyListenSettings,
                Qt::UniqueConnection);
    if (m_ui.ListenPortSpn)
        connect(m_ui.ListenPortSpn, &QSpinBox::editingFinished, this, &TConnections::ApplyListenSettings,
                Qt::UniqueConnection);
    fillListenFields();
    UpdateRemoteStatus();
}

void TConnections::fillListenFields() {
    if (!m_tcp)
        return;
    if (m_ui.ListenAddressEdt)
        m_ui.ListenAddressEdt->setText(m_tcp->ListenAddress());
    if (m_ui.ListenPortSpn) {
        const QSignalBlocker block(m_ui.ListenPortSpn);
        m_ui.ListenPortSpn->setValue(m_tcp->ListenPort());
    }
}

bool TConnections::openTcpServer() {
    if (!m_tcp)
        return false;
    if (m_tcp->Open())
        return true;
    message(lookup(QStringLiteral("ErrorListen")) + QStringLiteral(" (") + m_tcp->ListenAddress() +
            QLatin1Char(':') + QString::number(m_tcp->ListenPort()) + QStringLiteral(": ") +
            m_tcp->ErrorString() + QLatin1Char(')'));
    return false;
}

void TConnections::ApplyListenSettings() {
    if (!m_tcp)
        return;
    if (commandStarting(m_ui.ListenAddressEdt, m_comm)) {
        fillListenFields(); // the fields name the endpoint in use
        return;
    }
    QString address =
        m_ui.ListenAddressEdt ? m_ui.ListenAddressEdt->text().trimmed() : m_tcp->ListenAddress();
    if (address.isEmpty())
        address = TTcpServer::kDefaultListenAddress;
    const quint16 port =
        m_ui.ListenPortSpn ? static_cast<quint16>(m_ui.ListenPortSpn->value()) : m_tcp->ListenPort();
    if (!TTcpServer::ParseListenAddress(address)) {
        message(lookup(QStringLiteral("InvalidListenAddress")));
        fillListenFields();
        return;
    }
    if (m_ui.ListenAddressEdt)
        m_ui.ListenAddressEdt->setText(address);
    if (address == m_tcp->ListenAddress() && port == m_tcp->ListenPort())
        return;
    m_tcp->SetListenAddress(address);
    m_tcp->SetListenPort(port);
    SaveRemoteSetting(*m_tcp);
    // A connected device keeps its connection until it is disconnected; the new
    // endpoint is listened on from the next time the remote mode is chosen.
    if (m_linkMode == Gprs && !m_connected) {
        m_tcp->Close();
        openTcpServer();
    }
    UpdateRemoteStatus();
}

void TConnections::UpdateRemoteStatus() {
    QLabel* label = m_ui.RemotePeerLab;
    if (!label)
        return;
    if (m_linkMode != Gprs || !m_tcp) {
        label->clear();
        label->hide();
        return;
    }
    if (m_tcp->HasPeer())
        label->setText(lookup(QStringLiteral("RemotePeer")) + QLatin1Char(' ') + m_tcp->PeerAddress());
    else if (m_tcp->IsOpen())
        label->setText(lookup(QStringLiteral("RemoteListening")) + QLatin1Char(' ') + m_tcp->Endpoint());
    else
        label->setText(lookup(QStringLiteral("RemoteNotListening")));
    label->show();
}

void TConnections::PostMessageText(const QString& text) {
    QObject* receiver = m_ui.Window ? static_cast<QObject*>(m_ui.Window) : this;
    QCoreApplication::postEvent(receiver, new TShowMessageEvent(text));
}

bool TConnections::event(QEvent* event) {
    if (HandleShowMessageEvent(m_ui.Window, event))
        return true;
    return QObject::event(event);
}

void TConnections::SetIdleTimer(bool on) {
    if (on && m_linkMode == Gprs)
        m_idleTimer->start();
    else
        m_idleTimer->stop();
}

void TConnections::tmrTCPTimeoutTimer() {
    if (m_linkMode != Gprs || !m_connected) {
        SetIdleTimer(false);
        return;
    }
    // An operation that runs is activity: the 6 minutes start again after it.
    if (m_comm && m_comm->IsBusy()) {
        SetIdleTimer(true);
        return;
    }
    // Restarts the device only while its connection is still there.
    DisconnectRemoteLink(false);
    SetIdleTimer(false);
    message(lookup(QStringLiteral("TCPIdleTimeout")));
}

void TConnections::ConnectDisconnectBtnClick() {
    // Connect confirms what was typed into the settings page and not yet
    // confirmed (a click takes no focus from the field): the link goes where
    // the field says, never silently to the port chosen before.
    if (m_linkMode == Direct) {
        if (m_port->IsOpen())
            CloseSerialLink();
        else if (!typedPortPending() || takeTypedPort())
            OpenSerialLink();
    } else if (m_connected) {
        DisconnectRemoteLink(false);
    } else {
        ApplyListenSettings();
        ConnectRemoteLink();
    }
}

void TConnections::DeviceConnectionModesCmbChange() {
    if (m_ui.DeviceConnectionModesCmb)
        SetLinkMode(m_ui.DeviceConnectionModesCmb->currentIndex());
}

void TConnections::ComportPortCmbChange() {
    ApplyBtnClick();
}

void TConnections::ComportPortTyped() {
    QComboBox* combo = m_ui.ComportPortCmb;
    if (!combo)
        return;
    // The field loses the focus to the list when the list opens: what is typed so
    // far is no choice yet (the choice from the list comes as activated).
    if (combo->view() && combo->view()->isVisible())
        return;
    if (commandStarting(combo, m_comm)) {
        selectPortInUse(); // the field names the port in use
        return;
    }
    takeTypedPort();
}

bool TConnections::typedPortPending() const {
    // The field's text is the user's own since the selector last named a port.
    const QComboBox* combo = m_ui.ComportPortCmb;
    return combo && combo->isEditable() && combo->lineEdit()->isModified();
}

bool TConnections::takeTypedPort() {
    QComboBox* combo = m_ui.ComportPortCmb;
    if (!combo)
        return true;
    const QString name = selectedPortName();
    if (name == m_port->PortName()) {
        selectPortInUse(); // the text as the port's entry shows it
        return true;
    }
    if (name.isEmpty()) {
        selectPortInUse();
        message(lookup(QStringLiteral("InvalidPortName")));
        return false;
    }
    // Applied like a choice from the list: the selector then names the port,
    // also when the system does not list it.
    {
        const QSignalBlocker block(combo);
        int index = combo->findData(name);
        if (index < 0)
            index = addAbsentPortEntry(name);
        combo->setCurrentIndex(index);
    }
    ComportPortCmbChange();
    return true;
}

void TConnections::FormClose() {
    if (!m_connected)
        return;
    if (m_linkMode == Gprs)
        DisconnectRemoteLink(false);
    else
        CloseSerialLink();
}
