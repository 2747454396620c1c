// The viewer: stepping to the next sprite of the same sheet, opening a file whose first
// sprite needs its sheet converted, and what the program costs while nothing happens.

#include "benchsupport.h"
#include "nfosample.h"

#include "imaging/pcxwriter.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// A project in the encoder's layout: sprites/trams.nfo of about 16,000 lines whose real
// sprites all lie on one 8-bit sheet of 800 x 4000 pixels.
struct Project {
    QTemporaryDir dir;
    QString nfo;

    Project()
    {
        QDir(dir.path()).mkpath(QStringLiteral("sprites"));
        QImage sheet(800, 4000, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i)
            colours.append(qRgb(i, 255 - i, (i * 7) % 256));
        colours[0] = qRgb(0, 0, 255);
        sheet.setColorTable(colours);
        for (int y = 0; y < sheet.height(); ++y) {
            uchar *line = sheet.scanLine(y);
            for (int x = 0; x < sheet.width(); ++x)
                line[x] = ((x / 80 + y / 40) % 2) ? uchar(1 + (x + y) % 200) : 0;
        }
        PcxWriter().write(sheet, dir.filePath(QStringLiteral("sprites/trams_0.pcx")));
        QByteArray text = makeSampleNfo(16000);
        // Every real sprite on the one sheet.
        for (int i = 1; i < 6; ++i)
            text.replace("trams_" + QByteArray::number(i) + ".pcx", "trams_0.pcx");
        nfo = dir.filePath(QStringLiteral("sprites/trams.nfo"));
        QFile file(nfo);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};

// The project opened in the main window, every message answered.
struct OpenWindow {
    SilentPrompts prompts;
    Project project;
    frmMain window;

    explicit OpenWindow(bool open = true)
    {
        window.show();
        if (open)
            window.openPath(project.nfo);
    }
    ~OpenWindow()
    {
        window.document().setModified(false);
        window.CloseFile();
    }
    Q_DISABLE_COPY_MOVE(OpenWindow)

    SpriteViewer *viewer() { return window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack")); }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// strip:1 with the strip of neighbouring sprites open, repainted with the viewer.
void BM_NextSpriteSameSheet(benchmark::State &state)
{
    OpenWindow open;
    auto *bar = open.window.findChild<QScrollBar *>(QStringLiteral("hscSprites"));
    SpriteViewer *viewer = open.viewer();
    QWidget *strip = nullptr;
    if (state.range(0) != 0) {
        open.window.findChild<QAction *>(QStringLiteral("mnuSpriteStrip"))->trigger();
        strip = open.window.findChild<QWidget *>(QStringLiteral("spriteStrip"));
        QCoreApplication::processEvents();
    }
    std::vector<double> perSprite;
    for (auto _ : state) {
        perSprite.clear();
        for (int sprite = 1; sprite <= bar->maximum(); ++sprite) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(sprite);
            viewer->repaint();
            if (strip)
                strip->repaint();
            perSprite.push_back(timer.nsecsElapsed() / 1000.0);
        }
        bar->setValue(0);
    }
    state.counters["sprites"] = double(perSprite.size());
    state.counters["median_us"] = median(perSprite);
    std::sort(perSprite.begin(), perSprite.end());
    state.counters["p99_us"] = perSprite.empty() ? 0 : perSprite[perSprite.size() * 99 / 100];
}
BENCHMARK(BM_NextSpriteSameSheet)->ArgName("strip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenWithConversion(benchmark::State &state)
{
    OpenWindow closed(false);
    for (auto _ : state) {
        // Closing deletes the preview, so every open converts the sheet afresh.
        closed.window.openPath(closed.project.nfo);
        closed.viewer()->repaint();
        state.PauseTiming();
        closed.window.CloseFile();
        state.ResumeTiming();
    }
    state.counters["fixed_ticks_ms"] = 200;
}
BENCHMARK(BM_OpenWithConversion)->Unit(benchmark::kMillisecond)->Iterations(5);

// An arrow click: the value edit, the rebuilt line, the undo step and the repainted surface.
void BM_ArrowClick(benchmark::State &state)
{
    OpenWindow open;
    SpriteViewer *viewer = open.viewer();
    QToolButton *right = open.window.findChild<QToolButton *>(QStringLiteral("cmdRel_1"));
    QToolButton *left = open.window.findChild<QToolButton *>(QStringLiteral("cmdRel_3"));
    std::vector<double> perClick;
    for (auto _ : state) {
        perClick.clear();
        for (int i = 0; i < 1000; ++i) {
            QElapsedTimer timer;
            timer.start();
            (i % 2 ? left : right)->click();
            viewer->repaint();
            perClick.push_back(timer.nsecsElapsed() / 1000.0);
        }
    }
    state.counters["median_us"] = median(perClick);
}
BENCHMARK(BM_ArrowClick)->Unit(benchmark::kMillisecond)->Iterations(1);

// A full repaint of a 1200 x 900 surface at 8x, with a sprite of 160 x 120 that covers it
// and, as the argument says, the onion skin's reference under it (1) and the tile grid (2);
// then steps between two such sprites, each a new cut and reference and a repaint.
void BM_Repaint8x(benchmark::State &state)
{
    OpenWindow open;
    SpriteViewer *viewer = open.viewer();
    const QSize grow = QSize(1200, 900) - viewer->surfaceSize();
    open.window.resize(open.window.size() + grow);
    QCoreApplication::processEvents();
    nfo::NfoDocument &document = open.window.document();
    // Sprites 1 to 3 are real in the sample; they become large.
    for (int sprite : {1, 2, 3}) {
        document.setEntryValue(sprite, 0, nfo::ColXSize, 160);
        document.setEntryValue(sprite, 0, nfo::ColYSize, 120);
        document.setEntryValue(sprite, 0, nfo::ColXRel, sprite == 1 ? -75 : -80);
        document.setEntryValue(sprite, 0, nfo::ColYRel, -60);
    }
    open.window.findChild<QAction *>(QStringLiteral("mnuCentreAxis"))->trigger();
    open.window.findChild<QAction *>(QStringLiteral("mnuMagnify_8"))->trigger();
    if (state.range(0) & 1)
        open.window.findChild<QAction *>(QStringLiteral("mnuOnionSkin"))->trigger();
    if (state.range(0) & 2)
        open.window.findChild<QAction *>(QStringLiteral("mnuTileGrid"))->trigger();
    open.window.findChild<QScrollBar *>(QStringLiteral("hscSprites"))->setValue(2);
    viewer->repaint();
    std::vector<double> perPaint;
    for (auto _ : state) {
        perPaint.clear();
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            viewer->repaint();
            perPaint.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    // Moving between the two sprites: a new cut, a new reference, a repaint.
    auto *bar = open.window.findChild<QScrollBar *>(QStringLiteral("hscSprites"));
    std::vector<double> perStep;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(i % 2 ? 2 : 3);
        viewer->repaint();
        perStep.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["step_median_ms"] = median(perStep);
    state.counters["surface_w"] = viewer->surfaceSize().width();
    state.counters["surface_h"] = viewer->surfaceSize().height();
    state.counters["reference"] = open.window.referenceSprite();
    state.counters["median_ms"] = median(perPaint);
}
BENCHMARK(BM_Repaint8x)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ten seconds of the event loop with a file open and nothing happening.
void BM_IdleCpu(benchmark::State &state)
{
    OpenWindow open;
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
}
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

PIXTREL_BENCHMARK_MAIN()
