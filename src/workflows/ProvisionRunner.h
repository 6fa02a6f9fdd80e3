#pragma once
// Provisioning several devices at once: one template, per-device values,
// read-back verification. The runner starts one worker process per device
// (nconfig-cli provision-device, see ProvisionProtocol.h), follows the steps
// they report, gives each the values of the serial number its device reports,
// and gathers the results. nconfig-cli provision and the window's "Provision
// devices" dialog both run it.
//
// Why processes: the data communication waits for each reply in nested event
// loops on the calling thread, and the configuration lives in the controls of
// pages, which are widgets of the main thread; one thread cannot wait for two
// devices at once. A process per device runs the very read, write and
// verification of nconfig-cli (on pages of its own), and a device that hangs,
// or a worker that crashes, cannot touch the others.

#include "ProvisionValues.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QProcess;
class QTimer;

// One device to provision: how it is shown and how the worker reaches it.
struct TProvisionLink {
    QString port;         // shown: "/dev/ttyUSB0", "COM3", the demo device's name, "listen 0.0.0.0:5041"
    QStringList linkArgs; // given to the worker: {"--port", P} or {"--listen", "[ADDR:]PORT"}
};

struct TProvisionSettings {
    QString program;       // the worker: nconfig-cli
    QStringList arguments; // for every worker: --code, --template, --yes, --no-verify, --timeout ...
    std::shared_ptr<const TValuesFile> values; // none: no values file
    // At most this many workers at once; the others wait their turn.
    int maxParallel = 32;
    // After Stop, a worker gets this long to end the exchange under way and report.
    int stopGraceMs = 5000;
};

enum class TProvisionResult { Waiting, Running, Ok, Failed, Skipped };

struct TProvisionDevice {
    QString port;
    // As the device reports them; empty until its status query answered.
    QString model, serial, version, imei;
    QString step;     // ProvisionProtocol's step names; empty before the worker started
    int progress = 0; // 0-100
    TProvisionResult result = TProvisionResult::Waiting;
    QString reason;   // why it failed or was skipped (translated)
    int changed = -1; // items the write changed; -1 when it did not get that far
    bool verified = false;
    double seconds = 0; // from the worker's start to its result
};

class TProvisionRunner : public QObject {
    Q_OBJECT
public:
    TProvisionRunner(TProvisionSettings settings, std::vector<TProvisionLink> links, QObject* parent = nullptr);
    ~TProvisionRunner() override;

    // Starts the workers (up to maxParallel, the others as places free up).
    void Start();
    // Ends the run: no further worker starts (those waiting fail as not
    // started); the running ones are told to stop and report what they
    // reached; a worker still running after the grace time is ended. A second
    // Stop ends them at once.
    void Stop();
    bool Running() const { return m_running; }
    bool Stopping() const { return m_stopping; }

    const std::vector<TProvisionDevice>& Devices() const { return m_devices; }
    // The serial numbers of the values file that no device reported, in file order.
    QStringList UnusedSerials() const;
    // How many devices ended with each result.
    int Count(TProvisionResult result) const;

    // The worker program beside this program (nconfig-cli).
    static QString WorkerBeside();

signals:
    // Something shown of the device changed: its identity, step, progress or result.
    void DeviceChanged(int index);
    // Every device has its result.
    void Finished();

private:
    struct TWorker;
    void StartNext();
    void StartWorker(std::size_t index);
    void ReadOutput(std::size_t index);
    void TakeLine(std::size_t index, const QByteArray& line);
    void Answer(std::size_t index);
    // The worker is gone; without a result line its device failed, for the
    // runner's reason or else the one given.
    void WorkerEnded(std::size_t index, const std::function<QString()>& fallbackReason);
    void KillRemaining();
    void Send(std::size_t index, const QByteArray& json);

    TProvisionSettings m_settings;
    std::vector<TProvisionLink> m_links;
    std::vector<TProvisionDevice> m_devices;
    std::vector<std::unique_ptr<TWorker>> m_workers;
    std::size_t m_next = 0;
    int m_active = 0;
    bool m_running = false;
    bool m_stopping = false;
    QTimer* m_grace = nullptr;
    std::set<QString> m_reported; // serials the devices reported
};

// The translated text of a step name and of a result, for tables and lines.
QString ProvisionStepText(const QString& step);
QString ProvisionResultText(TProvisionResult result);
// How a device ended, in a few words: "ok, 3 settings changed, verified",
// "failed: REASON", "skipped: not in the values file".
QString ProvisionOutcome(const TProvisionDevice& device);
// The model and version as tables show them: "N20D" for "Dev: N20D", "1.27" for "Ver: 1.27".
QString ProvisionModel(const QString& modelText);
QString ProvisionVersion(const QString& versionText);
// The items changed, or "-" when the device did not get that far.
QString ProvisionChanged(const TProvisionDevice& device);
