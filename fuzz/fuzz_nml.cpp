// Feeds the NML reader arbitrary bytes, then edits a value of every sprite it found. Checks
// that an edit changes nothing outside the edited literal's place and that the edited source
// reads back with the new value. The bytes are also taken as the C preprocessor's output, every
// file its line markers name holding the same bytes, and each literal is looked for in the file
// it came from. Nothing may read or write out of bounds.

#include "document/nmledit.h"
#include "document/nmlproject.h"
#include "document/nmlreader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const nml::NmlModel model = nml::readNml(bytes);
    (void)nml::listRows(model);
    const nml::Expansion expansion = nml::readExpansion(bytes, QStringLiteral("/"));
    const QList<QByteArray> files(qMax<qsizetype>(1, expansion.files.size()), bytes);
    const qsizetype sprites = qMin<qsizetype>(model.sprites.size(), 64);
    for (int sprite = 0; sprite < sprites; ++sprite) {
        const nml::NmlPicture *picture = model.picture(sprite, 0);
        if (!picture)
            continue;
        const nml::SpriteValue &x = picture->values[0];
        if (!x.known)
            continue;
        if (x.offset >= 0) {
            const nml::SourcePlace place = nml::locateLiteral(expansion, files, x.offset, x.length);
            if (place.file >= 0 && (place.offset < 0 || place.length <= 0 ||
                                    place.offset + place.length > files[place.file].size()))
                std::abort();
        }
        const nml::NmlEditResult edit = nml::editValue(bytes, model, sprite, 0, 0, x.value + 1);
        if (!edit.ok)
            continue;
        // Only the literal's own characters changed.
        if (!edit.bytes.startsWith(bytes.left(x.offset)) ||
            !edit.bytes.endsWith(bytes.mid(x.offset + x.length)))
            std::abort();
        const nml::NmlModel again = nml::readNml(edit.bytes);
        const nml::NmlPicture *moved = again.picture(sprite, 0);
        if (!moved || moved->values[0].value != x.value + 1)
            std::abort();
    }
    return 0;
}
