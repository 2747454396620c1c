// Reading an NFO file: the document reader against a plain split of the same bytes into
// lines, and opening the file in the main window with its status lines and table.

#include "benchsupport.h"
#include "nfosample.h"

#include "document/nfodocument.h"
#include "document/nfolines.h"
#include "document/spritetablemodel.h"
#include "shell/frmmain.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// The sample is built once, on the first call, by makeSampleNfo(16000). Every benchmark shares the
// same bytes, so building them is never part of a timed run.
const QByteArray &sample()
{
    static const QByteArray bytes = makeSampleNfo(16000);
    return bytes;
}

// This is the floor for BM_ReadNfo: nfo::LineStore splits the same bytes into lines and does
// nothing more.
void BM_SplitLinesBaseline(benchmark::State &state)
{
    for (auto _ : state) {
        const nfo::LineStore lines(sample());
        benchmark::DoNotOptimize(lines.count());
    }
    // The bytes are counted per iteration, so the report shows throughput in bytes per second that
    // can be set against BM_ReadNfo.
    state.SetBytesProcessed(state.iterations() * sample().size());
}
BENCHMARK(BM_SplitLinesBaseline)->Unit(benchmark::kMillisecond);

void BM_ReadNfo(benchmark::State &state)
{
    nfo::NfoDocument doc;
    for (auto _ : state) {
        // One document is reused, and each load gets the same in-memory bytes with fixed path
        // strings.
        doc.load(QStringLiteral("/bench/sprites/trams.nfo"), sample(), QStringLiteral("/tmp/x/"));
        benchmark::DoNotOptimize(doc.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * sample().size());
}
BENCHMARK(BM_ReadNfo)->Unit(benchmark::kMillisecond);

void BM_OpenInWindow(benchmark::State &state)
{
    SilentPrompts prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trams.nfo"));
    QFile file(path);
    // The run is skipped when the file cannot be opened or is written short.
    if (!file.open(QIODevice::WriteOnly) || file.write(sample()) != sample().size()) {
        state.SkipWithError("cannot write the sample file");
        return;
    }
    file.close();
    frmMain window;
    window.show();
    // The model and table view are attached before the loop, so each timed open runs with a shown
    // table on the window's document.
    nfo::SpriteTableModel model(&window.document());
    QTableView table;
    table.setModel(&model);
    table.show();
    for (auto _ : state) {
        window.openPath(path);
        // Queued events are processed inside the timed part, so work the open posts to the event
        // loop is counted.
        QCoreApplication::processEvents();
        // Closing is untimed, and each iteration opens a file that is not already open.
        state.PauseTiming();
        window.CloseFile();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * sample().size());
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond);

} // namespace

PIXTREL_BENCHMARK_MAIN()
