#pragma once

#include "encoderrun.h"

#include <QDockWidget>

class QAbstractSlider;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The "Encoder" panel: what the encoder prints as it runs, a busy bar and Cancel while it
// works, the outcome, and its warnings and errors as a list whose entries lead to the
// sprite or line they name.
class QMenu;

class EncoderPanel : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EncoderPanel)

public:
    explicit EncoderPanel(QWidget *parent = nullptr);

    // Adds Options, "Encoder": crop, both compressions and the program to run, each kept in
    // the settings as soon as it is chosen. owner parents the dialog that asks for the program.
    static void addOptionsMenu(QMenu *options, QWidget *owner);

    // Shows the panel and starts the run; ignored while one is going.
    void run(const encoder::Plan &plan);
    bool isRunning() const { return m_run->isRunning(); }
    // The document whose sprites the messages lead to (see encoder::spriteOf), and the sprite
    // bar a click on one moves; without them, only the sprites and lines they name are sent.
    void leadTo(const nfo::NfoDocument *document, QAbstractSlider *sprites);
    encoder::EncoderRun &encoderRun() { return *m_run; }

signals:
    // A sprite of the document set, or any the message names without one.
    void spriteRequested(int sprite);
    void lineRequested(int line);
    // A message that names another file of the document's: that file (absolute) and line.
    void fileLineRequested(const QString &file, int line);
    // The run ended; the summary is the panel's outcome line.
    void runFinished(encoder::EncoderRun::Outcome outcome, const QString &summary);

private:
    void appendOutput(const QString &text);
    void finish(encoder::EncoderRun::Outcome outcome, const QString &summary);
    void showMessages();
    void itemChosen(QListWidgetItem *item);

    encoder::EncoderRun *m_run;
    QPlainTextEdit *txtOutput;
    QProgressBar *prgBusy;
    QPushButton *cmdCancel;
    QLabel *lblOutcome;
    QListWidget *lstMessages;
    const nfo::NfoDocument *m_document = nullptr;
};
