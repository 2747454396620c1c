#pragma once

#include "spriteformat.h"

// NFO files of every Info version: the file's lines are the document's lines, and an edit
// rewrites the edited picture's own line (a version 32 line only in the number's characters).
namespace nfo {

class NfoFormat : public SpriteFormat
{
public:
    using SpriteFormat::SpriteFormat;

    static Entry entry();

    QString name() const override { return QStringLiteral("NFO"); }
    FormatRead read(const QString &path, const QByteArray &bytes,
                    const LineProgress &progress) override;
    QByteArray serialize() const override;
    bool setValue(int sprite, int entry, int column, qint32 value) override;
    bool editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                    QList<int> *skippedSprites) override;
    bool revertSprite(int sprite) override;
    // The PALS field of the file's Action 14; DOS without one.
    std::optional<imaging::GamePalette> declaredPalette() const override;

private:
    // Whether setting the value would change the picture's line at all.
    bool changesLine(const SpriteEntry &entry, int column, qint32 value) const;

    mutable std::optional<imaging::GamePalette> m_declared; // read at the first ask
};

} // namespace nfo
