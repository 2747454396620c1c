#include "imaging/cpcxread.h"

#include "files/localpath.h"
#include "imaging/sheetlimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PaletteMarker = 0x0C;
// The 256-colour table: the marker byte and 256 red, green, blue triples at the end of the file.
constexpr qsizetype TrailerSize = 1 + 3 * 256;
constexpr qint32 PixelsPerMetre = 2953;
constexpr qint64 CheckEveryBytes = 4096;
constexpr qint64 EventIntervalMs = 50;
// Run-length data expands at most 31.5 times (two bytes for a run of 63); a bitmap beyond
// 64 times the data cannot come from an intact sheet, only from a damaged or hostile header.
constexpr qint64 MaxExpansion = 64;

qint16 readInt16(const uchar *p) {
    return qFromLittleEndian<qint16>(p);
}

void writeInt16(uchar *p, qint16 v) {
    qToLittleEndian<qint16>(v, p);
}

RGBQUAD fromTriple(const uchar *rgb) {
    return RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
}

// A zero-filled buffer for free(). Large bitmaps ask for 2 MB pages: a tall sheet then costs
// a few page faults instead of thousands, which is most of the time of a fresh conversion.
uchar *allocateZeroed(size_t size) {
    constexpr size_t HugePage = size_t(2) << 20;
    if (size < 4 * HugePage)
        return static_cast<uchar *>(std::calloc(size, 1));
    void *p = nullptr;
    if (posix_memalign(&p, HugePage, size) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, size / HugePage * HugePage, MADV_HUGEPAGE);
#endif
    std::memset(p, 0, size);
    return static_cast<uchar *>(p);
}

QString endsEarlyText() {
    return QStringLiteral("the data ends early; the rest is blank");
}

struct FreeDeleter {
    void operator()(uchar *p) const { std::free(p); }
};

