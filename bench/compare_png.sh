#!/usr/bin/env bash
# Side by side: reading one 800 x 16000 palette PNG sheet as the editor reads it (straight
# into memory through the sheet loader) against ImageMagick's convert turning it into a BMP.
# Usage: bench/compare_png.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
for tool in hyperfine "$convert"; do
    command -v "$tool" >/dev/null || { echo "compare_png: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target bench_sheets >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/bench/bench_sheets --make-sheet="$work/sheet.png"
echo "sheet: $(stat -c %s "$work/sheet.png") bytes PNG"
hyperfine --warmup 3 --runs "${RUNS:-20}" --export-markdown "$work/times.md" \
    -n "sheet loader" "$build/bench/bench_sheets --read-sheet=$work/sheet.png" \
    -n convert "$convert $work/sheet.png $work/c.bmp"
cat "$work/times.md"
