#include "files/localpath.h"

#include "testmain.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

// File names as bytes carried through text: every name comes back as the same bytes, and only
// names that are not UTF-8 differ from the text Qt makes of them.
class tst_LocalPath : public QObject
{
    Q_OBJECT

private slots:
    void namesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("raw"); // holds bytes that are not UTF-8
        QTest::addColumn<QString>("shown");

        QTest::newRow("ASCII") << QByteArray("/a/b c.nfo") << false << QStringLiteral("/a/b c.nfo");
        QTest::newRow("UTF-8") << QByteArray("/d\xc3\xa9j\xc3\xa0/caf\xc3\xa9 \xf0\x9f\x9a\x82.nfo")
                               << false << QStringLiteral("/d\u00e9j\u00e0/caf\u00e9 \U0001F682.nfo");
        QTest::newRow("UTF-8 replacement character itself")
            << QByteArray("/\xef\xbf\xbd.nfo") << false << QStringLiteral("/\uFFFD.nfo");
        QTest::newRow("Latin-1") << QByteArray("/d\xe9j\xe0/caf\xe9.nfo") << true
                                 << QStringLiteral("/d\uFFFDj\uFFFD/caf\uFFFD.nfo");
        QTest::newRow("Latin-1 beside UTF-8")
            << QByteArray("/\xc3\xa9\xe9.nfo") << true << QStringLiteral("/\u00e9\uFFFD.nfo");
        QTest::newRow("overlong slash") << QByteArray("/\xc0\xaf.nfo") << true
                                        << QStringLiteral("/\uFFFD\uFFFD.nfo");
        QTest::newRow("encoded surrogate") << QByteArray("/\xed\xa0\x80") << true
                                           << QStringLiteral("/\uFFFD\uFFFD\uFFFD");
        QTest::newRow("cut short at the end") << QByteArray("/a\xe2\x82") << true
                                              << QStringLiteral("/a\uFFFD\uFFFD");
        QTest::newRow("past U+10FFFF") << QByteArray("/\xf4\x90\x80\x80") << true
                                       << QStringLiteral("/\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("byte-order mark at the start")
            << QByteArray("\xef\xbb\xbf" "a.nfo") << false << QStringLiteral("\uFEFFa.nfo");
        QTest::newRow("byte-order mark after a Latin-1 byte")
            << QByteArray("/\xe9\xef\xbb\xbf" "x.nfo") << true << QStringLiteral("/\uFFFD\uFEFFx.nfo");
        QTest::newRow("lone continuation byte") << QByteArray("/\x80x") << true
                                                << QStringLiteral("/\uFFFDx");
    }
    void namesKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, raw);
        QFETCH(QString, shown);

        const QString text = localpath::fromNative(bytes);
        QCOMPARE(localpath::toNative(text), bytes);
        QCOMPARE(localpath::keepsRawBytes(text), raw);
        QCOMPARE(localpath::shown(text), shown);
        // Qt's own file classes name every other file rightly.
        if (!raw)
            QCOMPARE(QFile::encodeName(text), bytes);

        // Settings keep text as UTF-8: a name with raw bytes is stored escaped, others as they are.
        const QString stored = localpath::toStored(text);
        QCOMPARE(stored.startsWith(QLatin1String("bytes:")), raw);
        if (text.startsWith(u'/')) // recent files are absolute
            QCOMPARE(QString::fromUtf8(stored.toUtf8()), stored);
        QCOMPARE(localpath::fromStored(stored), text);
        if (text.startsWith(u'/'))
            QCOMPARE(localpath::absolute(text), text);
    }

    // A dragged file's URL: its bytes percent-encoded; another host's file keeps its host.
    void localUrls_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("path"); // as bytes; empty for none
        QTest::newRow("UTF-8") << QByteArray("file:///d%C3%A9j%C3%A0/a%20b.nfo")
                               << QByteArray("/d\xc3\xa9j\xc3\xa0/a b.nfo");
        QTest::newRow("Latin-1") << QByteArray("file:///d%E9j%E0/caf%E9.nfo")
                                 << QByteArray("/d\xe9j\xe0/caf\xe9.nfo");
        QTest::newRow("localhost") << QByteArray("file://localhost/caf%E9.nfo")
                                   << QByteArray("/caf\xe9.nfo");
        QTest::newRow("another host") << QByteArray("file://otherhost/share/a.nfo")
                                      << QByteArray("//otherhost/share/a.nfo");
        QTest::newRow("not a file") << QByteArray("https://example.org/a.nfo") << QByteArray();
    }
    void localUrls()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, path);
        QCOMPARE(localpath::toNative(localpath::fromLocalUrl(QUrl::fromEncoded(url))), path);
    }

    // Relative names are made absolute against the working folder; when that folder was
    // deleted, a name stays relative instead of being put under the root.
    void relativeNames()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        const QString gone = dir.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(QDir::setCurrent(gone));
        QCOMPARE(localpath::absolute(QStringLiteral("a/../b.nfo")), gone + QStringLiteral("/b.nfo"));
        QVERIFY(QDir().rmdir(gone));
        QCOMPARE(localpath::absolute(QStringLiteral("tmp/b.nfo")), QStringLiteral("tmp/b.nfo"));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_LocalPath)
#include "tst_localpath.moc"
