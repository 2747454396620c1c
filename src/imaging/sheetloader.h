#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>

#include <list>

// Sheets are read through one interface whatever their format, and kept in memory while a
// document is open.
namespace imaging {

// How a sheet marks the pixels that are not part of a sprite.
enum class Transparency : quint8 {
    BlueKey,          // pure blue (0, 0, 255), as in PCX sheets
    PaletteIndexZero, // palette index 0, as the encoder reads 8bpp PNG sheets
    Alpha             // the alpha channel of 32bpp sheets
};

// The transparent colour of PCX sheets: pure blue (0, 0, 255).
constexpr QRgb PureBlue = 0xFF0000FF;

struct Sheet {
    QImage image;
    Transparency transparency = Transparency::BlueKey;
};

// Why a sheet file cannot be opened, found before reading a byte of it; each reader says it in
// its own words.
enum class FileProblem : quint8 { None, Missing, NotAFile, Unreadable };
FileProblem fileProblem(const QString &file);

// One sheet file format. read() returns a null image and the reason when the file cannot be
// read.
class SheetFormat
{
public:
    virtual ~SheetFormat() = default;
    virtual Sheet read(const QString &file, QString *error) const = 0;
};

// PNG sheets, read straight into memory: palette sheets keep their indexes, RGBA sheets their
// alpha. The reader's allocation limit is raised to the decoded-size cap of every sheet.
class PngSheetFormat : public SheetFormat
{
public:
    Sheet read(const QString &file, QString *error) const override;
};

// PCX sheets, read through the BMP preview that the conversion run made of them.
class PcxPreviewFormat : public SheetFormat
{
public:
    Sheet read(const QString &file, QString *error) const override;
};

// The format a sheet path names: PNG for ".png", else the PCX preview.
const SheetFormat &formatFor(const QString &listedPath);

// Keeps the sheets read while a document is open, up to a budget of decoded bytes; past it
// the sheet used least recently goes first. Going back to a sheet still held reads nothing.
class SheetLoader
{
public:
    static constexpr qint64 DefaultBudget = qint64(1) << 30;

    explicit SheetLoader(qint64 budget = DefaultBudget);
    Q_DISABLE_COPY_MOVE(SheetLoader)

    // The sheet in file, read on first use; nullptr and the reason when it cannot be read.
    // The pointer stays valid until the next call.
    const Sheet *sheet(const QString &file, const SheetFormat &format, QString *error);
    // Holds a sheet read elsewhere (off the window's thread) as if it had been read here.
    void put(const QString &file, Sheet sheet);
    // Drops one sheet (it changed on disk) or all of them (the document closed).
    void forget(const QString &file);
    void clear();

    qint64 bytesHeld() const { return m_bytes; }
    int sheetsHeld() const { return int(m_sheets.size()); }
    // How many times a file was read, over the loader's life.
    int readCount() const { return m_reads; }

private:
    struct Held {
        QString file;
        Sheet sheet;
    };
    void trim();

    std::list<Held> m_sheets; // most recently used first
    QHash<QString, std::list<Held>::iterator> m_index;
    qint64 m_budget;
    qint64 m_bytes = 0;
    int m_reads = 0;
};

// The part of a sprite's rectangle that the sheet holds, as a premultiplied ARGB picture with
// the sheet's transparent pixels cleared; a rectangle may reach beyond the sheet. offset
// receives where that part lies within the sprite. A null image when nothing overlaps.
QImage cutSprite(const Sheet &sheet, qint64 x, qint64 y, qint64 width, qint64 height,
                 QPoint *offset);

} // namespace imaging
