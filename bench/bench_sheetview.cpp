// The sheet view: one frame while panning down an 800 x 16,000 sheet at 2x that holds 4,000
// sprite rectangles.

#include "benchsupport.h"

#include "viewer/sheetview.h"

#include <QImage>
#include <QPainter>

namespace {

QImage tallSheet()
{
    QImage sheet(800, 16000, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb(i, 255 - i, (i * 7) % 256));
    sheet.setColorTable(colours);
    for (int y = 0; y < sheet.height(); ++y) {
        uchar *line = sheet.scanLine(y);
        for (int x = 0; x < sheet.width(); ++x)
            line[x] = uchar((x / 8 + y / 8) % 256);
    }
    return sheet;
}

// 4,000 rectangles of 80 x 32 in ten columns, with a few that overlap or leave the sheet.
QList<SheetView::Box> rectangles()
{
    QList<SheetView::Box> boxes;
    for (int i = 0; i < 4000; ++i) {
        QRect rect((i % 10) * 80, (i / 10) * 40, 80, 32);
        if (i % 97 == 0)
            rect.translate(20, 0);
        boxes.append({i, rect});
    }
    return boxes;
}

void BM_SheetViewPanFrame(benchmark::State &state)
{
    SheetView view;
    view.resize(640, 480);
    view.setSheet(tallSheet(), rectangles(), 2000);
    view.setMagnification(2);
    QImage frame(view.size(), QImage::Format_RGB32);
    int y = 0;
    for (auto _ : state) {
        y = (y + 37) % 30000;
        view.scrollTo(QPoint(100, y));
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

} // namespace

BENCHMARK(BM_SheetViewPanFrame)->Unit(benchmark::kMillisecond);

PIXTREL_BENCHMARK_MAIN()
