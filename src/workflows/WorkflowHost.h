#pragma once
// What the read, write, status and restore workflows need from the program that
// runs them. The main window shows dialogs, message boxes and the wait window;
// nconfig-cli prints to the console and answers questions from its options.
// The workflows reach the user through nothing else.

#include <QString>
#include <string>

class QWidget;

class IWorkflowHost {
public:
    virtual ~IWorkflowHost() = default;

    // Translation of a message key.
    virtual QString Lookup(const QString& key) = 0;

    // Before a command uses the login's access code: the remembered code, if
    // it is still on its way (from a credential store), is waited for, briefly.
    virtual void AwaitLogin() {}

    // The access code question, prefilled from the wire code and the remember
    // flag. True when the user confirmed: the code (six characters, as sent)
    // and the flag are then replaced; false leaves both as they were.
    virtual bool AskAccessCode(std::string& code, bool& remember) = 0;

    // The wait window for the exchange that follows. It goes by itself once the
    // link is idle; EndWaitWindow lets it go at once when the link is idle
    // already (before a message, and when a workflow ends).
    virtual void ShowWaitWindow() = 0;
    virtual void EndWaitWindow() = 0;

    // A plain message, an error dialog, a Yes/No question (true for Yes) and
    // the system's Yes/No box of the factory restore question.
    virtual void ShowMessage(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual bool Confirm(const QString& text) = 0;
    virtual bool ConfirmRestore(const QString& caption, const QString& text) = 0;

    // A field the validation refused: its page is shown (when given) and it
    // gets the focus, with its whole text selected when asked.
    virtual void FocusField(QWidget* page, QWidget* field, bool selectAll) = 0;

    // The idle time-out of the remote link: off while a command runs.
    virtual void SetIdleTimer(bool on) = 0;

    // The diagnostic log: the timing line of a write goes there while it is visible.
    virtual bool DebugVisible() const = 0;
    virtual void AddDebugLine(const std::string& line) = 0;
};
