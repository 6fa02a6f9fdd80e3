/*
 * Sets up Qt for a console. It makes either an offscreen QApplication for the headless pages or a
 * plain core application. A prompts object turns every message box into a stderr line and answers
 * every question in the negative. ConsoleTexts installs those prompts and the translator for its
 * lifetime; ToolText and MessageText then look texts up with an optional fallback.
 */
#include "ConsoleTexts.h"

#include "DeviceSession.h"
#include "N_Language.h"
#include "Prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <iostream>

namespace cli {

// Message boxes of the translator and the link go to stderr.
class ConsolePrompts final : public IPrompts {
public:
    explicit ConsolePrompts(bool quiet) : m_quiet(quiet) {}
    void message(QWidget*, const QString& text) override { print(text); }
    void error(QWidget*, const QString& text) override { print(text); }
    // Questions are answered no, Cancel or Rejected, and file dialogs give no name, so a workflow
    // that asks stops instead of going ahead unattended.
    bool confirm(QWidget*, const QString& text, TAnswer) override {
        print(text);
        return false;
    }
    bool systemYesNo(QWidget*, const QString&, const QString& text, TAnswer) override {
        print(text);
        return false;
    }
    TKeepChanges saveDiscardCancel(QWidget*, const QString& text) override {
        print(text);
        return TKeepChanges::Cancel;
    }
    int exec(QDialog&) override { return QDialog::Rejected; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

private:
    void print(const QString& text) const {
        if (!m_quiet)
            PrintError(ConsoleText(text));
    }
    bool m_quiet;
};

namespace {

// The handler that was in place before quietRuntimeNotice; every other message is passed on to it.
QtMessageHandler g_qtHandler = nullptr;

// Qt's notice that it chose a runtime folder of its own (no XDG_RUNTIME_DIR, as
// under cron or a service) says nothing to the tool's user; the rest goes on.
void quietRuntimeNotice(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, text);
}

// Qt keeps references to argc and argv for the application's lifetime, so they live in static
// storage.
int g_argc = 1;
char g_name[] = "nconfig-cli";
char* g_argv[] = {g_name, nullptr};

} // namespace

std::unique_ptr<QApplication> MakeHeadlessApplication() {
    // Set before the application is constructed, because Qt picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtHandler = qInstallMessageHandler(quietRuntimeNotice);
    return std::make_unique<QApplication>(g_argc, g_argv);
}

ConsoleTexts::ConsoleTexts(bool quiet) : m_prompts(std::make_unique<ConsolePrompts>(quiet)) {
    // An application made earlier, such as by MakeHeadlessApplication, is reused, so no second
    // application object is made.
    if (!QCoreApplication::instance())
        m_app = std::make_unique<QCoreApplication>(g_argc, g_argv);
    SetPrompts(m_prompts.get());
    CreateTranslator();
}

ConsoleTexts::~ConsoleTexts() {
    // Removes the prompts before m_prompts is destroyed, so no later message reaches a deleted
    // object.
    SetPrompts(nullptr);
}

QString ToolText(const QString& key, const QString& fallback) {
    const TNLanguage* translator = Translator();
    // The fallback is used only when one is given and no translator has the key. With an empty
    // fallback, Lookup answers whatever it has.
    if (!fallback.isEmpty() && (!translator || !translator->HasText(key)))
        return fallback;
    return Lookup(key);
}

std::string MessageText(const QString& key, const QString& fallback) {
    return ConsoleText(ToolText(key, fallback));
}

void SayWritten(const QString& file) {
    const QString text = ToolText(QStringLiteral("FileWritten"), QStringLiteral("%1 written (%2 bytes)."));
    std::cerr << ConsoleText(text.arg(QDir::toNativeSeparators(file)).arg(QFileInfo(file).size())) << '\n';
}

QString ArgumentText(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace cli
