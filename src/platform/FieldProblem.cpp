/*
 * Marks line edits whose text has a problem by tinting their Base colour and by setting or
 * answering their tooltip. A dynamic property on the edit records whether the tint is on, so
 * SetTint changes the palette only when that state changes. WatchProblem installs a TProblemTip, a
 * child of the edit, as an event filter and re-checks the tint on every text change; the tooltip
 * asks the checker afresh each time it is shown.
 */
#include "FieldProblem.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace {

const char* const kProblemProperty = "nconfigTextProblem";

// Answers the tooltip of a watched edit with its problem of the moment.
class TProblemTip : public QObject {
public:
    TProblemTip(QLineEdit* edit, TTextProblem problem) : QObject(edit), m_edit(edit), m_problem(std::move(problem)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit && event->type() == QEvent::ToolTip) {
            const QString problem = m_problem(m_edit->text());
            // Without a problem the event passes on, so the edit's ordinary tooltip handling takes
            // place.
            if (problem.isEmpty())
                return false;
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), problem, m_edit);
            // Returning true stops the edit from showing its own tooltip as well.
            return true;
        }
        return false;
    }

    const TTextProblem& Problem() const { return m_problem; }

private:
    QLineEdit* m_edit;
    TTextProblem m_problem;
};

void SetTint(QLineEdit* edit, bool tinted) {
    // Comparing with the recorded property makes repeated calls with the same state leave the
    // palette untouched.
    if (tinted == ProblemShown(edit))
        return;
    if (tinted) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, ProblemTint());
        edit->setPalette(palette);
    } else {
        // An empty palette gives the edit the inherited one again.
        edit->setPalette(QPalette());
    }
    edit->setProperty(kProblemProperty, tinted);
}

} // namespace

QColor ProblemTint() {
    return QColor(255, 200, 200);
}

void ShowProblem(QLineEdit* edit, const QString& problem) {
    SetTint(edit, !problem.isEmpty());
    edit->setToolTip(problem);
}

bool ProblemShown(const QLineEdit* edit) {
    return edit->property(kProblemProperty).toBool();
}

void WatchProblem(QLineEdit* edit, TTextProblem problem, QObject* context) {
    auto* tip = new TProblemTip(edit, std::move(problem));
    if (context)
        QObject::connect(context, &QObject::destroyed, tip, [tip] { delete tip; });
    edit->installEventFilter(tip);
    // The tooltip itself is answered when it is asked for.
    auto check = [edit, tip](const QString& text) { SetTint(edit, !tip->Problem()(text).isEmpty()); };
    QObject::connect(edit, &QLineEdit::textChanged, tip, check);
    // Checking once here tints an edit whose current text already has a problem, before any
    // change.
    check(edit->text());
}
