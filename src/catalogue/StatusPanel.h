#pragma once
// One panel of the main window's status bar (device model, IMEI, serial number,
// firmware version). Its text is set from the device's replies only: the panel
// itself is not a caption, so the translator leaves it alone (its label child
// carries no name).
//
// The panel is as wide as its text and hidden while it has none. A text from a
// device that is no longer connected stays (the pages are still that device's)
// but is shown grey, as the last device's, until the next reply sets it again.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusPanel(const char* name, QWidget* parent = nullptr) : QFrame(parent), m_label(new QLabel(this)) {
        setObjectName(QString::fromLatin1(name));
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The texts come from the device: markup in them is shown as it stands,
        // never rendered (a model text must not load images or show links).
        m_label->setTextFormat(Qt::PlainText);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(m_label);
        setVisible(false);
    }

    QString text() const { return m_label->text(); }
    // A text from the device: shown as the connected device's.
    void setText(const QString& text) {
        m_label->setText(text);
        m_stale = false;
        Refresh();
    }

    // What the panel shows ("Serial number"), for its tooltip; the note added
    // to it while the text is the last device's.
    void SetHint(const QString& hint, const QString& staleNote) {
        m_hint = hint;
        m_staleNote = staleNote;
        Refresh();
    }
    // The device of the text is no longer connected (or not yet confirmed).
    void SetStale(bool stale) {
        m_stale = stale;
        Refresh();
    }
    bool Stale() const { return m_stale; }

private:
    void Refresh() {
        // Grey as disabled text is grey, in every style.
        m_label->setEnabled(!m_stale);
        setToolTip(m_stale && !m_staleNote.isEmpty() ? m_hint + QLatin1Char(' ') + m_staleNote : m_hint);
        // An empty panel would be an empty sunken box: shown only with a text.
        setVisible(!m_label->text().isEmpty());
    }

    QLabel* m_label;
    QString m_hint;
    QString m_staleNote;
    bool m_stale = false;
};
