// The archive at the size of an installer company's years of work: 10,000
// devices and 200,000 entries (configurations of realistic size, every device
// holding a few distinct ones that its entries share, as repeated reads of an
// unchanged device do). Then:
//  - record: keeping one more entry, as a read or write does (median);
//  - search: the devices whose serial number, IMEI, account or model holds a
//    text, as "archive devices --search" finds them (median per search), and
//    the whole nconfig-cli command when it was built beside this benchmark;
//  - window: File > Archive... opened on it until it is shown (median);
//  - size: the file against the bytes of the configurations it holds.
//
//   build-bench/bin/bench_archive [--archive URL] [--devices N] [--entries M]
//
// Without --archive a temporary SQLite file is made and removed. With it, an
// archive that holds fewer entries is filled up first (a PostgreSQL database
// as well, once that kind of archive can be reached).

#include "Archive.h"
#include "ArchiveForm.h"
#include "ArchiveLocation.h"
#include "DeviceEmulator.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Prompts.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr EmulatorFamily kFamilies[] = {EmulatorFamily::N20D, EmulatorFamily::N20, EmulatorFamily::N05,
                                        EmulatorFamily::N20_3G, EmulatorFamily::NF20, EmulatorFamily::N3};
constexpr const char* kOperators[] = {"Anna Berg", "Ben Kruse", "Carla Jansen", "David Lind", "Eva Moser"};

struct Options {
    QString url;
    int devices = 10000;
    int entries = 200000;
};

// Milliseconds of processor time of the whole process: on a shared machine
// under load the wall time says more about the others than about this.
double CpuMs() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString Serial(int device) {
    return QStringLiteral("%1").arg(20000000 + device * 7, 9, 10, QLatin1Char('0'));
}

QString Imei(int device) {
    return QStringLiteral("3569380%1").arg(35600000 + device * 13, 8, 10, QLatin1Char('0'));
}

// The configurations of one family as its emulated device holds them, with
// the device's own account, names and APN: variant 0 as delivered, the
// others after a visit that changed something.
QByteArray Configuration(int device, int variant) {
    static std::vector<DeviceEmulator> devices;
    if (devices.empty())
        for (EmulatorFamily family : kFamilies)
            devices.emplace_back(family);
    const DeviceEmulator& base = devices[std::size_t(device) % devices.size()];
    TPacketArray packets;
    for (int group = 0; group <= 7; ++group) {
        TSettingsFile::NewPacket(packets);
        for (TPacketData item : base.group(group)) {
            if (item.Id == "010")
                item.Value = QStringLiteral("%1").arg((device * 31 + variant) % 0xFFFF, 4, 16, QLatin1Char('0')).toUpper().toStdString();
            else if (item.Id == "030" && variant % 2 == 1)
                item.Value = "internet.site" + std::to_string(variant);
            else if (item.Id == "100")
                item.Value = "Site " + std::to_string(device);
            packets.back().Items.push_back(item);
        }
    }
    return QByteArray::fromStdString(TSettingsFile::Format(packets));
}

TArchiveEntry Entry(int device, int number, QDateTime at) {
    const EmulatorFamily family = kFamilies[std::size_t(device) % std::size(kFamilies)];
    const DeviceEmulator emulator(family);
    // 2 to 4 distinct configurations per device, shared by its entries.
    const int variant = (number * 3 / 7) % (2 + device % 3);
    TDeviceIdentity identity{Serial(device), QString::fromStdString(emulator.modelText()),
                             QString::fromStdString(emulator.version()), Imei(device), QString()};
    const QByteArray configuration = Configuration(device, variant);
    TArchiveEntry entry = MakeArchiveEntry(TArchiveOperation(number % 4), identity, configuration,
                                           QString::fromLatin1(kOperators[(device + number) % 5]),
                                           QStringLiteral("van-%1").arg(device % 12));
    entry.Device.Account = QStringLiteral("%1").arg((device * 31 + variant) % 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
    entry.TakenAt = at;
    return entry;
}

bool Fill(TArchive& archive, const Options& options) {
    TArchiveError error;
    const auto figures = archive.Statistics(&error);
    if (!figures) {
        std::fprintf(stderr, "cannot read the archive: %s\n", qPrintable(error.Detail));
        return false;
    }
    if (figures->Entries >= options.entries)
        return true;
    QElapsedTimer clock;
    clock.start();
    const int perDevice = std::max(1, options.entries / options.devices);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3 * 365);
    std::vector<TArchiveEntry> batch;
    batch.reserve(std::size_t(options.entries));
    for (int n = 0; n < options.entries; ++n) {
        const int device = n % options.devices;
        const int number = n / options.devices;
        batch.push_back(Entry(device, number, start.addSecs(qint64(n) * 3 * 365 * 86400 / options.entries)));
        (void)perDevice;
    }
    // One transaction for the whole archive: generating is not what is measured.
    if (!archive.RecordMany(batch, &error)) {
        std::fprintf(stderr, "cannot fill the archive: %s\n", qPrintable(error.Detail));
        return false;
    }
    std::printf("generate: %d devices, %d entries in %.1f s\n", options.devices, options.entries,
                clock.elapsed() / 1000.0);
    return true;
}

