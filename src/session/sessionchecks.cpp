/*
 * Keeps the open file's problems as two lists, line problems and sheet problems, which rebuild
 * merges, sorts and sums into the worst severity of each sprite. A reset clears both and starts a
 * new epoch; the whole-file check waits for the first spriteShown and then runs from a zero-delay
 * timer. Each edit checks its sprite's lines at once, and its pictures against the sheet on view
 * when that sheet is at hand, else through the queue. Queued jobs run one at a time on a
 * std::thread whose result returns by a queued signal to takeResult, which starts the next job.
 * Epoch and edit-clock stamps drop results that came too late.
 */
#include "sessionchecks.h"

#include "editsession.h"

#include <QSet>
#include <QTimer>

using checks::Problem;
using checks::Severity;
using checks::SheetPictures;

namespace {

// A picture of a sprite, as a key.
quint64 pictureKey(int sprite, int entry)
{
    // The sprite fills the high 32 bits and the entry the low 32, so sprite 3, entry 1 gives
    // 0x0000000300000001; entry -1 becomes 0xFFFFFFFF and stays distinct.
    return (quint64(quint32(sprite)) << 32) | quint32(entry);
}

} // namespace

SessionChecks::SessionChecks(EditSession &session)
    : QObject(nullptr)
    , m_session(session)
{
    nfo::NfoDocument *document = &session.document();
    connect(document, &nfo::NfoDocument::documentReset, this, &SessionChecks::documentReset);
    connect(document, &nfo::NfoDocument::valueChanged, this,
            [this](int sprite, int) { spriteEdited(sprite); });
    connect(&session, &EditSession::spriteShown, this, &SessionChecks::firstSpriteShown);
    // Queued, so a signal emitted on the worker thread runs takeResult on this object's thread.
    connect(this, &SessionChecks::sheetsChecked, this, &SessionChecks::takeResult,
            Qt::QueuedConnection);
}

SessionChecks::~SessionChecks()
{
    // The worker reads m_stop and emits from this object, so it is joined before the members go.
    stopWorker();
}

std::optional<Severity> SessionChecks::worstOf(int sprite) const
{
    const auto found = m_worst.constFind(sprite);
    if (found == m_worst.constEnd())
        return std::nullopt;
    return *found;
}

SessionChecks::Counts SessionChecks::counts() const
{
    Counts counts;
    for (const Problem &problem : m_problems) {
        switch (problem.severity) {
        case Severity::Error:
            ++counts.errors;
            break;
        case Severity::Warning:
            ++counts.warnings;
            break;
        case Severity::Note:
            ++counts.notes;
            break;
        }
    }
    return counts;
}

QString SessionChecks::countsText(const Counts &counts)
{
    QStringList parts;
    const auto add = [&parts](int count, const char *one, const char *many) {
        if (count > 0)
            parts.append(
                QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many)));
    };
    add(counts.errors, "error", "errors");
    add(counts.warnings, "warning", "warnings");
    add(counts.notes, "note", "notes");
    return parts.isEmpty() ? QStringLiteral("No problems") : parts.join(QStringLiteral(", "));
}

void SessionChecks::documentReset()
{
    // The worker stops before the queue is emptied, and the epoch rises so that a result of the
    // last file already posted is dropped in takeResult.
    stopWorker();
    m_queue.clear();
    m_editedAt.clear();
    m_sheetProblems.clear();
    ++m_epoch;
    const nfo::NfoDocument &document = m_session.document();
    m_lineProblems.clear();
    // The checks wait until the first sprite is on view: the window comes first.
    m_sheetsPending = document.isOpen();
    m_sheetsScheduled = false;
    rebuild();
}

void SessionChecks::firstSpriteShown()
{
    // Only the first spriteShown after a reset schedules the check; later ones return here.
    if (!m_sheetsPending || m_sheetsScheduled)
        return;
    m_sheetsScheduled = true;
    const quint64 epoch = m_epoch;
    // After the picture was painted.
    QTimer::singleShot(0, this, [this, epoch] {
        // A reset before the timer fires raises the epoch and cancels this run.
        if (epoch != m_epoch)
            return;
        m_sheetsPending = m_sheetsScheduled = false;
        if (!m_session.isOpen())
            return;
        m_lineProblems = checks::checkDocument(m_session.document());
        rebuild();
        queue({checks::sheetPictures(m_session.document()), checks::SheetDetail::Pixels});
    });
}

void SessionChecks::spriteEdited(int sprite)
{
    const nfo::NfoDocument &document = m_session.document();
    // The clock ticks before the stamp, so an edit made after a job was queued has a stamp above
    // the job's clock.
    m_editedAt.insert(sprite, ++m_clock);

    // The lines: this sprite alone; numbering is no value an edit changes.
    m_lineProblems.removeIf([sprite](const Problem &problem) {
        return problem.sprite == sprite && problem.kind != checks::Kind::Numbering;
    });
    m_lineProblems += checks::checkSprite(document, sprite);

    // The sheets: against the one on view, else on the check thread.
    const QList<SheetPictures> groups = checks::sheetPictures(document, {sprite});
    m_sheetProblems.removeIf([sprite](const Problem &problem) {
        // SheetUnread belongs to a file, not to one sprite's values: it goes only when that file
        // is checked again.
        return problem.sprite == sprite && problem.kind != checks::Kind::SheetUnread;
    });
    // value() gives an empty string when loadedSheet is out of range, as with 999 before any
    // sheet, so every group then goes to the queue.
    const QString shownFile = document.pcxPaths().value(m_session.loadedSheet());
    QList<SheetPictures> elsewhere;
    for (const SheetPictures &group : groups) {
        const imaging::Sheet *held = !shownFile.isEmpty() && group.file == shownFile
                                         ? m_session.sheetAtHand(m_session.loadedSheet())
                                         : nullptr;
        if (held)
            m_sheetProblems += checks::checkPictures(group, *held);
        else
            elsewhere.append(group);
    }
    // While the first check is pending, it will cover this sprite anyway.
    if (!elsewhere.isEmpty() && !m_sheetsPending)
        queue({elsewhere, checks::SheetDetail::Pixels});
    rebuild();
}

