/*
 * Keeps the whole text in m_text and shows only what fits the label's current width, recomputing
 * on every resize and on every new text.
 */
#include "ElidedLabel.h"

#include <QResizeEvent>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::SetFullText(const QString& text) {
    m_text = text;
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const {
    // Width 0 in both hints lets the layout shrink the label freely; the height follows the font.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize TElidedLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    const int room = contentsRect().width();
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(room, 0));
    setText(shown);
    // The tooltip appears only when the text was actually cut.
    setToolTip(shown == m_text ? QString() : m_text);
}
