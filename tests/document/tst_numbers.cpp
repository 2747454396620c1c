/*
 * Checks the numeric helpers with data-driven QtTest rows. Each `*_data` slot fills a table of
 * inputs and expected results, and the matching slot fetches one row at a time and compares.
 * `leadingInteger` must agree for the same bytes whether they arrive as a byte view or as a string
 * view.
 */
#include "testmain.h"

#include "document/numbers.h"

#include <limits>

class tst_Numbers : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the value the leading integer must have. Blanks and one sign come first,
    // digits stop at the first other character, and no digits at all gives 0. For example, "1.9"
    // gives 1 because the point ends the digits.
    void leadingInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << QByteArray("66") << qint64(66);
        QTest::newRow("leading blanks") << QByteArray("   -31") << qint64(-31);
        QTest::newRow("leading zero") << QByteArray("066") << qint64(66);
        QTest::newRow("plus sign") << QByteArray("+7") << qint64(7);
        QTest::newRow("trailing text") << QByteArray("12abc") << qint64(12);
        QTest::newRow("fraction cut") << QByteArray("1.9") << qint64(1);
        QTest::newRow("no number") << QByteArray("abc") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("sign only") << QByteArray("-") << qint64(0);
        // Twenty-three nines exceed the largest qint64, which has 19 digits, so the result must
        // clamp to the limit instead of wrapping.
        QTest::newRow("huge saturates")
            << QByteArray("99999999999999999999999") << std::numeric_limits<qint64>::max();
        QTest::newRow("huge negative saturates")
            << QByteArray("-99999999999999999999999") << std::numeric_limits<qint64>::min();
    }
    void leadingInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, value);
        QCOMPARE(numbers::leadingInteger(QByteArrayView(text)), value);
        // The same row goes through the `QStringView` overload by way of a Latin-1 conversion, so
        // both overloads are held to one table. An empty byte array becomes an empty string.
        QCOMPARE(numbers::leadingInteger(QStringView(QString::fromLatin1(text))), value);
    }

    // Words such as "yes" or "true" and a lone point must give 0 and not fail. A unit suffix like
    // "px" is cut off after the fraction.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("one") << QStringLiteral("1") << 1.0;
        QTest::newRow("blank one") << QStringLiteral(" 1") << 1.0;
        QTest::newRow("one point zero") << QStringLiteral("1.0") << 1.0;
        QTest::newRow("half") << QStringLiteral("150.5") << 150.5;
        QTest::newRow("minus one") << QStringLiteral("-1") << -1.0;
        QTest::newRow("yes") << QStringLiteral("yes") << 0.0;
        QTest::newRow("true") << QStringLiteral("true") << 0.0;
        QTest::newRow("point only") << QStringLiteral(".") << 0.0;
        QTest::newRow("trailing text") << QStringLiteral("118.75px") << 118.75;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(numbers::leadingNumber(text), value);
    }

    // Ties go to the even neighbour: 150.5 becomes 150, 151.5 becomes 152 and -1.5 becomes -2.
    // Values that are not ties round to the nearest, so 118.75 becomes 119.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("150.5") << 150.5 << 150.0;
        QTest::newRow("151.5") << 151.5 << 152.0;
        QTest::newRow("118.75") << 118.75 << 119.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("2.4") << 2.4 << 2.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(numbers::roundHalfEven(value), rounded);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_Numbers)
#include "tst_numbers.moc"
