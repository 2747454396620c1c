#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Writes PCX version 5 sheets: an Indexed8 image as 8 bits in one plane with its 256-colour
// table at the end, any other image as 24 bits in red, green and blue planes. It makes the
// decoder's test sheets and the example sheets, so it also writes what a careful encoder
// would not (a BytesPerLine wider than needed, unknown palette flags).
class PcxWriter {
public:
    bool rle = true;
    // Bytes of one plane of one scan line; 0 takes the width rounded up to even.
    int bytesPerLine = 0;
    qint16 paletteInfo = 1;

    // The file's bytes; empty for a null image or a size PCX cannot hold.
    QByteArray write(const QImage &image) const;
    bool write(const QImage &image, const QString &fileName) const;
};
