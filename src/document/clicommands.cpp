#include "clicommands.h"

#include "checks.h"
#include "localpath.h"
#include "nfodocument.h"
#include "nmlreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace cli {

namespace {

const QString CheckOption = QStringLiteral("--check");
const QString ListOption = QStringLiteral("--list");

void print(FILE *to, QByteArrayView bytes)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (!bytes.isEmpty())
        std::fwrite(bytes.data(), 1, size_t(bytes.size()), to);
}

// Paths among the text are printed as the bytes they were given as.
QByteArray local(const QString &text)
{
    return localpath::toNative(text);
}

// Messages as compilers give them: no capital to start, no full stop to end.
QString asMessage(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Opens the file as the window does, with no preview folder: nothing is made on disk.
bool openDocument(nfo::NfoDocument &document, const QString &file, FILE *err)
{
    nfo::LoadError failure;
    if (document.open(file, QString(), &failure))
        return true;
    print(err, local(QStringLiteral("%1: error: %2\n").arg(file, asMessage(failure.description))));
    return false;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// A problem of a sprite a template made is reported at the template's use; the text names
// the template's entry, where its values may be written.
QString templateNote(const nfo::NfoDocument &document, const checks::Problem &problem)
{
    const nml::NmlModel *model = document.nmlModel();
    if (!model || problem.sprite < 0 || problem.sprite >= model->sprites.size())
        return {};
    const nml::NmlSprite &sprite = model->sprites[problem.sprite];
    // A 32bpp picture with a mask file is two entries: the picture and its mask.
    const nml::NmlPicture *picture = nullptr;
    int first = 0;
    for (const nml::NmlPicture &p : sprite.pictures) {
        const int span = p.depth == 32 && !p.mask.isEmpty() ? 2 : 1;
        if (problem.entry < first + span) {
            picture = &p;
            break;
        }
        first += span;
    }
    if (!picture || picture->useLine <= 0)
        return {};
    return QStringLiteral(" (template %1, entry at line %2)")
        .arg(QString::fromUtf8(picture->templateName))
        .arg(picture->line);
}

// The NML listing: one row per picture of a real sprite, one per recolour or empty entry,
// the line column the entry's own line.
QByteArray nmlListing(const nml::NmlModel &model)
{
    QByteArray text;
    const QList<nml::ListRow> rows = nml::listRows(model);
    for (const nml::ListRow &row : rows) {
        const bool real = row.kind == "real";
        const QByteArray none = QByteArrayLiteral("-");
        QList<QByteArray> cells{number(row.sprite), number(row.picture), number(row.line), row.kind,
                                real ? row.sheet : none,
                                real ? number(row.depth) + "bpp" : none,
                                real ? row.zoom : none};
        for (qint64 value : row.values)
            cells.append(real ? number(value) : none);
        text += cells.join('\t') + '\n';
    }
    return text;
}

} // namespace

bool isCommand(const QStringList &arguments)
{
    bool asked = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        // Help and the version win, as they do for the window.
        if (argument == u"-h" || argument == u"--help" || argument == u"-v" || argument == u"--version")
            return false;
        asked = asked || argument == CheckOption || argument == ListOption;
    }
    return asked;
}

bool isCommand(int argc, char **argv)
{
    const QStringList arguments = localpath::arguments(argc, argv);
    return isCommand(arguments);
}

int check(const QStringList &files, FILE *out, FILE *err)
{
    bool unreadable = false;
    bool errors = false;
    for (const QString &file : files) {
        nfo::NfoDocument document;
        if (!openDocument(document, file, err)) {
            unreadable = true;
            continue;
        }
        QList<checks::Problem> problems = checks::checkDocument(document);
        problems += checks::checkDocumentSheets(document, checks::SheetDetail::Pixels);
        checks::sortProblems(problems);
        QByteArray text;
        for (const checks::Problem &problem : problems) {
            errors = errors || problem.severity == checks::Severity::Error;
            text += local(QStringLiteral("%1:%2: %3: sprite %4: %5\n")
                              .arg(file)
                              .arg(problem.line)
                              .arg(checks::severityName(problem.severity))
                              .arg(problem.sprite)
                              .arg(problem.text + templateNote(document, problem)));
        }
        print(out, text);
    }
    std::fflush(out);
    return unreadable ? Unreadable : errors ? HasErrors : Clean;
}

