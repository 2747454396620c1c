// Preloaded into pcx2bmp by its test to watch how the tool reads one file:
//   PIXTREL_WATCH_FILE  the file, by its canonical path
//   PIXTREL_SHRINK_TO   cut the file to this length, as another program might while the tool
//                       works: right after the first read of it, or after a mapping of it
//                       once the tool has asked for the file's size again
//   PIXTREL_READ_LIMIT  exit with status 97 once more than this many bytes of it were read
//                       or mapped

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool watched(int fd)
{
    const char *want = std::getenv("PIXTREL_WATCH_FILE");
    if (!want || fd < 0)
        return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0)
        return false;
    target[n] = '\0';
    return std::strcmp(target, want) == 0;
}

bool shrunk = false;
bool mapped = false;

void shrink()
{
    if (const char *length = std::getenv("PIXTREL_SHRINK_TO"); length && !shrunk) {
        shrunk = true;
        (void)!truncate(std::getenv("PIXTREL_WATCH_FILE"), std::atoll(length));
    }
}

void seen(long long bytes)
{
    static long long total = 0;
    total += bytes;
    if (const char *limit = std::getenv("PIXTREL_READ_LIMIT"); limit && total > std::atoll(limit)) {
        static const char message[] = "readwatch: read beyond the limit\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(97);
    }
}

// A size taken after the mapping is the one the tool goes on with: shrink only after it.
void sizeAsked(int fd)
{
    if (mapped && watched(fd))
        shrink();
}

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t read(int fd, void *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    const ssize_t got = real(fd, buffer, size);
    if (got > 0 && watched(fd)) {
        seen(got);
        shrink();
    }
    return got;
}

ssize_t __read_chk(int fd, void *buffer, size_t size, size_t)
{
    return read(fd, buffer, size);
}

void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    static auto real = next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap");
    void *result = real(address, length, protection, flags, fd, offset);
    if (result != MAP_FAILED && watched(fd)) {
        seen(static_cast<long long>(length));
        mapped = true;
    }
    return result;
}

void *mmap64(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    static auto real = next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap64");
    void *result = real(address, length, protection, flags, fd, offset);
    if (result != MAP_FAILED && watched(fd)) {
        seen(static_cast<long long>(length));
        mapped = true;
    }
    return result;
}

int fstat(int fd, struct stat *buffer)
{
    static auto real = next<int (*)(int, struct stat *)>("fstat");
    const int result = real(fd, buffer);
    sizeAsked(fd);
    return result;
}

int fstat64(int fd, struct stat64 *buffer)
{
    static auto real = next<int (*)(int, struct stat64 *)>("fstat64");
    const int result = real(fd, buffer);
    sizeAsked(fd);
    return result;
}

int statx(int fd, const char *path, int flags, unsigned int mask, struct statx *buffer)
{
    static auto real = next<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    const int result = real(fd, path, flags, mask, buffer);
    if (path[0] == '\0')
        sizeAsked(fd);
    return result;
}

} // extern "C"
