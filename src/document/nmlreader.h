#pragma once

#include "spriteentry.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QtGlobal>

#include <array>
#include <span>
#include <utility>
#include <vector>

// Reading an NML source for its sprites: the sprite blocks (spriteset, replace, replacenew,
// base_graphics, font_glyph), their alternative_sprites and the templates they use. Everything
// else in the file is skipped. Sprites are numbered by their entries in file order after the
// templates are expanded, the way nmlc lays out a block's real sprites.
namespace nml {

enum ValueIndex : int { ValueX, ValueY, ValueWidth, ValueHeight, ValueXRel, ValueYRel, ValueCount };

// One of the six numbers of a picture and where it is written.
struct SpriteValue {
    enum class Origin : quint8 {
        Entry,      // a literal in the sprite's own entry
        Template,   // a literal in a template body
        Argument,   // a literal handed to a template where the template is used
        Computed    // anything else: shown, not edited
    };
    // What few values need, kept apart: a file of small blocks holds millions of values, and
    // most are a literal of the entry itself with none of it.
    struct Note : QSharedData {
        QByteArray templateName;
        QString reason;
        QList<qint32> dependsOn;
    };

    qint64 value = 0;
    qint32 offset = -1;   // the literal's bytes, sign included; -1 for a computed value
    // Bit fields: a file of small blocks holds millions of values. How many sprites an edit
    // of the literal moves is the model's (NmlModel::spritesMoved).
    qint32 length : 29 = 0;
    bool known : 1 = false;   // false: nmlc would not accept it (reason says why)
    Origin origin : 2 = Origin::Computed;
    // Null when the value has no template, no reason and no literals besides its own; values
    // with the same note share it.
    QExplicitlySharedDataPointer<const Note> note;

    bool isEditable() const { return known && origin != Origin::Computed && offset >= 0; }
    // The template holding the literal or the expression.
    QByteArray templateName() const { return note ? note->templateName : QByteArray(); }
    // For a computed value: "computed from x + 9 in tmpl_a".
    QString reason() const { return note ? note->reason : QString(); }
    // Literals the value was made from (byte offsets), computed values included; empty for a
    // value that is the literal at offset alone.
    QList<qint32> dependsOn() const { return note ? note->dependsOn : QList<qint32>(); }
};

// One picture of a real sprite: from the block itself or from an alternative_sprites block.
// Its names are indices into the model's names (NmlModel::sheet() and so on reads them): a
// file of small blocks holds a picture for every few dozen bytes.
struct NmlPicture {
    std::array<SpriteValue, ValueCount> values;
    qint64 flags = 0;           // ANIM, NOCROP... as nmlc's flag bits
    qint32 sheetId = 0;         // as written (the entry's own file or the block's)
    qint32 maskId = 0;          // as written; 0 (empty) without one
    qint32 templateId = 0;      // the template whose body holds the entry; 0 (empty) when none
    int depth = 8;
    qint32 line = 0;            // the entry's line (inside the template for template sprites)
    qint32 useLine = 0;         // the line of the template use in the block; 0 when none
    qint32 blockLine = 0;       // the line of the block (spriteset or alternative_sprites)
    nfo::Zoom zoom = nfo::Zoom::Normal;
    bool wholeImage = false;    // written without a rectangle: the sheet's whole image
};

} // namespace nml

// The pictures' list grows by realloc() rather than by copies: none of its members points
// into itself.
Q_DECLARE_TYPEINFO(nml::NmlPicture, Q_RELOCATABLE_TYPE);

