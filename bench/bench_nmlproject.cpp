// NML sets kept as C preprocessor trees: the CPU an arrow press costs on a small file and on a
// large set, an arrow press through the window to the repainted viewer, opening a set to its
// first sprite (the preprocessor's run included), and --list of a whole set against nmlc.
//
//   ./build/default/bench/bench_nmlproject
//
// BM_ListAgainstNmlc needs gcc and nmlc on the PATH (it is skipped without them).

#include "benchsupport.h"

#include "document/nfodocument.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One vehicle: a spriteset whose first entries are literals of its own, a template's sprites,
// and the item that shows it. About 16 lines.
QByteArray piece(int n)
{
    const QByteArray id = QByteArray::number(n);
    QByteArray text = "spriteset(set_" + id + ", \"gfx/parts.png\") {\n";
    for (int i = 0; i < 6; ++i)
        text += "    [" + QByteArray::number(i * 16) + ", 0, 8, 8, -4, -5]\n";
    text += "    tmpl_wagon(0, 16)\n"
            "    [TILE_X, 8, 8, 8, -2, -1]\n"
            "}\n"
            "item(FEAT_TRAINS, wagon_" + id + ") {\n"
            "    property { name: string(STR_GRF_NAME); }\n"
            "    graphics { set_" + id + "; }\n"
            "}\n\n";
    return text;
}

const QByteArray header = "grf {\n"
                          "    grfid: \"PX\\21\\09\";\n"
                          "    name: string(STR_GRF_NAME);\n"
                          "    desc: string(STR_GRF_NAME);\n"
                          "    version: 1;\n"
                          "    min_compatible_version: 1;\n"
                          "}\n";
const QByteArray templates = "template tmpl_wagon(x, y) {\n"
                             "    [x, y, 8, 8, -4, -4]\n"
                             "    [x + 16, y, 8, 8, -4, -4]\n"
                             "}\n";

// A set of about lines lines: one .nml file (tree false), or a root that includes a header,
// the templates and a file per vehicle (tree true). file is the one to open.
struct Set {
    QTemporaryDir dir;
    QString file;

