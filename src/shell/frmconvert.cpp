/*
 * Converts PCX sheets into BMP previews inside a frameless modal dialog that is driven by two 100
 * ms timers. Showing the dialog starts the main timer. Its first tick runs work(), which passes
 * each sheet through convert(); its second tick accepts the dialog. The dialog is also the
 * decoder's PcxProgress, so start, value and done feed the progress bar, and the progress timer
 * turns the bar's position into a percentage line. A missing sheet stops both timers, can report
 * the loss and close the document, and then rejects the dialog.
 */
#include "frmconvert.h"

#include "files/localpath.h"
#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "shell/modmain.h"
#include "shell/prompts.h"

#include "viewer/widgetutil.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// Never shown; it paints the decoded sheet like the window's drawing surface would.
class DrawSurface : public QWidget
{
public:
    // Holds the decoder by reference, so the decoder must live at least as long as this widget.
    DrawSurface(const cPCXread &decoder, QWidget *parent)
        : QWidget(parent)
        , m_decoder(decoder)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_decoder.Draw(painter, 0, 0);
    }

private:
    const cPCXread &m_decoder;
};

} // namespace

frmConvert::frmConvert(cPCXread &decoder, ConversionJob job, std::function<void()> closeDocument,
                       QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_decoder(decoder)
    , m_job(std::move(job))
    , m_closeDocument(std::move(closeDocument))
{
    setObjectName(QStringLiteral("frmConvert"));
    setModal(true);
    setFixedSize(px(4680), px(2970));
    setCursor(Qt::WaitCursor);
    QPalette background = palette();
    background.setBrush(QPalette::Window, QPixmap(QStringLiteral(":/convert_back.png")));
    setPalette(background);
    setAutoFillBackground(true);

    const QFont font = programFont();
    setFont(font);

    // Every line is word-wrapped and anchored top-left, so setLine can make it taller downwards.
    const auto label = [this](const char *name, const QString &text, QRect place) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    lblWait = label("lblWait", QStringLiteral("Please wait..."), {px(120), px(120), px(4455), px(495)});
    QFont bold = font;
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lblWait->setFont(bold);
    lblConverting = label("lblConverting",
                          QStringLiteral("Pixtrel is converting the required PCX image(s) to BMP "
                                         "for preview. "),
                          {px(240), px(840), px(4215), px(495)});
    lblProgress = label("lblProgress", QStringLiteral("Initializing conversion engine..."),
                        {px(240), px(1320), px(4215), px(255)});
    // Both lines start empty: work() fills the total line and warning() fills the other.
    lblTotal = label("lblTotal", QString(), {px(240), px(1800), px(4215), px(255)});
    lblWarning = label("lblWarning", QString(), {px(240), px(2040), px(4215), px(255)});

    pgbConvert = new QProgressBar(this);
    pgbConvert->setObjectName(QStringLiteral("pgbConvert"));
    pgbConvert->setGeometry(px(120), px(2520), px(4455), px(255));
    pgbConvert->setTextVisible(false);
    // This 0–100 range only holds until start() sets the decoder's own maximum.
    pgbConvert->setRange(0, 100);
    pgbConvert->setValue(0);

    auto *picDraw = new DrawSurface(m_decoder, this);
    picDraw->setObjectName(QStringLiteral("picDraw"));
    picDraw->setGeometry(px(240), px(3360), px(1335), px(1095));
    picDraw->setEnabled(false);
    picDraw->hide();

    tmrMain = new QTimer(this);
    tmrMain->setObjectName(QStringLiteral("tmrMain"));
    tmrMain->setInterval(100);
    connect(tmrMain, &QTimer::timeout, this, &frmConvert::tmrMain_Timer);
    tmrProgress = new QTimer(this);
    tmrProgress->setObjectName(QStringLiteral("tmrProgress"));
    tmrProgress->setInterval(100);
    connect(tmrProgress, &QTimer::timeout, this, &frmConvert::tmrProgress_Timer);
}

frmConvert::~frmConvert() = default;

void frmConvert::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Resetting the count makes any new showing begin again with the working tick.
    m_ticks = 0;
    tmrMain->start();
}

void frmConvert::closeEvent(QCloseEvent *event)
{
    // The window closes itself; the user waits for it.
    if (!m_finished) {
        event->ignore();
        return;
    }
    // Stopping both timers here means no later tick can call work() or accept() on a closed
    // window.
    tmrMain->stop();
    tmrProgress->stop();
    QDialog::closeEvent(event);
}

void frmConvert::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject a dialog; this one has nothing to cancel.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void frmConvert::tmrMain_Timer()
{
    ++m_ticks;
    if (m_ticks == 1) {
        // No second tick can arrive while the first one works.
        tmrMain->stop();
        work();
        // After missingSheet() the dialog is already rejected and m_finished is set, so the timer
        // stays off. Otherwise the restart brings the second tick, which leaves the final state on
        // screen for 100 ms and then accepts.
        if (!m_finished)
            tmrMain->start();
        return;
    }
    // Second tick: the work is done.
    tmrMain->stop();
    tmrProgress->stop();
    m_finished = true;
    accept();
}

