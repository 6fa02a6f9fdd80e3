#pragma once
// Spin edit: a number with up and down buttons and bounds. A value that came
// from the device is shown as received, even outside the bounds; the bounds
// apply when the user leaves the control or steps it, and when code sets a
// number with SetValue (0 then gives the minimum of a range that starts above 0).

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The design bounds (QSpinBox::setRange is widened while a received value
    // outside them is shown).
    void SetBounds(int minimum, int maximum);
    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }

    // A number set from received data: shown as it is, bounds or not.
    void SetReceivedValue(int value);
    // A number set by code: brought within the bounds.
    void SetValue(int value);
    // The number shown; a text that is not a number counts as the minimum.
    int Value() const;

    // Applies the bounds to what is shown now (what leaving the control does).
    void ApplyBounds();

    void stepBy(int steps) override;

signals:
    // After a step by the up or down buttons (or the arrow keys), once the
    // bounds have been applied.
    void stepped(int steps);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_min = 0;
    int m_max = 99;
};
