// Aligning sprites: an arrow key on the viewer to the repainted surface, and snapping a large
// sprite to its reference.

#include "benchsupport.h"

#include "imaging/pcxwriter.h"
#include "imaging/spritealign.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A file of 2,000 real sprites on one 8-bit sheet, the first one shown at 1x.
struct OpenProject {
    SilentPrompts prompts;
    QTemporaryDir dir;
    frmMain window;

    OpenProject()
    {
        QDir(dir.path()).mkpath(QStringLiteral("sprites"));
        QImage sheet(800, 400, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i)
            colours.append(qRgb(i, 255 - i, (i * 7) % 256));
        colours[0] = qRgb(0, 0, 255);
        sheet.setColorTable(colours);
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                sheet.setPixel(x, y, ((x / 40 + y / 20) % 2) ? uint(1 + (x + y) % 200) : 0u);
        PcxWriter().write(sheet, dir.filePath(QStringLiteral("sprites/a.pcx")));
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += QByteArray::number(i).rightJustified(5, ' ') + " sprites/a.pcx " +
                    QByteArray::number((i * 40) % 760) + " 20 01 60 40 -20 -30\r\n";
        const QString nfo = dir.filePath(QStringLiteral("sprites/a.nfo"));
        QFile file(nfo);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        file.close();
        window.show();
        window.openPath(nfo);
    }
    ~OpenProject()
    {
        window.document().setModified(false);
        window.CloseFile();
    }
    Q_DISABLE_COPY_MOVE(OpenProject)
};

// One arrow key press on the focused surface: the key filter, the value edit, the rebuilt
// line, the merged undo step and the repainted surface.
void BM_ArrowKeyRepaint(benchmark::State &state)
{
    OpenProject open;
    auto *viewer = open.window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack"));
    viewer->setFocus();
    std::vector<double> perKey;
    for (auto _ : state) {
        perKey.clear();
        for (int i = 0; i < 2000; ++i) {
            const Qt::Key key = (i / 10) % 2 ? Qt::Key_Left : Qt::Key_Right;
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(viewer, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(viewer, &release);
            viewer->repaint();
            perKey.push_back(timer.nsecsElapsed() / 1000.0);
        }
    }
    state.counters["median_us"] = median(perKey);
    std::sort(perKey.begin(), perKey.end());
    state.counters["p99_us"] = perKey.empty() ? 0 : perKey[perKey.size() * 99 / 100];
}
BENCHMARK(BM_ArrowKeyRepaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// Snapping a 256 x 256 picture over a reference of the same size: 33 x 33 shifts.
void BM_SnapLargeSprite(benchmark::State &state)
{
    QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::red);
        painter.drawEllipse(20, 30, 200, 150);
        painter.fillRect(100, 150, 40, 90, Qt::blue);
    }
    for (auto _ : state) {
        const imaging::SnapResult snap =
            imaging::snapOffset(picture, QPoint(7, -5), picture, QPoint(0, 0));
        benchmark::DoNotOptimize(snap);
    }
}
BENCHMARK(BM_SnapLargeSprite)->Unit(benchmark::kMillisecond);

} // namespace

PIXTREL_BENCHMARK_MAIN()
