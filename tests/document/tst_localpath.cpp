#include "document/localpath.h"

#include "testmain.h"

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
        if (!raw)
            QCOMPARE(text, QFile::decodeName(bytes));

        // Settings keep text as UTF-8: a name with raw bytes is stored escaped, others as they are.
        const QString stored = localpath::toStored(text);
        QCOMPARE(stored.startsWith(QLatin1String("bytes:")), raw);
        QCOMPARE(QString::fromUtf8(stored.toUtf8()), stored);
        QCOMPARE(localpath::fromStored(stored), text);
        QCOMPARE(localpath::absolute(text), text);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_LocalPath)
#include "tst_localpath.moc"
