/*
 * Tests the sheet-conversion dialog on its own, run on PCX sheets written into a temporary folder.
 * Each test builds a ConversionJob with job(), runs frmConvert with exec() and then reads the
 * dialog's labels, warnings and failure reason and the BMP previews it left. The folder is shared
 * by all tests and emptied by init() before each one. Prompts are caught by ScriptedPrompts, and
 * the close callback records whether the dialog gave up.
 */
#include "scriptedprompts.h"
#include "testmain.h"

#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "shell/frmconvert.h"
#include "imaging/pcxwriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <sys/stat.h>

// The conversion window on its own: what it shows while it works and what it leaves behind.
class tst_frmConvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Sheet i lives at s<i>.pcx in the folder, with its preview at s<i>.bmp; convertSheet and
    // onLoad are passed through unchanged.
    ConversionJob job(int sheets, int convertSheet, bool onLoad)
    {
        ConversionJob j;
        for (int i = 0; i < sheets; ++i) {
            // The name given in a prompt, in the backslashed form the missing-sheet message
            // quotes; pcxPaths holds the real path.
            j.pcxFiles.append(QStringLiteral("sheets\\s%1.pcx").arg(i));
            j.pcxPaths.append(dir.filePath(QStringLiteral("s%1.pcx").arg(i)));
            j.bmpFiles.append(dir.filePath(QStringLiteral("s%1.bmp").arg(i)));
        }
        j.convertSheet = convertSheet;
        j.onLoad = onLoad;
        return j;
    }

    // A 40 x 20 two-colour indexed picture, filled with index 1 so every pixel is the palette's
    // second entry.
    static QImage sheet()
    {
        QImage image(40, 20, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
        image.fill(1);
        return image;
    }

    QString text(frmConvert &window, const char *label)
    {
        // A missing label gives a null pointer here, so a renamed widget crashes the test instead
        // of failing a comparison.
        return window.findChild<QLabel *>(QLatin1String(label))->text();
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static bool writeAll(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private slots:
    void init()
    {
        // System is included so that a FIFO left by fifoAsSheet is removed as well.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(dir.filePath(name));
    }

    void onLoadCountsSheets()
    {
        for (int i = 0; i < 4; ++i)
            QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s%1.pcx").arg(i))));
        cPCXread decoder;
        bool closed = false;
        // onLoad with convertSheet 1: the check below expects s1 to s3 to get previews and s0 to
        // get none.
        frmConvert window(decoder, job(4, 1, true), [&] { closed = true; });
        QCOMPARE(text(window, "lblProgress"), QStringLiteral("Initializing conversion engine..."));
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        // The close callback is for a run that stops early; a finished run must not call it.
        QVERIFY(!closed);
        QCOMPARE(text(window, "lblTotal"), QStringLiteral("File 4 of 4"));
        QCOMPARE(text(window, "lblProgress"), QStringLiteral("Done."));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
        for (int i = 1; i < 4; ++i)
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s%1.bmp").arg(i))));
    }

    void rawSheetAndPaletteWarning()
    {
        PcxWriter raw;
        // Unpacked pixel data, which by the comment below leaves the progress line at its first
        // text.
        raw.rle = false;
        // A palette-info value the decoder does not know, which raises the warning checked below.
        raw.paletteInfo = 0;
        QVERIFY(raw.write(sheet(), dir.filePath(QStringLiteral("s0.pcx"))));
        cPCXread decoder;
        frmConvert window(decoder, job(1, 0, false), {});
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        QCOMPARE(text(window, "lblTotal"), QString());
        // Only run-length decoding drives the progress line.
        QCOMPARE(text(window, "lblProgress"), QStringLiteral("Initializing conversion engine..."));
        QCOMPARE(text(window, "lblWarning"), QStringLiteral("Warning: Unknown palette flags in this PCX."));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
    }

    void rejectedHeaderWritesNoPreview()
    {
        QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s0.pcx"))));
        QFile bad(dir.filePath(QStringLiteral("s1.pcx")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 200 bytes of 0x01 make a header the decoder refuses.
        bad.write(QByteArray(200, '\x01'));
        bad.close();
        cPCXread decoder;
        frmConvert window(decoder, job(2, 0, true), {});
        // A refused sheet does not stop the run: the dialog still ends Accepted.
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
        // Not even a copy of the sheet decoded before it.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s1.bmp"))));
    }

    void missingSheet()
    {
        ScriptedPrompts prompts;
        QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s0.pcx"))));
        cPCXread decoder;
        bool closed = false;
        frmConvert window(decoder, job(3, 0, true), [&] { closed = true; });
        // Sheet 1 is never written, so the run stops there, is rejected and calls the close
        // callback.
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QVERIFY(closed);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral(
                                      "The file sheets\\s1.pcx was not found. The opened NFO file "
                                      "might be invalid.")});
        // The count stops on the missing file, and s2 is never reached.
        QCOMPARE(text(window, "lblTotal"), QStringLiteral("File 2 of 3"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s2.bmp"))));
    }

    // A preview that exists is used only when it is whole; a stale or cut-short one is made
    // again from its sheet.
    void brokenPreviewMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short by a kill") << QStringLiteral("truncate");
        QTest::newRow("stale: another picture's header") << QStringLiteral("header");
    }
    void brokenPreviewMadeAgain()
    {
        QFETCH(QString, damage);
        QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s0.pcx"))));
        const QString preview = dir.filePath(QStringLiteral("s0.bmp"));
        QImage other(7, 3, QImage::Format_RGB32);
        other.fill(Qt::green);
        // A 7 x 3 picture differs in size from the sheet, so a preview that was wrongly kept fails
        // the size check below.
        QVERIFY(other.save(preview, "BMP"));
        QByteArray bytes = readAll(preview);
        if (damage == QStringLiteral("truncate"))
            bytes.chop(10);
        else
            bytes[22] = 4; // 4 rows claimed, 3 held
        QVERIFY(writeAll(preview, bytes));

        cPCXread decoder;
        frmConvert window(decoder, job(1, 0, false), {});
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        // The remade preview must be whole and have the sheet's 40 x 20 size.
        QVERIFY(IsWholeBmpPreview(preview));
        QCOMPARE(QImage(preview).size(), sheet().size());
    }

    void reportsReasonsAndWarnings()
    {
        // Sheet 0 ends early: a preview and a warning. Sheet 1 declares far more than it
        // holds: no preview, and the reason when it is the sheet asked for.
        QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s0.pcx"))));
        QByteArray cut = readAll(dir.filePath(QStringLiteral("s0.pcx")));
        // 769 bytes are the 256-colour palette trailer of the PCX format, a 0x0C marker followed
        // by 768 bytes.
        cut.chop(769 + 4);
        QVERIFY(writeAll(dir.filePath(QStringLiteral("s0.pcx")), cut));
        // The first 128 bytes are the PCX header.
        QByteArray bomb = cut.left(128);
        // Xmax and Ymax, at offsets 8 and 10, become 0x1FFF each, so the header claims 8192 x 8192
        // pixels.
        bomb[8] = bomb[10] = char(0xFF);
        bomb[9] = bomb[11] = 0x1F;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("s1.pcx")), bomb + "\xFF\x00"));

        cPCXread decoder;
        frmConvert onLoad(decoder, job(2, 0, true), {});
        QCOMPARE(onLoad.exec(), int(QDialog::Accepted));
        QCOMPARE(
            onLoad.sheetWarnings(),
            QStringList{QStringLiteral("sheets\\s0.pcx: the data ends early; the rest is blank")});
        // Sheet 1 fails here too, but it is not the sheet asked for (convertSheet 0), so no reason
        // is kept.
        QCOMPARE(onLoad.failureReason(), QString());
        QVERIFY(IsWholeBmpPreview(dir.filePath(QStringLiteral("s0.bmp"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s1.bmp"))));

        // The same two sheets, this time asking for sheet 1, so its failure reason is kept.
        frmConvert asked(decoder, job(2, 1, false), {});
        QCOMPARE(asked.exec(), int(QDialog::Accepted));
        QVERIFY2(asked.failureReason().startsWith(QStringLiteral("the sheet is damaged")),
                 qPrintable(asked.failureReason()));
    }

    // A FIFO is there but is no sheet: refused with its reason, never waited on, never
    // reported as missing.
    void fifoAsSheet()
    {
        ScriptedPrompts prompts;
        const QString fifo = dir.filePath(QStringLiteral("s0.pcx"));
        // Creating the FIFO with no writer means that any blocking open of it would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        cPCXread decoder;
        bool closed = false;
        frmConvert window(decoder, job(1, 0, false), [&] { closed = true; });
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        QVERIFY(!closed);
        QVERIFY(prompts.texts().isEmpty());
        // The reason names the full on-disk path, not the backslashed name in the job.
        QCOMPARE(window.failureReason(), fifo + QStringLiteral(" is not a regular file"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
    }
};

PIXTREL_TEST_MAIN(tst_frmConvert)
#include "tst_frmconvert.moc"
