// Feeds the NFO reader arbitrary bytes, then edits every real sprite and saves to memory.
// Checks that an unedited document serialises back to the bytes it was read from (when the
// last line has its line end) and that nothing reads or writes out of bounds.

#include "document/nfodocument.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    nfo::NfoDocument doc;
    doc.load(QStringLiteral("/fuzz/sprites/x.nfo"), bytes, QStringLiteral("/fuzz/cache/"));

    const bool endsWithLineEnd = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
    if (endsWithLineEnd && doc.serialize() != bytes)
        std::abort();

    for (int sprite = 0; sprite < doc.rowCount(); ++sprite) {
        const qint32 old = doc.value(sprite, nfo::ColXRel);
        doc.setValue(sprite, nfo::ColXRel, old == INT32_MAX ? old : old + 1);
    }
    (void)doc.serialize();
    return 0;
}
