#pragma once
// Line edit with a key filter: every character the user types or pastes is
// offered to the filter with the caret position it would be inserted at, and
// dropped when the filter refuses it. Keys that type nothing (arrows, Delete,
// Enter, shortcuts) are not filtered; backspace is offered as QChar(8).
// Text set by code is never filtered.

#include <QLineEdit>
#include <functional>

class QKeyEvent;

// The character and the caret position (the start of the selection when text
// is selected); false drops the character.
using TCharFilter = std::function<bool(QChar character, int caret)>;

class TKeyFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TKeyFilterEdit(QWidget* parent = nullptr);

    void SetKeyFilter(TCharFilter filter) { m_filter = std::move(filter); }
    const TCharFilter& KeyFilter() const { return m_filter; }

    // Inserts the characters of the text the filter lets through, as a paste does.
    void InsertFiltered(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TCharFilter m_filter;
};

// True when the key event must be dropped by an edit with this filter (also used
// by the grid's cell editors).
bool KeyRefused(const QLineEdit* edit, const QKeyEvent* event, const TCharFilter& filter);
// The text with the characters the filter refuses left out, for insertion at the caret.
QString FilteredInsertion(const QLineEdit* edit, const QString& text, const TCharFilter& filter);
