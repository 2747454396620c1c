// Feeds arbitrary bytes to the PCX decoder, then uses what it loaded the ways the editor does:
// as a picture and as a BMP file.

#include "imaging/cpcxread.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Headers that declare a bitmap of more than 16 MB take the same paths as small ones,
    // only slower; they are left out so that the search stays fast.
    if (size >= 12) {
        const qint64 width =
            qint64(qFromLittleEndian<qint16>(data + 8)) - qFromLittleEndian<qint16>(data + 4) + 1;
        const qint64 height =
            qint64(qFromLittleEndian<qint16>(data + 10)) - qFromLittleEndian<qint16>(data + 6) + 1;
        if (width > 0 && height > 0 && width * height * 3 > (qint64(16) << 20))
            return 0;
    }

    // One instance for every input, as in the editor: loads fail after earlier successes.
    static cPCXread pcx;
    if (pcx.LoadPCXData(QByteArrayView(data, qsizetype(size)))) {
        const QImage image = pcx.toImage();
        if (image.width() != pcx.Width() || image.height() != pcx.Height())
            __builtin_trap();
        if (!pcx.SaveToBmp(QStringLiteral("/dev/null")))
            __builtin_trap();
    }
    return 0;
}
