#pragma once

#include "nmlprojectsource.h"

#include <QUndoCommand>

namespace nfo {

class NmlFormat;

// An edit of an NML source: the text read and, for a set of files, every file's bytes, before
// and after. Presses on the same value in a row merge into one step, as for NFO lines; a step
// of many values never merges.
class NmlBytesCommand : public QUndoCommand
{
public:
    using State = NmlProjectSource::State;

    NmlBytesCommand(NmlFormat *format, State before, State after, const QString &text,
                    int primary, int entry, int column);

    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }
    int id() const override { return 2; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    void apply(const State &state);

    NmlFormat *m_format;
    State m_before;
    State m_after;
    int m_primary;
    int m_entry;
    int m_column;   // -1: a step of many values
};

} // namespace nfo
