#pragma once
// A field or grid cell whose text the device could not take as it stands is
// shown with a tinted background while the problem lasts, and the reason is its
// tooltip. Nothing is refused or changed: the user sees the problem where it is
// and mends it.

#include <QColor>
#include <QString>
#include <functional>

class QLineEdit;
class QObject;
class QWidget;

// Returns the reason the text cannot be taken as it stands, or an empty string.
using TTextProblem = std::function<QString(const QString& text)>;

// The background of a field or cell with a problem.
QColor ProblemTint();

// Tints the edit while `problem` is not empty and makes it the tooltip; an empty
// problem gives the edit its ordinary look again.
void ShowProblem(QLineEdit* edit, const QString& problem);
// True while the edit is shown with a problem.
bool ProblemShown(const QLineEdit* edit);

// Keeps the edit marked while `problem` finds something in its text: checked on
// every change of the text (typed or set by code); the tooltip asks `problem`
// again when it is shown, so its text follows the language in force. The watch
// ends with `context` (the owner of what `problem` uses), when one is given.
void WatchProblem(QLineEdit* edit, TTextProblem problem, QObject* context = nullptr);
