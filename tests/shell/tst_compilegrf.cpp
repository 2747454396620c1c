#include "testmain.h"
#include "document/spriteformat.h"
#include "encoderfiles.h"
#include "windowfixture.h"

#include "shell/appsettings.h"
#include "shell/encoderpanel.h"
#include "shell/projectsettings.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

using namespace fixture;

using encoderfiles::copyTree;

namespace {

const QString nmlFixtures = QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nml");

QString nmlc() { return QStandardPaths::findExecutable(QStringLiteral("nmlc")); }

// nmlc on the command line, as a user would run it in folder.
QString runNmlc(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(nmlc(), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QString::fromUtf8(process.readAll()) + QStringLiteral(" (nmlc failed)");
    return {};
}

} // namespace

// File, "Compile GRF" for an NML source through the real window, with the real nmlc.
class tst_CompileGrf : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    EncoderPanel *panel() { return window->findChild<EncoderPanel *>(QStringLiteral("dockEncoder")); }
    QAction *compileAction() { return child<QAction>("mnuEncodeGrf"); }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return panel() && !panel()->isRunning(); }, 120000);
    }
    QString outcome() { return child<QLabel>("lblEncoderOutcome")->text(); }
    // The cpp tree with its sheets; its language files in strings/, where nmlc looks only when
    // told (-l).
    bool copySet(const QString &to, const QString &lang = QStringLiteral("lang"))
    {
        return copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nmlprojects/cpptree"), path(to)) &&
               copyTree(nmlFixtures + QStringLiteral("/gfx"), path(to + QStringLiteral("/gfx"))) &&
               copyTree(nmlFixtures + QStringLiteral("/lang"), path(to + u'/' + lang));
    }
    static void keep(const QString &project, const QString &name, const QString &value)
    {
        appsettings::write(appsettings::section(), ProjectSettingsDialog::settingKey(project, name), value);
    }
    void clickMessage(QListWidgetItem *item)
    {
        messages()->scrollToItem(item);
        QTest::mouseClick(messages()->viewport(), Qt::LeftButton, {}, messages()->visualItemRect(item).center());
    }
    QListWidget *messages() { return child<QListWidget>("lstEncoderMessages"); }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // An arrow press in the window, then Compile GRF: the source is saved with only the
    // digits changed, and the GRF is the one nmlc makes from it on the command line.
    void compilesAsTheCommandLineDoes()
    {
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QVERIFY(copyTree(nmlFixtures, path(QStringLiteral("app"))));
        const QString source = path(QStringLiteral("app/literals.nml"));
        const QByteArray original = readFile(source);
        makeWindow().openPath(source);
        QCOMPARE(window->document().format().name(), QStringLiteral("NML"));
        QCOMPARE(compileAction()->text(), QStringLiteral("Compile &GRF"));
        QVERIFY(compileAction()->isEnabled());

        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QVERIFY(window->document().isModified());
        const QByteArray edited = window->document().serialize();
        QCOMPARE(edited.size(), original.size());
        QVERIFY(edited != original);

        compileAction()->trigger();
        QVERIFY(waitForEnd());
        QVERIFY2(prompts->shown.isEmpty(), qPrintable(prompts->texts().join(u'\n')));
        QVERIFY(!window->document().isModified());
        QCOMPARE(readFile(source), edited);
        const QString grf = path(QStringLiteral("app/literals.grf"));
        QVERIFY2(outcome().startsWith(QStringLiteral("Compiled ") + grf), qPrintable(outcome()));

        QVERIFY(copyTree(nmlFixtures, path(QStringLiteral("shell"))));
        QVERIFY(writeFile(path(QStringLiteral("shell/literals.nml")), edited));
        const QString failure = runNmlc(path(QStringLiteral("shell")),
                                        {QStringLiteral("--grf"), QStringLiteral("literals.grf"),
                                         QStringLiteral("literals.nml")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readFile(grf), readFile(path(QStringLiteral("shell/literals.grf"))));
    }

    // A piece of a set joined by the C preprocessor: the press lands in the template's file,
    // and Compile GRF builds the root's expansion into the root's GRF, the one the set's own
    // build (gcc -E, then nmlc) makes.
    void compilesASetFromAPiece()
    {
        if (nmlc().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
            QSKIP("nmlc or gcc is not installed");
        const auto copySet = [this](const QString &to) {
            return copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nmlprojects/cpptree"), path(to)) &&
                   copyTree(nmlFixtures + QStringLiteral("/gfx"), path(to + QStringLiteral("/gfx"))) &&
                   copyTree(nmlFixtures + QStringLiteral("/lang"), path(to + QStringLiteral("/lang")));
        };
        QVERIFY(copySet(QStringLiteral("app")));
        makeWindow().openPath(path(QStringLiteral("app/src/wagons/boxcar.pnml")));
        QVERIFY(compileAction()->isEnabled());
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        compileAction()->trigger();
        QVERIFY(waitForEnd());
        QVERIFY2(prompts->shown.isEmpty(), qPrintable(prompts->texts().join(u'\n')));
        const QString grf = path(QStringLiteral("app/trains.grf"));
        QVERIFY2(outcome().startsWith(QStringLiteral("Compiled ") + grf), qPrintable(outcome()));
        QVERIFY(readFile(path(QStringLiteral("app/src/templates.pnml"))).contains("[x, 0, 8, 8, -3, -3]"));

        QVERIFY(copySet(QStringLiteral("shell")));
        QVERIFY(writeFile(path(QStringLiteral("shell/src/templates.pnml")),
                          readFile(path(QStringLiteral("app/src/templates.pnml")))));
        QProcess gcc;
        gcc.setWorkingDirectory(path(QStringLiteral("shell")));
        gcc.start(QStringLiteral("gcc"), {QStringLiteral("-C"), QStringLiteral("-E"), QStringLiteral("-nostdinc"),
                                          QStringLiteral("-x"), QStringLiteral("c-header"), QStringLiteral("-o"),
                                          QStringLiteral("trains.nml"), QStringLiteral("trains.pnml")});
        QVERIFY(gcc.waitForFinished(60000) && gcc.exitCode() == 0);
        const QString failure = runNmlc(path(QStringLiteral("shell")),
                                        {QStringLiteral("--grf"), QStringLiteral("trains.grf"),
                                         QStringLiteral("trains.nml")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readFile(grf), readFile(path(QStringLiteral("shell/trains.grf"))));
    }

    // A press on a template's literal moves every sprite made from it: the row of values says
    // so at its start, and the first such press after opening asks, Yes going ahead.
    void templatePressAsksFirst()
    {
        QVERIFY(copyTree(nmlFixtures, path(QStringLiteral("app"))));
        const QString source = path(QStringLiteral("app/template_uses.nml"));
        makeWindow().openPath(source);
        QVERIFY(child<QLabel>("lblStatusValues")->text().startsWith(QStringLiteral("Moves 3 sprites of tmpl_pair:")));

        prompts->answers = {Prompts::No};
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY(prompts->shown[0].text.startsWith(QStringLiteral("This press moves 3 sprites of tmpl_pair")));
        QCOMPARE(prompts->shown[0].defaultButton, Prompts::Yes);
        QCOMPARE(window->document().serialize(), readFile(source));

        prompts->answers = {Prompts::Yes};
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 2);
        QVERIFY(window->document().serialize().contains("[x, y, 6, 4, -1, -2]"));

        // Told not to ask again, no file asks any more.
        prompts->answers = {Prompts::Yes};
        prompts->tickChoice = true;
        makeWindow().openPath(source);
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 3);
        makeWindow().openPath(source);
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 3);
    }

    // Opening what a merge script made offers the piece instead; Yes opens it.
    void mergedWholeOffersItsPiece()
    {
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nmlprojects/merge"),
                         path(QStringLiteral("app"))));
        prompts->answers = {Prompts::Yes};
        makeWindow().openPath(path(QStringLiteral("app/cars.nml")));
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY(prompts->shown[0].text.endsWith(QStringLiteral("Open ") + path(QStringLiteral("app/src/car.nml")) +
                                                QStringLiteral(" instead?")));
        QCOMPARE(window->NfoPath(), path(QStringLiteral("app/src/car.nml")));
    }

    // A piece two roots take in is read as part of the first by name; View > Read as Part Of
    // switches to the other, and the choice holds at the next opening.
    void pieceOfTwoRootsSwitches()
    {
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/nmlprojects/cpptree"),
                         path(QStringLiteral("app"))));
        const QString piece = path(QStringLiteral("app/src/common/marker.pnml"));
        makeWindow().openPath(piece);
        QCOMPARE(window->document().format().whole(), path(QStringLiteral("app/trains.pnml")));
        QCOMPARE(window->document().cell(0, 0, nfo::ColSprite), QByteArray("4"));
        QVERIFY(child<QAction>("mnuReadAsPartOf")->isVisible());
        const QList<QAction *> wholes = child<QMenu>("mnuReadAsPartOfMenu")->actions();
        QCOMPARE(wholes.size(), 2);
        QVERIFY(wholes[0]->isChecked());
        QCOMPARE(wholes[1]->text(), QStringLiteral("trams.pnml"));

        wholes[1]->trigger();
        QTRY_COMPARE(window->document().format().whole(), path(QStringLiteral("app/trams.pnml")));
        // A file of a set is never saved as a copy on its own: the edits in its other files
        // would stay behind.
        child<QAction>("mnuSaveAs")->trigger();
        QVERIFY(prompts->dialogs.isEmpty());
        QVERIFY(prompts->texts().last().contains(QStringLiteral("cannot be saved as a copy on its own")));
        QCOMPARE(window->document().cell(0, 0, nfo::ColSprite), QByteArray("1"));
        makeWindow().openPath(piece);
        QCOMPARE(window->document().format().whole(), path(QStringLiteral("app/trams.pnml")));
        QVERIFY(child<QMenu>("mnuReadAsPartOfMenu")->actions()[1]->isChecked());
    }

    // nmlc's error names a line of the source: its entry leads to the sprite there.
    void errorLeadsToItsLine()
    {
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QVERIFY(copyTree(nmlFixtures, path(QStringLiteral("app"))));
        const QString source = path(QStringLiteral("app/template_uses.nml"));
        QByteArray text = readFile(source);
        // Line 18 is sprite 4's entry; a rectangle of five numbers is refused there.
        QVERIFY(text.contains("[96, 0, 4, 4, 1, 1]"));
        text.replace("[96, 0, 4, 4, 1, 1]", "[96, 0, 4, 4, 1]");
        QVERIFY(writeFile(source, text));
        makeWindow().openPath(source);
        prompts->shown.clear();

        compileAction()->trigger();
        QVERIFY(waitForEnd());
        QVERIFY(!QFile::exists(path(QStringLiteral("app/template_uses.grf"))));
        QVERIFY2(messages()->count() >= 1, qPrintable(outcome()));
        QListWidgetItem *item = messages()->item(0);
        QVERIFY2(item->text().contains(QStringLiteral("line 18")), qPrintable(item->text()));
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 0);
        messages()->scrollToItem(item);
        QTest::mouseClick(messages()->viewport(), Qt::LeftButton, {},
                          messages()->visualItemRect(item).center());
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 4);
    }

    // The project's nmlc options go to nmlc as separate arguments, their paths taken from the
    // project's folder; the GRF is the one nmlc makes with them on the command line.
    void compilesWithTheProjectsOptions()
    {
        if (nmlc().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
            QSKIP("nmlc or gcc is not installed");
        QVERIFY(copySet(QStringLiteral("app"), QStringLiteral("text/strings")));
        keep(path(QStringLiteral("app")), QStringLiteral("LangFolder"), QStringLiteral("text/strings"));
        keep(path(QStringLiteral("app")), QStringLiteral("Crop"), QStringLiteral("1"));
        makeWindow().openPath(path(QStringLiteral("app/src/wagons/boxcar.pnml")));
        compileAction()->trigger();
        QVERIFY(waitForEnd());
        const QString grf = path(QStringLiteral("app/trains.grf"));
        QVERIFY2(outcome().startsWith(QStringLiteral("Compiled ") + grf), qPrintable(outcome()));
        QCOMPARE(panel()->encoderRun().plan().arguments.mid(0, 2),
                 (QStringList{QStringLiteral("-c"), QStringLiteral("--lang-dir=text/strings")}));

        QVERIFY(copySet(QStringLiteral("shell"), QStringLiteral("text/strings")));
        QProcess gcc;
        gcc.setWorkingDirectory(path(QStringLiteral("shell")));
        gcc.start(QStringLiteral("gcc"), {QStringLiteral("-C"), QStringLiteral("-E"), QStringLiteral("-nostdinc"),
                                          QStringLiteral("-x"), QStringLiteral("c-header"), QStringLiteral("-o"),
                                          QStringLiteral("trains.nml"), QStringLiteral("trains.pnml")});
        QVERIFY(gcc.waitForFinished(60000) && gcc.exitCode() == 0);
        const QString failure = runNmlc(path(QStringLiteral("shell")),
                                        {QStringLiteral("-c"), QStringLiteral("-l"), QStringLiteral("text/strings"),
                                         QStringLiteral("--grf"), QStringLiteral("trains.grf"), QStringLiteral("trains.nml")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(readFile(grf), readFile(path(QStringLiteral("shell/trains.grf"))));
    }

    // File > Project Settings shows the format's fields; a definition set there is kept under
    // the project's key, and the set is read anew with it.
    void projectSettingsAreKeptPerProject()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
            QSKIP("gcc is not installed");
        QVERIFY(copySet(QStringLiteral("app")));
        QVERIFY(writeFile(path(QStringLiteral("app/build.sh")), "nmlc -p DEFAULT trains.nml\n"));
        makeWindow().openPath(path(QStringLiteral("app/src/wagons/flatcar.pnml")));
        QCOMPARE(window->document().rowCount(), 1);
        QAction *settings = child<QAction>("mnuProjectSettings");
        QVERIFY(settings->isEnabled());

        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<ProjectSettingsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *palette = dialog->findChild<QLineEdit *>(QStringLiteral("fldPalette"));
            QVERIFY(palette);
            QCOMPARE(palette->text(), QStringLiteral("DEFAULT"));
            dialog->findChild<QLineEdit *>(QStringLiteral("fldDefines"))->setText(QStringLiteral("LOWBED"));
            ran = true;
            dialog->accept();
        });
        settings->trigger();
        QVERIFY(ran);
        const QString key = ProjectSettingsDialog::settingKey(path(QStringLiteral("app")), QStringLiteral("Defines"));
        QCOMPARE(appsettings::read(appsettings::section(), key), QStringLiteral("LOWBED"));
        // Only what was changed is kept: the build file's palette still counts from there.
        QVERIFY(!appsettings::contains(appsettings::section(),
                                       ProjectSettingsDialog::settingKey(path(QStringLiteral("app")), QStringLiteral("Palette"))));
        QTRY_COMPARE(window->document().rowCount(), 2);
    }

    // nmlc's message about a file of the set leads there: the sprite of its line in the open
    // file, or, for another file, that file opened (unsaved changes asked about first) at it.
    void messagesLeadToTheirFile_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QByteArray>("reference"); // made to name no spriteset
        QTest::addColumn<int>("sprite");
        // The item's graphics follow the last sprite of the file.
        QTest::newRow("the open piece") << "src/wagons/boxcar.pnml" << QByteArray("set_boxcar;") << 2;
        QTest::newRow("another file") << "src/wagons/flatcar.pnml" << QByteArray("set_flatcar;") << 0;
    }

    void messagesLeadToTheirFile()
    {
        QFETCH(QString, broken);
        QFETCH(QByteArray, reference);
        QFETCH(int, sprite);
        if (nmlc().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
            QSKIP("nmlc or gcc is not installed");
        QVERIFY(copySet(QStringLiteral("app")));
        const QString file = path(QStringLiteral("app/") + broken);
        QByteArray text = readFile(file);
        QVERIFY(text.contains(reference));
        text.replace(reference, "set_none;");
        QVERIFY(writeFile(file, text));
        const QString opened = path(QStringLiteral("app/src/wagons/boxcar.pnml"));
        makeWindow().openPath(opened);
        compileAction()->trigger();
        QVERIFY2(prompts->shown.isEmpty(), qPrintable(prompts->texts().join(u'\n')));
        QVERIFY(waitForEnd());
        QVERIFY2(messages()->count() >= 1, qPrintable(outcome()));
        QListWidgetItem *item = messages()->item(0);
        if (file != opened)
            QVERIFY2(item->text().startsWith(broken + QStringLiteral(":")), qPrintable(item->text()));

        // Unsaved changes are asked about before another file opens; Cancel stays.
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        prompts->shown.clear();
        prompts->answers = {Prompts::Cancel};
        clickMessage(item);
        if (file != opened) {
            QTRY_COMPARE(prompts->shown.size(), 1);
            QCOMPARE(window->NfoPath(), opened);
            prompts->answers = {Prompts::No};
            clickMessage(item);
        }
        QTRY_COMPARE(window->NfoPath(), file);
        // Within the open file nothing is asked.
        QCOMPARE(prompts->shown.size(), file != opened ? 2 : 0);
        QTRY_COMPARE(child<QScrollBar>("hscSprites")->value(), sprite);
    }

    // '#' lines: nmlc would not expand them, so Compile GRF is off and says why.
    void preprocessorLinesDisableCompiling()
    {
        QVERIFY(copyTree(nmlFixtures, path(QStringLiteral("app"))));
        const QString source = path(QStringLiteral("app/hash.pnml"));
        QVERIFY(writeFile(source, "#include \"other.pnml\"\n"
                                  "spriteset(set_hash, \"gfx/parts.png\") {\n"
                                  "    [0, 0, 4, 4, 0, 0]\n"
                                  "}\n"));
        makeWindow().openPath(source);
        QVERIFY(window->document().isOpen());
        QVERIFY(!compileAction()->isEnabled());
        QVERIFY(compileAction()->toolTip().contains(QStringLiteral("not expanded")));
        QVERIFY(child<QLabel>("lblInfo")->text().contains(QStringLiteral("preprocessor")));
    }
};

PIXTREL_TEST_MAIN(tst_CompileGrf)
#include "tst_compilegrf.moc"
