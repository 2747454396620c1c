#pragma once

#include <QLabel>
#include <QPainter>
#include <QStyle>

// A one-line label that shows "..." where its text does not fit, and the whole text as its
// tool tip; text() stays the whole text.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
        : QLabel(text, parent)
        , m_mode(mode)
    {
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), m_mode, box.width());
        style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }

private:
    Qt::TextElideMode m_mode;
};
