#pragma once
// The link logic of the main window: opening and closing the serial link (or the
// remote one), the connect button and its label, the port selectors and the
// remembered port, the reaction to "ABORT" and to a vanished port, the deferred
// messages ("ShowMessage"), the idle time-out of the remote mode and host name
// resolution.
//
// The remote ("GPRS") mode: while it is chosen the TCP server listens on the
// address and port of the settings page (remembered beside the serial port), and
// a device in the field connects to it. Connect wakes that device, Disconnect
// restarts it and closes its connection; a device whose connection ends is
// disconnected at once, without a restart.
//
// The window creates its controls and hands them over in TConnectionControls; this
// unit connects their signals (ConnectDisconnectBtn, DeviceConnectionModesCmb,
// ComportPortCmb, ApplyBtn, CancelBtn) to its handlers. What belongs to other parts
// of the window comes through IConnectionHost. The status query and the read run by
// clicking StatusBtn and ReadBtn, so they take the window's own paths.

#include <QEvent>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
class TComPort;
class TPortWatcher;
class TTcpServer;
class TDataCommunication;
struct TPortInfo;

// The controls the link logic drives. Window, ConnectDisconnectBtn and ConnectedLab
// are needed; every other pointer may be null (the control is then left out).
struct TConnectionControls {
    QWidget* Window = nullptr; // receives the ShowMessage events; parent of message boxes
    QAbstractButton* ConnectDisconnectBtn = nullptr;
    QLabel* ConnectedLab = nullptr;
    QAbstractButton* ReadBtn = nullptr;
    QAbstractButton* WriteBtn = nullptr;
    QAbstractButton* StatusBtn = nullptr;
    QAbstractButton* RestoreBtn = nullptr;
    QCheckBox* ReadAfterConnectChk = nullptr;
    QComboBox* DeviceConnectionModesCmb = nullptr;
    QComboBox* ComportPortCmb = nullptr;
    QComboBox* ComportBaudRateCmb = nullptr;
    QComboBox* ComportDataBitsCmb = nullptr;
    QComboBox* ComportStopBitsCmb = nullptr;
    QComboBox* ComportParityCmb = nullptr;
    QComboBox* ComportFlowControlCmb = nullptr;
    QLineEdit* ComportNameEdt = nullptr;
    QAbstractButton* ApplyBtn = nullptr;
    QAbstractButton* CancelBtn = nullptr;
    // The remote link: the endpoint the TCP server listens on, and the status bar
    // text with its state (listening, or the address of the device connected).
    QLineEdit* ListenAddressEdt = nullptr;
    QSpinBox* ListenPortSpn = nullptr;
    QLabel* RemotePeerLab = nullptr;
};

// What the link logic needs from the rest of the window.
class IConnectionHost {
public:
    virtual ~IConnectionHost() = default;
    // The access level rule of the read workflow (reads the model from the status panel).
    virtual void ApplyAccessLevel() = 0;
    // A read or a write has succeeded since the last connect (WriteBtn's condition).
    virtual bool SettingsRead() const = 0;
    // Shows the wait window for the operation that follows.
    virtual void ShowWaitWindow() = 0;
    // The operation the wait window was shown for is over: it goes now, not at its
    // next check, so that the commands that follow (the status query after a
    // connect) find the window's controls enabled.
    virtual void EndWaitWindow() {}
    // The current six-character access code (restart of the remote device).
    virtual std::string CurrentAccessCode() const = 0;
};

// The deferred message "ShowMessage": a text posted to the window and shown in a
// plain message box when the window's event loop reaches it, in posting order.
class TShowMessageEvent : public QEvent {
public:
    explicit TShowMessageEvent(QString text) : QEvent(Type()), Text(std::move(text)) {}
    static QEvent::Type Type(); // registered once per process
    const QString Text;
};
// Shows the text of a ShowMessage event with Prompts().message(window, ...); false
// for any other event. The window calls it first thing in its event().
bool HandleShowMessageEvent(QWidget* window, QEvent* event);

// Host name resolution, IPv4 only: the first IPv4 address in dotted notation, the
// name itself when it already is a dotted IPv4 address, "0" when it cannot be resolved.
using THostResolver = std::function<QList<QHostAddress>(const QString& name)>;
QString ResolveHost(const QString& name);
// Replaces the system resolver (tests); an empty function restores it.
void SetHostResolver(THostResolver resolver);

class TConnections : public QObject {
    Q_OBJECT
public:
    enum LinkModeIndex { Direct = 0, Gprs = 1 };
    static constexpr int kIdleTimeoutMs = 360000;
    static constexpr int kMaxPortNameLength = 255;
    static inline const QString kPortSettingName = QStringLiteral("MainComport");
    static inline const QString kRemoteSettingName = QStringLiteral("RemoteLink");

    // The port and the data communication are the window's and must outlive this.
    TConnections(TComPort* mainComPort, TDataCommunication* dataCommunication,
                 const TConnectionControls& controls, IConnectionHost* host, QObject* parent = nullptr);
    ~TConnections() override;

    void SetDataCommunication(TDataCommunication* dataCommunication) { m_comm = dataCommunication; }
    // The transport of the remote mode (the window's; must outlive this). Without
    // one the remote mode has nothing to listen with.
    void SetTcpServer(TTcpServer* tcpServer);
    TTcpServer* TcpServer() const { return m_tcp; }

