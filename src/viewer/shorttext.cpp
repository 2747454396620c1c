#include "shorttext.h"

#include "files/localpath.h"

#include <QApplication>
#include <QFontMetrics>

namespace shorttext {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Runs of this length and more are cut; what stays is about one line of a message box.
constexpr qsizetype longestRun = 120;
constexpr qsizetype longestLine = 1000;

void appendCut(QString &out, QStringView text, qsizetype keep)
{
    if (text.size() <= 2 * keep + 1) {
        out += text;
        return;
    }
    out += text.first(keep);
    out += ellipsis;
    out += text.last(keep);
}

} // namespace

QString cutMiddle(const QString &text, qsizetype keep)
{
    if (text.size() <= 2 * keep + 1)
        return text;
    QString out;
    out.reserve(2 * keep + 1);
    appendCut(out, text, keep);
    return out;
}

QString elideMiddle(const QString &text, const QFontMetrics &metrics, int width)
{
    // No character is narrower than a pixel, so a few hundred stay wider than any window.
    return metrics.elidedText(cutMiddle(text, qMax(300, width)), Qt::ElideMiddle, width);
}

QString shownPath(const QString &path)
{
    return elideMiddle(localpath::shown(path), QFontMetrics(QApplication::font()), 420);
}

QString forMessage(const QString &text)
{
    QString runsCut;
    runsCut.reserve(qMin(text.size(), qsizetype(1 << 16)));
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size()) {
        qsizetype j = i;
        const bool blank = all[i].isSpace();
        while (j < all.size() && all[j].isSpace() == blank)
            ++j;
        appendCut(runsCut, all.sliced(i, j - i), blank ? longestRun : longestRun / 2 - 1);
        i = j;
    }

    QString out;
    const QStringView cut(runsCut);
    qsizetype start = 0;
    while (start <= cut.size()) {
        qsizetype end = cut.indexOf(u'\n', start);
        if (end < 0)
            end = cut.size();
        if (start > 0)
            out += u'\n';
        appendCut(out, cut.sliced(start, end - start), longestLine / 2 - 1);
        start = end + 1;
    }
    return out;
}

} // namespace shorttext
