#include "nmlsource.h"

#include "nmledit.h"

#include <QFileInfo>
#include <QStringList>

namespace nfo {

namespace {

// nmlc's flag bit for NOCROP; the other flags have no word in the encoder's lines.
constexpr qint64 NoCropFlag = 0x40;

void appendNumber(QByteArray &out, qint64 value)
{
    out += ' ';
    out += QByteArray::number(value);
}

} // namespace

bool isNmlPath(const QString &path)
{
    return path.endsWith(QLatin1String(".nml"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive);
}

int nmlValueIndex(int column)
{
    switch (column) {
    case ColXPos:
        return nml::ValueX;
    case ColYPos:
        return nml::ValueY;
    case ColXSize:
        return nml::ValueWidth;
    case ColYSize:
        return nml::ValueHeight;
    case ColXRel:
        return nml::ValueXRel;
    case ColYRel:
        return nml::ValueYRel;
    default:
        return -1;
    }
}

void NmlSource::read(const QByteArray &source)
{
    bytes = source;
    numbers.clear();
    model = nml::readNml(bytes, sheetFolder);
    refs.clear();
    refStarts.clear();
    refStarts.reserve(model.sprites.size() + 1);
    for (int s = 0; s < model.sprites.size(); ++s) {
        refStarts.append(qint32(refs.size()));
        const std::span<const nml::NmlPicture> pictures = model.pictures(s);
        for (size_t p = 0; p < pictures.size(); ++p) {
            refs.append({int(p), false});
            if (pictures[p].depth == 32 && pictures[p].maskId != 0)
                refs.append({int(p), true});
        }
    }
    refStarts.append(qint32(refs.size()));
    refs.squeeze();
    lineStarts.clear();
    lineStarts.append(0);
    // Read through a const view: the bytes are shared with the caller's, and a detach would
    // copy the whole file.
    const QByteArrayView text(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            lineStarts.append(qint32(i + 1));
    }
    lineStarts.squeeze();
}

QByteArray NmlSource::lineText(int line) const
{
    if (line < 1 || line > lineStarts.size())
        return {};
    const qint32 start = lineStarts[line - 1];
    const qint32 end = line < lineStarts.size() ? lineStarts[line] : qint32(bytes.size());
    return bytes.mid(start, end - start).trimmed();
}

QByteArray NmlSource::nfoText() const
{
    QByteArray out = "// (Info version 32)\n"
                     "// Format: spritenum imagefile depth xpos ypos xsize ysize xrel yrel zoom flags\n";
    for (int s = 0; s < model.sprites.size(); ++s) {
        const nml::NmlSprite &sprite = model.sprites[s];
        out += QByteArray::number(numbers.isEmpty() ? s : numbers.value(s));
        if (sprite.kind != nml::NmlSprite::Kind::Real || sprite.pictureCount == 0) {
            out += " * 1 00\n";
            continue;
        }
        bool first = true;
        for (const nml::NmlPicture &picture : model.pictures(s)) {
            if (!first)
                out += "|\t";
            else
                out += ' ';
            first = false;
            out += model.sheet(picture);
            out += picture.depth == 32 ? " 32bpp" : " 8bpp";
            for (const nml::SpriteValue &value : picture.values)
                appendNumber(out, value.value);
            out += ' ';
            out += zoomName(picture.zoom);
            if (picture.flags & NoCropFlag)
                out += " nocrop";
            out += '\n';
            if (picture.depth == 32 && picture.maskId != 0) {
                out += "|\t" + model.mask(picture) + " mask";
                appendNumber(out, picture.values[nml::ValueX].value);
                appendNumber(out, picture.values[nml::ValueY].value);
                out += '\n';
            }
        }
    }
    // The lines are held as long as the file is open: without the room the appends left.
    out.squeeze();
    return out;
}

const NmlSource::EntryRef *NmlSource::ref(int sprite, int entry) const
{
    if (sprite < 0 || sprite + 1 >= refStarts.size() || entry < 0 ||
        entry >= refStarts[sprite + 1] - refStarts[sprite])
        return nullptr;
    return &refs[refStarts[sprite] + entry];
}

int nmlSourceLine(const NmlSource &source, int sprite, int entry)
{
    const nml::NmlSprite *s = sprite >= 0 && sprite < source.model.sprites.size()
                                  ? &source.model.sprites[sprite]
                                  : nullptr;
    if (!s)
        return 0;
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    if (picture)
        return picture->useLine > 0 ? picture->useLine : picture->line;
    return s->useLine > 0 ? s->useLine : s->line;
}

QString nmlLineText(const NmlSource &source, int sprite, int entry)
{
    if (sprite < 0 || sprite >= source.model.sprites.size())
        return {};
    const nml::NmlSprite &s = source.model.sprites[sprite];
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    const qint32 line = picture ? picture->line : s.line;
    const qint32 useLine = picture ? picture->useLine : s.useLine;
    const QByteArray name = picture ? source.model.templateName(*picture)
                                    : source.model.templateName(s);
    const auto text = [&source](int at) { return QString::fromUtf8(source.lineText(at)); };
    if (useLine <= 0)
        return QStringLiteral("Line %1: %2").arg(line).arg(text(line));
    return QStringLiteral("Line %1: %2; template %3, line %4: %5")
        .arg(useLine)
        .arg(text(useLine), QString::fromUtf8(name))
        .arg(line)
        .arg(text(line));
}

QString nmlPictureOrigin(const NmlSource &source, int sprite, int entry)
{
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    if (!picture)
        return {};
    QStringList origins;
    for (const nml::SpriteValue &value : picture->values) {
        const QString text = nml::originText(source.model, value);
        if (!text.isEmpty() && !origins.contains(text))
            origins.append(text);
    }
    return origins.join(QStringLiteral("; "));
}

} // namespace nfo
