#include "testmain.h"

#include "../document/plantedfaults.h"

#include "session/editsession.h"
#include "session/sessionchecks.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

using checks::Kind;
using checks::Problem;
using checks::Severity;

namespace {

// Sprites 2 to 4 after the clean ones: a rectangle 4 px past the bottom of the 64 x 48 sheet,
// a clean one and one of zero width.
const QByteArray faults = "    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n"
                          "    3 sheet.png 8bpp 16 0 32 24 0 0 normal\n"
                          "    4 sheet.png 8bpp 0 0 0 12 0 0 normal\n";

QList<Problem> ofKind(const SessionChecks &checks, Kind kind)
{
    QList<Problem> found;
    for (const Problem &problem : checks.problems())
        if (problem.kind == kind)
            found.append(problem);
    return found;
}

bool hasProblem(const SessionChecks &checks, Kind kind, int sprite)
{
    const QList<Problem> found = ofKind(checks, kind);
    return std::any_of(found.begin(), found.end(),
                       [sprite](const Problem &p) { return p.sprite == sprite; });
}

} // namespace

class tst_SessionChecks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<EditSession> m_session;
    int m_folder = 0;

    // A session with the planted project open; its NFO file's path.
    QString open(const QByteArray &more, int version = 32)
    {
        m_session = std::make_unique<EditSession>();
        QString error;
        const QString folder = m_dir.filePath(QStringLiteral("p%1").arg(++m_folder));
        m_session->openPreviewFolder(m_dir.filePath(QStringLiteral("cache")), &error);
        const QString nfo = planted::writeProject(folder, version, more);
        nfo::LoadError failure;
        if (nfo.isEmpty() || !m_session->open(nfo, &failure))
            return {};
        return nfo;
    }

    // Shows the first sprite and waits for the sheet checks it starts.
    bool showAndWait()
    {
        m_session->showSprite(1);
        return QTest::qWaitFor([this] { return !m_session->checks().isCheckingSheets(); }, 10000);
    }

