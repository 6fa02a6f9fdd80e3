#pragma once
// Prompts for tests: records every message and answers every question from a
// script, so no test ever blocks on a modal window.

#include "Prompts.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

class ScriptedPrompts final : public IPrompts {
public:
    struct Shown {
        QString kind; // "message", "error", "confirm", "systemYesNo", "saveDiscardCancel", "exec", "open", "save"
        QString text;
        QString defaultButton; // a question's answer on Enter: "Yes", "No", "Save"; empty for the rest
    };

    ScriptedPrompts() { SetPrompts(this); }
    ~ScriptedPrompts() override { SetPrompts(nullptr); }

    // Answers, taken in order; when a queue is empty the default is used
    // (No for questions, Cancel for the Save/Discard/Cancel question, Rejected
    // for dialogs, an empty file name).
    std::deque<bool> confirmAnswers;
    std::deque<TKeepChanges> keepChangesAnswers;
    std::deque<std::function<int(QDialog&)>> dialogScripts; // act on the dialog, return its result
    std::deque<QString> fileNames;

    QList<Shown> shown;
    // Filter and default suffix of every file dialog, in order.
    QStringList filters;
    QStringList suffixes;

    QStringList texts(const QString& kind = {}) const
    {
        QStringList out;
        for (const auto& s : shown)
            if (kind.isEmpty() || s.kind == kind)
                out << s.text;
        return out;
    }

    // The shown entries of one kind.
    QList<Shown> of(const QString& kind) const
    {
        QList<Shown> out;
        for (const auto& s : shown)
            if (s.kind == kind)
                out << s;
        return out;
    }

    void message(QWidget*, const QString& text) override { shown.append({QStringLiteral("message"), text, {}}); }
    void error(QWidget*, const QString& text) override { shown.append({QStringLiteral("error"), text, {}}); }
    bool confirm(QWidget*, const QString& text, TAnswer defaultAnswer) override
    {
        shown.append({QStringLiteral("confirm"), text, name(defaultAnswer)});
        return take(confirmAnswers, false);
    }
    bool systemYesNo(QWidget*, const QString&, const QString& text, TAnswer defaultAnswer) override
    {
        shown.append({QStringLiteral("systemYesNo"), text, name(defaultAnswer)});
        return take(confirmAnswers, false);
    }
    TKeepChanges saveDiscardCancel(QWidget*, const QString& text) override
    {
        shown.append({QStringLiteral("saveDiscardCancel"), text, QStringLiteral("Save")});
        return take(keepChangesAnswers, TKeepChanges::Cancel);
    }
    int exec(QDialog& dialog) override
    {
        shown.append({QStringLiteral("exec"), dialog.objectName(), {}});
        if (dialogScripts.empty())
            return QDialog::Rejected;
        auto script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        return script(dialog);
    }
    QString openFileName(QWidget*, const QString& title, const QString& filter, const QString& suffix) override
    {
        shown.append({QStringLiteral("open"), title, {}});
        filters << filter;
        suffixes << suffix;
        return take(fileNames, QString());
    }
    QString saveFileName(QWidget*, const QString& title, const QString& filter, const QString& suffix) override
    {
        shown.append({QStringLiteral("save"), title, {}});
        filters << filter;
        suffixes << suffix;
        return take(fileNames, QString());
    }

private:
    static QString name(TAnswer answer) { return answer == TAnswer::Yes ? QStringLiteral("Yes") : QStringLiteral("No"); }
    template <typename T> static T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};
