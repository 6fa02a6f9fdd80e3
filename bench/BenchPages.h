#pragma once
// main() of the benchmarks that build the pages: widgets that are never shown,
// with preferences in a folder of their own so that no run touches the user's.

#include "N_Language.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// registerBenchmarks, if given, registers what needs the application first.
inline int RunPagesBenchmarks(int argc, char** argv, void (*registerBenchmarks)() = nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    SettingsStore::setFolder(settings.path());
    QApplication app(argc, argv);
    CreateTranslator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (registerBenchmarks)
        registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