namespace nml {

struct NmlSprite {
    enum class Kind : quint8 { Real, Recolour, Empty };
    // The block's name (the one alternative_sprites refer to; may be empty) as bytes of the
    // model's blockNames, and its keyword by NmlModel::blockType().
    qint32 nameAt = 0;
    qint32 nameLength = 0;
    qint32 templateId = 0;   // in the model's names; 0 (empty) when none
    // The pictures in nmlc's order: by zoom level, then colour depth (normal 8bpp first), as a
    // run of the model's pictureList. None for recolour and empty sprites; a real sprite whose
    // every picture is empty in the first place is an Empty sprite, as nmlc writes it.
    qint32 firstPicture = 0;
    qint32 pictureCount = 0;
    int indexInBlock = 0;
    qint32 line = 0;         // the entry's line (inside the template for template sprites)
    qint32 useLine = 0;      // the template use's line; 0 when none
    quint8 blockType = 0;    // the block's keyword, by its index in the reader's list
    Kind kind = Kind::Real;
    // A spriteset's sprite that nmlc leaves out of the GRF (nothing it writes refers to the
    // set): it takes no number. Only said of a whole set, one with its grf block.
    bool unused = false;
};

// A problem met while reading: nmlc would refuse the construct or we could not follow it.
struct NmlProblem {
    qint32 line = 0;
    QString text;
};

struct NmlModel {
    QList<NmlSprite> sprites;
    // Every sprite's pictures, one list for the file (a list per sprite would be a heap block
    // per sprite): NmlModel::pictures() gives a sprite's.
    QList<NmlPicture> pictureList;
    // The sheet, mask and template names the pictures and sprites name, each once; the first
    // is the empty name.
    QList<QByteArray> names{QByteArray()};
    QByteArray blockNames;   // the names of the blocks, one after the other
    // The literals whose edit moves other than one sprite, by offset (sorted), with how many.
    std::vector<std::pair<qint32, qint32>> literalSprites;
    QList<NmlProblem> problems;
    // Lines of the file starting with '#' (preprocessor lines): never expanded here, and nmlc
    // 0.7.1 does not expand them either.
    QList<qint32> hashLines;
    QStringList templates;   // declared template names in file order

    bool hasPreprocessorLines() const { return !hashLines.isEmpty(); }
    // Whether an edit of this picture moves sprites other than this one (a template literal
    // used more than once): crop and snap refuse such pictures.
    bool sharesValues(int sprite, int picture) const;
    const NmlPicture *picture(int sprite, int picture) const;
    std::span<const NmlPicture> pictures(int sprite) const;
    // The picture index for a zoom level and depth; -1 when the sprite has none.
    int findPicture(int sprite, nfo::Zoom zoom, int depth) const;
    // How many sprites an edit of the value's literal moves (every sprite made from it); 0 for
    // a value with no literal.
    int spritesMoved(const SpriteValue &value) const;

    const QByteArray &sheet(const NmlPicture &p) const { return names[p.sheetId]; }
    const QByteArray &mask(const NmlPicture &p) const { return names[p.maskId]; }
    const QByteArray &templateName(const NmlPicture &p) const { return names[p.templateId]; }
    const QByteArray &templateName(const NmlSprite &s) const { return names[s.templateId]; }
    // "spriteset", "replace", "replacenew", "base_graphics", "font_glyph".
    QByteArray blockType(const NmlSprite &s) const;
    QByteArrayView blockName(const NmlSprite &s) const
    {
        return QByteArrayView(blockNames).sliced(s.nameAt, s.nameLength);
    }
};

// The most template uses nested in each other, and the most entries and template uses one
// file expands to (several times the largest sets we know); beyond them the reader stops
// expanding and says so.
constexpr int MaxTemplateDepth = 64;
constexpr int MaxExpandedSprites = 1 << 18;

// Reads the sprites of an NML file given as its bytes. sheetFolder is where relative sheet
// paths are opened for entries that name no rectangle (their size is the image's); empty
// leaves those sizes unknown. Never fails: what cannot be read becomes a problem.
NmlModel readNml(const QByteArray &source, const QString &sheetFolder = QString());

// The folder nmlc should run in so that the model's sheets resolve: the .nml file's folder or
// the nearest folder above it that holds the first sheet, or the file's folder when none does.
QString sheetBaseFolder(const QString &nmlPath, const NmlModel &model);

// One row of a listing: one per picture of a real sprite, one for each other entry.
struct ListRow {
    int sprite = 0;
    int picture = 0;
    qint32 line = 0;        // the entry's line (in the template for template sprites)
    qint32 useLine = 0;     // the template use's line, 0 when none
    QByteArray kind;        // "real", "recolour", "empty"; "unused" for any that nmlc leaves out
    QByteArray sheet;       // as written
    int depth = 0;
    QByteArray zoom;        // "normal", "zi2"... as the encoder names zoom levels
    std::array<qint64, ValueCount> values{};
};

QList<ListRow> listRows(const NmlModel &model);

} // namespace nml
