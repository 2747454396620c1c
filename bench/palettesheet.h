#pragma once

// The big 8bpp sheets the benchmarks draw: an indexed image whose palette differs with the
// seed (so that two sheets never share their colours) and whose index 0 is the encoder's
// blue background.

#include <QImage>
#include <QList>

inline QImage paletteSheet(int width, int height, int seed)
{
    QImage sheet(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb((i * 37 + seed) % 256, (i * 91) % 256, (i * 53) % 256));
    colours[0] = qRgb(0, 0, 255);
    sheet.setColorTable(colours);
    return sheet;
}
