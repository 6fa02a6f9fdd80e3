#include "MaskEdit.h"

#include <QRegularExpression>
#include <QValidator>

namespace {
// Matches the input against the mask, upper-cased first when the field
// converts letters: a lower-case letter typed into an upper-case field is
// taken (and converted once typed). The validator never changes the text, so
// a text set by code, and every later change of the field's settings, keeps
// it exactly as it was set.
class TMaskValidator : public QValidator {
public:
    TMaskValidator(const QString& mask, bool upper, QObject* parent)
        : QValidator(parent), m_regex(QRegularExpression::anchoredPattern(mask)), m_upper(upper) {}

    State validate(QString& input, int&) const override {
        const QString candidate = m_upper ? input.toUpper() : input;
        const auto match = m_regex.match(candidate, 0, QRegularExpression::PartialPreferCompleteMatch);
        if (match.hasMatch())
            return Acceptable;
        return match.hasPartialMatch() || candidate.isEmpty() ? Intermediate : Invalid;
    }

private:
    QRegularExpression m_regex;
    bool m_upper;
};
} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {
    // What the user types or pastes turns upper case where the field asks for it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_upper || text == text.toUpper())
            return;
        const int caret = cursorPosition();
        setText(text.toUpper());
        setCursorPosition(caret);
    });
}

void TMaskEdit::SetMask(const QString& mask) {
    m_mask = mask;
    m_mask.remove(QLatin1Char(' '));
    ApplyValidator();
}

void TMaskEdit::SetUpperCase(bool upper) {
    m_upper = upper;
    ApplyValidator();
}

void TMaskEdit::ApplyValidator() {
    const QValidator* old = validator();
    setValidator(m_mask.isEmpty() ? nullptr : new TMaskValidator(m_mask, m_upper, this));
    delete old;
}
