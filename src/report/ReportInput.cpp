#include "ReportInput.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "DeviceIdentity.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Report.h"

#include <QDir>

std::optional<TReportConfiguration> ReadReportFile(const QString& fileName, QString* error) {
    TReportConfiguration configuration;
    QString reason;
    bool holdsItems = false;
    if (TSettingsFile().LoadFromFile(fileName, configuration.Blocks, &reason))
        for (const TPacket& block : configuration.Blocks)
            holdsItems = holdsItems || !block.Items.empty();
    if (!holdsItems) {
        if (error)
            *error = Lookup(QStringLiteral("ErrorLoadSettings")) + QStringLiteral(" (") +
                     QDir::toNativeSeparators(fileName) +
                     (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QLatin1Char(')');
        return std::nullopt;
    }
    configuration.Source = ReportFileSource(fileName);
    return configuration;
}

std::optional<TReportConfiguration> ReadReportArchiveEntry(const std::optional<QString>& archive,
                                                           const QString& id, QString* error) {
    TArchiveError fault;
    const auto fail = [&] {
        if (error)
            *error = ArchiveFaultText(fault);
        return std::nullopt;
    };
    const std::optional<TArchiveLocation> location = ResolveArchive(archive, &fault);
    if (!location)
        return fail();
    TArchive store(*location);
    if (!store.Open(false, &fault))
        return fail();
    const std::optional<TArchiveEntry> entry = store.Entry(id, &fault);
    if (!entry)
        return fail();
    TReportConfiguration configuration;
    configuration.Blocks =
        TSettingsFile::Parse(entry->Configuration.constData(), std::size_t(entry->Configuration.size()));
    configuration.Device = entry->Device;
    configuration.Source = ReportArchiveSource(*entry);
    return configuration;
}

std::string ReportPagesVersion(const QString& version) {
    return version.isEmpty() ? kVersion127 : version.toStdString();
}

std::unique_ptr<THeadlessCatalogue> ReportPages(const TReportConfiguration& configuration,
                                                TCatalogueServices services) {
    auto pages = std::make_unique<THeadlessCatalogue>(configuration.Device.Model.toStdString(),
                                                      ReportPagesVersion(configuration.Device.Version),
                                                      std::move(services), true);
    pages->Open(configuration.Blocks);
    return pages;
}
