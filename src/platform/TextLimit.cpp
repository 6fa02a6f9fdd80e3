#include "TextLimit.h"

#include <QLineEdit>
#include <QVariant>
#include <algorithm>

namespace {

const char* const kLimitProperty = "nconfigTypingLimit";
const char* const kHookedProperty = "nconfigTypingLimitHooked";
constexpr int kNoLimit = 32767; // QLineEdit's own default

// The edit's maximum is the limit, or the length of a longer text it shows now.
void Apply(QLineEdit* edit) {
    const int limit = TypingLimit(edit);
    const int length = int(edit->text().size());
    edit->setMaxLength(limit > 0 ? std::max(limit, length) : kNoLimit);
}

void Hook(QLineEdit* edit) {
    if (edit->property(kHookedProperty).toBool())
        return;
    edit->setProperty(kHookedProperty, true);
    // After each change by the user the maximum shrinks back towards the limit.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { Apply(edit); });
}

} // namespace

void SetTypingLimit(QLineEdit* edit, int limit) {
    edit->setProperty(kLimitProperty, std::max(0, limit));
    Hook(edit);
    Apply(edit);
}

int TypingLimit(const QLineEdit* edit) {
    return edit->property(kLimitProperty).toInt();
}

void SetTextUncut(QLineEdit* edit, const QString& text) {
    Hook(edit);
    if (TypingLimit(edit) > 0)
        edit->setMaxLength(std::max(TypingLimit(edit), int(text.size())));
    edit->setText(text);
}
