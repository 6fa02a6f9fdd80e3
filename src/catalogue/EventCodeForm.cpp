/*
 * Provides a modal dialog that edits one event code (a qualifier letter, event, group and zone
 * fields, and an Active box), plus the free functions that run it. EditEventCode takes the dialog
 * held in g_form or makes one, registers it with the translator and fills it with SetCode. It then
 * runs the dialog through Prompts and, on OK, reads Active and Display back before deleting it.
 * Because g_form is a QPointer, it reads null after that delete, so the next edit or
 * CreateStartupEventCodeForm builds a fresh dialog. FitToCaptions places every control by hand, at
 * construction and again on each show, so captions translated later still fit.
 */
#include "EventCodeForm.h"

#include "MaskEdit.h"
#include "N_Language.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Design metrics in pixels: the fixed client size, the side margin, the width of each code field,
// and the height and vertical step of the four label and field rows that start at kFirstFieldTop.
constexpr int kClientWidth = 144;
constexpr int kClientHeight = 178;
constexpr int kMargin = 12;
constexpr int kFieldWidth = 52;
constexpr int kRowHeight = 23;
constexpr int kFirstFieldTop = 36;
constexpr int kRowStep = 27;
constexpr int kButtonHeight = 26;

// Shared by the three free functions below; the QPointer turns null when the dialog is deleted,
// whether by EditEventCode or by its owner.
QPointer<TEventCodeFrm> g_form;

TMaskEdit* CodeEdit(QWidget* parent, const char* name, const char* mask) {
    auto* edit = new TMaskEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetMask(QString::fromLatin1(mask));
    edit->SetUpperCase(true);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QLabel* CodeLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

} // namespace

TEventCodeFrm::TEventCodeFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("EventCodeFrm"));
    setWindowTitle(QStringLiteral("Event code"));

    ActiveChk = new QCheckBox(QStringLiteral("Active"), this);
    ActiveChk->setObjectName(QStringLiteral("ActiveChk"));
    // The caption stands left of the box.
    ActiveChk->setLayoutDirection(Qt::RightToLeft);

    // Created label before field, top to bottom, so the tab order follows the rows.
    ClassificatorEdt = CodeEdit(this, "ClassificatorEdt", "([E] | [R]){1}");
    ClassificatorLbl = CodeLabel(this, "ClassificatorLbl", "Qualifier", ClassificatorEdt);
    EventEdt = CodeEdit(this, "EventEdt", "(\\d | [A-F]){3}");
    EventLbl = CodeLabel(this, "EventLbl", "Event", EventEdt);
    SubgroupEdt = CodeEdit(this, "SubgroupEdt", "(\\d | [A-F]){2}");
    SubgroupLbl = CodeLabel(this, "SubgroupLbl", "Group", SubgroupEdt);
    ZoneEdt = CodeEdit(this, "ZoneEdt", "(\\d | [A-F]){3}");
    ZoneLbl = CodeLabel(this, "ZoneLbl", "Zone", ZoneEdt);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TEventCodeFrm::OKBtnClick);

    FitToCaptions();
}

// EditEventCode registers the dialog with the translator, so it is taken off again here before it
// goes away.
TEventCodeFrm::~TEventCodeFrm() {
    if (TNLanguage* translator = Translator())
        translator->UnregisterForm(this);
}

// Reads fixed positions of the display form: 'E 130 01 001' gives E, 130, 01 and 001. A shorter
// string leaves the missing fields short or empty, since mid returns only what is there.
void TEventCodeFrm::SetCode(bool active, const QString& display) {
    ClassificatorEdt->setText(display.mid(0, 1));
    EventEdt->setText(display.mid(2, 3));
    SubgroupEdt->setText(display.mid(6, 2));
    ZoneEdt->setText(display.mid(9, 3));
    ActiveChk->setChecked(active);
}

bool TEventCodeFrm::Active() const {
    return ActiveChk->isChecked();
}

