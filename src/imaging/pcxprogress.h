#pragma once

#include <QString>
#include <QtGlobal>

// How cPCXread reports to whoever shows its work (the conversion window, a tool, a test).
// Every hook does nothing by default, so a caller that wants no reports passes none().
class PcxProgress {
public:
    PcxProgress() = default;
    virtual ~PcxProgress() = default;
    Q_DISABLE_COPY_MOVE(PcxProgress)

    // The warning line: empty for a header with known palette flags, otherwise the warning.
    virtual void warning(const QString &text) { Q_UNUSED(text) }

    // Run-length decoding starts; values run from 0 to maximum (the last compressed byte).
    virtual void start(qint64 maximum) { Q_UNUSED(maximum) }
    // The index of the last compressed byte decoded so far.
    virtual void value(qint64 value) { Q_UNUSED(value) }
    // Run-length decoding ended; text is the new progress line ("Done.").
    virtual void done(const QString &text) { Q_UNUSED(text) }

    // Called about every 50 ms during long decoding so that a window can process its events.
    virtual void letEventsRun() {}

    // A shared instance that ignores every report.
    static PcxProgress &none() {
        static PcxProgress silent;
        return silent;
    }
};
