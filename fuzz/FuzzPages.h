#pragma once
// The pages the fuzz targets hand their input to: the real pages and readers,
// never shown, with no host lookups (every name is unresolvable).

#include "Catalogue.h"

#include <QApplication>
#include <cstdlib>

// The pages live until the process ends and are never torn down: the font
// caches Qt fills while they are created are freed by no destructor that runs
// in time for the leak check at exit, which would otherwise blame the last input.
inline TCatalogue& FuzzPages() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static THeadlessPages* pages = new THeadlessPages;
    static TCatalogue* catalogue = new TCatalogue(
        pages->Controls(),
        // Texts with places for their arguments, as the language file's have.
        {[](const QString& key) { return key + QStringLiteral(" %1 %2"); }, {}, {},
         [](const QString&) { return QStringLiteral("0"); }},
        app);
    return *catalogue;
}

// A property of the input that must hold: its failure is a finding.
inline void FuzzCheck(bool condition) {
    if (!condition)
        std::abort();
}

// Fontconfig keeps a few blocks of its own configuration past the end of the
// process; they are no fault of the code under test.
#define NCONFIG_FUZZ_IGNORE_FONTCONFIG_LEAKS                                                                          \
    extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