private slots:
    void checksAfterTheFirstSprite()
    {
        QVERIFY(!open(faults).isEmpty());
        SessionChecks &checks = m_session->checks();
        // Nothing is checked before the first sprite is on view: the window comes first.
        QVERIFY(ofKind(checks, Kind::BadSize).isEmpty());
        QVERIFY(ofKind(checks, Kind::OutsideSheet).isEmpty());
        QVERIFY(checks.isCheckingSheets());
        QTest::qWait(50);
        QVERIFY(ofKind(checks, Kind::OutsideSheet).isEmpty());

        QSignalSpy changed(&checks, &SessionChecks::problemsChanged);
        QVERIFY(showAndWait());
        QTRY_VERIFY(hasProblem(checks, Kind::BadSize, 4));
        QTRY_VERIFY(!ofKind(checks, Kind::OutsideSheet).isEmpty());
        const QList<Problem> outside = ofKind(checks, Kind::OutsideSheet);
        QCOMPARE(outside.size(), 1);
        QCOMPARE(outside.first().sprite, 2);
        QCOMPARE(outside.first().line, 7);
        QCOMPARE(outside.first().outside, QMargins(0, 0, 0, 4));
        QCOMPARE(checks.worstOf(2), std::optional(Severity::Error));
        QCOMPARE(checks.worstOf(3), std::nullopt);
        const SessionChecks::Counts counts = checks.counts();
        QCOMPARE(counts.errors, 2);
        QCOMPARE(counts.warnings, 0);
    }

    void countsText_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << 0 << "No problems";
        QTest::newRow("each kind") << 2 << 1 << 3 << "2 errors, 1 warning, 3 notes";
        QTest::newRow("one error, one note") << 1 << 0 << 1 << "1 error, 1 note";
        QTest::newRow("warnings alone") << 0 << 4 << 0 << "4 warnings";
    }
    void countsText()
    {
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(int, notes);
        QFETCH(QString, text);
        QCOMPARE(SessionChecks::countsText({errors, warnings, notes}), text);
    }

    // An edit checks its own sprite at once, against the sheet on view, and leaves the others'
    // problems as they were; undoing it brings the problem back.
    void editsCheckTheirSprite()
    {
        QVERIFY(!open(faults).isEmpty());
        QVERIFY(showAndWait());
        SessionChecks &checks = m_session->checks();
        nfo::NfoDocument &document = m_session->document();

        QVERIFY(document.editValue(2, nfo::ColYPos, 36));
        QVERIFY(!hasProblem(checks, Kind::OutsideSheet, 2));
        QVERIFY(hasProblem(checks, Kind::BadSize, 4));
        QVERIFY(!checks.isCheckingSheets()); // the sheet on view was enough

        QVERIFY(document.editValue(3, nfo::ColXSize, 56)); // 16 + 56: 8 px past the right
        const QList<Problem> outside = ofKind(checks, Kind::OutsideSheet);
        QCOMPARE(outside.size(), 1);
        QCOMPARE(outside.first().sprite, 3);
        QCOMPARE(outside.first().outside, QMargins(0, 0, 8, 0));

        QVERIFY(document.editValue(4, nfo::ColXSize, 16));
        QVERIFY(!hasProblem(checks, Kind::BadSize, 4));

        QSignalSpy changed(&checks, &SessionChecks::problemsChanged);
        document.undoStack()->undo();
        QVERIFY(hasProblem(checks, Kind::BadSize, 4));
        QTRY_COMPARE(changed.size(), 1);
        document.undoStack()->undo();
        document.undoStack()->undo();
        QVERIFY(hasProblem(checks, Kind::OutsideSheet, 2));
        QVERIFY(!hasProblem(checks, Kind::OutsideSheet, 3));
    }

    // An edit made while the sheet check runs is not undone by that check's older result.
    void editDuringTheSheetCheck()
    {
        const QString nfo = open("    2 sheet.png 8bpp 0 2992 16 12 0 0 normal\n");
        QVERIFY(!nfo.isEmpty());
        // A sheet large enough that decoding it takes a while.
        QImage big = planted::drawSheet().copy(0, 0, 3000, 3000);
        big.fill(1);
        QVERIFY(big.save(QFileInfo(nfo).path() + QStringLiteral("/sheet.png")));
        m_session->showSprite(1);
        QCoreApplication::processEvents(); // the check starts with its copy of the pictures
        SessionChecks &checks = m_session->checks();
        QVERIFY(checks.isCheckingSheets());
        QVERIFY(m_session->document().editValue(2, nfo::ColYPos, 2988));
        QVERIFY(!hasProblem(checks, Kind::OutsideSheet, 2));
        QVERIFY(QTest::qWaitFor([&checks] { return !checks.isCheckingSheets(); }, 20000));
        QVERIFY(!hasProblem(checks, Kind::OutsideSheet, 2));
        // The undo is checked again too.
        m_session->document().undoStack()->undo();
        QVERIFY(hasProblem(checks, Kind::OutsideSheet, 2));
    }

    // A sprite on a sheet that is not on view is checked on the check thread.
    void editOnAnotherSheet()
    {
        const QByteArray other = "    2 other.png 8bpp 0 0 16 12 0 0 normal\n";
        const QString nfo = open(other);
        QVERIFY(!nfo.isEmpty());
        QVERIFY(planted::drawSheet().save(QFileInfo(nfo).path() + QStringLiteral("/other.png")));
        QVERIFY(showAndWait());
        SessionChecks &checks = m_session->checks();
        QVERIFY(checks.problems().isEmpty());
        QVERIFY(m_session->document().editValue(2, nfo::ColXPos, 60));
        QTRY_VERIFY_WITH_TIMEOUT(hasProblem(checks, Kind::OutsideSheet, 2), 10000);
        QCOMPARE(ofKind(checks, Kind::OutsideSheet).first().outside, QMargins(0, 0, 12, 0));
    }

    // A sheet that changes on disk has the sprites drawn from it checked again.
    void sheetChangedOnDisk()
    {
        const QString nfo = open(faults);
        QVERIFY(!nfo.isEmpty());
        QVERIFY(showAndWait());
        SessionChecks &checks = m_session->checks();
        QVERIFY(hasProblem(checks, Kind::OutsideSheet, 2));
        // A taller sheet holds sprite 2; a narrower one no longer holds sprite 3.
        QImage sheet = planted::drawSheet().copy(0, 0, 40, 64);
        QVERIFY(sheet.save(QFileInfo(nfo).path() + QStringLiteral("/sheet.png")));
        QTRY_VERIFY_WITH_TIMEOUT(hasProblem(checks, Kind::OutsideSheet, 3), 15000);
        QVERIFY(!hasProblem(checks, Kind::OutsideSheet, 2));
        QTRY_VERIFY(!checks.isCheckingSheets());
    }

    void missingSheet()
    {
        QVERIFY(!open("    2 gone.png 8bpp 0 0 16 12 0 0 normal\n").isEmpty());
        QVERIFY(showAndWait());
        const QList<Problem> unread = ofKind(m_session->checks(), Kind::SheetUnread);
        QCOMPARE(unread.size(), 1);
        QCOMPARE(unread.first().sprite, 2);
        QVERIFY2(unread.first().text.contains(QStringLiteral("gone.png")),
                 qPrintable(unread.first().text));
    }

    // Before encoding the whole file is checked at once, whether or not the sheets were.
    void beforeEncoding()
    {
        QVERIFY(!open(faults).isEmpty());
        SessionChecks &checks = m_session->checks();
        const QList<Problem> errors = checks.checkBeforeEncoding();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].kind, Kind::OutsideSheet);
        QCOMPARE(errors[1].kind, Kind::BadSize);
        QVERIFY(hasProblem(checks, Kind::OutsideSheet, 2));
    }

    // Closing the file, or a check under way when the session goes, leaves nothing behind.
    void closeAndDestroy()
    {
        QVERIFY(!open(faults).isEmpty());
        m_session->showSprite(1);
        m_session->close();
        QVERIFY(m_session->checks().problems().isEmpty());
        QVERIFY(!m_session->checks().isCheckingSheets());
        QVERIFY(!open(faults).isEmpty());
        m_session->showSprite(1);
        QCoreApplication::processEvents();
        m_session.reset(); // joins a check that may be running
        QTest::qWait(20);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SessionChecks)
#include "tst_sessionchecks.moc"
