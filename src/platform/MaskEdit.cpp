#include "MaskEdit.h"

#include <QRegularExpression>
#include <QValidator>

namespace {
// Upper-cases the input (when asked) before matching it against the mask, so
// that a lower-case letter typed into an upper-case field is taken, converted.
class TMaskValidator : public QValidator {
public:
    TMaskValidator(const QString& mask, bool upper, QObject* parent)
        : QValidator(parent), m_regex(QRegularExpression::anchoredPattern(mask)), m_upper(upper) {}

    State validate(QString& input, int&) const override {
        if (m_upper)
            input = input.toUpper();
        const auto match = m_regex.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
        if (match.hasMatch())
            return Acceptable;
        return match.hasPartialMatch() || input.isEmpty() ? Intermediate : Invalid;
    }

private:
    QRegularExpression m_regex;
    bool m_upper;
};

// A validator that only turns letters into upper case.
class TUpperValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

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
    if (!m_mask.isEmpty())
        setValidator(new TMaskValidator(m_mask, m_upper, this));
    else if (m_upper)
        setValidator(new TUpperValidator(this));
    else
        setValidator(nullptr);
    delete old;
}
