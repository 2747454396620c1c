// The artist's loop: from a sheet written on disk to its new pixels on the viewer, and what
// watching the sheets costs while nothing happens.

#include "benchsupport.h"

#include "imaging/pcxwriter.h"
#include "imaging/sheetwatcher.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int SheetWidth = 800;
constexpr int SheetHeight = 4000;

// An 800 x 4000 8-bit sheet whose sprite colours all come from palette entry 1.
QImage sheetImage(QRgb colour)
{
    QImage sheet(SheetWidth, SheetHeight, QImage::Format_Indexed8);
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    colours[0] = qRgb(0, 0, 255);
    colours[1] = colour;
    sheet.setColorTable(colours);
    for (int y = 0; y < SheetHeight; ++y) {
        uchar *line = sheet.scanLine(y);
        for (int x = 0; x < SheetWidth; ++x)
            line[x] = ((x % 80) < 64 && (y % 40) < 32) ? 1 : 0;
    }
    return sheet;
}

QByteArray sheetBytes(const QImage &image, bool pcx, const QString &scratch)
{
    if (pcx) {
        PcxWriter().write(image, scratch);
        QFile file(scratch);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// sprites/loop.nfo in the encoder's layout: 100 sprites of 64 x 32 on the one sheet.
struct Project {
    QTemporaryDir dir;
    QString nfo;
    QString sheet;
    bool pcx;

    explicit Project(bool pcxSheet)
        : pcx(pcxSheet)
    {
        QDir(dir.path()).mkpath(QStringLiteral("sprites"));
        const QByteArray name = pcx ? "sprites/loop.pcx" : "sprites/loop.png";
        sheet = dir.filePath(QString::fromLatin1(name));
        write(sheetBytes(sheetImage(qRgb(200, 0, 0)), pcx, dir.filePath(QStringLiteral("scratch"))));
        QByteArray text = pcx ? "// (Info version 6)\n"
                                "// Format: spritenum pcxfile xpos ypos compression ysize xsize xrel yrel\n"
                              : "// (Info version 32)\n"
                                "// Format: spritenum imagefile depth xpos ypos xsize ysize xrel yrel zoom flags\n";
        for (int i = 0; i < 100; ++i) {
            const int x = (i % 10) * 80;
            const int y = (i / 10) * 40;
            text += QByteArray::number(i).rightJustified(5, ' ') + ' ' + name + ' ';
            if (pcx)
                text += QStringLiteral("%1 %2 01 32 64 -32 -16\n").arg(x).arg(y).toLatin1();
            else
                text += QStringLiteral("8bpp %1 %2 64 32 -32 -16 normal\n").arg(x).arg(y).toLatin1();
        }
        nfo = dir.filePath(QStringLiteral("sprites/loop.nfo"));
        QFile file(nfo);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    void write(const QByteArray &bytes) const
    {
        QFile file(sheet);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Written in place; the clock starts once the file is closed and stops when the viewer's
// surface shows the new colour.
void BM_SheetWrittenToPixels(benchmark::State &state)
{
    const bool pcx = state.range(0) != 0;
    SilentPrompts prompts;
    Project project(pcx);
    frmMain window;
    window.show();
    window.openPath(project.nfo);
    auto *viewer = window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack"));
    window.findChild<QScrollBar *>(QStringLiteral("hscSprites"))->setValue(55);
    QCoreApplication::processEvents();

    // Axis (95, 160), offsets -32, -16: the sprite's middle is on (95, 160).
    const QPoint probe(100, 165);
    const QRgb colours[] = {qRgb(0, 180, 0), qRgb(200, 0, 0)};
    QByteArray variants[2];
    for (int i = 0; i < 2; ++i)
        variants[i] = sheetBytes(sheetImage(colours[i]), pcx, project.dir.filePath(QStringLiteral("scratch")));

    std::vector<double> perChange;
    int round = 0;
    for (auto _ : state) {
        const int which = round++ % 2;
        project.write(variants[which]);
        QElapsedTimer timer;
        timer.start();
        while (viewer->grabSurface().pixel(probe) != colours[which] && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        perChange.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Let the watch settle before the next write.
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    state.counters["median_ms"] = median(perChange);
    state.counters["max_ms"] = perChange.empty() ? 0 : *std::max_element(perChange.begin(), perChange.end());
    window.document().setModified(false);
    window.CloseFile();
}
BENCHMARK(BM_SheetWrittenToPixels)
    ->ArgName("pcx")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The base set's size of sheet: 800 x 16,000 pixels, made as bench_sheets makes its sheet (a
// palette picture of busy pixels, so that it decodes as slowly as a real one).
QImage bigSheet(int seed)
{
    QImage sheet(800, 16000, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb((i * 37 + seed) % 256, (i * 91) % 256, (i * 53) % 256));
    colours[0] = qRgb(0, 0, 255);
    // The probe's colour tells the versions apart.
    colours[1] = seed == 0 ? qRgb(200, 0, 0) : qRgb(0, 180, 0);
    sheet.setColorTable(colours);
    for (int y = 0; y < sheet.height(); ++y) {
        uchar *line = sheet.scanLine(y);
        for (int x = 0; x < sheet.width(); ++x)
            line[x] = ((x / 40 + y / 32) % 3) ? uchar(2 + (x * 7 + y * 3 + seed) % 250) : 0;
    }
    // Sprite 0 of the NFO below, 64 x 32 at (0, 0), is all entry 1.
    for (int y = 0; y < 32; ++y)
        std::fill_n(sheet.scanLine(y), 64, uchar(1));
    return sheet;
}

// The big sheet rewritten in place: from the closed file to its new pixels on the viewer,
// against one QImageReader read of the same file in the same run.
void BM_BigPngSheetToPixels(benchmark::State &state)
{
    SilentPrompts prompts;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sprites"));
    const QString sheet = dir.filePath(QStringLiteral("sprites/big.png"));
    QByteArray variants[2];
    for (int i = 0; i < 2; ++i)
        variants[i] = sheetBytes(bigSheet(i), false, QString());
    const auto write = [&](const QByteArray &bytes) {
        QFile file(sheet);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    };
    write(variants[0]);
    const QString nfo = dir.filePath(QStringLiteral("sprites/big.nfo"));
    {
        QFile file(nfo);
        if (file.open(QIODevice::WriteOnly))
            file.write("// (Info version 32)\n"
                       "// Format: spritenum imagefile depth xpos ypos xsize ysize xrel yrel zoom flags\n"
                       "    0 sprites/big.png 8bpp 0 0 64 32 -32 -16 normal\n");
    }
    frmMain window;
    window.show();
    window.openPath(nfo);
    auto *viewer = window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack"));
    QCoreApplication::processEvents();
    const QPoint probe(100, 165);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 180, 0)};

    std::vector<double> perChange;
    std::vector<double> reads;
    int round = 1;
    for (auto _ : state) {
        {
            QElapsedTimer timer;
            timer.start();
            QImageReader::setAllocationLimit(512);
            QImage image = QImageReader(sheet, "png").read();
            benchmark::DoNotOptimize(image);
            reads.push_back(timer.nsecsElapsed() / 1e6);
        }
        const int which = round++ % 2;
        write(variants[which]);
        QElapsedTimer timer;
        timer.start();
        // The window idles in its event loop, as it does for the user, and is looked at each
        // millisecond: a busy loop here would take the core the decoding thread needs.
        while (viewer->grabSurface().pixel(probe) != colours[which] && timer.elapsed() < 5000) {
            QEventLoop idle;
            QTimer::singleShot(1, &idle, &QEventLoop::quit);
            idle.exec();
        }
        perChange.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    state.counters["median_ms"] = median(perChange);
    state.counters["reader_ms"] = median(reads);
    state.counters["ratio"] = median(perChange) / median(reads);
    window.document().setModified(false);
    window.CloseFile();
}
BENCHMARK(BM_BigPngSheetToPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ten seconds of the event loop with a file open and nothing happening, its sheet watched
// (watching:1) or not (watching:0).
void BM_IdleCpu(benchmark::State &state)
{
    SilentPrompts prompts;
    Project project(false);
    frmMain window;
    window.show();
    window.openPath(project.nfo);
    auto *watcher = window.session().findChild<imaging::SheetWatcher *>();
    if (state.range(0) == 0)
        watcher->watch({});
    state.counters["files_watched"] = double(watcher->watchedFiles().size());
    QCoreApplication::processEvents();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu = processCpuSeconds() - before;
    }
    state.counters["cpu_percent_of_a_core"] = cpu / 10.0 * 100.0;
    window.document().setModified(false);
    window.CloseFile();
}
BENCHMARK(BM_IdleCpu)->ArgName("watching")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

PIXTREL_BENCHMARK_MAIN()
