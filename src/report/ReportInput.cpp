#include "ReportInput.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "DeviceIdentity.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Report.h"

#include <QDir>
#include <algorithm>

std::optional<TReportConfiguration> ReadReportFile(const QString& fileName, QString* error) {
    TReportConfiguration configuration;
    QString reason;
    // Reading never fails on the bytes: any text gives lines, hence "items".
    // A file is taken for settings when one of them has an id a device
    // stores (three digits), so that a letter or a picture is refused rather
    // than reported as a configuration with every setting empty.
    const auto isSetting = [](const TPacketData& item) {
        return item.Id.size() == 3 &&
               std::all_of(item.Id.begin(), item.Id.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool holdsItems = false;
    if (TSettingsFile().LoadFromFile(fileName, configuration.Blocks, &reason))
        for (const TPacket& block : configuration.Blocks)
            holdsItems = holdsItems || std::any_of(block.Items.begin(), block.Items.end(), isSetting);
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