    // Link state.
    bool Connected() const { return m_connected; }
    int LinkMode() const { return m_linkMode; }
    bool LinkModeLocked() const { return m_modeLocked; }
    QString LinkName() const { return m_linkName; }

    // Window operations.
    bool OpenSerialLink();
    bool CloseSerialLink();
    void ConnectRemoteLink();
    void DisconnectRemoteLink(bool silent);
    void SetConnected(bool connected);
    void SetLinkMode(int index);
    void LockLinkMode(bool lock);
    void UpdateLinkCaption(const QString& name);
    void ApplyPortSettings();
    // Fills ComportPortCmb with the ports present (and the demo device) and sets its
    // text to the port in use. Walks the system's port list: called when the
    // system signals a change of devices, never on a timer.
    void RefreshPortList();
    // The texts this unit builds from lookups (the link caption, the demo
    // device's entry) in the language now chosen.
    void Retranslate();
    // What the port selector shows for a port name: the demo device by its
    // translated name, every other port by its name.
    static QString PortDisplayName(const QString& portName);
    // What a port list says of a port beside its name: its description and USB ids.
    static QString PortToolTip(const TPortInfo& info);
    // The port a text typed into the selector names: the demo device under its
    // translated or its own name, "COMn" in upper case on Windows, any other
    // text (a path or a device name) trimmed. Empty when the text cannot name a
    // port (empty, control characters, too long; on Windows anything but COMn).
    static QString PortNameFromTyped(const QString& text);
    void HandleAbort();
    void PostMessageText(const QString& text);
    void SetIdleTimer(bool on);
    // Takes the listen address and port from the settings page: checks, remembers
    // and, in the remote mode while disconnected, listens there from now on.
    void ApplyListenSettings();
    // The status bar's remote text: hidden in the direct mode; in the remote mode
    // the device's address while one is connected, else the endpoint listened on.
    void UpdateRemoteStatus();
    static QString ResolveHost(const QString& name) { return ::ResolveHost(name); }

    // The remembered port: "Software\\Nconfig\\" + link name, value "Port". True when
    // the key could be opened (saving creates it).
    static bool SavePortSetting(const TComPort& port, const QString& linkName);
    static bool LoadPortSetting(TComPort& port, const QString& linkName);
    // The remembered listen endpoint: "Software\\Nconfig\\RemoteLink", values
    // "Address" and "Port". True when the key could be opened.
    static bool SaveRemoteSetting(const TTcpServer& server);
    static bool LoadRemoteSetting(TTcpServer& server);

    // Event handlers (connected to the controls by the constructor).
    void ConnectDisconnectBtnClick();
    void DeviceConnectionModesCmbChange();
    void ComportPortCmbChange();
    // The user typed a port name into the selector and confirmed it (Enter, or
    // leaving the field): applied as a choice when it names another port.
    // Connect confirms it the same way before it opens the link.
    void ComportPortTyped();
    void ApplyBtnClick() { ApplyPortSettings(); }
    // Sets the six selectors and ComportNameEdt from the settings in use.
    void CancelBtnClick();
    void tmrTCPTimeoutTimer();
    // The window is closing: disconnect when connected.
    void FormClose();
    void CloseLink() { FormClose(); }

    QTimer* tmrTCPTimeout() const { return m_idleTimer; }
    // Tells when ports come and go (hot-plug); exposed for tests.
    TPortWatcher* PortWatcher() const { return m_portWatcher; }

protected:
    bool event(QEvent* event) override;

private:
    QString lookup(const QString& key) const;
    void message(const QString& text);
    void fillSettingSelectors();
    void onPortLost();
    void onRemotePeerLost();
    // Listens (remote mode); a failure is shown with the endpoint and the reason.
    bool openTcpServer();
    void fillListenFields();
    void setRemoteCaption(bool connected);
    void checkPortSet();
    // Applies the port the selector's field names when it is another than the
    // port in use. False, with the field naming the port in use again and a
    // message, when the text cannot name a port.
    bool takeTypedPort();
    // Whether the user has typed into the port field since it last named a port.
    bool typedPortPending() const;
    void selectPortInUse();
    // Appends an entry for a port the system does not list, marked so that it
    // goes again when another port is in use; returns its index.
    int addAbsentPortEntry(const QString& name);
    // The port the selector names now: the chosen entry's port, or the typed text.
    QString selectedPortName() const;
    // Fills ComportPortCmb from an enumeration already made.
    void fillPortList(const QList<TPortInfo>& ports);
    // The names of the real ports (not the demo device) in an enumeration.
    static QSet<QString> presentPortNames(const QList<TPortInfo>& ports);

    TComPort* m_port;
    TTcpServer* m_tcp = nullptr;
    TDataCommunication* m_comm;
    TConnectionControls m_ui;
    IConnectionHost* m_host;
    bool m_connected = false;
    int m_linkMode = Direct;
    bool m_modeLocked = false;
    QString m_linkName;
    QTimer* m_idleTimer;
    TPortWatcher* m_portWatcher;
    QSet<QString> m_lastPorts;
};
