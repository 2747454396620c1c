// pcx2bmp IN.pcx OUT.bmp   converts one sheet as the editor's preview conversion does
// pcx2bmp --info IN.pcx    prints the sheet's header values

#include "files/safefile.h"
#include "imaging/cpcxread.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// Keeps the decoder's warnings until the conversion succeeded, so that a failure stays one line.
class WarningKeeper : public PcxProgress {
public:
    QStringList texts;
    void warning(const QString &warning) override {
        if (!warning.isEmpty())
            texts.append(warning);
    }
    void print() const {
        for (const QString &text : texts)
            std::fprintf(stderr, "pcx2bmp: %s\n", text.toLocal8Bit().constData());
    }
};

constexpr char UsageText[] = "usage: pcx2bmp IN.pcx OUT.bmp | pcx2bmp --info IN.pcx | "
                             "pcx2bmp --version\n";

int usage() {
    std::fputs(UsageText, stderr);
    return 1;
}

int help() {
    std::fputs(UsageText, stdout);
    std::fputs("Converts a PCX sheet to a BMP file as Pixtrel's preview conversion does, or "
               "prints its header values.\nOUT.bmp is replaced whole, or left as it was when "
               "the conversion fails.\n",
               stdout);
    return 0;
}

int version() {
    std::printf("pcx2bmp %d.%d.%d\n", PIXTREL_VERSION_MAJOR, PIXTREL_VERSION_MINOR,
                PIXTREL_VERSION_PATCH);
    return 0;
}

int failWith(const QString &why) {
    std::fprintf(stderr, "pcx2bmp: %s\n", why.toLocal8Bit().constData());
    return 1;
}

QString paletteKind(const cPCXread &pcx) {
    switch (pcx.BitCount()) {
    case 24:
        return QStringLiteral("none (24-bit colour)");
    case 8:
        return pcx.hasColourTable() ? QStringLiteral("256 colours from the table at the end")
                                    : QStringLiteral("16 colours from the header (no table)");
    case 4:
        return QStringLiteral("16 colours from the header");
    case 1:
        return QStringLiteral("2 colours from the header");
    default:
        return QStringLiteral("none");
    }
}

int printInfo(const QString &path) {
    cPCXread pcx;
    WarningKeeper progress;
    // The header alone: a sheet is not decoded to be described.
    if (!pcx.ReadPCXHeader(path, progress))
        return failWith(pcx.errorString());
    progress.print();
    const PcxHeader &h = pcx.header();
    const QString text =
        QStringLiteral("Size:        %1 x %2 (edges %3,%4 to %5,%6)\n"
                       "Bit count:   %7 (%8 bits per pixel)\n"
                       "Planes:      %9\n")
            .arg(pcx.Width())
            .arg(pcx.Height())
            .arg(pcx.MinX())
            .arg(pcx.MinY())
            .arg(pcx.MaxX())
            .arg(pcx.MaxY())
            .arg(pcx.BitCount())
            .arg(h.BitsPerPixel)
            .arg(pcx.Planes()) +
        QStringLiteral("Encoding:    %1\n"
                       "Bytes/line:  %2\n"
                       "Palette:     %3, %4 (palette info %5)\n"
                       "Resolution:  %6 x %7 dpi\n")
            .arg(pcx.Compressed() ? QStringLiteral("run-length (1)") : QStringLiteral("raw (0)"))
            .arg(h.BytesPerLine)
            .arg(paletteKind(pcx),
                 pcx.Grayscale() ? QStringLiteral("grayscale") : QStringLiteral("colour"))
            .arg(h.PaletteInfo)
            .arg(pcx.DpiX())
            .arg(pcx.DpiY());
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

// OUT is replaced by a renamed new file: anything but a regular file there (a pipe, a device)
// would be swapped for one, and the input itself, under any of its names, would be lost.
QString refusedOutput(const QString &in, const QString &out) {
    struct stat target = {};
    if (::stat(QFile::encodeName(out).constData(), &target) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("cannot use %1: %2")
                                                 .arg(out, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("%1 is not a regular file; only a file is written").arg(out);
    struct stat source = {};
    if (::stat(QFile::encodeName(in).constData(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino)
        return QStringLiteral("%1 and %2 are the same file; the input would be overwritten")
            .arg(in, out);
    return {};
}

int convert(const QString &in, const QString &out) {
    if (const QString refused = refusedOutput(in, out); !refused.isEmpty())
        return failWith(refused);
    cPCXread pcx;
    WarningKeeper progress;
    // Read into memory rather than mapped: a file shortened while it is read would kill the
    // tool with SIGBUS, while a short read only means that the data ends early.
    if (!pcx.LoadPCXFile(in, progress))
        return failWith(pcx.errorString());
    if (!pcx.SaveToBmp(out))
        return failWith(pcx.errorString());
    progress.print();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    nfo::ignoreFileSizeSignal();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return help();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return version();
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0)
        return printInfo(QFile::decodeName(argv[2]));
    if (argc == 3 && argv[1][0] != '-')
        return convert(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]));
    return usage();
}