QString TEventCodeFrm::Display() const {
    // Each field brought to its width: "0" characters in front of a shorter
    // text, a longer one cut to its first characters.
    const auto toWidth = [](const TMaskEdit* edit, int width) {
        // Truncation is on, so at width 3 the text '13' becomes '013' and '1234' becomes '123'.
        return edit->text().rightJustified(width, QLatin1Char('0'), true);
    };
    const QChar space = QLatin1Char(' ');
    return ClassificatorEdt->text().toUpper() + space + toWidth(EventEdt, 3) + space +
           toWidth(SubgroupEdt, 2) + space + toWidth(ZoneEdt, 3);
}

void TEventCodeFrm::OKBtnClick() {
    const QString qualifier = ClassificatorEdt->text().toUpper();
    if (qualifier == QLatin1String("E") || qualifier == QLatin1String("R")) {
        accept();
        return;
    }
    // Without its letter the code would be read back as a restore code.
    Prompts().message(this, Lookup(QStringLiteral("EmptyQualifier")));
    ClassificatorEdt->setFocus();
    ClassificatorEdt->selectAll();
}

void TEventCodeFrm::FitToCaptions() {
    // The dialog keeps its design size unless a translated caption would be
    // cut off at the fonts of this system; then it grows just enough.
    int labelWidth = 0;
    for (const QLabel* label : {ClassificatorLbl, EventLbl, SubgroupLbl, ZoneLbl})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    // Example: a widest label of 70 gives 70 + 52 + 24 + 8 = 154, above the design width of 144,
    // so the dialog becomes 154 wide.
    const int width = std::max({kClientWidth, labelWidth + kFieldWidth + 2 * kMargin + 8,
                                ActiveChk->sizeHint().width() + 2 * kMargin,
                                OKBtn->sizeHint().width() + 2 * kMargin});
    setFixedSize(width, kClientHeight);
    // Fields sit against the right margin, at 90 for a width of 154; each label fills the room to
    // their left less a 4-pixel gap.
    const int fieldLeft = width - kMargin - kFieldWidth;
    ActiveChk->setGeometry(kMargin, 8, width - 2 * kMargin, 22);
    int top = kFirstFieldTop;
    for (auto [label, edit] : {std::pair<QLabel*, TMaskEdit*>{ClassificatorLbl, ClassificatorEdt},
                               {EventLbl, EventEdt},
                               {SubgroupLbl, SubgroupEdt},
                               {ZoneLbl, ZoneEdt}}) {
        label->setGeometry(kMargin, top, fieldLeft - kMargin - 4, kRowHeight);
        edit->setGeometry(fieldLeft, top, kFieldWidth, kRowHeight);
        top += kRowStep;
    }
    const int buttonWidth = std::max(75, OKBtn->sizeHint().width());
    // Centred horizontally and 8 pixels above the bottom edge, which puts its top at 144 for the
    // 178 height.
    OKBtn->setGeometry((width - buttonWidth) / 2, kClientHeight - 8 - kButtonHeight, buttonWidth, kButtonHeight);
}

void TEventCodeFrm::showEvent(QShowEvent* event) {
    // Laid out before centring, because a size change moves the frame's centre.
    FitToCaptions();
    // Centred on the desktop, whatever window opened it.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    ClassificatorEdt->setFocus();
    ClassificatorEdt->selectAll();
    QDialog::showEvent(event);
}

bool EditEventCode(bool& active, QString& display, QWidget* parent) {
    // Null both before any dialog exists and after the previous edit deleted it.
    if (!g_form)
        g_form = new TEventCodeFrm(parent);
    TEventCodeFrm* form = g_form;
    if (TNLanguage* translator = Translator())
        translator->RegisterForm(form);
    form->SetCode(active, display);
    // Accepted only through OKBtnClick; closing the box leaves active and display as they were.
    const bool ok = Prompts().exec(*form) == QDialog::Accepted;
    if (ok) {
        active = form->Active();
        display = form->Display();
    }
    // One dialog per edit: the next edit starts afresh.
    delete form;
    return ok;
}

void CreateStartupEventCodeForm(QWidget* owner) {
    // Does nothing when a dialog already exists.
    if (!g_form)
        g_form = new TEventCodeFrm(owner);
}

TEventCodeFrm* EventCodeWindow() {
    return g_form;
}
