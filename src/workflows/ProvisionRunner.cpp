/*
 * Provisions many devices with one nconfig-cli worker process per link, at most maxParallel at
 * once, and fills a free slot whenever a worker ends. Each worker's standard output is cut into
 * JSON lines that update the TProvisionDevice of the same index. Its first identity line gets one
 * answer on standard input: values, skip or refuse. A worker that ends without a result line is
 * marked failed. Stop closes every worker's input; the grace timer or a second Stop kills the
 * rest. Finished comes once no worker is active and none is left to start.
 */
#include "ProvisionRunner.h"

#include "N_Language.h"
#include "ProvisionProtocol.h"
#include "SettingsStore.h"
#include "TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace P = ProvisionProtocol;

namespace {

// A worker's lines are short; a longer one is not from a worker.
constexpr qsizetype kMaxLine = 64 * 1024;
// What a worker said on its error channel, kept for when it ends without a result.
constexpr qsizetype kMaxErrorTail = 4096;

QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

} // namespace

// Per-device worker state, at the same index as its TProvisionDevice. process is null before the
// start and after the worker ended.
struct TProvisionRunner::TWorker {
    QProcess* process = nullptr;
    QByteArray output;    // bytes of a line not yet whole
    QByteArray errorTail; // the end of what it wrote to its error channel
    QElapsedTimer clock;
    bool answered = false;  // the identity got its answer
    bool hasResult = false; // the result line came
    bool killed = false;    // ended by the runner; why is in `killReason`
    QString killReason;
};

