#pragma once

#include "imaging/pcxprogress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdlib>
#include <memory>

class QFile;
class QIODevice;
class QPainter;

// The 128-byte ZSoft PCX file header, field by field as the file stores them (little-endian).
struct PcxHeader {
    static constexpr int Size = 128;

    quint8 Manufacturer = 0;
    quint8 Version = 0;
    quint8 Encoding = 0;
    quint8 BitsPerPixel = 0;
    qint16 MinX = 0;
    qint16 MinY = 0;
    qint16 MaxX = 0;
    qint16 MaxY = 0;
    qint16 DpiX = 0;
    qint16 DpiY = 0;
    std::array<quint8, 48> ColorMap{};
    quint8 Reserved = 0;
    quint8 Planes = 0;
    qint16 BytesPerLine = 0;
    qint16 PaletteInfo = 0;
    std::array<quint8, 58> Filler{};

    // bytes must hold at least Size bytes.
    static PcxHeader fromBytes(const uchar *bytes);
    QByteArray toBytes() const;
};

// The 40-byte bitmap information header of the BMP format, named as that format names it.
struct BITMAPINFOHEADER {
    static constexpr int Size = 40;

    quint32 biSize = 0;
    qint32 biWidth = 0;
    qint32 biHeight = 0;
    quint16 biPlanes = 0;
    quint16 biBitCount = 0;
    quint32 biCompression = 0;
    quint32 biSizeImage = 0;
    qint32 biXPelsPerMeter = 0;
    qint32 biYPelsPerMeter = 0;
    quint32 biClrUsed = 0;
    quint32 biClrImportant = 0;

    QByteArray toBytes() const;
};

// One colour-table entry as a BMP file stores it.
struct RGBQUAD {
    quint8 rgbBlue = 0;
    quint8 rgbGreen = 0;
    quint8 rgbRed = 0;
    quint8 rgbReserved = 0;

    friend bool operator==(const RGBQUAD &, const RGBQUAD &) = default;
};

// Reads one PCX sheet (version 5: 8-bit with its 256-colour table, 24-bit in three planes,
// 1-bit and 16-colour four-plane) into a device-independent bitmap: bottom-up rows padded to
// four bytes and a colour table, ready to be written as a BMP file or drawn.
//
// A failed load keeps the previous image; errorString() then says why. A sheet whose decoded
// picture would exceed sheetlimits::MaxDecodedBytes, or whose bitmap is more than 64 times the
// data it holds, is refused before anything is allocated. Data that ends early leaves the
// missing pixels 0 with a warning (warningString()), and nothing is read outside the file
// whatever it holds.
class cPCXread {
public:
    cPCXread() = default;
    Q_DISABLE_COPY_MOVE(cPCXread)

    // Draws the image at (X, Y), one image pixel to one device pixel. Nothing when not loaded.
    void Draw(QPainter &painter, qint32 X, qint32 Y) const;
    // Writes the image as an uncompressed BMP file under a temporary name, then renames it into
    // place; false when nothing is loaded or on a write error (errorString() says why), and
    // then no file of that name was touched.
    bool SaveToBmp(const QString &FileName);
    // The same BMP file into a device; false when nothing is loaded or a write fails.
    bool WriteBmp(QIODevice &out) const;
    // Reads the sheet, a regular file, up to the length its header could need; true on
    // success, when the whole image is replaced.
    bool LoadPCXFile(const QString &FileName, PcxProgress &progress = PcxProgress::none());
    // Reads only the header (and whether an 8-bit sheet ends in its colour table) and makes
    // every check a load makes before decoding. On success the header values describe the
    // sheet and no image is held (isLoaded() is false).
    bool ReadPCXHeader(const QString &FileName, PcxProgress &progress = PcxProgress::none());
    // The same from the file's bytes.
    bool LoadPCXData(QByteArrayView data, PcxProgress &progress = PcxProgress::none());

    qint32 Width() const { return InfoHeader.biWidth; }
    qint32 MinX() const { return Header.MinX; }
    qint32 MinY() const { return Header.MinY; }
    qint32 MaxX() const { return Header.MaxX; }
    qint32 MaxY() const { return Header.MaxY; }
    qint32 BitCount() const { return InfoHeader.biBitCount; }
    qint32 Planes() const { return Header.Planes; }
    bool Grayscale() const { return Header.PaletteInfo == 2; }
    qint32 DpiX() const { return Header.DpiX; }
    qint32 DpiY() const { return Header.DpiY; }
    bool Compressed() const { return Header.Encoding == 1; }
    qint32 Height() const { return InfoHeader.biHeight; }

    bool isLoaded() const { return Loaded; }
    const BITMAPINFOHEADER &infoHeader() const { return InfoHeader; }
    const PcxHeader &header() const { return Header; }
    // Entry 0 first: 2, 16 or 256 entries, none for 24-bit images. An 8-bit sheet without its
    // own 256-colour table gets the header's 16 colours followed by 240 black entries.
    const QList<RGBQUAD> &palette() const { return Palette; }
    // True when an 8-bit sheet carried its own 256-colour table.
    bool hasColourTable() const { return ColourTable; }
    // Bottom row first, each row biSizeImage / biHeight bytes long.
    QByteArrayView pixels() const;

    // The loaded image top-down with its exact colours: Indexed8 for 1, 4 and 8 bits, RGB32
    // for 24 bits; a null image when nothing is loaded.
    QImage toImage() const;

    // Why the last load or save failed; empty after a successful load.
    QString errorString() const { return Error; }
    // What the last successful load had to make up: "the data ends early; the rest is blank"
    // when the data ended before the image did, else empty.
    QString warningString() const { return Warning; }

private:
    struct PixelBuffer {
        struct Free {
            void operator()(uchar *p) const { std::free(p); }
        };
        std::unique_ptr<uchar, Free> data;
        qsizetype size = 0;
    };
    class ScanReader;
    // What a valid header says about the sheet, before any pixel is decoded.
    struct Plan {
        PcxHeader header;
        BITMAPINFOHEADER info;
        qint64 scanBytes = 0; // the decoded scan lines: bytes per line x planes x lines
        // The longest file worth reading: the header, the scan lines twice over when run-length
        // encoded (no byte costs more than two), and the colour table.
        qint64 usefulLength() const;
    };

    bool ValidateHeader(const PcxHeader &header, PcxProgress &progress);
    bool PlanSheet(const uchar *headerBytes, Plan &plan, PcxProgress &progress);
    bool CheckDataSize(const Plan &plan, qint64 dataBytes);
    bool OpenSheet(const QString &FileName, QFile &file, qint64 &size);
    static qint32 RowStride(qint32 width, qint32 bitCount);
    static qint64 ImageSize(const BITMAPINFOHEADER &info);
    // False when the data ended before the image. scan holds one scan line of a planar sheet.
    static bool BuildDib(ScanReader &decoded, const PcxHeader &header, const BITMAPINFOHEADER &info,
                         uchar *pixels, uchar *scan);
    QByteArray BuildBitmapInfo() const;
    bool fail(const QString &why);

    bool Loaded = false;
    BITMAPINFOHEADER InfoHeader;
    QList<RGBQUAD> Palette;
    PixelBuffer Pixels;
    PcxHeader Header;
    bool ColourTable = false;
    QString Error;
    QString Warning;
};