void SessionChecks::sheetsChanged(const QStringList &files)
{
    if (!m_session.isOpen() || m_sheetsPending)
        return;
    QList<SheetPictures> groups;
    for (const QString &file : files) {
        SheetPictures group = checks::sheetPicturesOf(m_session.document(), file);
        // Files no sprite draws from are left out, so an empty job is never queued.
        if (!group.pictures.isEmpty())
            groups.append(std::move(group));
    }
    if (!groups.isEmpty())
        queue({groups, checks::SheetDetail::Pixels});
}

QList<Problem> SessionChecks::checkBeforeEncoding()
{
    const nfo::NfoDocument &document = m_session.document();
    QList<Problem> errors;
    if (!document.isOpen())
        return errors;
    m_lineProblems = checks::checkDocument(document);
    const QList<SheetPictures> sheets = checks::sheetPictures(document);
    // Size only, run on this thread; the encoder needs no pixels.
    const QList<Problem> found = checks::checkSheets(sheets, checks::SheetDetail::Size);
    // Crop notes and white pixels need the pixels; the ones found before stay.
    QList<Problem> notes;
    for (const Problem &problem : std::as_const(m_sheetProblems))
        if (problem.kind == checks::Kind::CropMargins || problem.kind == checks::Kind::WhitePixels)
            notes.append(problem);
    // Problems found by earlier pixel checks of other kinds are replaced by this sizes-only
    // result.
    m_sheetProblems = found + notes;
    rebuild();
    for (const Problem &problem : std::as_const(m_problems))
        if (problem.severity == Severity::Error)
            errors.append(problem);
    return errors;
}

void SessionChecks::queue(Job job)
{
    // The pictures were copied now: the result is matched against the edits made since.
    job.clock = m_clock;
    m_queue.append(std::move(job));
    if (!m_running)
        startNext();
}

void SessionChecks::startNext()
{
    // One job at a time: a finished job starts the next from takeResult.
    if (m_running || m_queue.isEmpty())
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_current = m_queue.takeFirst();
    m_running = true;
    m_stop = false;
    const quint64 epoch = m_epoch;
    const quint64 clock = m_current.clock;
    m_worker =
        std::thread([this, sheets = m_current.sheets, detail = m_current.detail, epoch, clock] {
            const QList<Problem> found = checks::checkSheets(sheets, detail, &m_stop);
            // A stopped check posts nothing, so a partial result never replaces problems.
            if (!m_stop.load())
                emit sheetsChecked(epoch, clock, found, QPrivateSignal());
        });
}

void SessionChecks::stopWorker()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
}

void SessionChecks::takeResult(quint64 epoch, quint64 clock, const QList<Problem> &found)
{
    // A result that arrives after stopWorker, or for another file, is dropped.
    if (epoch != m_epoch || !m_running)
        return;
    m_running = false;
    if (m_worker.joinable())
        m_worker.join();
    // With a job clock of 5 and sprite 7 edited at clock 6, sprite 7 keeps the problems
    // spriteEdited found, and those found here for it are dropped.
    replaceSheetProblems(m_current.sheets, found, clock);
    m_current = Job();
    rebuild();
    startNext();
}

void SessionChecks::replaceSheetProblems(const QList<SheetPictures> &sheets,
                                         const QList<Problem> &found, quint64 since)
{
    // value() gives 0 for a sprite never edited, and 0 is never above since, so its results count.
    const auto editedSince = [this, since](int sprite) { return m_editedAt.value(sprite) > since; };
    QSet<quint64> checked;
    QSet<QString> files;
    for (const SheetPictures &sheet : sheets) {
        files.insert(sheet.file);
        for (const checks::Picture &picture : sheet.pictures)
            if (!editedSince(picture.sprite))
                checked.insert(pictureKey(picture.sprite, picture.entry));
    }
    m_sheetProblems.removeIf([&](const Problem &problem) {
        if (problem.kind == checks::Kind::SheetUnread)
            return files.contains(problem.sheetFile);
        // Only the problems of pictures that were checked and not edited since are removed; other
        // pictures of the same sheets keep theirs.
        return checked.contains(pictureKey(problem.sprite, problem.entry));
    });
    for (const Problem &problem : found) {
        // A sprite edited since the pictures were copied was checked again already.
        if (problem.kind == checks::Kind::SheetUnread || !editedSince(problem.sprite))
            m_sheetProblems.append(problem);
    }
}

void SessionChecks::rebuild()
{
    m_problems = m_lineProblems + m_sheetProblems;
    checks::sortProblems(m_problems);
    m_worst.clear();
    for (const Problem &problem : std::as_const(m_problems)) {
        const auto worst = m_worst.constFind(problem.sprite);
        // The smallest Severity value of each sprite is kept as its worst.
        if (worst == m_worst.constEnd() || problem.severity < *worst)
            m_worst.insert(problem.sprite, problem.severity);
    }
    // Many rebuilds in one turn of the event loop send problemsChanged once, from the zero-delay
    // timer.
    if (m_changeSignalled)
        return;
    m_changeSignalled = true;
    QTimer::singleShot(0, this, [this] {
        m_changeSignalled = false;
        emit problemsChanged();
    });
}
