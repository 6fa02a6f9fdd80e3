/*
 * Turns a settings file or an archive entry into a TReportConfiguration holding its blocks, a
 * device identity and a source sentence, and then opens those blocks on headless pages for the
 * device's model and version. A read that fails returns nullopt and, when an error string is
 * given, a translated message. A file read leaves the device identity at its default, so its pages
 * are made from an empty model and the fallback version.
 */
#include "ReportInput.h"

#include "Archive.h"
#include "ArchiveSettings.h"
#include "DeviceIdentity.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "Report.h"
#include "SettingsFileFlow.h"

#include <QDir>

std::optional<TReportConfiguration> ReadReportFile(const QString& fileName, QString* error) {
    TSettingsFileRead read = ReadSettingsFile(fileName);
    if (!read.Ok()) {
        // Without an error string, the failure is returned with no message built.
        if (!error)
            return std::nullopt;
        // "not a settings file" names the file itself; a file that could not be
        // read is named after the message, with the reason.
        const auto lookup = [](const QString& key) { return Lookup(key); };
        if (read.ErrorKey == QLatin1String("NotASettingsFile"))
            *error = SettingsFileReadMessage(read, fileName, lookup);
        else
            *error = Lookup(read.ErrorKey) + QStringLiteral(" (") + QDir::toNativeSeparators(fileName) +
                     (read.Reason.isEmpty() ? QString() : QStringLiteral(": ") + read.Reason) + QLatin1Char(')');
        return std::nullopt;
    }
    TReportConfiguration configuration;
    configuration.Blocks = std::move(read.Blocks);
    configuration.Source = ReportFileSource(fileName);
    return configuration;
}

std::optional<TReportConfiguration> ReadReportArchiveEntry(const std::optional<QString>& archive,
                                                           const QString& id, QString* error) {
    TArchiveError fault;
    // Every step stores its failure in fault, so this single lambda reports whichever step failed.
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
    // The entry's stored configuration is parsed as the blocks of a settings file; the device
    // identity comes from the entry, not from those blocks.
    configuration.Blocks =
        TSettingsFile::Parse(entry->Configuration.constData(), std::size_t(entry->Configuration.size()));
    configuration.Device = entry->Device;
    configuration.Source = ReportArchiveSource(*entry);
    return configuration;
}

std::string ReportPagesVersion(const QString& version) {
    // A device without a known version is opened as kVersion127.
    return version.isEmpty() ? kVersion127 : version.toStdString();
}

std::unique_ptr<THeadlessCatalogue> ReportPages(const TReportConfiguration& configuration,
                                                TCatalogueServices services) {
    auto pages = std::make_unique<THeadlessCatalogue>(configuration.Device.Model.toStdString(),
                                                      ReportPagesVersion(configuration.Device.Version),
                                                      std::move(services), true);
    // The pages are made for the device first and only then receive the blocks.
    pages->Open(configuration.Blocks);
    return pages;
}
