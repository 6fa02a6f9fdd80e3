#pragma once
// The event code dialog: edits one Contact ID code of the special event codes
// table (activity, qualifier letter, event code, group, zone). It is the only
// way to change such a code; there is no Cancel button, the close box abandons
// the edit.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TMaskEdit;

class TEventCodeFrm : public QDialog {
    Q_OBJECT
public:
    explicit TEventCodeFrm(QWidget* parent = nullptr);
    ~TEventCodeFrm() override;

    // Fills the fields from a code in its display form ('E 130 01 001'): the
    // qualifier is character 1, the event code characters 3 to 5, the group 7
    // and 8, the zone 10 to 12.
    void SetCode(bool active, const QString& display);
    bool Active() const;
    // The fields as a display form of 12 characters: the qualifier letter and
    // the event code, group and zone, each brought to its width (leading "0"
    // characters, or cut to its first characters).
    QString Display() const;

    // OK: closes the dialog with the result OK when the qualifier is "E" or
    // "R"; an empty qualifier is asked for and the dialog stays open, so the
    // table never gets a code that would be read back as another one.
    void OKBtnClick();

    QCheckBox* ActiveChk = nullptr;
    QLabel* ClassificatorLbl = nullptr;
    TMaskEdit* ClassificatorEdt = nullptr;
    QLabel* EventLbl = nullptr;
    TMaskEdit* EventEdt = nullptr;
    QLabel* SubgroupLbl = nullptr;
    TMaskEdit* SubgroupEdt = nullptr;
    QLabel* ZoneLbl = nullptr;
    TMaskEdit* ZoneEdt = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToCaptions();
};

// Shows the dialog for one code. True when the user closed it with OK: then
// `active` and `display` hold the edited code. Otherwise both are unchanged.
// Takes over the dialog made at start-up when there is one, else makes one;
// either way the dialog is gone afterwards.
bool EditEventCode(bool& active, QString& display, QWidget* parent = nullptr);

// The dialog made ready when the program starts, owned by `owner`.
void CreateStartupEventCodeForm(QWidget* owner);
// The dialog that exists at the moment (made at start-up, or being shown).
TEventCodeFrm* EventCodeWindow();
