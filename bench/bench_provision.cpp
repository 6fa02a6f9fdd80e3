// Provisioning N devices at once against one alone: nconfig-cli provision (the
// built one beside this benchmark) with N nconfig-devsim devices on
// pseudo-terminals, each paced at 960 bytes/s (9600 baud), a template that
// changes the APN and a values file that gives each device its account number
// and name; every device is read, written and read back, and keeps its
// entries in an archive of its own folder.
// Counters:
//   devices       N
//   wall_ms       the whole run, nconfig-cli started to ended
//   vs_one        wall_ms / the wall_ms of N = 1 in the same process (goal for
//                 N = 16: under 1.15 on a 2-core machine)
//   cpu_ms_dev    CPU time (user + system) of nconfig-cli and its workers,
//                 per device (the devices' own emulators are not counted)
// The machine must be otherwise quiet: the devices' pacing and the workers
// share its cores.
#include "BenchCommon.h"
#include "DeviceEmulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>

namespace {

QString Tool(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString Serial(int i) {
    return QStringLiteral("B-%1").arg(i, 3, 10, QLatin1Char('0'));
}

// The template (a device's own settings with another APN) and a values file
// for the serials of 16 devices, written once.
void WriteFiles() {
    static bool written = false;
    if (written)
        return;
    written = true;
    DeviceEmulator device;
    QByteArray nst;
    for (int group = 0; group <= 7; ++group) {
        for (const TPacketData& item : device.group(group))
            if (item.Id != "012")
                nst += QByteArray::fromStdString(item.Id) +
                       (item.Id == "030" ? QByteArray("apn.bench") : QByteArray::fromStdString(item.Value)) + "\r\n";
        nst += "\r\n";
    }
    QFile templateFile(Folder().filePath(QStringLiteral("template.nst")));
    templateFile.open(QIODevice::WriteOnly);
    templateFile.write(nst);
    QFile values(Folder().filePath(QStringLiteral("values.csv")));
    values.open(QIODevice::WriteOnly);
    values.write("serial,010,100\r\n");
    for (int i = 0; i < 16; ++i)
        values.write(QStringLiteral("%1,%2,Site %3\r\n").arg(Serial(i)).arg(0x1A00 + i, 4, 16).arg(i).toUtf8());
}

double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double& OneDeviceMs() {
    static double ms = 0;
    return ms;
}

void ProvisionDevices(benchmark::State& state) {
    const int n = int(state.range(0));
    WriteFiles();
    double wallMs = 0;
    double cpuMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<QProcess>> devices;
        QStringList args{"provision", "--template", Folder().filePath(QStringLiteral("template.nst")), "--code",
                         "1234", "--vars", Folder().filePath(QStringLiteral("values.csv")), "--json"};
        for (int i = 0; i < n; ++i) {
            auto sim = std::make_unique<QProcess>();
            sim->start(Tool("nconfig-devsim"), {"--pace", "--serial", Serial(i)});
            if (!sim->waitForReadyRead(10000)) {
                state.SkipWithError("nconfig-devsim did not start");
                return;
            }
            args << "--port" << QString::fromUtf8(sim->readLine()).trimmed();
            devices.push_back(std::move(sim));
        }
        state.ResumeTiming();

        const double cpuBefore = ChildrenCpuMs();
        QElapsedTimer clock;
        clock.start();
        QProcess cli;
        cli.start(Tool("nconfig-cli"), args);
        const bool ended = cli.waitForFinished(120000);
        const double ms = clock.nsecsElapsed() / 1e6;
        // Reaped: nconfig-cli and, through it, its workers; the devices still run.
        const double cpu = ChildrenCpuMs() - cpuBefore;

        state.PauseTiming();
        int ok = 0;
        for (const QJsonValue& device : QJsonDocument::fromJson(cli.readAllStandardOutput()).array())
            ok += device.toObject().value(QStringLiteral("result")).toString() == QLatin1String("ok");
        for (auto& sim : devices) {
            sim->closeWriteChannel();
            if (!sim->waitForFinished(3000))
                sim->kill();
        }
        if (!ended || ok != n) {
            state.SkipWithError(("not every device ended ok: " + std::to_string(ok) + " of " + std::to_string(n) +
                                 " " + cli.readAllStandardError().toStdString())
                                    .c_str());
            return;
        }
        state.ResumeTiming();
        wallMs += ms;
        cpuMs += cpu;
        ++runs;
    }
    const double mean = wallMs / runs;
    if (n == 1)
        OneDeviceMs() = mean;
    state.counters["devices"] = n;
    state.counters["wall_ms"] = mean;
    if (OneDeviceMs() > 0)
        state.counters["vs_one"] = mean / OneDeviceMs();
    state.counters["cpu_ms_dev"] = cpuMs / runs / n;
}

} // namespace

BENCHMARK(ProvisionDevices)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // The tools keep their settings, and each device its archive entries, in
    // the benchmark's folder, not the user's.
    qputenv("NCONFIG_SETTINGS_DIR", Folder().path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", Folder().path().toLocal8Bit());
    qunsetenv("NCONFIG_ARCHIVE");
    return RunQtBenchmarks(argc, argv);
}
