/*
 * Loads Qt's own translation file (qtbase_<code>) for a language and keeps at most one installed.
 * Two function-local statics hold the installed translator and its file path, so every install
 * first removes the one before. The folders are searched in order and the first that loads wins.
 * Separately, a language's written name can be turned into a code by walking QLocale's languages.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString& installedFile() {
    static QString file;
    return file;
}

// Qt must drop its pointer to the translator before the translator is deleted, so the removal
// comes before the reset.
void removeInstalled() {
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    installedFile().clear();
}

} // namespace

QStringList QtTranslationFolders() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(QStringLiteral("translations")), programDir.path(),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString InstallQtTranslations(const QString& languageCode) {
    // Removing first means that English, or a code without a file, gives Qt's English texts rather
    // than leaving the previous language in place.
    removeInstalled();
    // Qt's texts are written in English: nothing to load for it.
    if (languageCode.isEmpty() || languageCode == QLatin1String("en") ||
        languageCode.startsWith(QLatin1String("en_")) || !QCoreApplication::instance())
        return {};
    for (const QString& folder : QtTranslationFolders()) {
        auto translator = std::make_unique<QTranslator>();
        // "de_AT" falls back to "de" (QTranslator tries the shorter names itself).
        if (!translator->load(QStringLiteral("qtbase_") + languageCode, folder))
            continue;
        // Read before the move, while the translator is still reachable through the local pointer.
        const QString file = translator->filePath();
        QCoreApplication::installTranslator(translator.get());
        installed() = std::move(translator);
        installedFile() = file;
        return file;
    }
    return {};
}

QString InstalledQtTranslations() {
    return installedFile();
}

QString LanguageCodeFor(const QString& languageName, const QString& codeText) {
    if (!codeText.trimmed().isEmpty())
        return codeText.trimmed();
    if (languageName.isEmpty())
        return {};
    // A language file that names its languages as people do ("Deutsch",
    // "English", "French"): the locale of that name.
    for (int value = int(QLocale::C) + 1; value <= int(QLocale::LastLanguage); ++value) {
        const auto language = static_cast<QLocale::Language>(value);
        const QLocale locale(language);
        // Enum values that the locale data does not carry give a locale of another language;
        // skipping them keeps a name from being matched to the wrong code.
        if (locale.language() != language)
            continue;
        // For example, "deutsch" matches German's native name "Deutsch" without regard to case,
        // and the function returns "de".
        if (QLocale::languageToString(language).compare(languageName, Qt::CaseInsensitive) == 0 ||
            locale.nativeLanguageName().compare(languageName, Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language);
    }
    return {};
}