void Record(TArchive& archive, const Options& options) {
    std::vector<double> times;
    std::vector<double> cpu;
    TArchiveError error;
    for (int i = 0; i < 200; ++i) {
        const int device = int(QRandomGenerator::global()->bounded(options.devices));
        const TArchiveEntry entry = Entry(device, 1000 + i, QDateTime::currentDateTimeUtc());
        QElapsedTimer clock;
        clock.start();
        const double started = CpuMs();
        if (!archive.Record(entry, &error)) {
            std::fprintf(stderr, "record failed: %s\n", qPrintable(error.Detail));
            return;
        }
        cpu.push_back(CpuMs() - started);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("record: one entry, median %.2f ms (%.2f ms of CPU; worst %.2f ms) over %zu (goal < 10 ms)\n",
                Median(times), Median(cpu), *std::max_element(times.begin(), times.end()), times.size());
}

void Search(TArchive& archive, const Options& options) {
    const std::vector<std::pair<QString, const char*>> searches{
        {Serial(options.devices / 2).mid(2, 6), "part of a serial number"},
        {Imei(options.devices / 3).right(7), "part of an IMEI"},
        {QStringLiteral("beef"), "an account"},
        {QStringLiteral("n05"), "a model (a sixth of the devices)"}};
    for (const auto& [text, what] : searches) {
        std::vector<double> times;
        std::vector<double> cpu;
        std::size_t found = 0;
        TArchiveError error;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer clock;
            clock.start();
            const double started = CpuMs();
            found = archive.Devices(text, -1, 0, &error).size();
            cpu.push_back(CpuMs() - started);
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("search: %-34s \"%s\": %zu devices, median %.1f ms (%.1f ms of CPU) (goal < 50 ms)\n",
                    what, qPrintable(text), found, Median(times), Median(cpu));
    }
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nconfig-cli"));
    if (!QFileInfo::exists(cli))
        return;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(cli, {"archive", "devices", "--search", searches[0].first, "--archive", archive.Location().Url});
        process.waitForFinished(60000);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("search: the whole command \"nconfig-cli archive devices --search %s\": median %.1f ms\n",
                qPrintable(searches[0].first), Median(times));
}

void Window(TArchive& archive) {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer clock;
        clock.start();
        TArchive opened(archive.Location());
        TArchiveError error;
        if (!opened.Open(false, &error))
            return;
        TArchiveFrm form(opened, {});
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return;
        QCoreApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (i == 0)
            std::printf("window: %d devices fetched for the first screen\n", form.DeviceRows());
    }
    std::printf("window: File > Archive... open and shown, median %.1f ms (goal < 200 ms)\n", Median(times));
}

void Size(TArchive& archive) {
    TArchiveError error;
    const auto figures = archive.Statistics(&error);
    if (!figures)
        return;
    std::printf("size: %lld entries of %lld devices hold %.1f MB of configurations, %lld distinct (%.1f MB)\n",
                figures->Entries, figures->Devices, figures->EntryBytes / 1e6, figures->Configurations,
                figures->StoredBytes / 1e6);
    if (archive.Location().Kind == TArchiveLocation::TKind::Sqlite) {
        // What stays on disk once the log of writes is folded into the file.
        QSqlQuery(archive.Database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 file = QFileInfo(archive.Location().Path).size() +
                            QFileInfo(archive.Location().Path + QStringLiteral("-wal")).size();
        std::printf("size: the file is %.1f MB: %.2f of the configurations' bytes, %.2f of the distinct ones\n",
                    file / 1e6, double(file) / double(figures->EntryBytes), double(file) / double(figures->StoredBytes));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    SettingsStore::setFolder(temporary.filePath(QStringLiteral("settings")));
    CreateTranslator();
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--archive") == 0)
            options.url = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--devices") == 0)
            options.devices = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--entries") == 0)
            options.entries = std::max(1, std::atoi(argv[i + 1]));
    }
    if (options.url.isEmpty())
        options.url = QStringLiteral("sqlite:") + temporary.filePath(QStringLiteral("archive.sqlite"));
    TArchiveError error;
    const std::optional<TArchiveLocation> location = ParseArchiveUrl(options.url, &error);
    if (!location) {
        std::fprintf(stderr, "not an archive URL: %s\n", qPrintable(options.url));
        return 2;
    }
    TArchive archive(*location);
    if (!archive.Open(true, &error)) {
        std::fprintf(stderr, "cannot open the archive %s (fault %d): %s\n", qPrintable(options.url),
                     int(error.Fault), qPrintable(error.Detail));
        return 1;
    }
    if (!Fill(archive, options))
        return 1;
    Record(archive, options);
    Search(archive, options);
    Window(archive);
    Size(archive);
    return 0;
}
