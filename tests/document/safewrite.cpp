// safewrite PATH SIZE [--limit BYTES] [--ignore] [--kill-at POINT] [--from FILE]
// Writes SIZE bytes ('N', or FILE's bytes when given) over PATH the way the editor saves, in a
// process of its own so that a test can put a file-size limit on it or kill it half-way. SIGXFSZ
// starts at its default: only --ignore makes the call each program makes first. Prints the reason
// of a failure on standard error; status 0 on success, 1 on failure.

#include "files/safefile.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

std::string killPoint;
QByteArray bytes;

void killAt(const char *point)
{
    if (killPoint == point)
        ::raise(SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGXFSZ, SIG_DFL);
    // The recovery folder the test looks in: its own cache, as the test's.
    QStandardPaths::setTestModeEnabled(true);
    if (argc < 3)
        return 2;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore") == 0) {
            nfo::ignoreFileSizeSignal();
        } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
            const rlim_t limit = std::stoull(argv[++i]);
            const struct rlimit size = {limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                return 2;
        } else if (std::strcmp(argv[i], "--kill-at") == 0 && i + 1 < argc) {
            killPoint = argv[++i];
            nfo::setWriteHook(killAt);
        } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            QFile from(QFile::decodeName(argv[++i]));
            if (!from.open(QIODevice::ReadOnly))
                return 2;
            bytes = from.readAll();
        }
    }
    QString reason;
    if (bytes.isNull())
        bytes = QByteArray(std::stoll(argv[2]), 'N');
    if (!nfo::writeFileSafely(QFile::decodeName(argv[1]), bytes, &reason)) {
        std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
