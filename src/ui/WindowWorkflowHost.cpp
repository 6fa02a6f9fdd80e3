/*
 * Passes each workflow request to the main window or to the shared prompts, so the workflows reach
 * the window only through the host interface. Message and error boxes fold in the window's pending
 * messages through WithPendingMessages, while the two confirmations show their text alone.
 * FocusField brings a page up by first selecting its section in the tree and only then focusing
 * the field.
 */
#include "WindowWorkflowHost.h"

#include "AccessCodeForm.h"
#include "Connections.h"
#include "Main.h"
#include "Prompts.h"
#include "SectionTree.h"

#include <QLineEdit>
#include <QTreeWidget>

QString TWindowWorkflowHost::Lookup(const QString& key) {
    return m_window.Lookup(key);
}

void TWindowWorkflowHost::AwaitLogin() {
    m_window.AwaitRememberedCode();
}

bool TWindowWorkflowHost::AskAccessCode(std::string& code, bool& remember) {
    return ::AskAccessCode(code, remember, &m_window);
}

void TWindowWorkflowHost::ShowWaitWindow() {
    m_window.ShowWaitWindow();
}

void TWindowWorkflowHost::EndWaitWindow() {
    m_window.EndWaitWindow();
}

void TWindowWorkflowHost::ShowMessage(const QString& text) {
    Prompts().message(&m_window, m_window.WithPendingMessages(text));
}

void TWindowWorkflowHost::ShowError(const QString& text) {
    Prompts().error(&m_window, m_window.WithPendingMessages(text));
}

bool TWindowWorkflowHost::Confirm(const QString& text) {
    return Prompts().confirm(&m_window, text);
}

bool TWindowWorkflowHost::ConfirmRestore(const QString& caption, const QString& text) {
    return Prompts().systemYesNo(&m_window, caption, text);
}

// Each top-level tree item's page is compared with the page's objectName, and the first match is
// selected. With no match the page is still shown, without a tree selection. A null page focuses
// only the field. selectAll has an effect only when the field is a QLineEdit.
void TWindowWorkflowHost::FocusField(QWidget* page, QWidget* field, bool selectAll) {
    // The field can take the focus only on the page shown; the section tree
    // marks that page when it offers it.
    if (page) {
        QTreeWidget* tree = m_window.MainTreeView;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (PageForSectionKey(SectionKey(tree->topLevelItem(i))) == page->objectName()) {
                tree->setCurrentItem(tree->topLevelItem(i));
                break;
            }
        m_window.ShowPage(page);
    }
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field); edit && selectAll)
        edit->selectAll();
}

// Nothing happens when the window has no connections object.
void TWindowWorkflowHost::SetIdleTimer(bool on) {
    if (TConnections* connections = m_window.Connections())
        connections->SetIdleTimer(on);
}

bool TWindowWorkflowHost::DebugVisible() const {
    return m_window.DebugVisible();
}

void TWindowWorkflowHost::AddDebugLine(const std::string& line) {
    m_window.AddDebugLine(line);
}