void frmConvert::work()
{
    const int count = int(m_job.pcxFiles.size());
    // If convertSheet is out of range nothing is converted, and the next tick accepts with an
    // empty failure reason.
    if (m_job.convertSheet < 0 || m_job.convertSheet >= count)
        return;
    if (m_job.onLoad) {
        // On load, every sheet from convertSheet to the end is converted. For example,
        // convertSheet 2 with 5 files converts sheets 2, 3 and 4, showing "File 3 of 5" first. The
        // first missing sheet ends the run.
        for (int i = m_job.convertSheet; i < count; ++i) {
            m_currentSheet = i;
            setLine(lblTotal, QStringLiteral("File %1 of %2").arg(i + 1).arg(count));
            if (!convert(i)) {
                missingSheet(i);
                return;
            }
        }
        return;
    }
    // Otherwise only the one sheet is converted, and the total line is cleared.
    setLine(lblTotal, QString());
    m_currentSheet = m_job.convertSheet;
    if (!convert(m_currentSheet))
        missingSheet(m_currentSheet);
}

bool frmConvert::convert(int sheet)
{
    // Something that is there but no regular file (a FIFO, a device) is no missing sheet: the
    // decoder refuses it and the viewer names the reason.
    if (!localpath::exists(m_job.pcxPaths.value(sheet)))
        return false;
    // Only a path that does not exist returns false. A decode or save failure still returns true,
    // so an on-load run goes on to the next sheet.
    const QString preview = m_job.bmpFiles.value(sheet);
    // A sheet that cannot be read gets no preview; the viewer reports that, with the reason.
    // A preview cut short or left stale is made again.
    if (IsWholeBmpPreview(preview))
        return true;
    // Passing *this as the progress target lets the decoder drive the bar and the progress line.
    // SaveToBmp runs only if the load succeeded.
    if (!m_decoder.LoadPCXFile(m_job.pcxPaths[sheet], *this) || !m_decoder.SaveToBmp(preview)) {
        // Only the failure of the sheet the caller asked for is recorded; failures of later sheets
        // leave no reason.
        if (sheet == m_job.convertSheet)
            m_failureReason = m_decoder.errorString();
        return true;
    }
    if (!m_decoder.warningString().isEmpty())
        m_sheetWarnings.append(m_job.pcxFiles.value(sheet) + QStringLiteral(": ") +
                               m_decoder.warningString());
    return true;
}

void frmConvert::missingSheet(int sheet)
{
    // Stopping both timers first keeps any pending tick from calling accept() after reject().
    tmrMain->stop();
    tmrProgress->stop();
    // Without a document to close, the caller reports the sheet where it is shown.
    if (m_closeDocument) {
        showMessage(this, Prompts::Icon::Critical,
                    QStringLiteral("The file ") + m_job.pcxFiles.value(sheet) +
                        QStringLiteral(" was not found. The opened NFO file might be invalid."));
        m_closeDocument();
    }
    // Setting this before reject() keeps the main-timer handler from restarting the timer.
    m_finished = true;
    reject();
}

void frmConvert::setLine(QLabel *label, const QString &text)
{
    // The lines grow downwards with their text, so a long sheet path wraps.
    label->setText(text);
    // The line is never shorter than px(255) and grows to the height its wrapped text needs at the
    // current width.
    label->resize(label->width(), qMax(px(255), label->heightForWidth(label->width())));
}

void frmConvert::warning(const QString &text)
{
    setLine(lblWarning, text);
}

void frmConvert::start(qint64 maximum)
{
    // The decoder's 64-bit maximum is clamped into the bar's int range, and a negative maximum
    // becomes 0.
    pgbConvert->setRange(0, int(qBound(qint64(0), maximum, qint64(INT_MAX))));
    pgbConvert->setValue(0);
    tmrProgress->start();
}

void frmConvert::value(qint64 value)
{
    // Values are clamped to the bar's range, so when the maximum is 0 the bar stays at 0.
    pgbConvert->setValue(int(qBound(qint64(0), value, qint64(pgbConvert->maximum()))));
}

void frmConvert::done(const QString &text)
{
    // Stopping the percentage refresh keeps this final text from being overwritten.
    tmrProgress->stop();
    setLine(lblProgress, text);
}

void frmConvert::letEventsRun()
{
    // Lets repaints and progress ticks run during a long decode. The main timer is stopped during
    // work(), so work() is not entered a second time.
    QCoreApplication::processEvents();
}

void frmConvert::tmrProgress_Timer()
{
    const int maximum = pgbConvert->maximum();
    // A maximum of 0 yields 0%. Otherwise, for example, 250 of 1000 gives 25.0 and shows "25%
    // done". Flooring makes 99.9 show as 99.
    const float percent =
        maximum > 0 ? float(pgbConvert->value()) * 100.0f / float(maximum) : 0.0f;
    setLine(lblProgress, QStringLiteral("Converting ") + m_job.pcxFiles.value(m_currentSheet) +
                         QStringLiteral(", ") + QString::number(int(std::floor(percent))) +
                         QStringLiteral("% done..."));
}
