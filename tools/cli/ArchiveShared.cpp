/*
 * Implements the archive init and sync commands on top of TArchive. Both first resolve the
 * optional URL through Location, which prints the fault and yields nothing when the archive cannot
 * be resolved or is switched off. Init then opens the archive and prints where it is and its
 * schema version. Sync delivers the waiting entries, reporting progress on stderr, and prints
 * either the number delivered or the fault and the number still waiting.
 */
#include "ArchiveShared.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "Cli.h"
#include "DeviceSession.h"
#include "N_Language.h"

#include <iostream>

namespace cli {

namespace {

std::optional<TArchiveLocation> Location(const std::optional<QString>& url) {
    TArchiveError error;
    std::optional<TArchiveLocation> location = ResolveArchive(url, &error);
    // A location that resolves but is switched off counts as a failure. The fault is set to Off so
    // the printed text gives that reason, and the location is dropped so each caller returns
    // Failed.
    if (location && location->Kind == TArchiveLocation::TKind::Off) {
        error.Fault = TArchiveFault::Off;
        location.reset();
    }
    if (!location)
        PrintError(ConsoleText(ArchiveFaultText(error)));
    return location;
}

} // namespace

int ArchiveInit(const std::optional<QString>& url) {
    const std::optional<TArchiveLocation> location = Location(url);
    if (!location)
        return Failed;
    TArchive archive(*location);
    TArchiveError error;
    if (!archive.Open(true, &error)) {
        PrintError(ConsoleText(ArchiveFaultText(error)));
        return Failed;
    }
    std::cout << ConsoleText(Lookup(QStringLiteral("ArchiveReady")).arg(archive.Where()).arg(archive.SchemaVersion()))
              << '\n';
    return Ok;
}

int ArchiveSync(const std::optional<QString>& url) {
    const std::optional<TArchiveLocation> location = Location(url);
    if (!location)
        return Failed;
    TArchive archive(*location);
    // A local archive has no spool to deliver, so sync reports that and still exits Ok.
    if (!archive.IsShared()) {
        std::cout << ConsoleText(Lookup(QStringLiteral("ArchiveNotShared")).arg(archive.Where())) << '\n';
        return Ok;
    }
    TArchive::TDelivery delivery;
    TArchiveError error;
    const bool done = archive.DeliverWaiting(&delivery, &error, [](const TArchive::TDelivery& progress) {
        // A long spool shows that it moves.
        if (progress.Waiting > 0)
            std::cerr << ConsoleText(Lookup(QStringLiteral("ArchiveDelivering"))
                                         .arg(progress.Delivered)
                                         .arg(progress.Delivered + progress.Waiting))
                      << '\n';
        return true;
    });
    // Delivery is filled in even on failure, so the fault and the count of entries still waiting
    // can both be printed.
    if (!done) {
        PrintError(ConsoleText(ArchiveFaultText(error)));
        PrintError(ConsoleText(Lookup(QStringLiteral("ArchiveStillWaiting")).arg(delivery.Waiting)));
        return Failed;
    }
    std::cout << ConsoleText(Lookup(QStringLiteral("ArchiveDelivered")).arg(delivery.Delivered).arg(archive.Where()))
              << '\n';
    return Ok;
}

} // namespace cli