// Reads up to size bytes, fewer only at the end of the file; -1 on a read error.
qint64 readFully(QFile &file, uchar *to, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(reinterpret_cast<char *>(to) + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

PcxHeader PcxHeader::fromBytes(const uchar *bytes) {
    PcxHeader h;
    h.Manufacturer = bytes[0];
    h.Version = bytes[1];
    h.Encoding = bytes[2];
    h.BitsPerPixel = bytes[3];
    h.MinX = readInt16(bytes + 4);
    h.MinY = readInt16(bytes + 6);
    h.MaxX = readInt16(bytes + 8);
    h.MaxY = readInt16(bytes + 10);
    h.DpiX = readInt16(bytes + 12);
    h.DpiY = readInt16(bytes + 14);
    std::memcpy(h.ColorMap.data(), bytes + 16, h.ColorMap.size());
    h.Reserved = bytes[64];
    h.Planes = bytes[65];
    h.BytesPerLine = readInt16(bytes + 66);
    h.PaletteInfo = readInt16(bytes + 68);
    std::memcpy(h.Filler.data(), bytes + 70, h.Filler.size());
    return h;
}

QByteArray PcxHeader::toBytes() const {
    QByteArray out(Size, '\0');
    auto *b = reinterpret_cast<uchar *>(out.data());
    b[0] = Manufacturer;
    b[1] = Version;
    b[2] = Encoding;
    b[3] = BitsPerPixel;
    writeInt16(b + 4, MinX);
    writeInt16(b + 6, MinY);
    writeInt16(b + 8, MaxX);
    writeInt16(b + 10, MaxY);
    writeInt16(b + 12, DpiX);
    writeInt16(b + 14, DpiY);
    std::memcpy(b + 16, ColorMap.data(), ColorMap.size());
    b[64] = Reserved;
    b[65] = Planes;
    writeInt16(b + 66, BytesPerLine);
    writeInt16(b + 68, PaletteInfo);
    std::memcpy(b + 70, Filler.data(), Filler.size());
    return out;
}

QByteArray BITMAPINFOHEADER::toBytes() const {
    QByteArray out(Size, '\0');
    auto *b = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(biSize, b);
    qToLittleEndian<qint32>(biWidth, b + 4);
    qToLittleEndian<qint32>(biHeight, b + 8);
    qToLittleEndian<quint16>(biPlanes, b + 12);
    qToLittleEndian<quint16>(biBitCount, b + 14);
    qToLittleEndian<quint32>(biCompression, b + 16);
    qToLittleEndian<quint32>(biSizeImage, b + 20);
    qToLittleEndian<qint32>(biXPelsPerMeter, b + 24);
    qToLittleEndian<qint32>(biYPelsPerMeter, b + 28);
    qToLittleEndian<quint32>(biClrUsed, b + 32);
    qToLittleEndian<quint32>(biClrImportant, b + 36);
    return out;
}

// The decoded byte stream of a sheet, raw or run-length encoded, read scan line by scan line.
// Runs may cross scan lines, so the run in progress is kept between reads. Reading past the
// end of the data yields fewer bytes than asked for, never anything from outside it.
class cPCXread::ScanReader {
public:
    ScanReader(QByteArrayView data, bool rle, PcxProgress &progress)
        : m_begin(reinterpret_cast<const uchar *>(data.data()))
        , m_pos(m_begin)
        , m_end(m_begin + data.size())
        , m_rle(rle)
        , m_progress(progress)
        , m_nextCheck(CheckEveryBytes) {
        if (m_rle) {
            m_progress.start(lastIndex());
            m_progress.value(0);
            m_timer.start();
        }
    }

    // Copies the next n decoded bytes to dst; returns how many there were.
    qsizetype read(uchar *dst, qsizetype n) { return m_rle ? DecodeRle(dst, n) : copyRaw(dst, n); }

    // Passes over n decoded bytes; returns how many there were.
    qsizetype skip(qsizetype n) {
        if (!m_rle) {
            const qsizetype k = std::min<qsizetype>(n, m_end - m_pos);
            m_pos += k;
            return k;
        }
        uchar scratch[1024];
        qsizetype skipped = 0;
        while (skipped < n) {
            const qsizetype want = std::min<qsizetype>(n - skipped, sizeof scratch);
            const qsizetype got = DecodeRle(scratch, want);
            skipped += got;
            if (got < want)
                break;
        }
        return skipped;
    }

    // Called once per scan line: reports progress and lets events run about every 50 ms,
    // looking at the clock only every few thousand bytes of input.
    void checkpoint() {
        if (!m_rle || m_pos - m_begin < m_nextCheck)
            return;
        m_nextCheck = (m_pos - m_begin) + CheckEveryBytes;
        if (m_timer.elapsed() < EventIntervalMs)
            return;
        m_progress.value(std::max<qint64>(0, m_pos - m_begin - 1));
        m_progress.letEventsRun();
        m_timer.restart();
    }

    void finish() {
        if (!m_rle)
            return;
        m_progress.value(lastIndex());
        m_progress.done(QStringLiteral("Done."));
    }

private:
    qint64 lastIndex() const { return std::max<qint64>(0, m_end - m_begin - 1); }

    qsizetype copyRaw(uchar *dst, qsizetype n) {
        const qsizetype k = std::min<qsizetype>(n, m_end - m_pos);
        if (k > 0)
            std::memcpy(dst, m_pos, size_t(k));
        m_pos += k;
        return k;
    }

    qsizetype DecodeRle(uchar *dst, qsizetype n) {
        uchar *out = dst;
        uchar *const outEnd = dst + n;
        const uchar *p = m_pos;
        while (out < outEnd) {
            if (m_runLeft > 0) {
                const qsizetype k = std::min<qsizetype>(m_runLeft, outEnd - out);
                std::memset(out, m_runValue, size_t(k));
                out += k;
                m_runLeft -= int(k);
                continue;
            }
            if (p == m_end)
                break;
            const uchar code = *p++;
            if (code < 0xC0) {
                *out++ = code;
                continue;
            }
            // A run code as the very last byte has no value to repeat: the data ends there.
            if (p == m_end)
                break;
            m_runLeft = code - 0xC0;
            m_runValue = *p++;
        }
        m_pos = p;
        return out - dst;
    }

    const uchar *const m_begin;
    const uchar *m_pos;
    const uchar *const m_end;
    const bool m_rle;
    int m_runLeft = 0;
    uchar m_runValue = 0;
    PcxProgress &m_progress;
    QElapsedTimer m_timer;
    qint64 m_nextCheck;
};

QByteArrayView cPCXread::pixels() const {
    return QByteArrayView(Pixels.data.get(), Pixels.size);
}

bool cPCXread::fail(const QString &why) {
    Error = why;
    return false;
}

bool cPCXread::ValidateHeader(const PcxHeader &header, PcxProgress &progress) {
    if (header.Manufacturer != 10)
        return fail(QStringLiteral("not a PCX file (the first byte is %1, not 10)")
                        .arg(header.Manufacturer));
    if (header.Version != 0 && header.Version != 2 && header.Version != 3 && header.Version != 5)
        return fail(QStringLiteral("unknown PCX version %1").arg(header.Version));
    if (header.Encoding > 1)
        return fail(QStringLiteral("unknown PCX encoding %1").arg(header.Encoding));
    // Width and height must come out between 1 and 32767 without leaving 16 bits.
    const int spanX = int(header.MaxX) - int(header.MinX);
    const int spanY = int(header.MaxY) - int(header.MinY);
    if (spanX < 0 || spanX >= 32767 || spanY < 0 || spanY >= 32767)
        return fail(QStringLiteral("the image edges %1,%2 to %3,%4 give no valid size")
                        .arg(header.MinX)
                        .arg(header.MinY)
                        .arg(header.MaxX)
                        .arg(header.MaxY));
    if (header.Reserved != 0)
        return fail(QStringLiteral("the reserved header byte is %1, not 0").arg(header.Reserved));
    if (header.Planes < 1 || header.Planes > 4)
        return fail(QStringLiteral("unsupported number of planes: %1").arg(header.Planes));

    const bool knownFlags = header.PaletteInfo == 1 || header.PaletteInfo == 2;
    progress.warning(knownFlags ? QString()
                                : QStringLiteral("Warning: Unknown palette flags in this PCX."));
    return true;
}

qint32 cPCXread::RowStride(qint32 width, qint32 bitCount) {
    return (bitCount * width + 31) / 32 * 4;
}

qint64 cPCXread::ImageSize(const BITMAPINFOHEADER &info) {
    // Wider than 32 bits on purpose: a 24-bit sheet of 32767 x 32767 needs over 3 GB.
    return qint64(info.biHeight) * RowStride(info.biWidth, info.biBitCount);
}

bool cPCXread::BuildDib(ScanReader &decoded, const PcxHeader &header, const BITMAPINFOHEADER &info,
                        uchar *pixels, uchar *scan) {
    const qint32 width = info.biWidth;
    const qint32 height = info.biHeight;
    const qsizetype stride = RowStride(width, info.biBitCount);
    const qsizetype bytesPerLine = header.BytesPerLine;
    auto rowOf = [&](qint32 line) { return pixels + qsizetype(height - 1 - line) * stride; };

    switch (info.biBitCount) {
    case 8:
    case 1: {
        // The scan line is already in the row's layout: decode straight into the row. Bytes
        // beyond the width land in the row's padding; bytes beyond the stride are passed over.
        const qsizetype copied = std::min(bytesPerLine, stride);
        for (qint32 line = 0; line < height; ++line) {
            if (decoded.read(rowOf(line), copied) < copied)
                return false;
            if (copied < bytesPerLine &&
                decoded.skip(bytesPerLine - copied) < bytesPerLine - copied)
                return false;
            decoded.checkpoint();
        }
        return true;
    }
    case 24:
    case 4: {
        const int planes = info.biBitCount == 24 ? 3 : 4;
        const qsizetype lineSize = bytesPerLine * planes;
        uchar *const s = scan;
        for (qint32 line = 0; line < height; ++line) {
            const qsizetype got = decoded.read(s, lineSize);
            if (got < lineSize)
                std::memset(s + got, 0, size_t(lineSize - got));
            uchar *row = rowOf(line);
            if (planes == 3) {
                // Red, green and blue planes become blue, green, red pixels.
                const qint32 used = qint32(std::min<qsizetype>(width, bytesPerLine));
                const uchar *red = s;
                const uchar *green = s + bytesPerLine;
                const uchar *blue = s + 2 * bytesPerLine;
                for (qint32 x = 0; x < used; ++x) {
                    row[3 * x] = blue[x];
                    row[3 * x + 1] = green[x];
                    row[3 * x + 2] = red[x];
                }
            } else {
                // Plane p holds bit p of each pixel's colour index; two pixels to a byte.
                const qint32 used = qint32(std::min<qsizetype>(width, bytesPerLine * 8));
                for (qint32 x = 0; x < used; ++x) {
                    const int shift = 7 - (x & 7);
                    const qsizetype at = x >> 3;
                    int index = 0;
                    for (int p = 0; p < 4; ++p)
                        index |= ((s[p * bytesPerLine + at] >> shift) & 1) << p;
                    row[x >> 1] |= uchar((x & 1) ? index : index << 4);
                }
            }
            if (got < lineSize)
                return false;
            decoded.checkpoint();
        }
        return true;
    }
    default:
        return true;
    }
}

bool cPCXread::PlanSheet(const uchar *headerBytes, Plan &plan, PcxProgress &progress) {
    const PcxHeader header = PcxHeader::fromBytes(headerBytes);
    if (!ValidateHeader(header, progress))
        return false;
    if (header.Version != 5)
        return fail(
            QStringLiteral("PCX version %1 is not supported, only version 5").arg(header.Version));

    BITMAPINFOHEADER info;
    info.biSize = BITMAPINFOHEADER::Size;
    info.biWidth = header.MaxX - header.MinX + 1;
    info.biHeight = header.MaxY - header.MinY + 1;
    info.biPlanes = 1;
    if (header.BitsPerPixel == 8 && header.Planes == 3)
        info.biBitCount = 24;
    else if (header.BitsPerPixel == 8 && header.Planes == 1)
        info.biBitCount = 8;
    else if (header.BitsPerPixel == 1 && header.Planes == 4)
        info.biBitCount = 4;
    else if (header.BitsPerPixel == 1 && header.Planes == 1)
        info.biBitCount = 1;
    else
        return fail(QStringLiteral("unsupported pixel layout: %1 bits per pixel in %2 planes")
                        .arg(header.BitsPerPixel)
                        .arg(header.Planes));
    if (header.BytesPerLine < 1)
        return fail(QStringLiteral("invalid bytes per line: %1").arg(header.BytesPerLine));
    const qint64 imageSize = ImageSize(info);
    const qint64 scanBytes = qint64(header.BytesPerLine) * header.Planes * info.biHeight;
    // The scan lines count too: they are decoded even where the bitmap has no room for them.
    if (std::max(imageSize, scanBytes) > sheetlimits::MaxDecodedBytes)
        return fail(sheetlimits::tooLargeText(info.biWidth, info.biHeight));
    info.biSizeImage = quint32(imageSize);
    info.biXPelsPerMeter = PixelsPerMetre;
    info.biYPelsPerMeter = PixelsPerMetre;

    plan.header = header;
    plan.info = info;
    plan.scanBytes = scanBytes;
    return true;
}

qint64 cPCXread::Plan::usefulLength() const {
    return PcxHeader::Size + (header.Encoding == 1 ? 2 : 1) * scanBytes + TrailerSize;
}

bool cPCXread::CheckDataSize(const Plan &plan, qint64 dataBytes) {
    if (qint64(plan.info.biSizeImage) <= MaxExpansion * dataBytes)
        return true;
    return fail(QStringLiteral("the sheet is damaged: its header declares %1 x %2 pixels, but it "
                               "holds only %3 bytes of data")
                    .arg(plan.info.biWidth)
                    .arg(plan.info.biHeight)
                    .arg(dataBytes));
}

bool cPCXread::OpenSheet(const QString &FileName, QFile &file, qint64 &size) {
    // Only a regular file: a device or a pipe could be read without end, and opening a pipe
    // without O_NONBLOCK would wait for a writer that never comes.
    const int fd =
        ::open(localpath::toNative(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot open %1: %2").arg(FileName, qt_error_string(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("%1 is not a regular file").arg(FileName));
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("cannot open %1: %2").arg(FileName, file.errorString()));
    }
    size = qint64(st.st_size);
    return true;
}

bool cPCXread::LoadPCXFile(const QString &FileName, PcxProgress &progress) {
    QFile file;
    qint64 size = 0;
    if (!OpenSheet(FileName, file, size))
        return false;
    uchar head[PcxHeader::Size];
    const qint64 headGot = readFully(file, head, PcxHeader::Size);
    if (headGot < 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(FileName, file.errorString()));
    if (headGot < PcxHeader::Size)
        return LoadPCXData(QByteArrayView(head, headGot), progress);
    // The header is checked before the rest is read: a sheet that will be refused costs no
    // memory, and nothing beyond what its header could need is read.
    Plan plan;
    if (!PlanSheet(head, plan, PcxProgress::none()))
        return false;
    const qint64 length = std::min(size, plan.usefulLength());

    // Read, not mapped: decoding lets events run, and a sheet shortened meanwhile by another
    // program must not pull the pages from under the decoder. One read into a buffer of the
    // file's size: growing a buffer as readAll() does costs more than decoding a large sheet.
    const std::unique_ptr<uchar, FreeDeleter> bytes(
        static_cast<uchar *>(std::malloc(size_t(std::max<qint64>(length, PcxHeader::Size)))));
    if (!bytes)
        return fail(QStringLiteral("not enough memory to read %1 (%2 bytes)")
                        .arg(FileName)
                        .arg(length));
    std::memcpy(bytes.get(), head, PcxHeader::Size);
    const qint64 got = readFully(file, bytes.get() + PcxHeader::Size, length - PcxHeader::Size);
    if (got < 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(FileName, file.errorString()));
    return LoadPCXData(QByteArrayView(bytes.get(), PcxHeader::Size + got), progress);
}

bool cPCXread::ReadPCXHeader(const QString &FileName, PcxProgress &progress) {
    QFile file;
    qint64 size = 0;
    if (!OpenSheet(FileName, file, size))
        return false;
    uchar head[PcxHeader::Size];
    const qint64 headGot = readFully(file, head, PcxHeader::Size);
    if (headGot < 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(FileName, file.errorString()));
    if (headGot < PcxHeader::Size)
        return fail(
            QStringLiteral("the file is too short for a PCX header (%1 bytes)").arg(headGot));
    Plan plan;
    if (!PlanSheet(head, plan, progress))
        return false;
    // Where a full load would look for the colour table: the end of what it would read.
    const qint64 length = std::min(size, plan.usefulLength());
    bool colourTable = false;
    if (plan.info.biBitCount == 8 && length >= PcxHeader::Size + TrailerSize) {
        char marker = 0;
        colourTable = file.seek(length - TrailerSize) && file.read(&marker, 1) == 1 &&
                      marker == PaletteMarker;
    }
    if (!CheckDataSize(plan, length - PcxHeader::Size - (colourTable ? TrailerSize : 0)))
        return false;

    InfoHeader = plan.info;
    Header = plan.header;
    ColourTable = colourTable;
    Palette.clear();
    Pixels = PixelBuffer();
    Loaded = false;
    Warning.clear();
    Error.clear();
    return true;
}

bool cPCXread::LoadPCXData(QByteArrayView data, PcxProgress &progress) {
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const qsizetype length = data.size();
    if (length < PcxHeader::Size)
        return fail(
            QStringLiteral("the file is too short for a PCX header (%1 bytes)").arg(length));
    Plan plan;
    if (!PlanSheet(bytes, plan, progress))
        return false;
    const PcxHeader &header = plan.header;
    const BITMAPINFOHEADER &info = plan.info;

    QList<RGBQUAD> palette;
    bool colourTable = false;
    QByteArrayView encoded = data.sliced(PcxHeader::Size);
    auto headerColours = [&](int first, int count) {
        for (int i = first; i < first + count; ++i)
            palette.append(fromTriple(header.ColorMap.data() + 3 * i));
    };
    switch (info.biBitCount) {
    case 1:
        headerColours(14, 2);
        break;
    case 4:
        headerColours(0, 16);
        break;
    case 8:
        if (length >= PcxHeader::Size + TrailerSize &&
            bytes[length - TrailerSize] == PaletteMarker) {
            for (int i = 0; i < 256; ++i)
                palette.append(fromTriple(bytes + length - TrailerSize + 1 + 3 * i));
            encoded.chop(TrailerSize);
            colourTable = true;
        } else {
            // A BMP with biClrUsed 0 must carry all 256 entries, or its reader would take
            // pixels for colours: the 16 header colours come first, the rest are black.
            headerColours(0, 16);
            palette.resize(256);
        }
        break;
    default:
        break;
    }
    if (!CheckDataSize(plan, encoded.size()))
        return false;

    const qint64 imageSize = info.biSizeImage;
    PixelBuffer buffer;
    buffer.data.reset(allocateZeroed(size_t(imageSize)));
    // Planar sheets are decoded a scan line at a time before their planes are merged.
    const bool planar = info.biBitCount == 24 || info.biBitCount == 4;
    const std::unique_ptr<uchar, FreeDeleter> scan(
        planar ? static_cast<uchar *>(std::malloc(size_t(header.BytesPerLine) * header.Planes))
               : nullptr);
    if (!buffer.data || (planar && !scan))
        return fail(QStringLiteral("not enough memory for an image of %1 x %2 pixels")
                        .arg(info.biWidth)
                        .arg(info.biHeight));
    buffer.size = qsizetype(imageSize);

    ScanReader decoded(encoded, header.Encoding == 1, progress);
    const bool complete = BuildDib(decoded, header, info, buffer.data.get(), scan.get());
    decoded.finish();

    InfoHeader = info;
    Palette = std::move(palette);
    Pixels = std::move(buffer);
    Header = header;
    ColourTable = colourTable;
    Loaded = true;
    Error.clear();
    Warning.clear();
    if (!complete) {
        Warning = endsEarlyText();
        progress.warning(Warning);
    }
    return true;
}

QByteArray cPCXread::BuildBitmapInfo() const {
    qsizetype entries = 0;
    if (InfoHeader.biBitCount <= 8)
        entries = InfoHeader.biClrUsed > 0 ? qsizetype(InfoHeader.biClrUsed)
                                           : qsizetype(1) << InfoHeader.biBitCount;
    QByteArray info = InfoHeader.toBytes();
    info.resize(BITMAPINFOHEADER::Size + 4 * entries, '\0');
    // Entries the colour table lacks stay zero; nothing is read beyond it.
    const qsizetype copied = std::min<qsizetype>(entries, Palette.size());
    if (copied > 0)
        std::memcpy(info.data() + BITMAPINFOHEADER::Size, Palette.constData(), size_t(4 * copied));
    return info;
}

bool cPCXread::WriteBmp(QIODevice &out) const {
    static_assert(sizeof(RGBQUAD) == 4);
    if (!Loaded)
        return false;
    const QByteArray info = BuildBitmapInfo();
    const quint32 offBits = quint32(14 + info.size());

    QByteArray head(14, '\0');
    auto *b = reinterpret_cast<uchar *>(head.data());
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(offBits + quint32(Pixels.size), b + 2);
    qToLittleEndian<quint32>(offBits, b + 10);
    head += info;
    return out.write(head) == head.size() &&
           out.write(reinterpret_cast<const char *>(Pixels.data.get()), Pixels.size) == Pixels.size;
}

bool cPCXread::SaveToBmp(const QString &FileName) {
    if (!Loaded)
        return fail(QStringLiteral("no image is loaded"));
    // Written under a temporary name and renamed into place: a preview that exists is whole,
    // even when the editor was killed while writing it.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot write %1: %2").arg(FileName, file.errorString()));
    errno = 0;
    if (!WriteBmp(file)) {
        // Qt loses the system's reason of a failed write (a full disk, a file-size limit):
        // errno still holds it.
        const int error = errno;
        const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                          : file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(FileName, reason));
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(FileName, file.errorString()));
    return true;
}
