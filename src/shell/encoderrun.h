#pragma once

#include <QTemporaryDir>

#include <memory>

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <sys/types.h>

class QProcess;
namespace nfo {
class NfoDocument;
}

namespace nfo {
class NfoDocument;
}

// Building the GRF with grfcodec: where and how it runs, reading what it prints, and the
// run itself.
namespace encoder {

enum class Severity { Error, Warning };

// A file and line a message names, the file as written ("./src/a.pnml").
struct Place {
    QString file;
    int line = 0;

    friend bool operator==(const Place &, const Place &) = default;
};

// One warning or error of the encoder. sprite and line are -1 where it names neither. places:
// the files and lines it names (nmlc's '"FILE", line N'), where it happened first, then each
// "Included from" in turn.
struct Message {
    int sprite = -1;
    int line = -1;
    QString text;
    Severity severity = Severity::Error;
    QList<Place> places = {};

    friend bool operator==(const Message &, const Message &) = default;
};

// The warnings and errors in grfcodec's output, in order. Knows its forms
// "FILE:N: Warning: ...", "Error: ..." followed by "\tWhile reading sprite:N",
// "Warning: Sprite N ...", nmlc's ' nmlc ERROR: "FILE", line N: ...' with the "Included from:
// "FILE", line N" lines after it, and any other line that reports a failure.
QList<Message> parseOutput(const QString &output);

// The sprite a message leads to in the document: the one it names, else for a rectangle that
// leaves its sheet ("SHEET: Sprite y extends beyond ... sprite wants A..B") the first sprite
// whose rectangle on that sheet covers exactly those pixels, else the sprite of the line it
// names; -1 for none.
int spriteOf(const Message &message, const nfo::NfoDocument &document);

// The encoder options, kept in section "PIXTREL".
struct Settings {
    QString program = QStringLiteral("grfcodec");
    bool crop = false;              // -c
    bool tryBothCompressions = false; // -n

    static Settings load();
    void save() const;
};

// How a document is encoded: grfcodec reads every sheet path from its working folder, and
// the NFO as DIR/NAME.nfo, DIR relative to the GRF's folder ("sprites" when left out).
struct Plan {
    QString program;
    QStringList arguments;
    QString workingFolder;
    QString grfPath;     // absolute
    QString partialPath; // the file grfcodec writes before it replaces the GRF
    QString sourcePath;  // what the compiler is given, absolute
    QString error;       // why nothing can run; empty when the plan holds
    bool compiles = false; // nmlc compiling an NML source rather than grfcodec encoding
    // A private folder holding what is compiled when it is no file of the user's (a set's
    // expansion); it lasts as long as the plan.
    std::shared_ptr<QTemporaryDir> scratch;

    bool isValid() const { return error.isEmpty(); }
};

// The plan for the NFO file whose sheets are listed as the file writes them. The GRF is
// named by the hand-off rule. Fails, naming them, when sheets resolve from different
// folders or not at all.
Plan planRun(const QString &nfoPath, const QStringList &listedSheets, const Settings &settings);

// The plan for an NML source: "nmlc OPTIONS --grf NAME.grf FILE.nml" run from sheetFolder (where
// its sheets resolve), the GRF beside the source unless grfPath names it. A source with '#'
// lines cannot be compiled: nmlc does not expand them; preprocessorNote says so and becomes
// the error.
Plan planCompile(const QString &nmlPath, const QString &sheetFolder,
                 const QString &preprocessorNote, const QString &program = QStringLiteral("nmlc"),
                 const QString &grfPath = {}, const QStringList &options = {});
// The plan for the open document: planCompile for an NML source, planRun for NFO lines.
Plan planFor(const nfo::NfoDocument &document, const Settings &settings);

// One run of the encoder, without a shell. Its output streams out as it comes; the end is
// reported once with the outcome.
class EncoderRun : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EncoderRun)

public:
    enum class Outcome { Succeeded, Failed, Cancelled, NotStarted };

    explicit EncoderRun(QObject *parent = nullptr);
    // A run still going is ended and its partial file removed.
    ~EncoderRun() override;

    // The encoder runs in a process group of its own.
    void start(const Plan &plan);
    // Ends the encoder and every process it started (asked first, killed after a grace);
    // the end is reported, and the partial file removed, once they have gone.
    void cancel();
    // True from the start until the end is reported.
    bool isRunning() const;

    const Plan &plan() const { return m_plan; }
    const QString &output() const { return m_output; }
    qint64 elapsedMs() const { return m_elapsedMs; }

signals:
    void outputReceived(const QString &text);
    // summary is one sentence for the user: where the GRF is, its size and the time taken;
    // or why there is none.
    void finished(encoder::EncoderRun::Outcome outcome, const QString &summary);

private:
    void readOutput();
    void processFinished(int exitCode, bool crashed);
    void failedToStart();
    void removePartial();
    // Sends the signal to the encoder's process group.
    void signalGroup(int signal);
    // After a cancel: reports the end once the group has gone.
    void waitForGroup();

    Plan m_plan;
    QProcess *m_process = nullptr;
    QString m_output;
    QStringDecoder m_decoder;
    QElapsedTimer m_clock;
    qint64 m_elapsedMs = 0;
    bool m_cancelled = false;
    // The encoder ended after Cancel, but processes it started are still going.
    bool m_endingGroup = false;
    pid_t m_group = 0;
    QElapsedTimer m_cancelClock;
    // The GRF's identity, size and time when the run began.
    struct GrfStamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        friend bool operator==(const GrfStamp &, const GrfStamp &) = default;
    } m_grfBefore;
};

// A file size for the user: "1312 bytes", "14523 bytes, 14.2 KiB".
QString sizeText(qint64 bytes);

} // namespace encoder
