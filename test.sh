#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build, runs every test of
# both with CTest, makes the Debian package with the package workflow (a release build of
# the two programs alone) and checks it, lintian included, then gives each fuzzer a short
# run over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
pixtrel_need_packages "${PIXTREL_BUILD_PACKAGES[@]}" "${PIXTREL_TEST_PACKAGES[@]}" \
                      "${PIXTREL_PACKAGE_PACKAGES[@]}"

jobs=$(nproc)

for preset in default asan; do
    echo "=== build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== test: $preset"
    ctest --preset "$preset" -j "$jobs"
done

echo "=== package"
rm -f build/package/pixtrel_*_amd64.deb
cmake --workflow --preset package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
packaging/check-deb.sh "build/package/pixtrel_${version}_amd64.deb" examples/sprites/trams_1.pcx

echo "=== fuzz: short runs on the seed corpora"
cmake --preset fuzz >/dev/null
fuzz_targets=()
for src in fuzz/fuzz_*.cpp; do
    fuzz_targets+=("$(basename "$src" .cpp)")
done
cmake --build --preset fuzz -j "$jobs" --target "${fuzz_targets[@]}"
seconds=${PIXTREL_FUZZ_SECONDS:-30}
for target in "${fuzz_targets[@]}"; do
    corpus="fuzz/corpus/${target#fuzz_}"
    work=$(mktemp -d)
    cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "--- $target for ${seconds}s"
    ./build/fuzz/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb=4096 \
        -print_final_stats=0 "$work" 2>"$work.log" || { tail -50 "$work.log"; exit 1; }
    grep -E "^#[0-9]+ +DONE" "$work.log" || tail -2 "$work.log"
    rm -rf "$work" "$work.log"
done
echo "All builds, tests and fuzz runs passed."
