/*
 * Filters the characters typed into or pasted into a line edit through a TCharFilter. KeyRefused
 * decides for each key event and FilteredInsertion for each pasted text, both counting caret
 * positions from Caret. TKeyFilterEdit routes the keyboard's paste shortcut, ordinary keys and the
 * context menu's paste through them, and leaves each path to QLineEdit when no filter is set.
 */
#include "KeyFilterEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

int Caret(const QLineEdit* edit) {
    // With a selection, typed text replaces it, so characters land at its start rather than at the
    // cursor, which may sit at its end.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

} // namespace

bool KeyRefused(const QLineEdit* edit, const QKeyEvent* event, const TCharFilter& filter) {
    if (!filter)
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Only keys that type something are filtered; control characters other than
    // backspace belong to shortcuts and editing keys.
    for (const QChar c : text)
        if (!c.isPrint() && c != QChar(8))
            return false;
    int caret = Caret(edit);
    for (const QChar c : text) {
        // One refused character drops the whole event: a text such as "ab" is typed entirely or
        // not at all.
        if (!filter(c, caret))
            return true;
        // Backspace does not move the caret forward, so a character after it is offered the
        // position the backspace had.
        if (c != QChar(8))
            ++caret;
    }
    return false;
}

QString FilteredInsertion(const QLineEdit* edit, const QString& text, const TCharFilter& filter) {
    if (!filter)
        return text;
    QString kept;
    const int caret = Caret(edit);
    for (const QChar c : text)
        if (c.isPrint() && filter(c, caret + int(kept.size())))
            kept.append(c);
    return kept;
}

TKeyFilterEdit::TKeyFilterEdit(QWidget* parent) : QLineEdit(parent) {}

void TKeyFilterEdit::InsertFiltered(const QString& text) {
    if (isReadOnly())
        return;
    insert(FilteredInsertion(this, text, m_filter));
}

void TKeyFilterEdit::keyPressEvent(QKeyEvent* event) {
    // The paste shortcut is caught before KeyRefused, because its event carries a control
    // character that KeyRefused would let through unfiltered.
    if (m_filter && event->matches(QKeySequence::Paste)) {
        InsertFiltered(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (KeyRefused(this, event, m_filter)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TKeyFilterEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (m_filter) {
        // The menu's paste goes through the filter like the keyboard's.
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                // The standard paste connection is removed first, so triggering the action pastes
                // only the filtered text.
                QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this,
                        [this] { InsertFiltered(QGuiApplication::clipboard()->text()); });
            }
        }
    }
    // popup returns at once, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
