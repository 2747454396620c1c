#pragma once

#include <QByteArray>

// Small NFO texts the tests of value edits share: an old-style file with a pseudo sprite
// between two real ones, and a version 32 file with a 32bpp picture and its mask.
namespace nfosamples {

inline const QByteArray oldStyle("// head\r\n"
                                 "    0 sprites/a.pcx 066 8 09 18 64 -31 -9 // note\r\n"
                                 "    1 * 1 00\r\n"
                                 "    2 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");

inline const QByteArray version32("// (Info version 32)\n"
                                  "    0 sprites/a.png  8bpp   34    8   16   12   -8   -6 normal\n"
                                  "    | sprites/a.32.png 32bpp   18    8   16   12   -8   -6 normal\n"
                                  "    | sprites/a.png  mask  114    8\n"
                                  "    1 sprites/a.png  8bpp  178    8   16   12   -3   -2 normal nocrop\n");

} // namespace nfosamples
