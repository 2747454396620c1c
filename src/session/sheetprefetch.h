#pragma once

#include "imaging/sheetloader.h"
#include "imaging/sheetwatcher.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

// Reads a PNG sheet off the window's thread, so that a sheet rewritten by a paint program
// decodes while the old pixels stay on view. The read starts as soon as the file is touched;
// its result counts only if the file still has the stamp it had when the read began.
class SheetPrefetch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetPrefetch)

public:
    // What identifies one version of a file on disk, as the sheet watch tells it.
    using Stamp = imaging::SheetWatcher::Stamp;
    static Stamp stampOf(const QString &file) { return imaging::SheetWatcher::stampOf(file); }

    explicit SheetPrefetch(QObject *parent = nullptr);
    ~SheetPrefetch() override;

    // Reads the file once it has been quiet for QuietMs; a touch while a read is under way
    // starts a fresh one (the one under way can no longer count).
    void start(const QString &file);
    static constexpr int QuietMs = 2;
    // Forgets every read and result (the document closed).
    void clear();
    // The result for the file when it matches the file as it is now; true when one was taken.
    bool take(const QString &file, imaging::Sheet *sheet, QString *error, Stamp *stamp = nullptr);
    bool isReading(const QString &file) const { return m_reading == file; }
    // Whether the result at hand for the file decoded to a picture.
    bool hasPicture(const QString &file) const
    {
        return m_readyFile == file && !m_readySheet.image.isNull();
    }
    // Reads started since the prefetch was made.
    int readsStarted() const { return m_generation; }

signals:
    // A read of the file finished and matches the file as it is now.
    void ready(const QString &file);

private:
    struct Mailbox;
    void launch();
    void finished(int generation, const Stamp &stamp, const imaging::Sheet &sheet,
                  const QString &error);

    std::shared_ptr<Mailbox> m_mailbox;
    QTimer *m_quiet;
    QString m_reading;    // the file being read or about to be
    int m_generation = 0; // of the read whose result counts
    QString m_readyFile;
    Stamp m_readyStamp;
    imaging::Sheet m_readySheet;
    QString m_readyError;
};
