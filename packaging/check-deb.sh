#!/usr/bin/env bash
# Checks a built Debian package: lintian at --pedantic, the control fields, every file in its
# place, the desktop entry and AppStream metadata through their validators, the man pages,
# the copyright file and changelog, that the programs unpacked from it run without a
# display, and, installed (with dpkg, removed again afterwards unless it was installed
# before), which MIME type the desktop gives NFO files of a graphics set and release
# information, and which program opens them.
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

# Every error and warning fails; info and pedantic tags are printed for the reader.
lintian --pedantic --fail-on error,warning "$deb" || fail "lintian finds errors or warnings"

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
has -rw-r--r-- ./usr/share/mime/packages/pixtrel.xml
has -rw-r--r-- ./usr/share/doc/pixtrel/copyright
has -rw-r--r-- ./usr/share/doc/pixtrel/changelog.gz
has -rw-r--r-- "./usr/share/metainfo/$app_id.metainfo.xml"
has -rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/pixtrel.svg
for size in 16 24 32 48 64 128 256; do
    has -rw-r--r-- "./usr/share/icons/hicolor/${size}x$size/apps/pixtrel.png"
done
has -rw-r--r-- ./usr/share/man/man1/pixtrel.1.gz
has -rw-r--r-- ./usr/share/man/man1/pcx2bmp.1.gz

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

entry=$root/usr/share/applications/pixtrel.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'MimeType=text/x-newgrf-nfo;text/x-nml;' "$entry" ||
    fail "the entry must claim text/x-newgrf-nfo and text/x-nml and nothing else"
grep -qE '^Exec=pixtrel %f$' "$entry" || fail "the entry must start pixtrel with %f"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fail "appstreamcli rejects the metadata"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metadata names no release $version"

grep -q '<project_license>GPL-2.0-or-later</project_license>' \
    "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metadata names no GPL-2.0-or-later"
xmllint --noout "$root/usr/share/mime/packages/pixtrel.xml" || fail "pixtrel.xml is not well-formed"
doc=$root/usr/share/doc/pixtrel
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-2+' "$doc/copyright" || fail "the copyright file names no GPL-2+"
changed=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version) ||
    fail "dpkg-parsechangelog cannot read changelog.gz"
[ "$changed" = "$version" ] || fail "the changelog's latest entry is $changed, the package $version"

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

# Installed, as the desktop sees it: xdg-mime without a desktop session answers through
# File::MimeInfo (libfile-mimeinfo-perl), gio through GLib's own MIME code.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
installed_before=no
dpkg-query -W -f='${Status}' pixtrel 2>/dev/null | grep -q "install ok installed" && installed_before=yes
if $sudo dpkg -i "$deb" >/dev/null; then
    [ "$installed_before" = yes ] || trap '$sudo dpkg -P pixtrel >/dev/null; rm -rf "$root"' EXIT
    home=$root/home
    mkdir -p "$home/data" "$home/config"
    desktop() {
        env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
            XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
            XDG_DATA_DIRS=/usr/local/share:/usr/share "$@"
    }
    # The fixed lines grfcodec writes at the top of an NFO file, and release information
    # that happens to share the extension.
    printf '%s\n' '// Automatically generated by GRFCODEC. Do not modify!' '// (Info version 32)' \
        '    0 * 4	 04 00 00 00' >"$home/graphics.nfo"
    printf '%s\n' '   ___  ____ __  ___   ' '  / _ \/ __//  |/  /   Release information' \
        '  \___/_/  /_/|_/_/    Group: Example, date: 2026-12-01' >"$home/release.nfo"
    for kind in graphics:text/x-newgrf-nfo release:text/x-nfo; do
        file=$home/${kind%%:*}.nfo
        expected=${kind#*:}
        answer=$(desktop xdg-mime query filetype "$file")
        echo "check-deb: xdg-mime query filetype ${kind%%:*}.nfo: $answer"
        [ "$answer" = "$expected" ] || fail "xdg-mime calls ${kind%%:*}.nfo $answer, not $expected"
        answer=$(desktop gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
        echo "check-deb: gio info ${kind%%:*}.nfo: $answer"
        [ "$answer" = "$expected" ] || fail "gio calls ${kind%%:*}.nfo $answer, not $expected"
    done
    answer=$(desktop xdg-mime query default text/x-newgrf-nfo)
    [ "$answer" = pixtrel.desktop ] || fail "the default for text/x-newgrf-nfo is '$answer'"
    answer=$(desktop xdg-mime query default text/x-nfo)
    [ "$answer" != pixtrel.desktop ] || fail "pixtrel became the default for text/x-nfo"
    # NML sources are text/x-nml by their name, with Pixtrel among their programs.
    printf '%s\n' 'spriteset(parts, "gfx/parts.png") { [0, 0, 8, 8, -4, -4] }' >"$home/parts.nml"
    answer=$(desktop xdg-mime query filetype "$home/parts.nml")
    echo "check-deb: xdg-mime query filetype parts.nml: $answer"
    [ "$answer" = text/x-nml ] || fail "xdg-mime calls parts.nml $answer, not text/x-nml"
    answer=$(desktop xdg-mime query default text/x-nml)
    [ "$answer" = pixtrel.desktop ] || fail "the default for text/x-nml is '$answer'"
else
    fail "dpkg -i $deb failed"
fi

if [ "$failures" -ne 0 ]; then
    echo "check-deb: $failures check(s) failed for $deb" >&2
    exit 1
fi
echo "check-deb: $deb is in order ($(stat -c %s "$deb") bytes; Depends: $depends)"
