#pragma once

#include "imaging/pcxprogress.h"
#include "session/sheetconverter.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class cPCXread;


// The modal "Please wait..." window that turns PCX sheets into preview bitmaps. It shows
// itself, works on its first tick, shows its last state for one more tick and closes. When a
// sheet is missing it closes at once (exec() then returns Rejected); given a closeDocument
// call, it first says so and has the document closed.
class frmConvert : public QDialog, public PcxProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmConvert)

public:
    frmConvert(cPCXread &decoder, ConversionJob job, std::function<void()> closeDocument,
               QWidget *owner = nullptr);
    ~frmConvert() override;

    // Why the sheet the current sprite needs got no preview; empty when it got one.
    QString failureReason() const { return m_failureReason; }
    // The warnings of the sheets converted, each after the sheet's path as the file lists it.
    QStringList sheetWarnings() const { return m_sheetWarnings; }

    // PcxProgress
    void warning(const QString &text) override;
    void start(qint64 maximum) override;
    void value(qint64 value) override;
    void done(const QString &text) override;
    void letEventsRun() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tmrMain_Timer();
    void tmrProgress_Timer();
    void work();
    bool convert(int sheet);
    void missingSheet(int sheet);
    void setLine(QLabel *label, const QString &text);

    cPCXread &m_decoder;
    ConversionJob m_job;
    std::function<void()> m_closeDocument;
    int m_ticks = 0;
    int m_currentSheet = 0;
    bool m_finished = false;
    QString m_failureReason;
    QStringList m_sheetWarnings;

    QLabel *lblWait = nullptr;
    QLabel *lblConverting = nullptr;
    QLabel *lblProgress = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblWarning = nullptr;
    QProgressBar *pgbConvert = nullptr;
    QTimer *tmrMain = nullptr;
    QTimer *tmrProgress = nullptr;
};
