// The shared archive on PostgreSQL: a private server on loopback (fsync on, as
// a real one), a generated archive of 10,000 devices and 200,000 entries
// (20,000 distinct configurations of about 4 KB), then
// - recording one entry on an open connection (goal: median under 20 ms),
// - recording one entry as a command does: connect, record, disconnect,
// - devices --search over all of it (goal: under 50 ms).
// Medians over single runs (repetitions of one iteration each).
//
//   build-bench/bin/bench_archive_postgres

#include "Archive.h"
#include "ArchiveLocation.h"
#include "PgCluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// With these counts each device gets 20 entries (200,000 / 10,000) and each configuration is
// shared by 10 entries (200,000 / 20,000), because Generate assigns entry i the serial 1 + i %
// kDevices and the configuration 1 + i % kConfigurations.
constexpr int kDevices = 10000;
constexpr int kEntries = 200000;
constexpr int kConfigurations = 20000;

// Set by main to its own locals before any benchmark runs; g_archive is reset at the end of main
// so its connection closes while the server still runs.
TPgCluster* g_cluster = nullptr;
QTemporaryDir* g_folder = nullptr;
std::unique_ptr<TArchive> g_archive;

// .value() throws std::bad_optional_access if the cluster's URL does not parse; the spool file is
// placed in the run's temporary folder.
TArchiveLocation Location() {
    TArchiveLocation location = ParseArchiveUrl(g_cluster->Url(QStringLiteral("bench"))).value();
    location.SpoolPath = g_folder->filePath(QStringLiteral("spool.sqlite"));
    return location;
}

// The archive filled on the server itself: far faster than 200,000 round trips.
bool Generate() {
    QElapsedTimer clock;
    clock.start();
    // The archive is opened once with true, and closed at the end of the block, before the INSERT
    // statements below, which need its nconfig_* tables to exist.
    if (!g_cluster->CreateDatabase(QStringLiteral("bench")))
        return false;
    {
        TArchive archive(Location());
        TArchiveError error;
        if (!archive.Open(true, &error)) {
            std::fprintf(stderr, "open: %s\n", qPrintable(error.Detail));
            return false;
        }
    }
    // SQL text that turns a number (%1) into bytes: its md5 text plus CRLF, repeated 120 times,
    // gives 34 × 120 = 4080 bytes. The same number always gives the same bytes, so an entry's
    // sha256 matches one stored configuration.
    const QString configuration = QStringLiteral("convert_to(repeat(md5((%1)::text) || E'\\r\\n', 120), 'UTF8')");
    // Eight-digit serials in 1..kDevices, matching the device rows made by lpad(i::text, 8, '0'):
    // i = 10000 gives '00000001', i = 1 gives '00000002'.
    const QString serial = QStringLiteral("lpad((1 + i % %1)::text, 8, '0')").arg(kDevices);
    // The order matters: devices first, then configurations and entries, then identities taken
    // from the distinct entries, and VACUUM ANALYZE last so the planner's statistics cover the
    // filled tables before searches are timed.
    const bool ok = g_cluster->Exec(
        QStringLiteral("bench"),
        {QStringLiteral("INSERT INTO nconfig_device (serial) SELECT lpad(i::text, 8, '0')"
                        " FROM generate_series(1, %1) i")
             .arg(kDevices),
         QStringLiteral("INSERT INTO nconfig_configuration (sha256, size, bytes)"
                        " SELECT encode(sha256(b), 'hex'), length(b), b FROM"
                        " (SELECT %1 AS b FROM generate_series(1, %2) i) c")
             .arg(configuration.arg(QStringLiteral("i")))
             .arg(kConfigurations),
         QStringLiteral("INSERT INTO nconfig_entry (id, serial, model, version, imei, account, taken_at, operation,"
                        " operator, machine, tool_version, sha256)"
                        " SELECT gen_random_uuid()::text, %1, 'Dev: N20D', 'Ver: 1.27',"
                        " '3569380' || lpad((1 + i % %2)::text, 8, '0'), upper(to_hex(4096 + i % 40000)),"
                        " now() - make_interval(mins => i), (ARRAY['read','write','restore','backup','import'])[1 + i % 5],"
                        " 'technician ' || (i % 12), 'laptop-' || (i % 7), '1.12.2',"
                        " encode(sha256(%3), 'hex')"
                        " FROM generate_series(1, %4) i")
             .arg(serial)
             .arg(kDevices)
             .arg(configuration.arg(QStringLiteral("1 + i % %1").arg(kConfigurations)))
             .arg(kEntries),
         QStringLiteral("INSERT INTO nconfig_device_identity (serial, model, imei, account)"
                        " SELECT DISTINCT serial, model, imei, account FROM nconfig_entry ON CONFLICT DO NOTHING"),
         QStringLiteral("VACUUM ANALYZE")});
    if (!ok)
        std::fprintf(stderr, "generate: %s\n", qPrintable(g_cluster->Error()));
    else
        std::printf("generated %d devices, %d entries, %d configurations in %.1f s\n", kDevices, kEntries,
                    kConfigurations, double(clock.elapsed()) / 1000.0);
    return ok;
}

