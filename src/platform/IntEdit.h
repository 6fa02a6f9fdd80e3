#pragma once
// Integer edit: a line edit that holds a whole number within bounds, typed and
// shown in decimal or, in the hexadecimal display mode, in upper-case hex.
// Typing is limited to the digits of the mode and to the maximum length; the
// bounds apply when the user leaves the edit and when code sets a number. A
// text set by code (SetText) is shown as it is, even longer than the maximum
// length or outside the bounds, until the user edits it.

#include <QLineEdit>

class TIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TIntEdit(QWidget* parent = nullptr);

    void SetBounds(qint64 minimum, qint64 maximum);
    // Characters the user may type. A number set by code is never cut: where
    // the largest number needs more digits in the current base (65535 in
    // decimal in a 4-character hex field), the edit takes that many.
    void SetMaxLength(int characters);
    qint64 Minimum() const { return m_min; }
    qint64 Maximum() const { return m_max; }

    // Switching the mode keeps the number and shows it in the new base.
    void SetHexMode(bool hex);
    bool HexMode() const { return m_hex; }

    // The number the text stands for in the current mode; an empty or
    // malformed text is 0. Not clamped: what the edit shows.
    qint64 Value() const;
    // Shows the number, brought within the bounds, in the current mode.
    void SetValue(qint64 value);
    // Shows the text whole (received data): neither cut nor checked.
    void SetText(const QString& text);

private:
    void ApplyValidator();
    void ClampOnLeave();

    qint64 m_min = 0;
    qint64 m_max = 0x7FFFFFFF;
    int m_maxLength = 0;
    bool m_hex = false;
};
