// Feeds the NFO reader arbitrary bytes, then edits every real sprite and saves to memory.
// Checks that an unedited document serialises back to the bytes it was read from (when the
// last line has its line end), that its lines one by one, each with its end, make the same
// bytes, also after the edits, and that nothing reads or writes out of bounds.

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
    // Blank and comment lines are found by scanning from the record before them: every line,
    // asked for in turn, must give back the file.
    const auto joinedLines = [&doc] {
        QByteArray joined;
        for (int i = 0; i < doc.lineCount(); ++i) {
            joined.append(doc.lineView(i));
            joined.append(nfo::lineEndBytes(doc.lineEnd(i)));
        }
        return joined;
    };
    if (joinedLines() != bytes)
        std::abort();

    for (int sprite = 0; sprite < doc.rowCount(); ++sprite) {
        const qint32 old = doc.value(sprite, nfo::ColXRel);
        doc.setValue(sprite, nfo::ColXRel, old == INT32_MAX ? old : old + 1);
    }
    // The edited lines stand in the saved bytes where the lines say.
    if (endsWithLineEnd && doc.serialize() != joinedLines())
        std::abort();
    return 0;
}
