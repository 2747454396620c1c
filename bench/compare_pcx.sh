#!/usr/bin/env bash
# Side-by-side conversion of one 800 x 16000 8-bit run-length sheet to BMP: pcx2bmp against
# copying its output file, ImageMagick's convert and netpbm's pcxtoppm | ppmtobmp, then the
# peak memory of pcx2bmp. Usage: bench/compare_pcx.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
# ImageMagick's own convert, not whatever else a PATH may put first under that name.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
for tool in hyperfine "$convert" pcxtoppm ppmtobmp /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare_pcx: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target pcx2bmp bench_pcx >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/bench/bench_pcx --make-sample="$work/sheet.pcx"
"$build"/pcx2bmp "$work/sheet.pcx" "$work/reference.bmp"
echo "sheet: $(stat -c %s "$work/sheet.pcx") bytes PCX, $(stat -c %s "$work/reference.bmp") bytes BMP"

hyperfine --warmup 3 --runs "${RUNS:-20}" --export-markdown "$work/times.md" \
    -n pcx2bmp "$build/pcx2bmp $work/sheet.pcx $work/a.bmp" \
    -n cp "cp $work/reference.bmp $work/b.bmp" \
    -n convert "$convert $work/sheet.pcx $work/c.bmp" \
    -n "pcxtoppm | ppmtobmp" "pcxtoppm $work/sheet.pcx | ppmtobmp > $work/d.bmp"
cat "$work/times.md"

peak=$(/usr/bin/time -f %M "$build/pcx2bmp" "$work/sheet.pcx" "$work/a.bmp" 2>&1 >/dev/null)
bitmap=$(( $(stat -c %s "$work/reference.bmp") / 1024 ))
file=$(( $(stat -c %s "$work/sheet.pcx") / 1024 ))
echo "pcx2bmp peak memory: ${peak} KiB; limit 2 x bitmap + file = $(( 2 * bitmap + file )) KiB"
