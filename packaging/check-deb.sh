#!/usr/bin/env bash
# Checks a built Debian package from its contents: the control fields, every file in its
# place, the desktop entry and AppStream metadata through their validators, the man pages,
# and that the programs unpacked from it run without a display.
#   packaging/check-deb.sh pixtrel_VERSION_amd64.deb [EXAMPLE.pcx]
set -euo pipefail

deb=$1
sheet=${2:-}
version=$(basename "$deb" | sed -n 's/^pixtrel_\(.*\)_amd64\.deb$/\1/p')
app_id=org.example.veltrane.pixtrel
failures=0
fail() {
    echo "check-deb: $*" >&2
    failures=$((failures + 1))
}

[ -n "$version" ] || { echo "check-deb: $deb is not named pixtrel_VERSION_amd64.deb" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pixtrel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the file name says $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the control archive"

listing=$(dpkg-deb -c "$deb")
has() {
    # mode and path of a listed entry, e.g. has -rwxr-xr-x ./usr/bin/pixtrel
    grep -qE "^$1 +root/root +[0-9]+ [0-9-]+ [0-9:]+ $2\$" <<<"$listing" || fail "missing or wrong mode: $1 $2"
}
has -rwxr-xr-x ./usr/bin/pixtrel
has -rwxr-xr-x ./usr/bin/pcx2bmp
has -rw-r--r-- ./usr/share/applications/pixtrel.desktop
has -rw-r--r-- "./usr/share/metainfo/$app_id.metainfo.xml"
has -rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/pixtrel.svg
for size in 16 24 32 48; do
    has -rw-r--r-- "./usr/share/icons/hicolor/${size}x$size/apps/pixtrel.png"
done
has -rw-r--r-- ./usr/share/man/man1/pixtrel.1.gz
has -rw-r--r-- ./usr/share/man/man1/pcx2bmp.1.gz

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

entry=$root/usr/share/applications/pixtrel.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'MimeType=text/x-nfo;' "$entry" || fail "the entry must claim text/x-nfo and nothing else"
grep -qE '^Exec=pixtrel %f$' "$entry" || fail "the entry must start pixtrel with %f"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fail "appstreamcli rejects the metadata"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metadata names no release $version"

for page in pixtrel pcx2bmp; do
    gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
    zcat "$root/usr/share/man/man1/$page.1.gz" | head -1 | grep -q "^\.TH ${page^^} 1 " ||
        fail "$page.1.gz does not begin with its .TH line"
done

# The programs as installed, with nothing of the build tree and no display.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH "$@"; }
answer=$(run "$root/usr/bin/pixtrel" --version) || fail "pixtrel --version ended with status $?"
[ "$answer" = "Pixtrel $version" ] || fail "pixtrel --version says '$answer'"
if [ -n "$sheet" ]; then
    run "$root/usr/bin/pcx2bmp" --info "$sheet" >/dev/null || fail "pcx2bmp --info $sheet failed"
fi

if [ "$failures" -ne 0 ]; then
    echo "check-deb: $failures check(s) failed for $deb" >&2
    exit 1
fi
echo "check-deb: $deb is in order ($(stat -c %s "$deb") bytes; Depends: $depends)"
