/*
 * Implements TIntEdit. A TDigitsValidator limits typing to the digits of the base, the bounds are
 * applied by SetValue and by ClampOnLeave when editing finishes, and SetText bypasses both. Every
 * change of bounds, length or base rebuilds the validator and the typing limit through
 * ApplyValidator.
 */
#include "IntEdit.h"

#include "TextLimit.h"

#include <QValidator>
#include <algorithm>

namespace {
// Digits of the base only; hex letters typed in lower case become upper case,
// so the edit shows what is sent.
class TDigitsValidator : public QValidator {
public:
    TDigitsValidator(bool hex, QObject* parent) : QValidator(parent), m_hex(hex) {}
    State validate(QString& input, int&) const override {
        // Upper-casing changes the text itself, so an "a" typed in hex mode appears as "A".
        if (m_hex)
            input = input.toUpper();
        for (const QChar c : input) {
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool hexLetter = m_hex && c >= QLatin1Char('A') && c <= QLatin1Char('F');
            if (!digit && !hexLetter)
                return Invalid;
        }
        // An empty text counts as Acceptable, so the user may clear the field; ClampOnLeave leaves
        // it empty.
        return Acceptable;
    }

private:
    bool m_hex;
};
} // namespace

TIntEdit::TIntEdit(QWidget* parent) : QLineEdit(parent) {
    ApplyValidator();
    connect(this, &QLineEdit::editingFinished, this, &TIntEdit::ClampOnLeave);
}

void TIntEdit::SetBounds(qint64 minimum, qint64 maximum) {
    m_min = minimum;
    // A maximum below the minimum is raised to it, so clamping always has a valid range.
    m_max = std::max(minimum, maximum);
    ApplyValidator();
}

void TIntEdit::SetMaxLength(int characters) {
    m_maxLength = characters;
    ApplyValidator();
}

void TIntEdit::SetHexMode(bool hex) {
    if (hex == m_hex)
        return;
    const bool empty = text().isEmpty();
    // The number is read in the old base before m_hex changes; afterwards the same text would be
    // read in the new base.
    const qint64 value = Value();
    m_hex = hex;
    ApplyValidator();
    if (!empty)
        SetText(QString::number(value, m_hex ? 16 : 10).toUpper());
}

qint64 TIntEdit::Value() const {
    bool ok = false;
    const qint64 value = text().toLongLong(&ok, m_hex ? 16 : 10);
    return ok ? value : 0;
}

void TIntEdit::SetValue(qint64 value) {
    value = std::clamp(value, m_min, m_max);
    SetText(QString::number(value, m_hex ? 16 : 10).toUpper());
}

void TIntEdit::SetText(const QString& text) {
    SetTextUncut(this, text);
}

void TIntEdit::ApplyValidator() {
    if (m_maxLength > 0) {
        // Example: a maximum of 65535 needs 4 hex digits but 5 decimal ones, so a 4-character
        // limit becomes 5 in decimal mode.
        const int needed = int(QString::number(m_max, m_hex ? 16 : 10).size());
        SetTypingLimit(this, std::max(m_maxLength, needed));
    }
    const QValidator* old = validator();
    setValidator(new TDigitsValidator(m_hex, this));
    // The old validator is deleted only after the new one is set, so the edit never holds a
    // deleted validator.
    delete old;
}

void TIntEdit::ClampOnLeave() {
    if (text().isEmpty())
        return;
    const qint64 value = Value();
    // Only a number outside the bounds is rewritten; text within them keeps its form, leading
    // zeros included.
    if (value < m_min || value > m_max)
        SetValue(value);
}
