#pragma once

#include <QPoint>
#include <QString>

#include <utility>

class EditSession;
class QUndoCommand;

// A drag of the picture on view with the mouse. Whatever the pointer has crossed since the
// drag began, in whole sprite pixels, is added to the values the picture had then, so the
// numbers follow the pointer live; the whole drag is one step of the undo history, and a drag
// that ends where it began leaves none.
class SpriteDrag
{
public:
    // What the drag moves: the in-game offsets; the rectangle on its sheet (its position grows
    // the drag's way, so the content slides the other way and stays in place in the game); its
    // right and bottom edges, or one of them.
    enum class Kind { Offsets, SheetPlace, Size, Width, Height };

    explicit SpriteDrag(EditSession &session) : m_session(session) {}

    // The columns a drag of the kind changes, across and down; -1 for one it leaves alone.
    static std::pair<int, int> columns(Kind kind);

    // The drag has crossed total pixels from where it began. False when its edit is refused
    // (a damaged line, a value the format cannot write; the document says why): the drag is
    // over, and what it changed before stays.
    bool moveTo(Kind kind, QPoint total);
    // The button was let go.
    void finish();
    bool isActive() const { return m_active; }

private:
    // Writes the values the drag began with moved by total, as one step of the history; false
    // when the format refused them. tookBack: the drag's own step was just undone.
    bool push(QPoint total, bool tookBack);

    EditSession &m_session;
    bool m_active = false;
    Kind m_kind = Kind::Offsets;
    int m_sprite = -1;
    int m_entry = 0;
    QPoint m_start;   // the two values the drag changes, as they were when it began
    QPoint m_reached; // the last movement written
    // The step this drag pushed, while it is the newest one; the next move takes it back and
    // pushes one from the start again, so the history holds the drag once.
    const QUndoCommand *m_step = nullptr;
    int m_stepIndex = -1;
};