// Each n gives its own configuration of about 4 KB ("010", n, CRLF, 4000 × 'x'), stored as a new
// one, on an existing device: n = 1 gives serial "00000002".
TArchiveEntry NewEntry(int n) {
    const QByteArray bytes = QByteArray("010") + QByteArray::number(n) + "\r\n" + QByteArray(4000, 'x');
    const TDeviceIdentity device{QStringLiteral("%1").arg(1 + n % kDevices, 8, 10, QLatin1Char('0')),
                                 QStringLiteral("Dev: N20D"), QStringLiteral("Ver: 1.27"),
                                 QStringLiteral("356938035643809"), QStringLiteral("1234")};
    return MakeArchiveEntry(TArchiveOperation::Read, device, bytes, QStringLiteral("bench"), QStringLiteral("pc"));
}

void BM_PgRecordEntry(benchmark::State& state) {
    // Static, so entries stay distinct across all 200 repetitions.
    static int n = 0;
    for (auto _ : state) {
        const TArchiveEntry entry = NewEntry(++n);
        QElapsedTimer clock;
        clock.start();
        TArchiveError error;
        if (!g_archive->Record(entry, &error))
            state.SkipWithError(qPrintable(error.Detail));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
// One iteration per repetition and manual time, so each sample is a single Record call; building
// the entry is not counted.
BENCHMARK(BM_PgRecordEntry)->UseManualTime()->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_PgConnectRecordDisconnect(benchmark::State& state) {
    // Starts far above BM_PgRecordEntry's numbers so its configurations differ from the ones that
    // benchmark stored.
    static int n = 1000000;
    for (auto _ : state) {
        const TArchiveEntry entry = NewEntry(++n);
        QElapsedTimer clock;
        clock.start();
        {
            // A fresh TArchive is built, records without an explicit Open and is destroyed, all
            // inside the timed interval.
            TArchive archive(Location());
            TArchiveError error;
            if (!archive.Record(entry, &error))
                state.SkipWithError(qPrintable(error.Detail));
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PgConnectRecordDisconnect)->UseManualTime()->Iterations(1)->Repetitions(50)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_PgSearchDevices(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        TArchiveError error;
        // Search text that matches part of many eight-digit serials; the count from the last
        // iteration is reported.
        found = g_archive->Devices(QStringLiteral("0123"), -1, 0, &error).size();
        if (error.IsSet())
            state.SkipWithError(qPrintable(error.Detail));
    }
    state.counters["devices_found"] = double(found);
}
// No manual time here: the library times the whole loop body.
BENCHMARK(BM_PgSearchDevices)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TPgCluster cluster;
    QTemporaryDir folder;
    g_cluster = &cluster;
    g_folder = &folder;
    // On failure the benchmarks never run.
    if (!cluster.Start({true})) {
        std::fprintf(stderr, "bench_archive_postgres: %s\n", qPrintable(cluster.Error()));
        return 1;
    }
    // Set after the server starts and before Generate or any archive connects; PostgreSQL client
    // connections read the password from PGPASSWORD.
    qputenv("PGPASSWORD", TPgCluster::kPassword);
    if (!Generate())
        return 1;
    // Opened with false: Generate has already made the tables.
    g_archive = std::make_unique<TArchive>(Location());
    TArchiveError error;
    if (!g_archive->Open(false, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error.Detail));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the archive before cluster and folder are destroyed; otherwise the global would
    // outlive them.
    g_archive.reset();
    return 0;
}
