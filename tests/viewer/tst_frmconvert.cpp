#include "scriptedprompts.h"
#include "testmain.h"

#include "imaging/cpcxread.h"
#include "shell/frmconvert.h"
#include "imaging/pcxwriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

// The conversion window on its own: what it shows while it works and what it leaves behind.
class tst_frmConvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    ConversionJob job(int sheets, int convertSheet, bool onLoad)
    {
        ConversionJob j;
        for (int i = 0; i < sheets; ++i) {
            j.pcxFiles.append(QStringLiteral("sheets\\s%1.pcx").arg(i));
            j.pcxPaths.append(dir.filePath(QStringLiteral("s%1.pcx").arg(i)));
            j.bmpFiles.append(dir.filePath(QStringLiteral("s%1.bmp").arg(i)));
        }
        j.convertSheet = convertSheet;
        j.onLoad = onLoad;
        return j;
    }

    static QImage sheet()
    {
        QImage image(40, 20, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
        image.fill(1);
        return image;
    }

    QString text(frmConvert &window, const char *label)
    {
        return window.findChild<QLabel *>(QLatin1String(label))->text();
    }

private slots:
    void init()
    {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    void onLoadCountsSheets()
    {
        for (int i = 0; i < 4; ++i)
            QVERIFY(PcxWriter().write(sheet(), dir.filePath(QStringLiteral("s%1.pcx").arg(i))));
        cPCXread decoder;
        bool closed = false;
        frmConvert window(decoder, job(4, 1, true), [&] { closed = true; });
        QCOMPARE(text(window, "lblProgress"), QStringLiteral("Initializing conversion engine..."));
        QCOMPARE(window.exec(), int(QDialog::Accepted));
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
        raw.rle = false;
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
        bad.write(QByteArray(200, '\x01'));
        bad.close();
        cPCXread decoder;
        frmConvert window(decoder, job(2, 0, true), {});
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
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QVERIFY(closed);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral(
                                      "The file sheets\\s1.pcx was not found. The opened NFO file "
                                      "might be invalid.")});
        QCOMPARE(text(window, "lblTotal"), QStringLiteral("File 2 of 3"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s0.bmp"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s2.bmp"))));
    }
};

PIXTREL_TEST_MAIN(tst_frmConvert)
#include "tst_frmconvert.moc"
