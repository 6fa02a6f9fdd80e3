#pragma once
// The function keys of the main window, seen application-wide before any
// control handles them. A key clicks its button only when the button is enabled
// and no workflow runs, so a shortcut can never start a second command while a
// first one waits for the device.
//
// The keys are also told: each bound button's tooltip names its caption and
// key(s) ("Read (F7)"), and a menu entry that stands for a button shows the key
// beside its text and in its tooltip, is enabled exactly when the button is,
// and clicks the button.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

#include <QAbstractButton>

class QAction;

class TShortcutFilter : public QObject {
    Q_OBJECT
public:
    // busy: true while a workflow runs (wait window, firmware transfer, a modal
    // dialog of a command).
    explicit TShortcutFilter(std::function<bool()> busy, QObject* parent = nullptr)
        : QObject(parent), m_busy(std::move(busy)) {}

    void Bind(int key, QAbstractButton* button);
    void BindMenuEntry(QAction* action, QAbstractButton* button);

    // The keys of a button, "F2, F8"; empty for a button without one.
    QString KeysOf(const QAbstractButton* button) const;
    // "Caption (keys)": the caption without its mnemonic mark.
    static QString Hint(const QString& caption, const QString& keys);
    // The tooltips again from the captions in force (after a translation).
    void UpdateHints();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMenuEntry {
        QPointer<QAction> Action;
        QPointer<QAbstractButton> Button;
    };
    void UpdateHint(QAbstractButton* button);
    void FollowButton(const TMenuEntry& entry);

    std::function<bool()> m_busy;
    std::map<int, QPointer<QAbstractButton>> m_buttons;
    std::vector<TMenuEntry> m_menuEntries;
};
