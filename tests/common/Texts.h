#pragma once
// Texts of the language file as the tests expect to see them: as the window
// shows them, and as the command-line tools print them.

#include "N_Language.h"

#include <QString>

// The text of a key in the language in force.
inline QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

// The same as a console shows it: the language file's CR LF line breaks become LF.
inline QString ConsoleText(const QString& key) {
    return Lookup(key).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Makes a language of the language file the one in force, as choosing it in
// the window and starting again does.
inline void UseLanguage(const QString& name) {
    WriteLanguageSetting(name);
    Translator()->LoadLanguage(QStringLiteral("NLanguage.lng"));
}

// A failed read or write as its one message shows it: what failed (the key of
// the command's general text), then why.
inline QString FailureText(const char* generalKey, const QString& reason) {
    return Text(generalKey) + QLatin1Char('\n') + reason;
}
inline QString ReadFailureText(const char* reasonKey) {
    return FailureText("ErrorReceivingPackets", Text(reasonKey));
}
inline QString WriteFailureText(const char* reasonKey) {
    return FailureText("ErrorSettingsWriteFailed", Text(reasonKey));
}
