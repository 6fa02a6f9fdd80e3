#pragma once
// The main window as the host of the configuration workflows: the access code
// dialog, the wait window, message boxes through the prompts, the pages for a
// refused field, the idle timer of the remote link and the diagnostic log.

#include "WorkflowHost.h"

class TMainFormFrm;

class TWindowWorkflowHost final : public IWorkflowHost {
public:
    explicit TWindowWorkflowHost(TMainFormFrm& window) : m_window(window) {}

    QString Lookup(const QString& key) override;
    void AwaitLogin() override;
    bool AskAccessCode(std::string& code, bool& remember) override;
    void ShowWaitWindow() override;
    void EndWaitWindow() override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    bool Confirm(const QString& text) override;
    bool ConfirmRestore(const QString& caption, const QString& text) override;
    void FocusField(QWidget* page, QWidget* field, bool selectAll) override;
    void SetIdleTimer(bool on) override;
    bool DebugVisible() const override;
    void AddDebugLine(const std::string& line) override;

private:
    TMainFormFrm& m_window;
};
