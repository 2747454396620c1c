#pragma once

#include "nmledit.h"
#include "nmlprojectsource.h"
#include "nmlsource.h"
#include "spriteformat.h"

#include <memory>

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
    QByteArray serialize() const override;
    bool save(const QString &path, QString *reason, FileStamp *stamp) override;
    bool setValue(int sprite, int entry, int column, qint32 value) override;
    bool editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                    QList<int> *skippedSprites) override;
    bool revertSprite(int sprite) override;

    int sourceLine(int sprite, int entry) const override;
    QString lineText(int sprite, int entry) const override;
    QString valueOrigin(int sprite, int entry, int column) const override;
    QString movesOthers(int sprite, int entry, int column) const override;
    QString reshapeRefusal(int sprite, int entry) const override;
    QString summaryNote() const override;
    QString openInstead() const override { return m_openInstead; }
    QStringList wholes() const override;
    QStringList otherFiles() const override { return m_project ? m_project->otherFiles() : QStringList(); }
    QStringList changedOtherFiles() override
    {
        return m_project ? m_project->changedOtherFiles() : QStringList();
    }
    QString whole() const override;
    QString problemNote(int sprite, int entry) const override;
    QList<Column> columns() const override;
    bool cell(int sprite, int entry, int column, QByteArray *text) const override;
    int spriteAtLine(int lineNumber) const override;
    bool ownsNumbers() const override { return false; }
    QByteArray listing() const override;
    FormatBuild build() const override;
    QString settingsKey() const override { return m_settingsKey; }
    // nmlc crops every picture when the project's options say -c.
    bool encoderCrops() const override;
    QList<FormatSetting> settings() const override;
    SourceLine compilerPlace(const QString &named, int line, const QString &workingFolder,
                             const QString &compiled) const override;
    // nmlc takes the images' own palette (this program never passes it -p).
    std::optional<imaging::GamePalette> declaredPalette() const override { return std::nullopt; }

    // Puts the source (and, for a set of files, every file) back as the state was, as an undo
    // step does; primary is the sprite the step edited (-1: every changed sprite is announced).
    void applyState(const NmlProjectSource::State &state, int primary);

private:
    // The model's picture a document picture shows, or nullptr; mask set for a mask line.
    const nml::NmlPicture *picture(int sprite, int entry, bool *mask = nullptr) const;
    // Reads the text into the model; for one file of a set, keeps the sprites written in it.
    void readText(const QByteArray &text);
    NmlProjectSource::State state() const;
    // Takes text that differs from the source read only in one literal's digits without
    // reading it again (see NmlSource::changeLiteral), the document told as replaceValues
    // tells it; false when the text must be read.
    bool changeInPlace(const QByteArray &text, int primary);
    // The state the edits make, or false with the refusal announced.
    bool edited(const QList<nml::NmlValueEdit> &wanted, NmlProjectSource::State *after);
    // Takes the settings kept for the folder, and the starting values its build files give.
    void useSettingsOf(const QString &folder);
    // A setting's value in use, blanks around it left out.
    QString settingValue(const QString &name) const;
    // "Line 5: TEXT", or for a set "src/a.pnml:5: TEXT".
    QString lineWords(qint32 line) const;

    NmlSource m_source;
    std::unique_ptr<NmlProjectSource> m_project;   // null for a file read on its own
    QString m_note;                                 // why a set is read as single files
    QString m_openInstead;                          // the piece of a merged whole
    QString m_settingsKey;                          // the project's folder
    nml::BuildOptions m_buildStart;                 // what its build files give
};

} // namespace nfo
