#pragma once
// Masked edit: a line edit whose input must match a regular-expression mask
// (spaces in the mask carry no meaning), optionally turning typed letters into
// upper case. A field that only partly matches (shorter than the mask asks) is
// never an error: it is kept as typed when the user leaves it. Text set by code
// is kept exactly as set (neither checked nor converted).

#include <QLineEdit>

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    // An empty mask accepts everything (up to the maximum length).
    void SetMask(const QString& mask);
    QString Mask() const { return m_mask; }
    void SetUpperCase(bool upper);
    bool UpperCase() const { return m_upper; }

private:
    void ApplyValidator();

    QString m_mask;
    bool m_upper = false;
};
