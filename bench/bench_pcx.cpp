// Decode throughput of cPCXread on a tall sprite sheet (800 x 16000 pixels), in bitmap bytes
// per second. `bench_pcx --make-sample=FILE [--24bit]` writes that sheet as a PCX file instead,
// for the side-by-side comparison of bench/compare_pcx.sh.

#include "imaging/cpcxread.h"
#include "imaging/pcxwriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The sheet is 800 x 16000, which is 12.8 M index bytes at 8 bits. In cells of 80 that gives 10 x
// 200 = 2000 vehicles.
constexpr int SheetWidth = 800;
constexpr int SheetHeight = 16000;

// Pure-blue background with vehicles drawn in cells of 80 x 80: shaded bodies, window
// rows, some noise and a few blue pixels inside, as sheets of real graphics sets look.
QImage makeSheet(bool trueColour) {
    QImage sheet(SheetWidth, SheetHeight, QImage::Format_Indexed8);
    QList<QRgb> colours;
    // Entry 0 is the blue background, and fill(0) sets every pixel to it before drawing.
    colours << qRgb(0, 0, 255);
    for (int i = 1; i < 256; ++i)
        colours << qRgb((i * 37) & 0xFF, (i * 91 + 40) & 0xFF, (i * 53 + 7) & 0xFF);
    sheet.setColorTable(colours);
    sheet.fill(0);

    // The fixed seed makes every run draw the same sheet, so file sizes and timings are
    // comparable.
    std::mt19937 random(1234);
    for (int top = 0; top + 80 <= SheetHeight; top += 80) {
        for (int left = 0; left + 80 <= SheetWidth; left += 80) {
            // base falls in 16..215, w in 30..74 and h in 16..65. The body is centred in its cell:
            // with w = 50, x0 = left + 15.
            const int base = 16 + int(random() % 200);
            const int w = 30 + int(random() % 45);
            const int h = 16 + int(random() % 50);
            const int x0 = left + (80 - w) / 2;
            const int y0 = top + (80 - h) / 2;
            for (int y = y0; y < y0 + h; ++y) {
                uchar *line = sheet.scanLine(y);
                // The inset tapers the body towards its top and bottom rows. With h = 40, the top
                // row is 20 from the middle, so 20 * 4 / 40 gives an inset of 2, while the middle
                // row gets 0.
                const int inset = std::abs(y - (y0 + h / 2)) * 4 / h;
                for (int x = x0 + inset; x < x0 + w - inset; ++x) {
                    // Shades change every 8 pixels through six indices, base + 0 to base + 5.
                    int index = base + (x - x0) / 8 % 6;
                    // Every 9th row (offset 3) forms window rows: 3 of each 5 pixels take indices
                    // 200..207.
                    if ((y - y0) % 9 == 3 && (x - x0) % 5 < 3)
                        index = 200 + (x & 7);
                    // About one pixel in 29 gets a random index, which can be 0 and so gives the
                    // blue pixels inside.
                    if (random() % 29 == 0)
                        index = int(random() % 256);
                    line[x] = uchar(index);
                }
            }
        }
    }
    // The 24-bit sheet is converted from the same palette picture, so both depths show identical
    // pixels.
    return trueColour ? sheet.convertToFormat(QImage::Format_RGB32) : sheet;
}

// The files are cached per (rle, trueColour) pair and built on first use, so drawing and encoding
// stay out of timed loops.
const QByteArray &sheetFile(bool rle, bool trueColour) {
    static QByteArray files[2][2];
    QByteArray &file = files[rle][trueColour];
    if (file.isEmpty()) {
        PcxWriter writer;
        writer.rle = rle;
        file = writer.write(makeSheet(trueColour));
    }
    return file;
}

void decode(benchmark::State &state, bool rle, bool trueColour) {
    const QByteArray &file = sheetFile(rle, trueColour);
    cPCXread pcx;
    for (auto _ : state) {
        if (!pcx.LoadPCXData(file))
            state.SkipWithError("the sheet did not load");
        benchmark::DoNotOptimize(pcx.pixels().data());
    }
    // Throughput counts decoded pixel bytes, not file bytes, while the label gives the encoded
    // input size in KiB.
    state.SetBytesProcessed(state.iterations() * pcx.pixels().size());
    state.SetLabel(QStringLiteral("%1 KiB in").arg(file.size() / 1024).toStdString());
}

void BM_Decode8BitRle(benchmark::State &state) {
    decode(state, true, false);
}

void BM_Decode8BitRaw(benchmark::State &state) {
    decode(state, false, false);
}

void BM_Decode24BitRle(benchmark::State &state) {
    decode(state, true, true);
}

// The whole preview conversion: sheet file in, BMP file out.
void BM_ConvertFile8BitRle(benchmark::State &state) {
    // The sheet is written to disk once before the loop. Each iteration then reads it from disk
    // and writes a BMP.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("sheet.pcx"));
    const QString out = dir.filePath(QStringLiteral("sheet.bmp"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(sheetFile(true, false)) < 0)
        state.SkipWithError("cannot write the sheet");
    file.close();
    cPCXread pcx;
    for (auto _ : state) {
        if (!pcx.LoadPCXFile(in) || !pcx.SaveToBmp(out))
            state.SkipWithError("the conversion failed");
    }
    state.SetBytesProcessed(state.iterations() * pcx.pixels().size());
}

} // namespace

BENCHMARK(BM_Decode8BitRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode8BitRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24BitRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFile8BitRle)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const char *prefix = "--make-sample=";
    bool trueColour = false;
    const char *sample = nullptr;
    // Arguments may come in any order, and a later --make-sample overrides an earlier one.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            sample = argv[i] + std::strlen(prefix);
        else if (std::strcmp(argv[i], "--24bit") == 0)
            trueColour = true;
    }
    if (sample) {
        // The sample file is always RLE; --24bit only chooses the RGB32 sheet.
        const QByteArray bytes = sheetFile(true, trueColour);
        QFile file(QFile::decodeName(sample));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_pcx: cannot write %s\n", sample);
            return 1;
        }
        return 0;
    }
    // Without --make-sample, the registered benchmarks run as usual.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