TProvisionRunner::TProvisionRunner(TProvisionSettings settings, std::vector<TProvisionLink> links,
                                   QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_links(std::move(links)) {
    // With 0, StartNext would start nothing and never reach Finished.
    m_settings.maxParallel = std::max(1, m_settings.maxParallel);
    // m_links, m_devices and m_workers share indexes and never grow later, so the index the signal
    // handlers capture stays valid.
    for (const TProvisionLink& link : m_links) {
        TProvisionDevice device;
        device.port = link.port;
        m_devices.push_back(device);
        m_workers.push_back(std::make_unique<TWorker>());
    }
    m_grace = new QTimer(this);
    m_grace->setSingleShot(true);
    connect(m_grace, &QTimer::timeout, this, &TProvisionRunner::KillRemaining);
}

TProvisionRunner::~TProvisionRunner() {
    // No worker outlives the run.
    for (const auto& worker : m_workers)
        if (worker->process && worker->process->state() != QProcess::NotRunning) {
            // Disconnected first, so the finished signal cannot reach a runner being destroyed;
            // each wait lasts at most two seconds.
            worker->process->disconnect(this);
            worker->process->kill();
            worker->process->waitForFinished(2000);
        }
}

QString TProvisionRunner::WorkerBeside() {
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("nconfig-cli.exe");
#else
    const QString name = QStringLiteral("nconfig-cli");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void TProvisionRunner::Start() {
    // An empty device list makes this a no-op, and no Finished is emitted for it.
    if (m_running || m_devices.empty())
        return;
    m_running = true;
    StartNext();
}

void TProvisionRunner::StartNext() {
    // Fills free slots in link order, with m_next counting the devices handed out. The run ends
    // only when no worker is active and every device was started or a stop is under way.
    while (!m_stopping && m_active < m_settings.maxParallel && m_next < m_devices.size())
        StartWorker(m_next++);
    if (m_active == 0 && (m_next >= m_devices.size() || m_stopping)) {
        m_running = false;
        m_grace->stop();
        emit Finished();
    }
}

void TProvisionRunner::StartWorker(std::size_t index) {
    TWorker& worker = *m_workers[index];
    TProvisionDevice& device = m_devices[index];
    auto* process = new QProcess(this);
    worker.process = process;
    worker.clock.start();
    ++m_active;
    device.result = TProvisionResult::Running;
    device.step = QString::fromLatin1(P::kConnecting);
    // A worker reads the settings (the language of its messages) from the same
    // place as this program.
    if (SettingsStore::folderSet()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NCONFIG_SETTINGS_DIR"), SettingsStore::folder());
        process->setProcessEnvironment(environment);
    }
    connect(process, &QProcess::readyReadStandardOutput, this, [this, index] { ReadOutput(index); });
    connect(process, &QProcess::readyReadStandardError, this, [this, index] {
        TWorker& w = *m_workers[index];
        // Only the last kMaxErrorTail bytes are kept; WorkerEnded uses their last line.
        w.errorTail += w.process->readAllStandardError();
        if (w.errorTail.size() > kMaxErrorTail)
            w.errorTail = w.errorTail.right(kMaxErrorTail);
    });
    connect(process, &QProcess::finished, this, [this, index](int exitCode, QProcess::ExitStatus status) {
        // Buffered output is read first, so a result line written just before the exit counts
        // before WorkerEnded checks hasResult.
        ReadOutput(index);
        // The reason is built only when the worker gave no result.
        WorkerEnded(index, [exitCode, status] {
            return status == QProcess::CrashExit ? Text("ProvisionWorkerCrashed")
                                                 : Text("ProvisionWorkerEnded").arg(exitCode);
        });
    });
    connect(process, &QProcess::errorOccurred, this, [this, index](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so this is where its slot ends.
        if (error == QProcess::FailedToStart)
            WorkerEnded(index, [this] {
                return Text("ProvisionWorkerNotStarted").arg(QDir::toNativeSeparators(m_settings.program));
            });
    });
    QStringList arguments{QString::fromLatin1(P::kWorkerCommand)};
    // The worker command comes first, then the link's own arguments, then those of the whole run.
    arguments << m_links[index].linkArgs << m_settings.arguments;
    emit DeviceChanged(int(index));
    process->start(m_settings.program, arguments);
}

void TProvisionRunner::ReadOutput(std::size_t index) {
    TWorker& worker = *m_workers[index];
    if (!worker.process)
        return;
    worker.output += worker.process->readAllStandardOutput();
    // Takes every whole line; bytes after the last LF wait in output for the next read.
    for (qsizetype end; (end = worker.output.indexOf('\n')) >= 0;) {
        const QByteArray line = worker.output.left(end);
        worker.output.remove(0, end + 1);
        TakeLine(index, line);
    }
    // A partial line over kMaxLine bytes is not a worker's output. It is dropped and the worker is
    // killed once, and WorkerEnded takes the reason from killReason.
    if (worker.output.size() > kMaxLine && !worker.killed) {
        worker.killed = true;
        worker.killReason = Text("ProvisionWorkerGarbled");
        worker.output.clear();
        worker.process->kill();
    }
}

void TProvisionRunner::TakeLine(std::size_t index, const QByteArray& line) {
    // Anything that is not a JSON object, broken JSON included, gives an empty object and is
    // ignored.
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    if (message.isEmpty())
        return;
    TWorker& worker = *m_workers[index];
    TProvisionDevice& device = m_devices[index];
    if (message.contains(QLatin1String(P::kStep))) {
        device.step = message.value(QLatin1String(P::kStep)).toString();
        // A missing progress reads as 0; a value of 150 becomes 100.
        device.progress = std::clamp(message.value(QLatin1String(P::kProgress)).toInt(), 0, 100);
    } else if (message.contains(QLatin1String(P::kIdentity))) {
        const QJsonObject identity = message.value(QLatin1String(P::kIdentity)).toObject();
        device.model = identity.value(QLatin1String(P::kModel)).toString();
        device.serial = identity.value(QLatin1String(P::kSerial)).toString();
        device.version = identity.value(QLatin1String(P::kVersion)).toString();
        device.imei = identity.value(QLatin1String(P::kImei)).toString();
        // Only the first identity is answered; a repeated one updates the shown fields but sends
        // nothing.
        if (!worker.answered) {
            worker.answered = true;
            Answer(index);
        }
    } else if (message.contains(QLatin1String(P::kResult))) {
        const QString result = message.value(QLatin1String(P::kResult)).toString();
        // Any result text other than "ok" or "skipped" counts as a failure.
        device.result = result == QLatin1String(P::kOk)        ? TProvisionResult::Ok
                        : result == QLatin1String(P::kSkipped) ? TProvisionResult::Skipped
                                                               : TProvisionResult::Failed;
        device.reason = message.value(QLatin1String(P::kReason)).toString();
        // A missing field gives -1, which ProvisionChanged shows as "-".
        device.changed = message.value(QLatin1String(P::kChanged)).toInt(-1);
        device.verified = message.value(QLatin1String(P::kVerified)).toBool();
        device.seconds = double(worker.clock.elapsed()) / 1000.0;
        worker.hasResult = true;
    } else {
        // A line of no known kind changes nothing and emits nothing.
        return;
    }
    emit DeviceChanged(int(index));
}

void TProvisionRunner::Answer(std::size_t index) {
    TProvisionDevice& device = m_devices[index];
    // Recorded for UnusedSerials, also when the device is then skipped or refused.
    if (!device.serial.isEmpty())
        m_reported.insert(device.serial);
    QJsonObject answer;
    if (m_settings.values) {
        const TDeviceValues* row = m_settings.values->Find(device.serial);
        // A serial number two devices of this run report: the values of one
        // device must not reach two.
        const auto other = std::find_if(m_devices.begin(), m_devices.end(), [&](const TProvisionDevice& d) {
            return &d != &device && d.serial == device.serial && !d.serial.isEmpty();
        });
        // A serial missing from the values is skipped before the duplicate check. Of two devices
        // with one serial, the first to report still sees an empty serial on the other and gets
        // its values. The second is refused, naming the first one's port.
        if (!row) {
            answer.insert(QLatin1String(P::kSkip), Text("ProvisionNotInValues"));
        } else if (other != m_devices.end()) {
            answer.insert(QLatin1String(P::kRefuse), Text("ProvisionSameSerial").arg(other->port));
        } else {
            QJsonArray values;
            for (const TPacketData& item : row->items)
                values.append(QJsonArray{TextCodec::toQString(item.Id), TextCodec::toQString(item.Value)});
            answer.insert(QLatin1String(P::kValues), values);
        }
    } else {
        // Without a values table every device goes on with no values.
        answer.insert(QLatin1String(P::kValues), QJsonArray());
    }
    Send(index, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void TProvisionRunner::Send(std::size_t index, const QByteArray& json) {
    QProcess* process = m_workers[index]->process;
    // Nothing is written during a stop or to a process that is not running. The newline makes the
    // answer one protocol line.
    if (process && process->state() == QProcess::Running && !m_stopping)
        process->write(json + '\n');
}

void TProvisionRunner::WorkerEnded(std::size_t index, const std::function<QString()>& fallbackReason) {
    TWorker& worker = *m_workers[index];
    // A second call for the same worker, after its process was released, does nothing.
    if (!worker.process)
        return;
    TProvisionDevice& device = m_devices[index];
    if (!worker.hasResult) {
        // The worker ended without its result: it crashed, was ended, or never started.
        device.result = TProvisionResult::Failed;
        // A kill by the runner keeps its reason alone. Any other reason gets the last line of the
        // error channel appended in parentheses.
        QString reason = worker.killed ? worker.killReason : fallbackReason();
        const QString lastWords = QString::fromLocal8Bit(worker.errorTail).trimmed().section(QLatin1Char('\n'), -1);
        if (!worker.killed && !lastWords.isEmpty())
            reason += QStringLiteral(" (") + lastWords + QLatin1Char(')');
        device.reason = reason;
        device.seconds = double(worker.clock.elapsed()) / 1000.0;
    }
    // Deferred deletion, since this runs inside a signal of that same process.
    worker.process->deleteLater();
    worker.process = nullptr;
    --m_active;
    emit DeviceChanged(int(index));
    // The freed slot goes to the next device, or the run finishes.
    StartNext();
}

void TProvisionRunner::Stop() {
    if (!m_running)
        return;
    // A second Stop during the stop kills the rest at once.
    if (m_stopping) {
        KillRemaining();
        return;
    }
    m_stopping = true;
    // The devices not started yet stay untouched.
    for (std::size_t i = m_next; i < m_devices.size(); ++i) {
        m_devices[i].result = TProvisionResult::Failed;
        m_devices[i].reason = Text("ProvisionNotStarted");
        emit DeviceChanged(int(i));
    }
    m_next = m_devices.size();
    for (const auto& worker : m_workers)
        if (worker->process)
            worker->process->closeWriteChannel();
    // Workers still running after stopGraceMs are killed by KillRemaining.
    m_grace->start(m_settings.stopGraceMs);
    StartNext(); // ends the run at once when no worker runs
}

void TProvisionRunner::KillRemaining() {
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        TWorker& worker = *m_workers[i];
        // A worker killed already keeps its first reason, such as garbled output.
        if (!worker.process || worker.killed)
            continue;
        worker.killed = true;
        worker.killReason = Text("ProvisionStoppedHard");
        worker.process->kill();
    }
}

QStringList TProvisionRunner::UnusedSerials() const {
    QStringList out;
    // Serials of value rows that no device of this run reported; empty without a values table.
    if (m_settings.values)
        for (const TDeviceValues& row : m_settings.values->Rows())
            if (!m_reported.count(row.serial))
                out << row.serial;
    return out;
}

int TProvisionRunner::Count(TProvisionResult result) const {
    return int(std::count_if(m_devices.begin(), m_devices.end(),
                             [result](const TProvisionDevice& d) { return d.result == result; }));
}

QString ProvisionStepText(const QString& step) {
    if (step == QLatin1String(P::kConnecting))
        return Text("ProvisionConnecting");
    if (step == QLatin1String(P::kReading))
        return Text("ProvisionReading");
    if (step == QLatin1String(P::kWriting))
        return Text("ProvisionWriting");
    if (step == QLatin1String(P::kVerifying))
        return Text("ProvisionVerifying");
    // An unknown or empty step shows as waiting.
    return Text("ProvisionWaiting");
}

QString ProvisionResultText(TProvisionResult result) {
    switch (result) {
    case TProvisionResult::Ok:
        return Text("ProvisionOk");
    case TProvisionResult::Failed:
        return Text("ProvisionFailed");
    case TProvisionResult::Skipped:
        return Text("ProvisionSkipped");
    case TProvisionResult::Running:
        return Text("ProvisionRunning");
    case TProvisionResult::Waiting:
        break;
    }
    return Text("ProvisionWaiting");
}

namespace {
// The prefix goes only when the text begins with it, letter case counting; any other text comes
// back unchanged.
QString WithoutPrefix(const QString& text, QLatin1String prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}
} // namespace

QString ProvisionModel(const QString& modelText) {
    // "Dev: N20D" gives "N20D".
    return WithoutPrefix(modelText, QLatin1String("Dev: "));
}

QString ProvisionVersion(const QString& versionText) {
    return WithoutPrefix(versionText, QLatin1String("Ver: "));
}

QString ProvisionChanged(const TProvisionDevice& device) {
    return device.changed >= 0 ? QString::number(device.changed) : QStringLiteral("-");
}

QString ProvisionOutcome(const TProvisionDevice& device) {
    // An Ok device with 3 changes that was verified reads as the Ok text, the changed text with 3
    // and the verified text. Any reason follows after ": ".
    QString text = ProvisionResultText(device.result);
    if (device.result == TProvisionResult::Ok)
        text += QStringLiteral(", ") + Text("ProvisionLineChanged").arg(ProvisionChanged(device)) +
                (device.verified ? QStringLiteral(", ") + Text("ProvisionLineVerified") : QString());
    if (!device.reason.isEmpty())
        text += QStringLiteral(": ") + device.reason;
    return text;
}
