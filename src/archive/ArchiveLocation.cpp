/*
 * Turns an archive URL into a location and picks which source's URL counts. ResolveArchiveLocation
 * takes the first given source and hands it to ParseArchiveUrl, which sorts by scheme: "off", an
 * SQLite path made absolute, or a PostgreSQL URL taken apart by ParsePostgresUrl. Every message
 * names the URL with any password masked by WithoutPassword. Both a PostgreSQL spool and the
 * default SQLite file sit in Nconfig's data folder, which is found by briefly borrowing the
 * application's name.
 */
#include "ArchiveLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kDefaultFileName = QStringLiteral("archive.sqlite");
// The name the window gives itself: its data folder is the archive's.
const QString kProgramName = QStringLiteral("Nconfig");

// Blank or whitespace-only text counts as not given; otherwise the text comes back trimmed.
std::optional<QString> given(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// libpq's options a URL may carry: those of TLS, and the name the server
// shows for the connection. The values go into libpq's connection string
// unquoted, so they are plain words and paths without blanks.
const QStringList kPostgresOptions{QStringLiteral("sslmode"),     QStringLiteral("sslrootcert"),
                                   QStringLiteral("sslcert"),     QStringLiteral("sslkey"),
                                   QStringLiteral("sslcrl"),      QStringLiteral("application_name")};
const QStringList kSslModes{QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
                            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// At least one character, and none of whitespace, ';', quote, backslash or '='. An empty value
// fails, so "?sslmode=" is BadUrl.
bool PlainOptionValue(const QString& value) {
    static const QRegularExpression plain(QStringLiteral("^[^\\s;'\\\\=]+$"));
    return plain.match(value).hasMatch();
}

// The URL with its password (if any) hidden, for messages.
// Taken apart as text, so that a URL too broken for QUrl is masked as well.
QString WithoutPassword(const QString& given) {
    // Masks a password option in the query first: "?password=x" becomes "?password=***".
    static const QRegularExpression option(QStringLiteral("([?&]password=)[^&]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = QString(given).replace(option, QStringLiteral("\\1***"));
    const qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return text;
    const qsizetype authority = start + 3;
    qsizetype end = text.indexOf(QLatin1Char('/'), authority);
    if (end < 0)
        end = text.size();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < authority)
        return text;
    const qsizetype colon = text.indexOf(QLatin1Char(':'), authority);
    // A colon after the '@' is the port's, as in "user@host:5432", and the text is left as it is.
    if (colon < 0 || colon > at)
        return text;
    return text.left(colon + 1) + QStringLiteral("***") + text.mid(at);
}

bool ParsePostgresUrl(const QString& text, TArchiveLocation& location, TArchiveError* error) {
    const auto fail = [&](TArchiveFault fault) {
        if (error) {
            error->Fault = fault;
            error->Where = WithoutPassword(text);
            error->Detail.clear();
        }
        return false;
    };
    // Any change made by masking means a password was given, in the user part or the query.
    if (WithoutPassword(text) != text)
        return fail(TArchiveFault::PasswordInUrl);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return fail(TArchiveFault::BadUrl);
    location.Host = url.host();
    location.User = url.userName();
    // The path without its leading '/': "/db" gives "db", while "/a/b" or an empty path is
    // rejected below.
    location.Database = url.path().mid(1);
    if (location.Host.isEmpty() || location.Database.isEmpty() || location.Database.contains(QLatin1Char('/')) ||
        !url.fragment().isNull())
        return fail(TArchiveFault::BadUrl);
    // port() is -1 when no port is written; an explicit ":0" is refused here instead of being
    // taken as a port.
    if (url.port() == 0)
        return fail(TArchiveFault::BadUrl);
    // 5432 is PostgreSQL's default port, used when the URL gives none.
    location.Port = url.port(5432);
    const QUrlQuery query(url);
    // Each option is checked and appended in URL order; a key given twice is appended twice.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password"))
            return fail(TArchiveFault::PasswordInUrl);
        if (!kPostgresOptions.contains(key) || !PlainOptionValue(value) ||
            (key == QLatin1String("sslmode") && !kSslModes.contains(value)))
            return fail(TArchiveFault::BadUrl);
        location.Options.append({key, value});
    }
    location.Kind = TArchiveLocation::TKind::PostgreSql;
    location.SpoolPath = SpoolPathFor(location.Host, location.Port, location.Database);
    return true;
}

} // namespace

// Example: host "db-1", port 5432, database "main db" gives "spool/db-1_5432_main_db.sqlite"
// beside the default archive. Non-ASCII letters are replaced too.
QString SpoolPathFor(const QString& host, int port, const QString& database) {
    // A name any file system takes: what is not a letter, digit, dot or dash
    // becomes "_".
    QString name = QStringLiteral("%1_%2_%3").arg(host).arg(port).arg(database);
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return QDir(QFileInfo(DefaultArchivePath()).absolutePath()).filePath(QStringLiteral("spool/") + name +
                                                                        QStringLiteral(".sqlite"));
}

// A variable that is set but blank counts as not given.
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
    // "off" in any letter case; Url keeps the text for messages.
    if (url.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        location.Kind = TArchiveLocation::TKind::Off;
        return location;
    }
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        // "sqlite:" also matches in any case. What follows is the path, possibly relative to the
        // current folder.
        QString path = url.mid(int(qstrlen("sqlite:")));
        // "sqlite:///var/lib/a.sqlite", as URLs are often written.
        if (path.startsWith(QLatin1String("///")))
            path = path.mid(2);
        // Only "~" alone or "~/..." is expanded; "~user/..." stays a relative path.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        // An empty path or one ending in '/' names a folder, not a file, and falls through to
        // BadUrl.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
            location.Kind = TArchiveLocation::TKind::Sqlite;
            location.Path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            return location;
        }
    } else if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
               url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        // ParsePostgresUrl has already filled the error with its own fault and the masked URL.
        if (ParsePostgresUrl(url, location, error))
            return location;
        return std::nullopt;
    }
    if (error) {
        error->Fault = TArchiveFault::BadUrl;
        error->Where = url;
    }
    return std::nullopt;
}

std::optional<TArchiveLocation> ResolveArchiveLocation(const TArchiveSources& sources, TArchiveError* error) {
    // The first source with non-blank text decides: when its URL is broken, the result is nothing
    // and later sources are not tried.
    for (const std::optional<QString>& source : {sources.CommandLine, sources.Environment, sources.Preference})
        if (const std::optional<QString> url = given(source))
            return ParseArchiveUrl(*url, error);
    TArchiveLocation location;
    location.Kind = TArchiveLocation::TKind::Sqlite;
    location.Path = DefaultArchivePath();
    // A URL built from the path, so that messages read as if it had been given.
    location.Url = QStringLiteral("sqlite:") + location.Path;
    location.IsDefault = true;
    return location;
}