    Set(int lines, bool tree)
    {
        // The tests' sheet (128 x 64, in the palette nmlc takes).
        QDir().mkpath(dir.filePath(QStringLiteral("gfx")));
        QFile::copy(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nml/gfx/parts.png"),
                    dir.filePath(QStringLiteral("gfx/parts.png")));
        writeFile(dir.filePath(QStringLiteral("lang/english.lng")), "##grflangid 0x01\nSTR_GRF_NAME :Bench\n");
        const int pieces = std::max(1, (lines - 20) / 16);
        if (!tree) {
            QByteArray text = header + "\n" + templates + "\n";
            for (int n = 0; n < pieces; ++n)
                text += piece(n).replace("TILE_X", "32");
            file = dir.filePath(QStringLiteral("set.nml"));
            writeFile(file, text);
            return;
        }
        QByteArray root = "/* The set: a header, the templates and a file per vehicle. */\n"
                          "#include \"src/header.pnml\"\n"
                          "#include \"src/templates.pnml\"\n";
        for (int n = 0; n < pieces; ++n) {
            const QByteArray name = "src/vehicles/wagon_" + QByteArray::number(n) + ".pnml";
            root += "#include \"" + name + "\"\n";
            writeFile(dir.filePath(QString::fromUtf8(name)), piece(n));
        }
        writeFile(dir.filePath(QStringLiteral("src/header.pnml")), "#define TILE_X 32\n" + header);
        writeFile(dir.filePath(QStringLiteral("src/templates.pnml")), templates);
        file = dir.filePath(QStringLiteral("set.pnml"));
        writeFile(file, root);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// An arrow press (right, then left: the number keeps its digits) through the window, each
// followed by a repaint of the viewer. range(0): lines; range(1): 1 for a preprocessor tree.
// cpu_us_per_press is the process's CPU per press; median_ms the wall time of press and repaint.
void BM_ArrowPress(benchmark::State &state)
{
    SilentPrompts prompts;
    Set set(int(state.range(0)), state.range(1) != 0);
    frmMain window;
    window.show();
    window.openPath(set.file);
    SpriteViewer *viewer = window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack"));
    QToolButton *right = window.findChild<QToolButton *>(QStringLiteral("cmdRel_1"));
    QToolButton *left = window.findChild<QToolButton *>(QStringLiteral("cmdRel_3"));
    if (!viewer || !right || !left || window.document().rowCount() == 0) {
        state.SkipWithError("the set did not open");
        return;
    }
    std::vector<double> perPress;
    double cpu = 0;
    int presses = 0;
    for (auto _ : state) {
        perPress.clear();
        const double cpuStart = cpuSeconds();
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            (i % 2 ? left : right)->click();
            viewer->repaint();
            perPress.push_back(timer.nsecsElapsed() / 1e6);
        }
        cpu += cpuSeconds() - cpuStart;
        presses += 200;
    }
    state.counters["sprites"] = window.document().rowCount();
    state.counters["cpu_us_per_press"] = cpu / presses * 1e6;
    state.counters["median_ms"] = median(perPress);
    std::sort(perPress.begin(), perPress.end());
    state.counters["p99_ms"] = perPress[perPress.size() * 99 / 100];
    window.document().setModified(false);
    window.CloseFile();
}
BENCHMARK(BM_ArrowPress)
    ->ArgNames({"lines", "tree"})
    ->Args({600, 0})
    ->Args({50000, 1})
    ->Args({6000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Opening a preprocessor tree to its first sprite: the document read (the preprocessor run
// included) and the window's first paint of it.
void BM_OpenTree(benchmark::State &state)
{
    SilentPrompts prompts;
    Set set(int(state.range(0)), true);
    frmMain window;
    window.show();
    SpriteViewer *viewer = window.findChild<SpriteViewer *>(QStringLiteral("picTiledBack"));
    for (auto _ : state) {
        window.openPath(set.file);
        viewer->repaint();
        state.PauseTiming();
        if (window.document().rowCount() == 0)
            state.SkipWithError("the set did not open");
        window.CloseFile();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTree)->ArgName("lines")->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs a program in folder; the wall time in seconds, or -1 when it fails (what it said goes
// to stderr).
double run(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// pixtrel --list of a whole set's root against what nmlc takes for the set: the preprocessor's
// run, then nmlc --nfo on its output (as the set's own build does).
void BM_ListAgainstNmlc(benchmark::State &state)
{
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    const QString nmlc = QStandardPaths::findExecutable(QStringLiteral("nmlc"));
    if (gcc.isEmpty() || nmlc.isEmpty()) {
        state.SkipWithError("gcc or nmlc is not installed");
        return;
    }
    Set set(int(state.range(0)), true);
    const QString folder = QFileInfo(set.file).path();
    const QString pixtrel = QStringLiteral(PIXTREL_SOURCE_DIR "/build/default/pixtrel");
    double list = 0, compile = 0;
    // Once untimed: the first run of a program with this home fills the font cache the
    // benchmark's own empty cache folder lacks.
    run(folder, pixtrel, {QStringLiteral("--list"), set.file});
    for (auto _ : state) {
        list = run(folder, pixtrel, {QStringLiteral("--list"), set.file});
        const double expand = run(folder, gcc, {QStringLiteral("-C"), QStringLiteral("-E"), QStringLiteral("-nostdinc"),
                                                QStringLiteral("-x"), QStringLiteral("c-header"), QStringLiteral("-o"),
                                                QStringLiteral("set.nml"), QStringLiteral("set.pnml")});
        const double nfo = run(folder, nmlc, {QStringLiteral("--quiet"), QStringLiteral("--nfo=set.nfo"),
                                              QStringLiteral("--grf=set.grf"), QStringLiteral("set.nml")});
        if (list < 0 || expand < 0 || nfo < 0) {
            state.SkipWithError("a program failed");
            return;
        }
        compile = expand + nfo;
    }
    state.counters["list_s"] = list;
    state.counters["nmlc_s"] = compile;
    state.counters["nmlc_over_list"] = compile / list;
}
BENCHMARK(BM_ListAgainstNmlc)->ArgName("lines")->Arg(6000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

PIXTREL_BENCHMARK_MAIN()
