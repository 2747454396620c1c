// Feeds arbitrary bytes to the PCX decoder, then uses what it loaded the ways the editor does:
// as a picture and as a BMP file. Headers of any declared size are let through: the decoder's
// own limits must keep them cheap.

#include "imaging/cpcxread.h"
#include "imaging/sheetlimits.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>

namespace {

// Takes the BMP file and keeps nothing, as /dev/null would without a file in between.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One instance for every input, as in the editor: loads fail after earlier successes.
    static cPCXread pcx;
    if (pcx.LoadPCXData(QByteArrayView(data, qsizetype(size)))) {
        // A loaded bitmap stays within the cap and within 64 times the data after the header.
        const qint64 bitmap = pcx.pixels().size();
        if (bitmap > sheetlimits::MaxDecodedBytes || bitmap > 64 * (qint64(size) - 128))
            __builtin_trap();
        const QImage image = pcx.toImage();
        if (image.width() != pcx.Width() || image.height() != pcx.Height())
            __builtin_trap();
        Discard out;
        if (!pcx.WriteBmp(out))
            __builtin_trap();
    } else if (pcx.errorString().isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
