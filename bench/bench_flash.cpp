// A firmware update of a 256 KiB image (505 packets of 520 bytes) through the
// firmware update workflow, the data communication and the serial port component,
// over a pseudo-terminal with the emulated device: unpaced, and paced at 960
// bytes/s (9600 baud) next to the time its bytes alone need on such a line.
// Counters:
//   packets      firmware packets sent
//   bytes        bytes on the line, both directions, per update
//   line_ms      the time those bytes need at 9600 baud (10 bits per byte)
//   flash_ms     the update as measured, start request to the last accepted packet
//   ratio        flash_ms / line_ms: the overhead of the tool, the framing and the waits
//   peak_rss_mb  the process's peak resident memory after the run (tool and device)
// The peak memory of the tool alone: run nconfig-cli flash against nconfig-devsim
// under /usr/bin/time -v (see the firmware notes of the project).
#include "BenchCommon.h"
#include "ComPort.h"
#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "FirmwareUpdate.h"
#include "N_Common.h"
#include "N_Firmware.h"

#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <fstream>
#include <sys/resource.h>

namespace {

constexpr int kPackets = 505; // 262600 bytes: the first whole packet count of 256 KiB or more

// Writes the firmware file once per process.
std::string FirmwareFile() {
    static std::string path;
    if (!path.empty())
        return path;
    path = QDir::temp().filePath(QStringLiteral("N20D_bench_256k.prg")).toStdString();
    std::ofstream out(path, std::ios::binary);
    out << "01.0A\r\n";
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < kPackets * 520; ++i) {
        const unsigned b = unsigned(i * 37 + 11) & 0xFF;
        out << digits[b >> 4] << digits[b & 0x0F] << ' ';
    }
    out << "\r\n";
    return path;
}

// The update's host that shows nothing and counts what it was told.
class QuietHost final : public IFirmwareUpdateHost {
public:
    int progressReports = 0;
    bool written = false;
    QString DeviceModel() const override { return QStringLiteral("Dev: N20D"); }
    std::string AccessCode() const override { return DeviceEmulator::kDefaultAccessCode; }
    void ShowFirmwareFile(const QString&) override {}
    void SetStartEnabled(bool) override {}
    void SetBusy(bool) override {}
    void ShowProgress(const TFirmwareProgress&) override { ++progressReports; }
    bool WantBackup(const QString&) override { return false; }
    void ShowMessage(const QString&) override { written = true; }
    void ShowError(const QString&) override { written = false; }
};

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void Flash256K(benchmark::State& state) {
    const int pace = static_cast<int>(state.range(0));
    DeviceEmulator device(EmulatorFamily::N20D);
    TPtyEmulatorServer server(device);
    QString error;
    if (!server.Open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    server.SetPace(pace);
    QuietWindow window;
    TComPort port;
    port.SetPortName(server.PortPath());
    TDataCommunication comm(&port, nullptr, &window);
    comm.LinkMode = TLinkMode::Serial;
    if (!port.Open()) {
        state.SkipWithError(port.ErrorString().toStdString().c_str());
        return;
    }
    PacketTimeout = 10000;
    TFirmware firmware;
    QuietHost host;
    TFirmwareUpdate update(&comm, &firmware, &host);
    if (update.SelectFirmwareFile(QString::fromStdString(FirmwareFile())) !=
        TFirmwareUpdate::TChoice::Accepted) {
        state.SkipWithError("the benchmark file was refused");
        return;
    }

    qint64 bytes = 0;
    double measuredMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const qint64 before = server.BytesIn() + server.BytesOut();
        QElapsedTimer clock;
        clock.start();
        if (update.Start() != TFirmwareUpdate::TOutcome::Written || !host.written) {
            state.SkipWithError(("transfer failed: " + comm.StatusKey).c_str());
            return;
        }
        measuredMs += clock.nsecsElapsed() / 1e6;
        bytes = server.BytesIn() + server.BytesOut() - before;
        ++runs;
        // The device leaves its firmware mode on the next request.
        device.clearRequests();
    }
    const double lineMs = bytes * 1000.0 / TPtyEmulatorServer::kBytesPerSecond9600;
    state.counters["packets"] = firmware.PacketCount();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["line_ms"] = lineMs;
    state.counters["flash_ms"] = measuredMs / runs;
    state.counters["ratio"] = (measuredMs / runs) / lineMs;
    state.counters["peak_rss_mb"] = PeakRssMb();
}

} // namespace

BENCHMARK(Flash256K)
    ->Arg(0)
    ->Name("Flash256K/unpaced")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Flash256K)
    ->Arg(TPtyEmulatorServer::kBytesPerSecond9600)
    ->Name("Flash256K/paced960")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
