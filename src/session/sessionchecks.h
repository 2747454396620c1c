#pragma once

#include "document/checks.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class EditSession;

// The problems of the open file, kept up to date while the user works: the checks of the lines
// when it opens and for every sprite an edit changes, the checks against the sheets on a thread
// of their own once the first sprite is on view (each sheet read once and let go), and again for
// the sprites drawn from a sheet that changed on disk.
class SessionChecks : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionChecks)

public:
    // Lives as long as the session (which holds it), not as its child: it must go before the
    // document it listens to.
    explicit SessionChecks(EditSession &session);
    // Ends a sheet check under way and waits for its thread.
    ~SessionChecks() override;

    // Every problem known now, in the order a reader of the file meets them.
    const QList<checks::Problem> &problems() const { return m_problems; }
    // The worst problem of a sprite; none when it has none.
    std::optional<checks::Severity> worstOf(int sprite) const;
    const QHash<int, checks::Severity> &worstBySprite() const { return m_worst; }

    struct Counts {
        int errors = 0;
        int warnings = 0;
        int notes = 0;
    };
    Counts counts() const;
    // "2 errors, 1 warning, 3 notes"; "No problems" without any.
    static QString countsText(const Counts &counts);

    // True while sheet checks wait or run.
    bool isCheckingSheets() const { return m_running || !m_queue.isEmpty() || m_sheetsPending; }

    // Checks the whole file now, on this thread, as the encoder would meet it: the lines and the
    // sheets' sizes (crop notes already found stay). Returns the errors.
    QList<checks::Problem> checkBeforeEncoding();

    // The sheets that changed on disk: the sprites drawn from them are checked again.
    void sheetsChanged(const QStringList &files);

signals:
    // The list changed; sent once for many changes in a row.
    void problemsChanged();
    // A sheet check's result, from its thread to this object's.
    void sheetsChecked(quint64 epoch, quint64 clock, const QList<checks::Problem> &found,
                       QPrivateSignal);

private:
    struct Job {
        QList<checks::SheetPictures> sheets;
        checks::SheetDetail detail = checks::SheetDetail::Pixels;
        quint64 clock = 0; // the edit clock when the pictures were copied
    };

    void documentReset();
    void spriteEdited(int sprite);
    void firstSpriteShown();
    void queue(Job job);
    void startNext();
    void stopWorker();
    void takeResult(quint64 epoch, quint64 clock, const QList<checks::Problem> &found);
    // Replaces the sheet problems of the pictures in sheets by found.
    void replaceSheetProblems(const QList<checks::SheetPictures> &sheets,
                              const QList<checks::Problem> &found, quint64 since);
    void rebuild();

    EditSession &m_session;
    QList<checks::Problem> m_lineProblems;
    QList<checks::Problem> m_sheetProblems;
    QList<checks::Problem> m_problems;
    QHash<int, checks::Severity> m_worst;

    // Each edit ticks the clock and stamps its sprite; a sheet check's result is dropped for
    // sprites edited after its snapshot was taken.
    quint64 m_clock = 0;
    QHash<int, quint64> m_editedAt;
    // A new file starts a new epoch: results of the last file's checks are dropped.
    quint64 m_epoch = 0;

    QList<Job> m_queue;
    Job m_current;
    std::thread m_worker;
    std::atomic_bool m_stop = false;
    bool m_running = false;
    bool m_sheetsPending = false;   // a file opened, its sheets not checked yet
    bool m_sheetsScheduled = false; // the first sprite was shown, the check starts soon
    bool m_changeSignalled = false;
};
