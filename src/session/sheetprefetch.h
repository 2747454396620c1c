#pragma once

#include "imaging/sheetloader.h"

#include <QObject>
#include <QString>

#include <memory>

// Reads a PNG sheet off the window's thread, so that a sheet rewritten by a paint program
// decodes while the old pixels stay on view. The read starts as soon as the file is touched;
// its result counts only if the file still has the stamp it had when the read began.
class SheetPrefetch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetPrefetch)

public:
    // What identifies one version of a file on disk.
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 inode = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    static Stamp stampOf(const QString &file);

    explicit SheetPrefetch(QObject *parent = nullptr);
    ~SheetPrefetch() override;

    // Starts reading the file, or marks that it must be read again once the read under way
    // is over.
    void start(const QString &file);
    // Forgets every read and result (the document closed).
    void clear();
    // The result for the file when it matches the file as it is now; true when one was taken.
    bool take(const QString &file, imaging::Sheet *sheet, QString *error);
    bool isReading(const QString &file) const { return m_reading == file; }

signals:
    // A read of the file finished and matches the file as it is now.
    void ready(const QString &file);

private:
    struct Mailbox;
    void finished(const QString &file, const Stamp &stamp, const imaging::Sheet &sheet,
                  const QString &error);

    std::shared_ptr<Mailbox> m_mailbox;
    QString m_reading;
    bool m_again = false;
    QString m_readyFile;
    Stamp m_readyStamp;
    imaging::Sheet m_readySheet;
    QString m_readyError;
};
