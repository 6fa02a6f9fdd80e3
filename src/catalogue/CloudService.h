#pragma once
// The maker's cloud monitoring service: its host name and the bounded host
// name lookup used to recognise it in settings read from a device.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

class QObject;

// The host name the tool writes for the cloud service, unless the settings
// store holds another under "Software\\Nconfig", value "CloudHost".
inline const QString kDefaultCloudHost = QStringLiteral("cloud.corvisan.example");
QString CloudHostName();

// The other constants the cloud service fixes.
inline constexpr const char* kCloudPort = "55000";
inline constexpr const char* kCloudDns1 = "8.8.8.8";
inline constexpr const char* kCloudDns2 = "8.8.4.4";
inline constexpr const char* kCloudPing = "060";
inline constexpr const char* kCloudReceiverKey = "594038";
inline const QString kCloudProtocol = QStringLiteral("VLX_TCP");
inline const QString kCloudEntryPrefix = QStringLiteral("Corvisan");

// Starts an asynchronous lookup of a host name; `done` receives the addresses
// (none when the name does not resolve). `context` lives as long as the caller
// waits: an answer after that may be dropped. Returns a lookup id that
// QHostInfo::abortHostLookup accepts, or -1.
using THostLookup = std::function<int(const QString& name, QObject* context,
                                      std::function<void(const QList<QHostAddress>&)> done)>;

// How long the window may wait for a host name: with no network the system
// resolver can take many seconds to give up.
inline constexpr int kHostLookupBoundMs = 1500;

// The first IPv4 address of the name in dotted notation; the name itself when
// it is a dotted IPv4 address; "0" when it does not resolve within `boundMs`.
// Waits in a local event loop that takes no user input. Without a lookup the
// system resolver is asked.
QString ResolveHostBounded(const QString& name, int boundMs = kHostLookupBoundMs, const THostLookup& lookup = {});
