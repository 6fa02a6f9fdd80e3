#include "ArchiveLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kDefaultFileName = QStringLiteral("archive.sqlite");
// The name the window gives itself: its data folder is the archive's.
const QString kProgramName = QStringLiteral("Nconfig");

std::optional<QString> given(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

std::optional<QString> ArchiveUrlFromEnvironment() {
    if (!qEnvironmentVariableIsSet(kArchiveEnvironmentVariable))
        return std::nullopt;
    return given(qEnvironmentVariable(kArchiveEnvironmentVariable));
}

QString DefaultArchivePath() {
    // The folder follows the program's name; nconfig-cli and the tests are
    // other programs, so the name is the window's while the folder is asked for.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(kProgramName);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setOrganizationName(organization);
    return QDir(folder).filePath(kDefaultFileName);
}

std::optional<TArchiveLocation> ParseArchiveUrl(const QString& text, TArchiveError* error) {
    const QString url = text.trimmed();
    TArchiveLocation location;
    location.Url = url;
    if (url.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        location.Kind = TArchiveLocation::TKind::Off;
        return location;
    }
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString path = url.mid(int(qstrlen("sqlite:")));
        // "sqlite:///var/lib/a.sqlite", as URLs are often written.
        if (path.startsWith(QLatin1String("///")))
            path = path.mid(2);
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
            location.Kind = TArchiveLocation::TKind::Sqlite;
            location.Path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            return location;
        }
    } else if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
               url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        location.Kind = TArchiveLocation::TKind::PostgreSql;
        return location;
    }
    if (error) {
        error->Fault = TArchiveFault::BadUrl;
        error->Where = url;
    }
    return std::nullopt;
}

std::optional<TArchiveLocation> ResolveArchiveLocation(const TArchiveSources& sources, TArchiveError* error) {
    for (const std::optional<QString>& source : {sources.CommandLine, sources.Environment, sources.Preference})
        if (const std::optional<QString> url = given(source))
            return ParseArchiveUrl(*url, error);
    TArchiveLocation location;
    location.Kind = TArchiveLocation::TKind::Sqlite;
    location.Path = DefaultArchivePath();
    location.Url = QStringLiteral("sqlite:") + location.Path;
    location.IsDefault = true;
    return location;
}
