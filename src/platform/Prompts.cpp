/*
 * Provides the Qt implementation of the prompt interface and the switch that lets another
 * implementation replace it. Plain messages use message boxes on the stack. Questions use the
 * boxes built by NewYesNoBox and NewSaveDiscardCancelBox, so buttons, defaults and Escape answers
 * are defined in one place. Prompts() returns the installed implementation when there is one, and
 * the Qt one otherwise.
 */
#include "Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Title of every box shown here except systemYesNo, which takes its own.
const QString kTitle = QStringLiteral("Nconfig");

class QtPrompts final : public IPrompts {
public:
    void message(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, parent);
        box.exec();
    }
    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, parent);
        box.exec();
    }
    bool confirm(QWidget* parent, const QString& text, TAnswer defaultAnswer) override
    {
        // The box is a temporary owned by the unique_ptr and destroyed once exec returns; only Yes
        // gives true, so Escape answers false.
        return NewYesNoBox(parent, kTitle, text, defaultAnswer)->exec() == QMessageBox::Yes;
    }
    bool systemYesNo(QWidget* parent, const QString& title, const QString& text, TAnswer defaultAnswer) override
    {
        return NewYesNoBox(parent, title, text, defaultAnswer)->exec() == QMessageBox::Yes;
    }
    TKeepChanges saveDiscardCancel(QWidget* parent, const QString& text) override
    {
        // Any result other than Save or Discard, such as Escape or closing the box, maps to
        // Cancel.
        switch (NewSaveDiscardCancelBox(parent, kTitle, text)->exec()) {
        case QMessageBox::Save: return TKeepChanges::Save;
        case QMessageBox::Discard: return TKeepChanges::Discard;
        default: return TKeepChanges::Cancel;
        }
    }
    int exec(QDialog& dialog) override { return dialog.exec(); }
    QString openFileName(QWidget* parent, const QString& title, const QString& filter,
                         const QString& defaultSuffix) override
    {
        QFileDialog dlg(parent, title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(defaultSuffix);
        // An accepted dialog with no selection still returns an empty string, the same as
        // cancelling.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& filter,
                         const QString& defaultSuffix) override
    {
        // The dialog asks before it replaces an existing file; No is its default.
        QFileDialog dlg(parent, title, QString(), filter);
        // No ExistingFile mode here, so a name that does not exist yet can be chosen; the default
        // suffix is added when the typed name has none.
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(defaultSuffix);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    }
};

QtPrompts& qtPrompts()
{
    // Built on first use and kept for the rest of the program.
    static QtPrompts prompts;
    return prompts;
}

// Not owned: whoever calls SetPrompts must keep the object alive until it is replaced or reset to
// nullptr.
IPrompts* g_prompts = nullptr;

} // namespace

IPrompts& Prompts() { return g_prompts ? *g_prompts : qtPrompts(); }

void SetPrompts(IPrompts* prompts) { g_prompts = prompts; }

std::unique_ptr<QMessageBox> NewYesNoBox(QWidget* parent, const QString& title, const QString& text,
                                         IPrompts::TAnswer defaultAnswer)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    // Example: TAnswer::No makes Enter answer No, and Escape answers No in either case.
    box->setDefaultButton(defaultAnswer == IPrompts::TAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> NewSaveDiscardCancelBox(QWidget* parent, const QString& title, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, text,
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}
