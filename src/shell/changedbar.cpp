/*
 * Builds a pale yellow banner that stays hidden until showFor() names a path. It holds a sentence
 * whose path part elides in the middle, a warning line, and Reload and Keep mine buttons. Each
 * button hides the bar and then emits its own signal.
 */
#include "changedbar.h"

#include "viewer/elidedlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChangedBar::ChangedBar(QWidget *parent)
    : QFrame(parent)
    , m_label(new ElidedLabel(QString(), Qt::ElideMiddle, this))
    , m_reload(new QPushButton(QStringLiteral("Reload"), this))
    , m_keep(new QPushButton(QStringLiteral("Keep mine"), this))
{
    setObjectName(QStringLiteral("ChangedBar"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // Without auto-fill the Window colour set below would not be painted behind the bar.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC0));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    m_label->setObjectName(QStringLiteral("lblChanged"));
    // Only the path gives way when the bar is narrow; the sentence around it stays whole.
    auto *sentence = new QHBoxLayout;
    sentence->setSpacing(4);
    sentence->addWidget(new QLabel(QStringLiteral("Another program changed"), this));
    // Stretch 1 gives the path label all the width the fixed words leave.
    sentence->addWidget(m_label, 1);
    auto *hint = new QLabel(QStringLiteral("Reload drops your unsaved edits."), this);
    hint->setObjectName(QStringLiteral("lblChangedHint"));
    m_reload->setObjectName(QStringLiteral("cmdReload"));
    m_keep->setObjectName(QStringLiteral("cmdKeepMine"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addLayout(sentence);
    texts->addWidget(hint);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addLayout(texts, 1);
    row->addWidget(m_reload);
    row->addWidget(m_keep);

    // The bar hides before the signal goes out, so a handler that calls showFor() again leaves it
    // visible.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        hide();
        emit reloadClicked();
    });
    connect(m_keep, &QPushButton::clicked, this, [this] {
        hide();
        emit keepClicked();
    });
    hide();
}

void ChangedBar::showFor(const QString &path)
{
    m_label->setText(path);
    // Larger fonts than the design's need more room: the words and buttons stay whole.
    const QSize needed = minimumSizeHint();
    // The bar only grows here, never shrinks below its present size.
    resize(qMax(width(), needed.width()), qMax(height(), needed.height()));
    show();
    // raise() puts the bar above sibling controls that overlap it.
    raise();
}
