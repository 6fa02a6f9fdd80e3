#pragma once
// What a command of nconfig-cli needs to speak the language file: an
// application object, the console's stand-in for message boxes (their texts go
// to stderr) and the translator, in the language chosen in Nconfig.

#include <QString>
#include <memory>
#include <string>

class QApplication;
class QCoreApplication;

namespace cli {

class ConsolePrompts;

// An application object for the pages, which are widgets never shown: the
// offscreen platform, so that no display is needed.
std::unique_ptr<QApplication> MakeHeadlessApplication();

class ConsoleTexts {
public:
    // Makes a core application object when there is none yet. `quiet`: the
    // translator's own complaints (no language file, a damaged one) are not
    // printed; for the build of the language file, which runs before there is one.
    explicit ConsoleTexts(bool quiet = false);
    ~ConsoleTexts();
    ConsoleTexts(const ConsoleTexts&) = delete;
    ConsoleTexts& operator=(const ConsoleTexts&) = delete;

private:
    std::unique_ptr<QCoreApplication> m_app;
    std::unique_ptr<ConsolePrompts> m_prompts;
};

// The text of a message key; `fallback` when the language file has none for it
// (the build that makes the language file runs before there is one).
QString ToolText(const QString& key, const QString& fallback = {});
// The same for the console (see ConsoleText).
std::string MessageText(const QString& key, const QString& fallback = {});

// A command-line argument (a file name, a search text) as the system's
// local 8-bit encoding gives it.
QString ArgumentText(const std::string& text);

// Says on stderr that a file was written, with its size.
void SayWritten(const QString& file);

} // namespace cli
