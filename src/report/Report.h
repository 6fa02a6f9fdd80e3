#pragma once
// The commissioning report: one configuration as the installer hands it to the
// customer and the monitoring station, in the language in force.
//
// Its settings are the pages' own (TSettingsDisplay): every page and group the
// pages show for the device, each shown setting with its caption and value as
// displayed, the names tables and the special event codes as tables. What the
// report adds is only the frame: title, the device's identity, where the
// configuration came from, when and by whom the report was made, and
// optionally the changes against another configuration, as the compare window
// lists them.

#include "ArchiveTypes.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"

#include <QDateTime>
#include <QString>
#include <vector>

class TCatalogue;

// What the report is compared with, and what differs.
struct TReportChanges {
    QString Against; // the other configuration, as a source names it
    std::vector<TShownDifference> Differences;
};

struct TReport {
    TDeviceIdentity Device; // texts as the device sent them ("Dev: N20D"); empty where not known
    QString Source;         // where the configuration came from, as a sentence
    QDateTime CreatedAt;    // local time
    QString Operator;
    bool SecretsShown = false;
    std::vector<TShownPage> Pages;
    bool Compared = false;
    TReportChanges Changes;
};

// A report of the configuration on these pages. The device's identity is the
// caller's (the status bar, an archive entry, the command line); the account
// is the pages'. Made now, by the archive's operator. A configuration that
// does not hold the device's access code (a settings file, an archive entry:
// `fromFile`) shows none; the pages would show their default.
TReport MakeReport(const TCatalogue& pages, TDeviceIdentity device, const QString& source, bool showSecrets,
                   bool fromFile);

// Adds the section "Changes": the settings in which the pages differ from
// another configuration (the blocks of a settings file or an archive entry)
// opened onto pages like them, as the compare window lists them.
void AddReportChanges(TReport& report, const TCatalogue& pages, const TPacketArray& other,
                      const QString& against);

// The texts the report shows for a source, translated.
// "site.nst" (its name, without the folder).
QString ReportFileSource(const QString& fileName);
// "archive entry 1a2b3c4d (Read on 2026-03-04 14:22 by anna)", the operation
// in the language in force.
QString ReportArchiveSource(const TArchiveEntry& entry);

// The version of the tool that makes reports, and its name, for the footer.
QString ReportToolName();
QString ReportToolVersion();

// Dates in the report's language ("4 March 2026 14:22", "4. März 2026 14:22").
QString ReportDateTime(const QDateTime& time);
