#pragma once
// A one-line label for texts of any length in a window of fixed size: the text
// is cut with "..." where the label ends, and the whole text is its tooltip.
// Its own size never asks the window for more room.

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return m_text; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_text;
};
