/*
 * Gives the GUI benchmarks a prompt handler that never waits and a main function. SilentPrompts
 * installs itself through Prompts::install while it lives and installs nullptr when destroyed:
 * every question gets No and every file dialog an empty name. The main macro points the config and
 * cache homes at one temporary folder and picks the offscreen platform unless one is already set.
 * It then builds the QApplication, runs the benchmarks the command line selects and returns 0.
 */
#pragma once

// What the GUI benchmarks share: a QApplication away from the user's settings and cache,
// and prompts that answer every message box so that nothing waits for a person.

#include "shell/prompts.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

class SilentPrompts : public Prompts
{
public:
    // Registration lasts exactly this object's lifetime; with two alive, destroying either leaves
    // no handler installed.
    SilentPrompts() { Prompts::install(this); }
    ~SilentPrompts() override { Prompts::install(nullptr); }
    Q_DISABLE_COPY_MOVE(SilentPrompts)

    Button ask(QWidget *, Icon, const QString &, Buttons, Button) override { return No; }
    // An empty path, so no file is chosen.
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
};

// The environment is set before QApplication is built, since Qt reads it then. The temporary
// folder lives until main returns.
#define PIXTREL_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));                                \
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));                                 \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
