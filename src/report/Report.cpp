/*
 * Builds the TReport that the report document lays out. MakeReport fills the frame and takes the
 * shown pages from a TSettingsDisplay over the catalogue. AddReportChanges then fills the changes
 * section by opening another configuration on a headless copy of the same pages and comparing the
 * two. AddReportChanges reads SecretsShown, which MakeReport sets, so it belongs on a report that
 * MakeReport made. The other functions give the translated texts for the report's source, its
 * footer and its dates.
 */
#include "Report.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "HeadlessCatalogue.h"
#include "N_Language.h"
#include "N_SettingsFile.h"

#include <QFileInfo>

TReport MakeReport(const TCatalogue& pages, TDeviceIdentity device, const QString& source, bool showSecrets,
                   bool fromFile) {
    TReport report;
    // One display serves both the account (item "010") and the pages, so both are read with the
    // same showSecrets.
    const TSettingsDisplay display(pages, showSecrets);
    // The account is the configuration's, as its page shows it.
    device.Account = display.Item("010").Value;
    report.Device = std::move(device);
    report.Source = source;
    report.CreatedAt = QDateTime::currentDateTime();
    report.Operator = ArchiveOperator();
    report.SecretsShown = showSecrets;
    report.Pages = display.Pages();
    // The access code settings are removed from every group, and then any group left with neither
    // settings nor tables is dropped; a page stays even when none of its groups remain.
    if (fromFile)
        for (TShownPage& page : report.Pages) {
            for (TShownGroup& group : page.Groups)
                std::erase_if(group.Settings,
                              [](const TShownSetting& s) { return s.Id == TSettingsFile::kAccessCodeId; });
            std::erase_if(page.Groups,
                          [](const TShownGroup& g) { return g.Settings.empty() && g.Tables.empty(); });
        }
    return report;
}

void AddReportChanges(TReport& report, const TCatalogue& pages, const TPacketArray& other,
                      const QString& against) {
    report.Compared = true;
    report.Changes.Against = against;
    // Both configurations as pages of the same device hold them: what the
    // pages cannot hold of either (a list a file does not carry, another
    // model's settings) is no change made on this visit.
    THeadlessCatalogue opened(pages);
    opened.Open(other);
    // The pages are compared with the other configuration as it would be saved, and the
    // differences are shown with the report's SecretsShown, which MakeReport set.
    report.Changes.Differences =
        ShowDifferences(ComparePagesWithFile(pages, PagesAsSaved(opened.Catalogue())), pages,
                        opened.Catalogue(), report.SecretsShown);
}

QString ReportFileSource(const QString& fileName) {
    return Lookup(QStringLiteral("ReportSourceFile")).arg(QFileInfo(fileName).fileName());
}

QString ReportArchiveSource(const TArchiveEntry& entry) {
    return Lookup(QStringLiteral("ReportSourceArchive"))
        .arg(entry.Id.left(TArchive::kMinIdPrefix), ArchiveOperationText(entry.Operation),
             ReportDateTime(entry.TakenAt.toLocalTime()), entry.Operator);
}

QString ReportToolName() {
    return QStringLiteral("Nconfig");
}

QString ReportToolVersion() {
    return QStringLiteral(NCONFIG_VERSION);
}

QString ReportDateTime(const QDateTime& time) {
    return time.toString(Lookup(QStringLiteral("ReportDateFormat")));
}
