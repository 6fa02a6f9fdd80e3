// A whole read of a configuration over the remote link: the tool's TCP server and
// data communication on this thread, the emulated device connected over the
// loopback interface from a thread of its own, answering each request after its
// own reply time (the argument, in ms). Counters, over the reads:
//   exchanges        requests answered by the device per read (the read request and
//                    the acknowledges; the closing acknowledge is not answered)
//   read_ms          the read as the tool sees it (median)
//   device_ms        the device's own time in that read: from each request's arrival
//                    to the last byte of its reply written, summed (median)
//   overhead_ms      (read_ms - device_ms) / exchanges: what the tool, the sockets and
//                    the framing add to one exchange (median; worst_overhead_ms the
//                    largest of any read)
//   within_bound     share of the reads that took no more than device_ms plus 1 ms
//                    per exchange
#include "BenchCommon.h"
#include "DeviceEmulator.h"
#include "N_Common.h"
#include "TcpEmulatorClient.h"
#include "TcpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void processFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void FullReadOverTcp(benchmark::State& state) {
    const int replyDelay = static_cast<int>(state.range(0));
    QuietWindow window;
    TTcpServer server;
    server.SetListenAddress(QStringLiteral("127.0.0.1"));
    server.SetListenPort(0);
    std::size_t packets = 0;
    TDataCommunication comm(
        nullptr, [&](const TPacket&) { ++packets; }, &window, &server);
    comm.LinkMode = TLinkMode::Tcp;
    if (!server.Open()) {
        state.SkipWithError(server.ErrorString().toStdString().c_str());
        return;
    }

    // The device lives on its own thread, as a device in the field runs on its own.
    DeviceEmulator device(EmulatorFamily::N20D);
    QThread deviceThread;
    auto* client = new TTcpEmulatorClient(device);
    client->SetReplyDelay(replyDelay);
    client->moveToThread(&deviceThread);
    deviceThread.start();
    const quint16 port = server.ServerPort();
    QMetaObject::invokeMethod(client, [client, port] { client->Start(QStringLiteral("127.0.0.1"), port); });
    QElapsedTimer wait;
    wait.start();
    while (!server.HasPeer() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    PacketTimeout = 10000;
    if (!server.HasPeer() || !comm.ConnectRemote()) {
        state.SkipWithError("the device did not connect");
    } else {
        struct Sample {
            double readMs, deviceMs, exchanges;
            double overhead() const { return (readMs - deviceMs) / exchanges; }
        };
        std::vector<Sample> samples;
        for (auto _ : state) {
            processFor(10); // the previous read's closing acknowledge has arrived
            const qint64 repliesBefore = client->RepliesWritten();
            const qint64 deviceBefore = client->ReplyTimeUs();
            packets = 0;
            QElapsedTimer clock;
            clock.start();
            const bool ok = comm.ReadSettings(DeviceEmulator::kDefaultAccessCode, true, false);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (!ok || packets != 10) {
                state.SkipWithError(("read failed: " + comm.StatusKey).c_str());
                break;
            }
            state.PauseTiming();
            processFor(5); // the device's counters follow its last write
            samples.push_back({ms, static_cast<double>(client->ReplyTimeUs() - deviceBefore) / 1000.0,
                               static_cast<double>(client->RepliesWritten() - repliesBefore)});
            state.ResumeTiming();
        }
        if (!samples.empty()) {
            const auto median = [&](auto key) {
                std::vector<double> values;
                for (const Sample& sample : samples)
                    values.push_back(key(sample));
                std::sort(values.begin(), values.end());
                return values[values.size() / 2];
            };
            double worst = 0;
            int within = 0;
            for (const Sample& sample : samples) {
                worst = std::max(worst, sample.overhead());
                within += sample.readMs <= sample.deviceMs + sample.exchanges ? 1 : 0;
            }
            state.counters["exchanges"] = median([](const Sample& x) { return x.exchanges; });
            state.counters["read_ms"] = median([](const Sample& x) { return x.readMs; });
            state.counters["device_ms"] = median([](const Sample& x) { return x.deviceMs; });
            state.counters["overhead_ms"] = median([](const Sample& x) { return x.overhead(); });
            state.counters["worst_overhead_ms"] = worst;
            state.counters["within_bound"] =
                static_cast<double>(within) / static_cast<double>(samples.size());
        }
    }
    QMetaObject::invokeMethod(
        client,
        [client] {
            client->Stop();
            delete client;
        },
        Qt::BlockingQueuedConnection);
    deviceThread.quit();
    deviceThread.wait();
}

} // namespace

BENCHMARK(FullReadOverTcp)
    ->Arg(0)
    ->Arg(20)
    ->ArgName("device_reply_ms")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
