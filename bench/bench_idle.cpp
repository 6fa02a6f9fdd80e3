// Idle cost of the tool: the CPU time the whole process takes while the main
// window is shown and nothing happens, first not connected, then connected to
// the demo device. Nothing may poll: the figure should be near 0 %.
//
//   xvfb-run -a build-bench/bin/bench_idle              # 60 s each, on a real X server
//   build-bench/bin/bench_idle --seconds 10             # offscreen unless a platform is chosen

#include "ComPort.h"
#include "Main.h"
#include "N_About.h"
#include "PageMain.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

// User and system time of every thread of the process, in milliseconds.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs the event loop alone (no polling of our own) for ms milliseconds.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Measure(const char* what, int seconds) {
    RunEventLoop(2000); // what the last action started settles first
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuMs();
    RunEventLoop(seconds * 1000);
    const double cpu = CpuMs() - cpuBefore;
    const double wall = double(clock.elapsed());
    std::printf("idle, %s: %.1f ms CPU in %.1f s = %.3f %% of a core\n", what, cpu, wall / 1000.0,
                100.0 * cpu / wall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Never touch the user's preferences.
    QTemporaryDir settings;
    SettingsStore::setFolder(settings.path());

    TMainFormFrm window;
    CreateStartupAbout();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed\n");
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));

    Measure("not connected", seconds);

    window.MainTbs->ReadAfterConnectChk()->setChecked(false); // no access code prompt
    window.MainComPort()->SetPortName(kDemoPortName);
    window.ConnectDisconnectBtn->click();
    if (!window.Connected()) {
        std::fprintf(stderr, "could not connect to the demo device\n");
        return 1;
    }
    Measure("connected to the demo device", seconds);
    return 0;
}
