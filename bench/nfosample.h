#pragma once

#include <QByteArray>

// A realistic NFO text of about the given number of lines: a header comment, pseudo sprites
// with continuation lines, and runs of real sprites over a handful of sheets.
inline QByteArray makeSampleNfo(int lineCount)
{
    QByteArray bytes;
    bytes += "// Automatically generated sample for benchmarks\r\n";
    bytes += "// (Info version 7)\r\n";
    int sprite = 0;
    int lines = 2;
    while (lines < lineCount) {
        const QByteArray number = QByteArray::number(sprite++).rightJustified(5, ' ');
        if (sprite % 10 == 5) {
            bytes += number + " * 52\t 00 08 01 03 09 0A 00 00 00 00 00 00 00 00 00 00 00\r\n";
            bytes += "\t 08 12 00 00 00 00 00 01 00 00 00 02 00 00 00 03\r\n";
            bytes += "\t 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07\r\n";
            lines += 3;
        } else {
            const int sheet = (sprite / 400) % 6;
            bytes += number + " sprites/trams_" + QByteArray::number(sheet) + ".pcx " +
                     QByteArray::number((sprite % 8) * 80 + 10) + ' ' +
                     QByteArray::number((sprite / 8 % 50) * 40 + 8) + " 01 18 64 -31 -9\r\n";
            ++lines;
        }
    }
    return bytes;
}
