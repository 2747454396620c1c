#pragma once

#include <QString>

class QWidget;

namespace nfo {
class NfoDocument;
}

// A press that moves many sprites at once (a literal of an NML template that makes them all)
// is never a surprise: the first one after a file is opened asks, unless the user said not to.
class SharedEditGuard
{
public:
    // Whether the edit of the picture's value in column (-1: any of them) may go ahead; what
    // names the edit in the question ("press", "drag").
    bool allow(QWidget *parent, const nfo::NfoDocument &document, int sprite, int entry, int column,
               const QString &what = QStringLiteral("press"));

    // The setting that turns the question off.
    static QString settingKey() { return QStringLiteral("AskBeforeSharedEdits"); }

private:
    QString m_agreedFor; // the file whose shared edits were agreed to; another asks anew
};
