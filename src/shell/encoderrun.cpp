/*
 * Plans and runs an external encoder or compiler and reads what it prints. planFor chooses
 * planCompile for sets that a compiler builds, first writing an expanded source into a temporary
 * folder when there is one. Otherwise it uses planRun, which checks the NFO's name and its sheets'
 * locations and derives the working folder and arguments. EncoderRun starts a Plan as a QProcess
 * in a process group of its own, collects its decoded output and reports one Outcome with a
 * summary. parseOutput turns the collected text into Messages, and spriteOf maps a message to a
 * sprite of the open document.
 */
#include "encoderrun.h"

#include "appsettings.h"
#include "handoff.h"

#include "document/nfodocument.h"
#include "document/spriteformat.h"
#include "files/processinfo.h"
#include "files/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace encoder {

namespace {

// A line number the text names ("line 12"), or -1.
int lineIn(const QString &text)
{
    static const QRegularExpression named(QStringLiteral("\\bline\\s+(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = named.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// How long the encoder's processes have to end after Cancel before they are killed.
constexpr int EndGraceMs = 2000;
// How long processes that were killed may take to go before the run is reported ended all the
// same (a process stuck in the kernel cannot be waited for).
constexpr int KilledGraceMs = 2000;

// Whether a process of the group still runs. Ended ones that wait for their parent to collect
// them do not count: a child whose parent went before it waits for the system's first process,
// which in some containers never collects it.
bool groupRuns(pid_t group)
{
    // Signal 0 sends nothing and only tests whether the group exists, and ESRCH means no process
    // of it is left at all. Any other failure, such as a permission error, falls through to the
    // scan of /proc.
    if (group <= 0 || (::kill(-group, 0) != 0 && errno == ESRCH))
        return false;
    // Only entries of /proc whose names are numbers are processes; names like "self" fail toInt
    // and are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        // "STATE PPID PGRP ...".
        const QList<QByteArray> fields = processinfo::statFields(entry.toLongLong());
        // A member in state Z or X has ended and only waits to be collected, so it does not count
        // as running.
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" &&
            fields[0] != "X")
            return true;
    }
    return false;
}

} // namespace

// Every line is tried in a fixed order. Follow-up lines attach to the last message first; then new
// messages are tried from the most specific form to bare keywords, and lines that match nothing
// are dropped. Each message's line comes from its own text through lineIn, whichever form produced
// it.
QList<Message> parseOutput(const QString &output)
{
    static const QRegularExpression located(
        QStringLiteral("^(.*?):(\\d+): (Warning|Error): (.*)$"));
    static const QRegularExpression bare(QStringLiteral("^(Warning|Error): (.*)$"));
    static const QRegularExpression whileReading(
        QStringLiteral("^\\s*While reading sprite:?\\s*(\\d+)"));
    static const QRegularExpression spriteNamed(QStringLiteral("\\bSprite (\\d+)\\b"));
    static const QRegularExpression spriteZero(QStringLiteral("than sprite 0 reports"));
    static const QRegularExpression failure(
        QStringLiteral("\\berror\\b|can't|cannot|could not|unable|no such file|not found"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression warning(QStringLiteral("\\bwarning\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // "SHEET: Error: Sprite y extends beyond end of the spritesheet.", and on the next line
    // "Spritesheet has 48 lines, sprite wants 40..51": one message, its sheet named first.
    static const QRegularExpression outside(
        QStringLiteral("^(.+?): Error: (Sprite [xy] extends beyond .*)$"));
    static const QRegularExpression wants(QStringLiteral("\\bsprite wants \\d+\\.\\.\\d+"));
    // nmlc's place of a message: '"src/a.pnml", line 12', and the chain of includes after it.
    static const QRegularExpression nmlcPlace(
        QStringLiteral("^nmlc (?:ERROR|warning): \"([^\"]+)\", line (\\d+)"));
    static const QRegularExpression includedFrom(
        QStringLiteral("^Included from: \"([^\"]+)\", line (\\d+)"));

    QList<Message> messages;
    // Progress is written with carriage returns; every piece between them is a line.
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]")));
    // For example, "10%\r20%\r\n" splits into "10%", "20%" and empty pieces, which are skipped
    // below.
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // An include chain is appended only to a message that already carries a place, which means
        // one that came from the compiler; anywhere else it is dropped.
        if (const auto i = includedFrom.match(line); i.hasMatch()) {
            if (!messages.isEmpty() && !messages.last().places.isEmpty())
                messages.last().places.append({i.captured(1), i.captured(2).toInt()});
            continue;
        }
        // This is matched on the untrimmed line, since the pattern allows leading spaces itself.
        // It sets the previous message's sprite only when that message has none yet.
        if (const auto m = whileReading.match(raw); m.hasMatch()) {
            if (!messages.isEmpty() && messages.last().sprite < 0)
                messages.last().sprite = m.captured(1).toInt();
            continue;
        }
        // The reason the system gives is printed on a line of its own after the message.
        if (line.startsWith(u':') && !messages.isEmpty()) {
            // For example, ": No such file or directory" on its own line is appended to the
            // previous message as " No such file or directory".
            messages.last().text += u' ' + line.mid(1).trimmed();
            continue;
        }
        // The range line joins only a message that speaks of extending beyond and has no range
        // yet. spriteOf then finds the sheet and the range in one text.
        if (wants.match(line).hasMatch() && !messages.isEmpty() &&
            messages.last().text.contains(QLatin1String(" extends beyond ")) &&
            !messages.last().text.contains(QLatin1String("sprite wants"))) {
            messages.last().text += u' ' + line;
            continue;
        }
        Message message;
        // The sheet-overflow form keeps its sheet name at the front of the text and sets neither
        // severity nor sprite here. spriteOf resolves the sprite later from the range.
        if (const auto o = outside.match(line); o.hasMatch()) {
            message.text = o.captured(1) + QStringLiteral(": ") + o.captured(2);
        } else if (const auto m = located.match(line); m.hasMatch()) {
            // In "file:12: Warning: text", the number 12 is taken as the sprite, except for the
            // sprite-zero count message, which is placed on sprite 0.
            message.severity = m.captured(3) == QLatin1String("Warning") ? Severity::Warning
                                                                          : Severity::Error;
            message.text = m.captured(4);
            // Sprite 0's count is reported against the file's first line.
            message.sprite = spriteZero.match(message.text).hasMatch() ? 0 : m.captured(2).toInt();
        } else if (const auto b = bare.match(line); b.hasMatch()) {
            message.severity = b.captured(1) == QLatin1String("Warning") ? Severity::Warning
                                                                          : Severity::Error;
            message.text = b.captured(2);
            if (const auto s = spriteNamed.match(message.text); s.hasMatch())
                message.sprite = s.captured(1).toInt();
        } else if (warning.match(line).hasMatch()) {
            // Lines without the encoder's own prefixes are caught by keywords. "warning" is tested
            // before the failure words, so "warning: cannot open" counts as a warning.
            message.severity = Severity::Warning;
            message.text = line;
        } else if (failure.match(line).hasMatch()) {
            message.severity = Severity::Error;
            message.text = line;
        } else {
            // Anything else, such as progress text, is not a message.
            continue;
        }
        message.line = lineIn(message.text);
        // The compiler's own file and line become the first place, ahead of any include places
        // that follow.
        if (const auto n = nmlcPlace.match(line); n.hasMatch())
            message.places.append({n.captured(1), n.captured(2).toInt()});
        messages.append(message);
    }
    return messages;
}

// Three ways are tried in order. First comes a sprite the message names, which gives -1 when it is
// past the document's last sprite. Next, an overflow message's sheet and pixel range are matched
// against every entry that is not a mask. Last, the document's sprite at the message's line is
// used. The result is -1 when no document is open or nothing applies.
int spriteOf(const Message &message, const nfo::NfoDocument &document)
{
    if (!document.isOpen())
        return -1;
    if (message.sprite >= 0)
        return message.sprite <= document.lastSprite() ? message.sprite : -1;
    static const QRegularExpression range(QStringLiteral(
        "^(.+?): Sprite ([xy]) extends beyond .*\\bsprite wants (\\d+)\\.\\.(\\d+)"));
    if (const auto r = range.match(message.text); r.hasMatch()) {
        const bool alongY = r.captured(2) == u'y';
        const QString wanted = QDir::cleanPath(r.captured(1));
        const qint64 from = r.captured(3).toLongLong();
        const qint64 to = r.captured(4).toLongLong();
        // This walks every entry of every sprite in order; the first entry whose sheet path and
        // span both match wins.
        for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
            const nfo::SpriteRow &row = document.rows()[sprite];
            for (int i = 0; i < row.entries.size(); ++i) {
                const nfo::SpriteEntry &entry = row.entries[i];
                const QString listed =
                    QString::fromLocal8Bit(entry.path(document.lineView(entry.line)));
                if (entry.mask || QDir::cleanPath(listed) != wanted)
                    continue;
                // For example, an entry at y 40 with height 12 spans 40 to 51 and matches "sprite
                // wants 40..51".
                const qint64 start =
                    document.entryValue(sprite, i, alongY ? nfo::ColYPos : nfo::ColXPos);
                const qint64 size =
                    document.entryValue(sprite, i, alongY ? nfo::ColYSize : nfo::ColXSize);
                // The encoder names the first pixel and the last one.
                if (start == from && start + size - 1 == to)
                    return sprite;
            }
        }
    }
    // Only a positive line is looked up.
    if (message.line > 0)
        return document.spriteAtLine(message.line);
    return -1;
}

// Missing keys fall back to the defaults. A blank program name is replaced by the default program
// even when a blank name is stored.
Settings Settings::load()
{
    Settings settings;
    const QString section = appsettings::section();
    settings.program = appsettings::read(section, QStringLiteral("EncoderProgram"), settings.program);
    if (settings.program.trimmed().isEmpty())
        settings.program = QStringLiteral("grfcodec");
    settings.crop = appsettings::readFlag(section, QStringLiteral("EncoderCrop"), false);
    settings.tryBothCompressions =
        appsettings::readFlag(section, QStringLiteral("EncoderTryBoth"), false);
    return settings;
}

void Settings::save() const
{
    const QString section = appsettings::section();
    appsettings::write(section, QStringLiteral("EncoderProgram"), program);
    // Flags are stored as "1" or "0".
    appsettings::write(section, QStringLiteral("EncoderCrop"),
                       crop ? QStringLiteral("1") : QStringLiteral("0"));
    appsettings::write(section, QStringLiteral("EncoderTryBoth"),
                       tryBothCompressions ? QStringLiteral("1") : QStringLiteral("0"));
}

// When the NFO cannot be encoded as it stands, the plan is returned with error set instead of
// arguments. That happens when the name does not end in lower-case ".nfo", when a sheet is not
// found, or when sheets are found from more than one folder.
Plan planRun(const QString &nfoPath, const QStringList &listedSheets, const Settings &settings)
{
    Plan plan;
    plan.program = settings.program;
    const QFileInfo nfo(nfoPath);
    const QString nfoFolder = nfo.absolutePath();

    // grfcodec derives the NFO's name from the GRF's: NAME.grf reads NAME.nfo, exactly.
    plan.grfPath = handoff::GrfPathFor(nfo.absoluteFilePath());
    if (plan.grfPath.isEmpty() || !nfoPath.endsWith(QLatin1String(".nfo"))) {
        plan.error = QStringLiteral("grfcodec encodes only NFO files whose name ends in \".nfo\" "
                                    "(lower case); %1 does not.")
                         .arg(nfo.fileName());
        return plan;
    }
    // For a GRF path /x/set.grf this is /x/set.new. EncoderRun removes that file after a failure,
    // after Cancel, or on destruction during a run.
    plan.partialPath = plan.grfPath.chopped(4) + QStringLiteral(".new");

    // The folder each sheet is found from, searched as the viewer searches: the NFO's own
    // folder, then each one above it.
    QMap<QString, QStringList> sheetsByRoot;
    QStringList unresolved;
    QStringList seen;
    // Empty and repeated names are skipped. Backslashes become slashes, so sheet paths written
    // with either separator resolve the same way.
    for (const QString &listed : listedSheets) {
        if (listed.isEmpty() || seen.contains(listed))
            continue;
        seen.append(listed);
        QString relative = listed;
        relative.replace(u'\\', u'/');
        // An absolute sheet only has to exist; it adds no folder to choose from.
        if (QDir::isAbsolutePath(relative)) {
            if (!QFileInfo(QDir::cleanPath(relative)).isFile())
                unresolved.append(listed);
            continue;
        }
        QString folder = nfoFolder;
        bool found = false;
        // For example, "gfx/a.png" listed in /p/src/set.nfo is tried as /p/src/gfx/a.png, then
        // /p/gfx/a.png, then /gfx/a.png. The search stops at the root, whose parent is itself.
        for (;;) {
            if (QFileInfo(QDir::cleanPath(folder + u'/' + relative)).isFile()) {
                sheetsByRoot[folder].append(listed);
                found = true;
                break;
            }
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
        if (!found)
            unresolved.append(listed);
    }
    if (!unresolved.isEmpty()) {
        plan.error = QStringLiteral("grfcodec would not find these sheets: they are not found "
                                    "from the folder of %1 nor from any folder above it.\n\n%2")
                         .arg(nfo.fileName(), unresolved.join(u'\n'));
        return plan;
    }
    // The encoder is run from a single working folder, so every relative sheet has to resolve from
    // that one folder.
    if (sheetsByRoot.size() > 1) {
        QStringList lines;
        for (auto it = sheetsByRoot.cbegin(); it != sheetsByRoot.cend(); ++it)
            lines.append(QStringLiteral("From %1: %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
        plan.error = QStringLiteral("grfcodec reads every sheet from one folder, but the sheets "
                                    "of %1 are found from different folders.\n\n%2")
                         .arg(nfo.fileName(), lines.join(u'\n'));
        return plan;
    }
    if (!sheetsByRoot.isEmpty()) {
        plan.workingFolder = sheetsByRoot.firstKey();
    } else {
        // No sheet to go by: the encoder's own layout when the NFO lies in sprites/.
        const QDir folder(nfoFolder);
        // For example, an NFO in /p/sprites or /p/Sprites runs from /p, and one in /p/src runs
        // from /p/src.
        plan.workingFolder = folder.dirName().compare(QLatin1String("sprites"), Qt::CaseInsensitive) == 0
                                 ? QFileInfo(nfoFolder).path()
                                 : nfoFolder;
    }

    const QDir working(plan.workingFolder);
    // A GRF outside the working folder is passed as its absolute path rather than as a path that
    // climbs out with "../".
    QString grfArgument = working.relativeFilePath(plan.grfPath);
    if (grfArgument.startsWith(QLatin1String("../")))
        grfArgument = plan.grfPath;
    // grfcodec joins the NFO's folder to the GRF's folder.
    QString nfoFolderArgument = QDir(QFileInfo(plan.grfPath).absolutePath()).relativeFilePath(nfoFolder);
    // An NFO in the GRF's own folder gives an empty relative path, so "." is passed instead.
    if (nfoFolderArgument.isEmpty())
        nfoFolderArgument = QStringLiteral(".");

    plan.arguments = {QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2")};
    if (settings.crop)
        plan.arguments.append(QStringLiteral("-c"));
    if (settings.tryBothCompressions)
        plan.arguments.append(QStringLiteral("-n"));
    plan.arguments.append(grfArgument);
    // The folder argument is left off only when it is exactly "sprites", as for a GRF in /p with
    // its NFO in /p/sprites.
    if (nfoFolderArgument != QLatin1String("sprites"))
        plan.arguments.append(nfoFolderArgument);
    return plan;
}

// Unlike planRun, this fills in the GRF path even when the plan is refused. The default GRF sits
// beside the source under its complete base name, so /a/b/set.x.nml gives /a/b/set.x.grf.
Plan planCompile(const QString &nmlPath, const QString &sheetFolder,
                 const QString &preprocessorNote, const QString &program, const QString &grfPath,
                 const QStringList &options)
{
    Plan plan;
    plan.program = program;
    plan.compiles = true;
    const QFileInfo source(nmlPath);
    QString name = source.completeBaseName();
    plan.grfPath = grfPath.isEmpty() ? source.absolutePath() + u'/' + name + QStringLiteral(".grf") : grfPath;
    if (!preprocessorNote.isEmpty()) {
        plan.error = QStringLiteral("%1 cannot be compiled here. %2")
                         .arg(source.fileName(), preprocessorNote);
        return plan;
    }
    // A given sheet folder becomes the place the compiler runs in, so the source's relative sheet
    // paths resolve from it.
    plan.workingFolder = sheetFolder.isEmpty() ? source.absolutePath() : sheetFolder;
    const QDir working(plan.workingFolder);
    // Paths inside the working folder are passed relative to it, and those outside it are passed
    // absolute.
    const auto argument = [&working](const QString &path) {
        const QString relative = working.relativeFilePath(path);
        return relative.startsWith(QLatin1String("../")) ? path : relative;
    };
    // An argument that starts with '-' would read as an option.
    const auto safe = [](const QString &path) {
        // For example, a relative "-x.nml" becomes "./-x.nml"; absolute paths begin with '/' and
        // pass unchanged.
        return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
    };
    plan.sourcePath = source.absoluteFilePath();
    // The caller's options come first, followed by --grf with its path and then the source.
    plan.arguments = options;
    plan.arguments +=
        {QStringLiteral("--grf"), safe(argument(plan.grfPath)), safe(argument(plan.sourcePath))};
    return plan;
}

// A refusal based on the file's name is checked before the format's build is asked for anything.
Plan planFor(const nfo::NfoDocument &document, const Settings &settings)
{
    if (const QString refusal = handoff::NameRefusal(QStringLiteral("The encoder"), document.nfoPath());
        !refusal.isEmpty()) {
        Plan plan;
        plan.program = settings.program;
        plan.error = refusal;
        return plan;
    }
    const nfo::FormatBuild build = document.format().build();
    if (build.tool == nfo::FormatBuild::Tool::Compiler && !build.expanded.isEmpty()) {
        // The set's own generated file is never written: the text goes to a folder of ours.
        auto scratch = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pixtrel-compile-XXXXXX"));
        // The temporary folder is handed to the plan through scratch. It lives while some copy of
        // the plan holds it and is removed with the last one.
        const QString source = scratch->filePath(QFileInfo(build.grfPath).completeBaseName() + QStringLiteral(".nml"));
        QFile file(source);
        // A short write or a failed flush also refuses the run. The error text comes from the
        // folder when it could not be created, and from the file otherwise.
        if (!scratch->isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(build.expanded) != build.expanded.size() || !file.flush()) {
            Plan plan;
            plan.program = QStringLiteral("nmlc");
            plan.error = QStringLiteral("The set's expansion could not be written for nmlc: %1")
                             .arg(scratch->isValid() ? file.errorString() : scratch->errorString());
            return plan;
        }
        // The compiler reads the written copy, but the GRF path and the working folder come from
        // the build.
        Plan plan = planCompile(source, build.workingFolder, build.refusal, QStringLiteral("nmlc"),
                                build.grfPath, build.options);
        plan.scratch = std::move(scratch);
        return plan;
    }
    if (build.tool == nfo::FormatBuild::Tool::Compiler)
        return planCompile(document.nfoPath(), build.workingFolder, build.refusal,
                           QStringLiteral("nmlc"), {}, build.options);
    return planRun(document.nfoPath(), document.sheetPathsAsWritten(), settings);
}

EncoderRun::EncoderRun(QObject *parent)
    : QObject(parent)
    , m_decoder(QStringDecoder::System)
{
}

// A run still going at destruction is killed without a grace period. The process is disconnected
// first, so its end no longer reaches this object's slots. The group then gets SIGKILL and up to
// 2000 ms to end, and the partial file is removed if anything was running.
EncoderRun::~EncoderRun()
{
    const bool running = isRunning();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // When Cancel was never used, the group id is not set yet; the process leads its own
        // group, so its pid serves as the group id.
        m_group = pid_t(m_process->processId());
        m_process->disconnect(this);
        signalGroup(SIGKILL);
        m_process->waitForFinished(2000);
    } else if (m_endingGroup) {
        signalGroup(SIGKILL);
    }
    if (running)
        removePartial();
}

// A cancelled run counts as running until its group has gone, even after the process itself has
// ended, so start() refuses a new run in the meantime.
bool EncoderRun::isRunning() const
{
    return m_endingGroup || (m_process && m_process->state() != QProcess::NotRunning);
}

// A negative pid addresses the whole group. The single process is signalled only when no such
// group exists and the process is still running.
void EncoderRun::signalGroup(int signal)
{
    // Before its first instruction the encoder may not lead a group of its own yet; then it
    // has started nothing either.
    if (m_group > 0 && ::kill(-m_group, signal) != 0 && errno == ESRCH && m_process &&
        m_process->state() != QProcess::NotRunning)
        ::kill(m_group, signal);
}

// All per-run state is reset here. The previous QProcess is deleted only once control returns to
// the event loop, so a call made while one of its signals is being handled does not destroy it
// underneath.
void EncoderRun::start(const Plan &plan)
{
    if (isRunning())
        return;
    if (m_process)
        m_process->deleteLater();
    m_plan = plan;
    m_output.clear();
    m_decoder.resetState();
    m_cancelled = false;
    m_endingGroup = false;
    m_group = 0;
    m_elapsedMs = 0;

    m_process = new QProcess(this);
    m_process->setProgram(plan.program);
    m_process->setArguments(plan.arguments);
    m_process->setWorkingDirectory(plan.workingFolder);
    // Merged channels put error text into the same stream that parseOutput reads, in the order it
    // was written. Standard input is the null device, so the program cannot wait for typed input.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that Cancel reaches whatever a wrapper script starts too.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &EncoderRun::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        processFinished(exitCode, status == QProcess::CrashExit);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here. A process that never starts emits no finished
        // signal, while a crash is reported through finished with CrashExit.
        if (error == QProcess::FailedToStart)
            failedToStart();
    });
    // What the GRF was before: an encoder that ends well without writing it leaves this.
    const nfo::FileStamp before = nfo::FileStamp::stat(plan.grfPath);
    // The stamp records existence, size, modification time, inode and device. A run that exits
    // with status 0 but leaves all five unchanged counts as having written nothing.
    m_grfBefore = {before.exists, before.size, before.modifiedNs, before.inode, before.device};
    m_clock.start();
    m_process->start();
}

// Only the first Cancel of a running process acts. After EndGraceMs, SIGKILL follows if any live
// member of the group is left. The captured group keeps the timer from acting once a later run has
// replaced m_group.
void EncoderRun::cancel()
{
    if (m_cancelled || !m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_cancelled = true;
    m_cancelClock.start();
    // The child called setpgid(0, 0) before it ran the program, which made it the leader of a new
    // group whose id is its own pid.
    m_group = pid_t(m_process->processId());
    signalGroup(SIGTERM);
    // Programs that ignore the request are ended all the same.
    QTimer::singleShot(EndGraceMs, this, [this, group = m_group] {
        if (m_group == group && groupRuns(group))
            signalGroup(SIGKILL);
    });
}

// This is called once the cancelled process has finished. It polls every 50 ms while group members
// live, but only until 4000 ms (EndGraceMs plus KilledGraceMs) have passed since Cancel. It then
// removes the partial file and reports Cancelled.
void EncoderRun::waitForGroup()
{
    // The end is told once nothing of the run is left to write the partial file again.
    const bool waited = m_cancelClock.elapsed() > EndGraceMs + KilledGraceMs;
    if (groupRuns(m_group) && !waited) {
        // While this is set, isRunning() stays true even though the process has already ended.
        m_endingGroup = true;
        QTimer::singleShot(50, this, &EncoderRun::waitForGroup);
        return;
    }
    m_endingGroup = false;
    removePartial();
    const QString seconds = QString::number(m_elapsedMs / 1000.0, 'f', 1);
    emit finished(Outcome::Cancelled,
                  QStringLiteral("Cancelled after %1 s; no GRF was written.").arg(seconds));
}

// The decoder keeps its state between chunks, so a multi-byte character split across two reads is
// decoded whole on the second read.
void EncoderRun::readOutput()
{
    const QString text = m_decoder.decode(m_process->readAllStandardOutput());
    if (text.isEmpty())
        return;
    m_output += text;
    emit outputReceived(text);
}

void EncoderRun::removePartial()
{
    if (!m_plan.partialPath.isEmpty() && QFileInfo(m_plan.partialPath).isFile())
        QFile::remove(m_plan.partialPath);
}

// Output left in the pipe is read before the run is judged. The elapsed time is taken once, here,
// and is also used by the cancel summary.
void EncoderRun::processFinished(int exitCode, bool crashed)
{
    readOutput();
    m_elapsedMs = m_clock.elapsed();
    const QString seconds = QString::number(m_elapsedMs / 1000.0, 'f', 1);
    if (m_cancelled) {
        waitForGroup();
        return;
    }
    // A crash or a non-zero exit code fails the run, whether or not the GRF changed.
    if (crashed || exitCode != 0) {
        // A failed run leaves its partial GRF behind; it is of no use to anyone.
        removePartial();
        const QString how = crashed ? QStringLiteral("crashed")
                                    : QStringLiteral("stopped with exit code %1").arg(exitCode);
        emit finished(Outcome::Failed,
                      QStringLiteral("%1 %2 after %3 s; %4 was not written.")
                          .arg(QFileInfo(m_plan.program).fileName(), how, seconds, m_plan.grfPath));
        return;
    }
    const nfo::FileStamp now = nfo::FileStamp::stat(m_plan.grfPath);
    const GrfStamp after{now.exists, now.size, now.modifiedNs, now.inode, now.device};
    // A zero exit code is not enough. The GRF has to exist and differ from its state before the
    // start in at least one field of the stamp.
    if (!after.exists || after == m_grfBefore) {
        emit finished(Outcome::Failed,
                      QStringLiteral("The encoder ended without writing %1.")
                          .arg(QFileInfo(m_plan.grfPath).fileName()));
        return;
    }
    const QFileInfo grf(m_plan.grfPath);
    emit finished(Outcome::Succeeded,
                  QStringLiteral("%1 %2 (%3) in %4 s.")
                      .arg(m_plan.compiles ? QStringLiteral("Compiled") : QStringLiteral("Encoded"),
                           m_plan.grfPath, sizeText(grf.size()), seconds));
}

// This is reached only through errorOccurred with FailedToStart. The reason is the process's own
// error string, and the hint depends on whether the plan compiles or encodes.
void EncoderRun::failedToStart()
{
    m_elapsedMs = m_clock.elapsed();
    const QString reason = m_process->errorString();
    if (m_plan.compiles) {
        emit finished(Outcome::NotStarted,
                      QStringLiteral("The compiler %1 could not be started: %2\n\nNML sources are "
                                     "compiled by nmlc, which Debian's package \"nml\" brings "
                                     "(sudo apt install nml).")
                          .arg(m_plan.program, reason));
        return;
    }
    emit finished(Outcome::NotStarted,
                  QStringLiteral("The encoder %1 could not be started: %2\n\nThe encoder is "
                                 "grfcodec, which Debian's package \"grfcodec\" brings "
                                 "(sudo apt install grfcodec). Another program can be named "
                                 "under Options, Encoder.")
                      .arg(m_plan.program, reason));
}

// The exact byte count is always shown. From 1024 bytes on, one binary unit with one decimal is
// added: 1536 gives "1536 bytes, 1.5 KiB", and 3145728 gives "3145728 bytes, 3.0 MiB".
QString sizeText(qint64 bytes)
{
    const QString exact = QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024)
        return exact;
    if (bytes < 1024 * 1024)
        return exact + QStringLiteral(", %1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
    return exact + QStringLiteral(", %1 MiB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace encoder
