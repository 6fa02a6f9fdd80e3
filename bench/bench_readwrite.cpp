// The read and the write of a whole configuration through the main window.
//  - CatalogueWork: what the pages do with a read once its last reply has
//    arrived: every packet through the reply dispatcher to the readers, the
//    access level with its section tree, the protocol's fields. Median over
//    repetitions, per family.
//  - LastByteToPages: the same measured in a real read of the window from the
//    in-process demo device: from the delivery of the last reply batch to the
//    end of the Read command (closing acknowledge, delivery, pages, wait window).
//  - Paced read and write: Read and Write of the window against the emulated
//    device on a pseudo-terminal paced at 960 bytes/s (9600 baud), next to the
//    time their bytes alone need on such a line. Counters:
//      bytes    bytes on the line, both directions
//      line_ms  the time those bytes need at 960 bytes/s (the read's closing
//               acknowledge, which is not awaited, left out)
//      ms       the command as measured, click to return
//      ratio    ms / line_ms
#include "BenchPages.h"
#include "Catalogue.h"
#include "ComPort.h"
#include "ComPortPty.h"
#include "ConfigurationFlow.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "LoginState.h"
#include "Main.h"
#include "N_Common.h"
#include "N_Language.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "Prompts.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Questions answered Yes (unsaved edits discarded), messages counted: nothing is shown.
class QuietPrompts final : public IPrompts {
public:
    int messages = 0;
    void message(QWidget*, const QString&) override { ++messages; }
    void error(QWidget*, const QString&) override { ++messages; }
    bool confirm(QWidget*, const QString&, TAnswer) override { return true; }
    bool systemYesNo(QWidget*, const QString&, const QString&, TAnswer) override { return true; }
    TKeepChanges saveDiscardCancel(QWidget*, const QString&) override { return TKeepChanges::Discard; }
    int exec(QDialog&) override { return QDialog::Rejected; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2),
                     samples.end());
    return samples[samples.size() / 2];
}

// The replies of a whole read of the device, as the link hands them over.
TPacketArray ReadReplies(const DeviceEmulator& device) {
    TPacketArray packets;
    for (int g = 0; g <= 9; ++g)
        if (!device.group(g).empty())
            packets.push_back(TPacket{0, 0, 0, 0, "F3", device.group(g)});
    for (std::size_t i = 0; i < packets.size(); ++i) {
        packets[i].PacketCount = static_cast<std::uint8_t>(packets.size());
        packets[i].PacketNumber = static_cast<std::uint8_t>(i + 1);
    }
    return packets;
}

// The window remembers the device's code: no question before a read.
void Remember(TMainFormFrm& window) {
    if (!window.MainTbs->SaveAccessCodeChk()->isChecked())
        window.MainTbs->SaveAccessCodeChk()->click();
    window.Login().SetAccessCode(DeviceEmulator::kDefaultAccessCode);
}

void CatalogueWork(benchmark::State& state) {
    const auto family = static_cast<EmulatorFamily>(state.range(0));
    QuietPrompts prompts;
    SetPrompts(&prompts);
    DeviceEmulator device(family);
    TMainFormFrm window;
    TCatalogue& catalogue = *window.Catalogue();
    TConfigurationFlow& flow = *window.Flow();
    // The status query before any read: the model and version are known.
    catalogue.DispatchReply("F1", {{"000", device.modelText()},
                                   {"001", device.serial()},
                                   {"002", device.version()},
                                   {"003", device.imei()}});
    const TPacketArray replies = ReadReplies(device);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const TPacket& packet : replies)
            catalogue.DispatchReply(packet);
        // What the read does after the delivery.
        flow.SetAccessLevel(flow.AccessLevelRule());
        flow.SetSettingsRead(true);
        catalogue.ProtocolCmbChange();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["packets"] = static_cast<double>(replies.size());
    state.counters["median_ms"] = Median(samples);
    SetPrompts(nullptr);
}

void LastByteToPages(benchmark::State& state) {
    QuietPrompts prompts;
    SetPrompts(&prompts);
    DeviceEmulator device(EmulatorFamily::N20D);
    TMainFormFrm window;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBatchNs = 0;
    window.MainComPort()->SetDemoFactory([&] {
        auto* transport = new EmulatorTransport(&device);
        QObject::connect(transport, &EmulatorTransport::batchDelivered,
                         [&](const TByteArray&) { lastBatchNs = clock.nsecsElapsed(); });
        return std::unique_ptr<ITransport>(transport);
    });
    window.MainComPort()->SetPortName(kDemoPortName);
    Remember(window);
    window.ConnectDisconnectBtn->click();
    if (!window.Connected()) {
        state.SkipWithError("the demo device did not connect");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        window.ReadBtn->click();
        samples.push_back((clock.nsecsElapsed() - lastBatchNs) / 1e6);
        if (!window.Login().SettingsRead() || prompts.messages) {
            state.SkipWithError("the read failed");
            return;
        }
    }
    state.counters["median_ms"] = Median(samples);
    SetPrompts(nullptr);
}

// Read (range 0) or Write (range 1) through the window over a paced pseudo-terminal.
void PacedCommand(benchmark::State& state) {
    const bool write = state.range(0) == 1;
    QuietPrompts prompts;
    SetPrompts(&prompts);
    DeviceEmulator device(EmulatorFamily::N20D);
    TPtyEmulatorServer server(device);
    QString error;
    if (!server.Open(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    server.SetPace(TPtyEmulatorServer::kBytesPerSecond9600);
    TMainFormFrm window;
    window.MainComPort()->SetPortName(server.PortPath());
    Remember(window);
    window.ConnectDisconnectBtn->click();
    if (!window.Connected()) {
        state.SkipWithError("the pseudo-terminal did not connect");
        return;
    }
    window.ReadBtn->click(); // a write needs a read
    QPushButton* button = write ? window.WriteBtn : window.ReadBtn;
    const auto settle = [] {
        // The read's closing acknowledge crosses the line after the command has returned.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settle();
    qint64 bytes = 0;
    double ms = 0;
    int runs = 0;
    for (auto _ : state) {
        const qint64 before = server.BytesIn() + server.BytesOut();
        QElapsedTimer clock;
        clock.start();
        button->click();
        ms += clock.nsecsElapsed() / 1e6;
        settle();
        bytes = server.BytesIn() + server.BytesOut() - before;
        ++runs;
        if (prompts.messages) {
            state.SkipWithError("the command failed");
            return;
        }
    }
    // The read does not wait for its closing acknowledge (and the 0x00 after it).
    const qint64 notAwaited = write ? 0 : static_cast<qint64>(BuildAcknowledge(1, 1).size()) + 1;
    const double lineMs = (bytes - notAwaited) * 1000.0 / TPtyEmulatorServer::kBytesPerSecond9600;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["line_ms"] = lineMs;
    state.counters["ms"] = ms / runs;
    state.counters["ratio"] = (ms / runs) / lineMs;
    SetPrompts(nullptr);
}

} // namespace

BENCHMARK(CatalogueWork)
    ->Arg(static_cast<int>(EmulatorFamily::N20D))
    ->Name("CatalogueWork/N20D")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(CatalogueWork)
    ->Arg(static_cast<int>(EmulatorFamily::N05))
    ->Name("CatalogueWork/N05")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(CatalogueWork)
    ->Arg(static_cast<int>(EmulatorFamily::N3))
    ->Name("CatalogueWork/N3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(LastByteToPages)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(PacedCommand)->Arg(0)->Name("PacedRead/960")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PacedCommand)->Arg(1)->Name("PacedWrite/960")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    return RunPagesBenchmarks(argc, argv);
}
