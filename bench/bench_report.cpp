// The commissioning report of a configuration, as nconfig-cli report makes it
// (goal: under 0.5 s).
//  - Report/<model>: from the blocks of a settings file to the PDF's bytes:
//    the pages of the device with the file opened onto them, the report made
//    from them, laid out and painted as a PDF.
//  - ReportWithChanges/<model>: the same with the section "Changes" against
//    another configuration (opened onto pages of its own and compared).
//  - PdfOnly/<model>: laying out and painting a report already made.
// Counters: pages of the PDF, kB its size.
#include "BenchPages.h"
#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "HeadlessCatalogue.h"
#include "N_Language.h"
#include "Report.h"
#include "ReportDocument.h"
#include "ReportInput.h"
#include "SavedSettings.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A device's configuration as a read and a Save leave it in a settings file.
TReportConfiguration Configuration(EmulatorFamily family, const std::string& apn = "internet") {
    const std::string model = DeviceEmulator::ModelText(family);
    const std::string version = DeviceEmulator::DefaultVersion(family);
    TReportConfiguration configuration;
    configuration.Blocks = SavedSettingsBlocks(family, {{"030", apn}, {"100", "Bench site"}});
    configuration.Device.Model = QString::fromStdString(model);
    configuration.Device.Version = QString::fromStdString(version);
    configuration.Device.Serial = QStringLiteral("000123456");
    configuration.Source = ReportFileSource(QStringLiteral("site.nst"));
    return configuration;
}

void Count(benchmark::State& state, int pages, const QByteArray& pdf) {
    state.counters["pages"] = pages;
    state.counters["kB"] = double(pdf.size()) / 1024.0;
}

void Report(benchmark::State& state, EmulatorFamily family, bool changes) {
    const TReportConfiguration configuration = Configuration(family);
    const TReportConfiguration before = Configuration(family, "before.apn");
    int pages = 0;
    QByteArray pdf;
    for (auto _ : state) {
        const std::unique_ptr<THeadlessCatalogue> shown = ReportPages(configuration, NoNetworkServices());
        TReport report =
            MakeReport(shown->Catalogue(), configuration.Device, configuration.Source, false, true);
        if (changes)
            AddReportChanges(report, shown->Catalogue(), before.Blocks, before.Source);
        pdf = ReportPdf(report, &pages);
        benchmark::DoNotOptimize(pdf.data());
    }
    Count(state, pages, pdf);
}

void PdfOnly(benchmark::State& state, EmulatorFamily family) {
    const TReportConfiguration configuration = Configuration(family);
    const std::unique_ptr<THeadlessCatalogue> shown = ReportPages(configuration, NoNetworkServices());
    const TReport report = MakeReport(shown->Catalogue(), configuration.Device, configuration.Source, false, true);
    int pages = 0;
    QByteArray pdf;
    for (auto _ : state) {
        pdf = ReportPdf(report, &pages);
        benchmark::DoNotOptimize(pdf.data());
    }
    Count(state, pages, pdf);
}

void Register() {
    for (EmulatorFamily family : {EmulatorFamily::N20D, EmulatorFamily::N05, EmulatorFamily::N3}) {
        const std::string model = DeviceEmulator::ModelText(family).substr(5);
        benchmark::RegisterBenchmark(("Report/" + model).c_str(), Report, family, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ReportWithChanges/" + model).c_str(), Report, family, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PdfOnly/" + model).c_str(), PdfOnly, family)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunPagesBenchmarks(argc, argv, Register);
}
