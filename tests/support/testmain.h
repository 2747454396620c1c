/*
 * Points every variable that leads a test to the user's home, settings, cache, data and runtime
 * folders into one temporary folder, and picks the offscreen platform unless one is set, all
 * before the application object is built. PIXTREL_TEST_MAIN builds a QApplication and exists only
 * when that header can be included; PIXTREL_TEST_MAIN_CORE builds a QGuiApplication for tests
 * without widgets.
 */
#pragma once

// A Qt Test main that keeps every test away from the user's own settings and cache:
// XDG_CONFIG_HOME, XDG_CACHE_HOME and HOME point into a temporary folder that lives
// as long as the test program.

#if __has_include(<QApplication>)
#include <QApplication>
#endif
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace pixtrel_test {

inline QTemporaryDir &isolatedHome()
{
    // A function-local static: made on the first call, removed with its contents when the program
    // exits, so the same folder serves the whole run.
    static QTemporaryDir dir;
    return dir;
}

inline void isolateEnvironment()
{
    // encodeName gives the path in the file system's 8-bit encoding, which is what qputenv takes.
    const QByteArray root = QFile::encodeName(isolatedHome().path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // Offscreen only when the caller has not chosen a platform, so the tests run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QStandardPaths then answers with its test locations instead of the regular ones.
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace pixtrel_test

#if __has_include(<QApplication>)
// isolateEnvironment comes first because the application picks its platform plugin from
// QT_QPA_PLATFORM while it is being constructed.
#define PIXTREL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        pixtrel_test::isolateEnvironment();                                                        \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
#endif

// The same sequence for tests that need no widgets.
#define PIXTREL_TEST_MAIN_CORE(TestObject)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        pixtrel_test::isolateEnvironment();                                                        \
        QGuiApplication app(argc, argv);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
