#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs, the context
// menus of edits) in the language in force. Qt ships them as "qtbase_XX.qm"
// (Debian: qt6-translations-l10n); an installed copy may carry them in a
// "translations" folder beside the executable, or beside it.

#include <QString>
#include <QStringList>

// The folders searched, in order: "translations" beside the executable, the
// executable's own folder, then Qt's translation folder (QLibraryInfo).
QStringList QtTranslationFolders();

// Installs Qt's translations for a language code ("de", "pt_BR"), replacing
// those of the previous language. English, an empty code or a code without a
// file leaves Qt's own English texts. Returns the file loaded, empty when none.
QString InstallQtTranslations(const QString& languageCode);

// The file of Qt's translations in use, empty when Qt speaks English.
QString InstalledQtTranslations();

// The language code of a language of the language file: its text of the key
// "LanguageCode" when it has one, else the code of the locale whose name (in
// English or in itself) is the language's name; empty when none matches.
QString LanguageCodeFor(const QString& languageName, const QString& codeText);
