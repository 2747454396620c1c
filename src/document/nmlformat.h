#pragma once

#include "nmlsource.h"
#include "spriteformat.h"

// NML sources: the model nmlc would compile, shown through the version 32 lines nmlc would
// write for it (see NmlSource). A value edit changes only a literal's digits in the source (a
// template literal moves every sprite made from it); computed values refuse it, with the reason.
namespace nfo {

class NmlFormat : public SpriteFormat
{
public:
    using SpriteFormat::SpriteFormat;

    static Entry entry();

    QString name() const override { return QStringLiteral("NML"); }
    FormatRead read(const QString &path, const QByteArray &bytes,
                    const LineProgress &progress) override;
    QByteArray serialize() const override { return m_source.bytes; }
    bool setValue(int sprite, int entry, int column, qint32 value) override;
    bool editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                    QList<int> *skippedSprites) override;
    bool revertSprite(int sprite) override;

    int sourceLine(int sprite, int entry) const override;
    QString lineText(int sprite, int entry) const override;
    QString valueOrigin(int sprite, int entry, int column) const override;
    QString reshapeRefusal(int sprite, int entry) const override;
    QString summaryNote() const override;
    QString problemNote(int sprite, int entry) const override;
    QList<Column> columns() const override;
    bool cell(int sprite, int entry, int column, QByteArray *text) const override;
    int spriteAtLine(int lineNumber) const override;
    QByteArray listing() const override;
    FormatBuild build() const override;

    // Puts the source back to bytes, as an undo step does; primary is the sprite the step
    // edited (-1: every changed sprite is announced).
    void applyBytes(const QByteArray &bytes, int primary);

private:
    // The model's picture a document picture shows, or nullptr; mask set for a mask line.
    const nml::NmlPicture *picture(int sprite, int entry, bool *mask = nullptr) const;

    NmlSource m_source;
};

} // namespace nfo