int list(const QString &file, FILE *out, FILE *err)
{
    nfo::NfoDocument document;
    if (!openDocument(document, file, err))
        return Unreadable;
    if (const nml::NmlModel *model = document.nmlModel()) {
        print(out, nmlListing(*model));
        std::fflush(out);
        return Clean;
    }
    const bool version32 = document.isVersion32();
    QByteArray text;
    const auto row = [&text](std::initializer_list<QByteArrayView> cells) {
        bool first = true;
        for (QByteArrayView cell : cells) {
            if (!first)
                text += '\t';
            text += cell;
            first = false;
        }
        text += '\n';
    };
    const QByteArray none = QByteArrayLiteral("-");
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        const nfo::SpriteRow &r = document.rows()[sprite];
        const QByteArray own = number(sprite);
        if (r.kind != nfo::SpriteRow::Kind::Real) {
            const bool include = r.kind == nfo::SpriteRow::Kind::Include;
            // An include names the file it takes in; a pseudo sprite names nothing.
            QByteArray path = none;
            if (include) {
                const QByteArrayView line = document.lineView(r.line);
                path = line.sliced(line.indexOf("**") + 2).trimmed().toByteArray();
            }
            row({own, "0", number(r.line + 1), include ? "include" : "pseudo", path, none, none,
                 none, none, none, none, none, none});
            continue;
        }
        for (int i = 0; i < r.entries.size(); ++i) {
            const nfo::SpriteEntry &entry = r.entries[i];
            QByteArray depth = none;
            QByteArray zoom = none;
            if (version32) {
                depth = entry.mask ? QByteArrayLiteral("mask")
                                   : entry.depth == 32 ? QByteArrayLiteral("32bpp") : QByteArrayLiteral("8bpp");
                // A mask takes its zoom level from the picture it masks.
                const nfo::SpriteEntry &zoomed = entry.mask && i > 0 ? r.entries[i - 1] : entry;
                zoom = nfo::zoomName(zoomed.zoom).toByteArray();
            }
            const auto value = [&](int column) {
                return number(document.entryValue(sprite, i, column));
            };
            row({own, number(i), number(entry.line + 1), "real",
                 entry.path(document.lineView(entry.line)), depth, zoom, value(nfo::ColXPos),
                 value(nfo::ColYPos), value(nfo::ColXSize), value(nfo::ColYSize),
                 value(nfo::ColXRel), value(nfo::ColYRel)});
        }
    }
    print(out, text);
    std::fflush(out);
    return Clean;
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = localpath::arguments(argc, argv);
    const QString program =
        arguments.isEmpty() ? QStringLiteral("pixtrel") : QFileInfo(arguments.first()).fileName();
    const auto misuse = [&](const QString &reason) {
        print(stderr, local(QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, reason)));
        return int(Unreadable);
    };

    QString command;
    QStringList files;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (!optionsEnd && argument == u"--") {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == CheckOption || argument == ListOption)) {
            if (!command.isEmpty() && command != argument)
                return misuse(QStringLiteral("--check and --list cannot be given together."));
            command = argument;
        } else if (!optionsEnd && argument.startsWith(u'-') && argument.size() > 1) {
            return misuse(QStringLiteral("Unknown option '%1'.").arg(argument));
        } else {
            files.append(argument);
        }
    }
    if (files.isEmpty())
        return misuse(QStringLiteral("%1 needs a file.").arg(command));
    if (command == ListOption) {
        if (files.size() > 1)
            return misuse(QStringLiteral("--list takes one file."));
        return list(files.first(), stdout, stderr);
    }
    return check(files, stdout, stderr);
}

} // namespace cli
