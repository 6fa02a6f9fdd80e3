/*
 * Keeps two ranges apart: the design bounds m_min..m_max, and the QSpinBox range, which
 * SetReceivedValue widens so that a received number shows whole. SetValue, stepBy and ApplyBounds
 * reset the range to the design bounds and clamp what is shown. ApplyBounds runs on
 * editingFinished and again after focus loss.
 */
#include "SpinEdit.h"

#include <QLineEdit>
#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(m_min, m_max);
    setAccelerated(false);
    connect(this, &QSpinBox::editingFinished, this, &TSpinEdit::ApplyBounds);
}

void TSpinEdit::SetBounds(int minimum, int maximum) {
    m_min = minimum;
    // A maximum below the minimum collapses the range, so SetBounds(5, 3) gives 5..5.
    m_max = std::max(minimum, maximum);
    const int shown = value();
    setRange(m_min, m_max);
    QSpinBox::setValue(std::clamp(shown, m_min, m_max));
}

void TSpinEdit::SetReceivedValue(int value) {
    // With bounds 0..99, a received 150 widens the range to 0..150 so that QSpinBox does not clip
    // it.
    setRange(std::min(m_min, value), std::max(m_max, value));
    QSpinBox::setValue(value);
}

void TSpinEdit::SetValue(int value) {
    setRange(m_min, m_max);
    QSpinBox::setValue(std::clamp(value, m_min, m_max));
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int number = cleanText().trimmed().toInt(&ok);
    return ok ? number : m_min;
}

void TSpinEdit::ApplyBounds() {
    const int shown = Value();
    setRange(m_min, m_max);
    QSpinBox::setValue(std::clamp(shown, m_min, m_max));
}

void TSpinEdit::stepBy(int steps) {
    // A received value outside the bounds is brought back within them by the
    // first step, as the user's own edit would be.
    const int start = Value();
    setRange(m_min, m_max);
    QSpinBox::setValue(std::clamp(start + steps * singleStep(), m_min, m_max));
    emit stepped(steps);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    ApplyBounds();
}
