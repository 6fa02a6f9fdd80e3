#pragma once
// Maximum length the way the pages need it: it limits what the user types and
// pastes, never the text that code sets. A received value longer than the
// field's limit is shown whole (the device sent it; cutting it would change
// what is written back), and the user can shorten it but not lengthen it.
// (QLineEdit::setMaxLength alone would cut text set by code.)

#include <QString>

class QLineEdit;

// Limit of 0: no limit.
void SetTypingLimit(QLineEdit* edit, int limit);
int TypingLimit(const QLineEdit* edit);
// Sets the text whole, whatever the limit.
void SetTextUncut(QLineEdit* edit, const QString& text);
