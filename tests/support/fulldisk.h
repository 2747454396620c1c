#pragma once

// A disk with no room left, for tests of saving: a small tmpfs filled up where mounting is
// allowed (root), else a limit on the size of any file this process writes, whose signal is
// ignored so that writes fail instead.

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>

class FullDisk
{
    Q_DISABLE_COPY_MOVE(FullDisk)

public:
    FullDisk() = default;
    ~FullDisk()
    {
        lift();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    bool mountTmpfs()
    {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            "size=64k,mode=0700") == 0;
        return m_mounted;
    }
    QString path() const { return m_dir.path(); }

    // Takes every block the tmpfs has left.
    void fill()
    {
        QFile filler(m_dir.filePath(QStringLiteral("filler")));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }

    // From now on no file grows past bytes.
    void limitFiles(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = true;
    }
    void lift()
    {
        if (!m_limited)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
        m_limited = false;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
