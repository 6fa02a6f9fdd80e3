#include "ShortcutFilter.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

void TShortcutFilter::Bind(int key, QAbstractButton* button) {
    m_buttons[key] = button;
    UpdateHint(button);
}

void TShortcutFilter::BindMenuEntry(QAction* action, QAbstractButton* button) {
    TMenuEntry entry{action, button};
    // The key is shown beside the entry. It works as a shortcut of the entry
    // only while its menu is open: elsewhere the key reaches this filter, which
    // clicks the button under the busy rule.
    QList<QKeySequence> keys;
    for (const auto& [key, bound] : m_buttons)
        if (bound == button)
            keys << QKeySequence(key);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, button, [button = QPointer<QAbstractButton>(button), this] {
        if (button && button->isEnabled() && !(m_busy && m_busy()))
            button->click();
    });
    m_menuEntries.push_back(entry);
    FollowButton(entry);
}

QString TShortcutFilter::KeysOf(const QAbstractButton* button) const {
    QStringList keys;
    for (const auto& [key, bound] : m_buttons)
        if (bound == button)
            keys << QKeySequence(key).toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(", "));
}

QString TShortcutFilter::Hint(const QString& caption, const QString& keys) {
    QString text = caption;
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    else if (text.endsWith(QChar(0x2026)))
        text.chop(1);
    return keys.isEmpty() ? text : text + QStringLiteral(" (") + keys + QLatin1Char(')');
}

void TShortcutFilter::UpdateHint(QAbstractButton* button) {
    if (button)
        button->setToolTip(Hint(button->text(), KeysOf(button)));
}

void TShortcutFilter::UpdateHints() {
    for (const auto& [key, button] : m_buttons)
        UpdateHint(button);
    for (const TMenuEntry& entry : m_menuEntries)
        if (entry.Action && entry.Button)
            entry.Action->setToolTip(Hint(entry.Action->text(), KeysOf(entry.Button)));
}

void TShortcutFilter::FollowButton(const TMenuEntry& entry) {
    if (entry.Action && entry.Button)
        entry.Action->setEnabled(entry.Button->isEnabled());
}

bool TShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::EnabledChange:
        // A button switched on or off (also with the area around it, as the
        // wait window does): its menu entry follows.
        for (const TMenuEntry& entry : m_menuEntries)
            if (entry.Button == watched)
                FollowButton(entry);
        return false;
    case QEvent::ToolTip:
        // A caption that changed since (Connect and Disconnect share a button).
        if (auto* button = qobject_cast<QAbstractButton*>(watched); button && !KeysOf(button).isEmpty())
            UpdateHint(button);
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const auto it = m_buttons.find(key->key());
    if (it == m_buttons.end())
        return false;
    QAbstractButton* button = it->second;
    if (!button || !button->isEnabled() || (m_busy && m_busy()))
        return false; // nothing to do now; the focused control may have the key
    button->click();
    return true;
}
