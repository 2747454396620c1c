#pragma once

#include "shorttext.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>

// A one-line label that shows "..." where its text does not fit, and the text as its tool tip.
// A text of any length is first cut to its first and last few hundred characters (text() holds
// that), so that measuring and painting it stays quick.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
        : QLabel(parent)
        , m_mode(mode)
    {
        setText(text);
    }

    // Hides QLabel::setText, which would lay out the whole text.
    void setText(const QString &text)
    {
        const QString cut = shorttext::cutMiddle(text);
        QLabel::setText(cut);
        setToolTip(cut);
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
