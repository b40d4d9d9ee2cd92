#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root (dpkg -x,
# so the machine's own package database is never touched) and checks what a user and a
# packager would get from it: the files and where they go, the desktop entry, the icons,
# the manual page, the AppStream metadata, the copyright and changelog, lintian's verdict,
# and that the package depends on exactly the packages of the libraries the installed
# program links.
#
# Usage: check_package.sh <cpack> <build dir> <source dir> <built seriport> <version>
#                         <cmake> <maintainer>
set -uo pipefail

CPACK=$1 BUILD=$2 SOURCE=$3 BUILT=$4 VERSION=$5 CMAKE=$6 MAINTAINER=$7
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate file readelf \
    ldd lintian appstreamcli man groff col zcat rsvg-convert compare; do
    command -v "$tool" >/dev/null ||
        die "$tool is missing (scripts/setup.sh installs it with the test packages)"
done
[ -x "$BUILT" ] || die "$BUILT is not built; build the seriport target first"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Into the scratch directory, so packing leaves nothing behind in the build tree.
if ! "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    die "cpack -G DEB failed"
fi
arch=$(dpkg --print-architecture)
deb=$scratch/out/seriport_${VERSION}_${arch}.deb
[ -f "$deb" ] || die "no $(basename "$deb"); cpack made: $(cd "$scratch/out" && echo *.deb)"

# --- control fields -------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb" >"$scratch/info" || die "dpkg-deb -I cannot read the package"
[ "$(field Package)" = seriport ] || fail "Package is '$(field Package)', not seriport"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)', not $VERSION"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = comm ] || fail "Section is '$(field Section)', not comm"
[ "$(field Maintainer)" = "$MAINTAINER" ] ||
    fail "Maintainer is '$(field Maintainer)', not SERIPORT_MAINTAINER '$MAINTAINER'"
[ -n "$(field Description | head -1)" ] || fail "Description has no summary line"
[ "$(field Description | wc -l)" -gt 1 ] || fail "Description has no long text"

depends=$(field Depends)
[ -n "$depends" ] || fail "Depends is empty: dpkg-shlibdeps did not run"
# "libc6 (>= 2.34), libqt6core6 (>= 6.4.0)" -> one package name a line, sorted.
depends_names=$(tr ',' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' |
    grep -v '^$' | sort -u)
for test_only in gtest gmock benchmark libqt6test -dev; do
    grep -q -- "$test_only" <<<"$depends_names" &&
        fail "Depends names a test or build package ($test_only): $depends"
done
for needed in libqt6core6 libqt6widgets6 libqt6serialport6; do
    grep -qx "$needed" <<<"$depends_names" || fail "Depends lacks $needed: $depends"
done
# What makes the program look and read right but is not needed to run it.
recommends=$(field Recommends)
for wanted in fonts-liberation qt6-translations-l10n; do
    tr ',' '\n' <<<"$recommends" | sed -E 's/[[:space:]]//g' | grep -qx "$wanted" ||
        fail "Recommends '$recommends' lacks $wanted"
done

# --- contents -------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$scratch/contents" || die "dpkg-deb -c cannot list the package"
# "-rwxr-xr-x root/root 123 2024-01-01 00:00 ./usr/bin/seriport" -> "-rwxr-xr-x ./usr/bin/seriport"
awk '{ print $1, $6 }' "$scratch/contents" | sort >"$scratch/listing"
expect_entry() {
    grep -qx -- "$1 $2" "$scratch/listing" ||
        fail "package lacks '$2' with mode $1; it holds: $(awk '{print $2}' "$scratch/listing" | xargs)"
}
expect_entry -rwxr-xr-x ./usr/bin/seriport
# The program finds its network module in lib/seriport/modules beside its own folder's parent.
expect_entry -rw-r--r-- ./usr/lib/seriport/modules/seriport-remote.so
expect_entry -rw-r--r-- ./usr/share/applications/seriport.desktop
sizes="16 24 32 48 64 128 256"
for size in $sizes; do
    expect_entry -rw-r--r-- "./usr/share/icons/hicolor/${size}x$size/apps/seriport.png"
done
expect_entry -rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/seriport.svg
expect_entry -rw-r--r-- ./usr/share/pixmaps/seriport.png
expect_entry -rw-r--r-- ./usr/share/man/man1/seriport.1.gz
expect_entry -rw-r--r-- ./usr/share/doc/seriport/copyright
expect_entry -rw-r--r-- ./usr/share/doc/seriport/changelog.gz
metainfo_name=$(awk '{ print $2 }' "$scratch/listing" | sed -n -E 's|^\./usr/share/metainfo/(.*)\.metainfo\.xml$|\1|p')
[ "$(wc -w <<<"$metainfo_name")" -eq 1 ] ||
    fail "the package should hold one usr/share/metainfo/<id>.metainfo.xml, not: $metainfo_name"
outside=$(awk '{ print $2 }' "$scratch/listing" | grep -v -E '^\./(usr/?)?$|^\./usr/')
[ -z "$outside" ] || fail "installs outside /usr: $(xargs <<<"$outside")"
dev=$(awk '{ print $2 }' "$scratch/listing" | grep -E '/include/|\.a$|\.cmake$|_tests?$|gtest')
[ -z "$dev" ] || fail "installs build or test files: $(xargs <<<"$dev")"

# --- the unpacked files ---------------------------------------------------------------
root=$scratch/root
dpkg -x "$deb" "$root" || die "dpkg -x cannot unpack the package"
bin=$root/usr/bin/seriport
[ -f "$bin" ] && [ -x "$bin" ] || die "usr/bin/seriport is not an executable file"
file -b "$bin" | grep -q '^ELF .*executable' ||
    fail "usr/bin/seriport is not an ELF program: $(file -b "$bin")"
# A run path left pointing into the build tree would hide a library the package lacks.
readelf -d "$bin" | grep -E 'RPATH|RUNPATH' &&
    fail "usr/bin/seriport keeps a run path"

module=$root/usr/lib/seriport/modules/seriport-remote.so
: >"$scratch/ldd"
for object in "$bin" "$module"; do
    [ -f "$object" ] || continue
    ldd "$object" >>"$scratch/ldd" 2>&1 || fail "ldd fails on $object: $(cat "$scratch/ldd")"
done
grep 'not found' "$scratch/ldd" && fail "the program or its module needs libraries that are not found"

# Depends must be exactly the packages that own the libraries the program and its module
# name.
owner() {
    local path=$1 alt
    case $path in /usr/*) alt=${path#/usr} ;; *) alt=/usr$path ;; esac
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null; } |
        head -1 | sed -E 's/: .*//; s/, /\n/g; s/:[a-z0-9]+//g'
}
owners=$(for object in "$bin" "$module"; do [ -f "$object" ] && readelf -d "$object"; done |
    sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p' | sort -u | while read -r so; do
    # "libc.so.6 => /lib/.../libc.so.6 (0x...)"; the dynamic loader, which a program using
    # thread-local storage names too, is listed by its path alone: "/lib64/ld-linux-x86-64.so.2 (0x...)".
    path=$(awk -v so="$so" '($1 == so && $2 == "=>") { print $3; exit }
        (substr($1, length($1) - length(so)) == "/" so) { print $1; exit }' "$scratch/ldd")
    pkg=$(owner "$path")
    [ -n "$pkg" ] && echo "$pkg" || echo "UNOWNED:$so"
done | sort -u)
if [ "$owners" != "$depends_names" ]; then
    fail "Depends is not exactly the linked libraries' packages:
  Depends:   $(xargs <<<"$depends_names")
  libraries: $(xargs <<<"$owners")"
fi

entry=$root/usr/share/applications/seriport.desktop
validate=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects it: $validate"
[ -z "$validate" ] || fail "desktop-file-validate has something to say: $validate"
key() { sed -n -E "s/^$1=(.*)/\1/p" "$entry"; }
for pair in "Type=Application" "Name=Seri port arabirimi" "Exec=seriport" "Icon=seriport" \
    "Terminal=false"; do
    grep -qx -- "$pair" "$entry" || fail "desktop entry lacks '$pair'"
done
# One main category, so menus show the entry once.
main_categories="AudioVideo Audio Video Development Education Game Graphics Network Office Science
Settings System Utility"
mains=$(tr ';' '\n' <<<"$(key Categories)" | grep -x -F -f <(tr ' ' '\n' <<<"$main_categories"))
[ "$mains" = Utility ] ||
    fail "desktop entry's Categories '$(key Categories)' should have the one main category Utility"
comment=$(key Comment)
turkish=no
for letter in ç ğ ı ö ş ü; do [[ "$comment" == *"$letter"* ]] && turkish=yes; done
[ $turkish = yes ] || fail "desktop entry's Comment '$comment' is not Turkish"
# What the entry names must be what the package installs.
[ -x "$root/usr/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program"
icon=$root/usr/share/icons/hicolor/32x32/apps/$(key Icon).png
[ -f "$icon" ] || fail "Icon=$(key Icon) names no installed 32x32 icon"

if [ -f "$icon" ]; then
    cmp -s "$icon" "$SOURCE/src/resources/icons/MAINICON.png" ||
        fail "the installed 32x32 icon is not MAINICON.png"
    cmp -s "$icon" "$root/usr/share/pixmaps/seriport.png" ||
        fail "the pixmaps icon differs from the theme icon"
fi
for size in $sizes; do
    sized=$root/usr/share/icons/hicolor/${size}x$size/apps/seriport.png
    [ -f "$sized" ] || continue
    file -b "$sized" | grep -q "^PNG image data, $size x $size," ||
        fail "the ${size}x$size icon is not a $size x $size PNG: $(file -b "$sized")"
done
# The scalable icon is the same picture: drawn at 256 pixels by librsvg, it differs from
# the 256-pixel icon only along the edges (a missing layer or colour shows as ten times
# the difference).
svg=$root/usr/share/icons/hicolor/scalable/apps/seriport.svg
png256=$root/usr/share/icons/hicolor/256x256/apps/seriport.png
if [ -f "$svg" ] && [ -f "$png256" ]; then
    if rsvg-convert -w 256 -h 256 "$svg" -o "$scratch/svg256.png" 2>"$scratch/rsvg.err"; then
        # "711.516 (0.0108571)": the second figure is the difference from 0 to 1.
        rmse=$(compare -metric RMSE "$scratch/svg256.png" "$png256" null: 2>&1 |
            sed -n -E 's/.*\(([0-9.e-]+)\).*/\1/p')
        awk -v d="$rmse" 'BEGIN { exit !(d != "" && d < 0.03) }' ||
            fail "the scalable icon drawn at 256 pixels is not the 256-pixel icon (RMSE '$rmse')"
    else
        fail "rsvg-convert cannot draw the scalable icon: $(cat "$scratch/rsvg.err")"
    fi
fi

# --- manual page ----------------------------------------------------------------------
page=$root/usr/share/man/man1/seriport.1.gz
if [ -f "$page" ]; then
    zcat "$page" >"$scratch/seriport.1" || fail "the manual page is not gzipped"
    cmp -s "$scratch/seriport.1" "$SOURCE/docs/man/seriport.1" ||
        fail "the installed manual page is not docs/man/seriport.1"
    grep -q "^\.TH SERIPORT 1 .*\"seriport $VERSION\"" "$scratch/seriport.1" ||
        fail "the manual page's .TH does not name seriport $VERSION: $(grep '^\.TH' "$scratch/seriport.1")"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
        fail "man -l cannot show the page: $(cat "$scratch/man.err")"
    [ -s "$scratch/man.err" ] && fail "man -l warns: $(cat "$scratch/man.err")"
    groff -man -ww -Tutf8 -z "$scratch/seriport.1" 2>"$scratch/groff.err"
    [ -s "$scratch/groff.err" ] && fail "groff -ww warns: $(cat "$scratch/groff.err")"
    # Example lines are not filled: one too long runs past the terminal.
    wide=$(LC_ALL=C.UTF-8 col -bx <"$scratch/man.txt" | while IFS= read -r line; do
        [ ${#line} -le 80 ] || echo "$line"
    done)
    [ -z "$wide" ] || fail "the page at MANWIDTH=80 has lines wider than 80 columns: $wide"
    for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$heading" <(LC_ALL=C.UTF-8 col -bx <"$scratch/man.txt") || fail "the manual page lacks $heading"
    done
fi

# --- copyright and changelog ----------------------------------------------------------
copyright=$root/usr/share/doc/seriport/copyright
if [ -f "$copyright" ]; then
    head -1 "$copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format: $(head -1 "$copyright")"
    # The licence text, unindented, must be LICENSE's from the line after the copyright.
    # (the stand-alone "License: Expat" paragraph, its lines indented, "." for a blank line)
    awk 'start && /^License: Expat$/ { inside = 1; next }
         { start = ($0 == "") }
         inside && /^$/ { exit }
         inside { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$copyright" >"$scratch/licence"
    sed '1,/^Copyright (c) /d' "$SOURCE/LICENSE" | sed '1{/^$/d}' |
        cmp -s - "$scratch/licence" || fail "copyright's licence text is not LICENSE's"
    holder=$(sed -n -E 's/^Copyright \(c\) //p' "$SOURCE/LICENSE")
    grep -qx "Copyright: $holder" "$copyright" || fail "copyright does not name '$holder'"
fi
changelog=$root/usr/share/doc/seriport/changelog.gz
if [ -f "$changelog" ]; then
    zcat "$changelog" >"$scratch/changelog"
    latest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)
    [ "$latest" = "$VERSION" ] ||
        fail "the changelog's newest entry is '$latest', not $VERSION: add an entry to docs/changelog"
fi

# --- AppStream ------------------------------------------------------------------------
metainfo=$root/usr/share/metainfo/$metainfo_name.metainfo.xml
if [ -f "$metainfo" ]; then
    grep -q "<id>$metainfo_name</id>" "$metainfo" ||
        fail "the metainfo's file name is not its <id>: $(grep '<id>' "$metainfo")"
    grep -q '<launchable type="desktop-id">seriport.desktop</launchable>' "$metainfo" ||
        fail "the metainfo launches no seriport.desktop"
    grep -q '<binary>seriport</binary>' "$metainfo" || fail "the metainfo provides no seriport binary"
    grep -q "<release version=\"$VERSION\"" "$metainfo" ||
        fail "the metainfo has no release $VERSION"
    # Turkish as the program is, English beside it.
    for tag in name summary p; do
        grep -q "<$tag>" "$metainfo" || fail "the metainfo has no Turkish (untranslated) <$tag>"
        grep -q "<$tag xml:lang=\"en\">" "$metainfo" || fail "the metainfo has no English <$tag>"
    done
    appstreamcli validate --no-net --strict "$metainfo" >"$scratch/appstream" 2>&1 ||
        fail "appstreamcli validate: $(cat "$scratch/appstream")"
    # The tree as installed: the desktop entry and icons the metainfo refers to.
    appstreamcli validate-tree --no-net --strict "$root" >"$scratch/appstream-tree" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$scratch/appstream-tree")"
    # A distributor that publishes the screenshot gets it into the metainfo.
    "$CMAKE" -DTEMPLATE="$SOURCE/src/resources/seriport.metainfo.xml.in" \
        -DCHANGELOG="$SOURCE/docs/changelog" -DOUTPUT="$scratch/shot.metainfo.xml" \
        -DSCREENSHOT_URL="https://example.org/seriport/screenshot.png?a=1&b=2" \
        -P "$SOURCE/cmake/Metainfo.cmake" >"$scratch/shot.log" 2>&1 ||
        fail "Metainfo.cmake with a screenshot address: $(cat "$scratch/shot.log")"
    grep -q '<image>https://example.org/seriport/screenshot.png?a=1&amp;b=2</image>' \
        "$scratch/shot.metainfo.xml" || fail "the screenshot address is not in the metainfo"
    appstreamcli validate --no-net --strict "$scratch/shot.metainfo.xml" >"$scratch/shot" 2>&1 ||
        fail "appstreamcli validate with a screenshot: $(cat "$scratch/shot")"
fi

# --- lintian --------------------------------------------------------------------------
# Errors and warnings fail; information and pedantic hints (such as hardening flags the
# distributor's build sets) do not.
lintian --fail-on none --display-info --pedantic "$deb" >"$scratch/lintian" 2>&1 ||
    fail "lintian did not run: $(cat "$scratch/lintian")"
complaints=$(grep -E '^[EW]: ' "$scratch/lintian")
[ -z "$complaints" ] || fail "lintian: $complaints"

# The unpacked program must start on its own libraries: alive after a few seconds means
# it got past loading and into its event loop (124 is timeout's own status).
HOME=$scratch QT_QPA_PLATFORM=offscreen timeout 3 "$bin" >"$scratch/run.log" 2>&1
status=$?
[ $status -eq 124 ] ||
    fail "the installed seriport ended at start with status $status: $(cat "$scratch/run.log")"

if [ $failures -gt 0 ]; then
    echo "Package: $deb" >&2
    cat "$scratch/info" >&2
    exit 1
fi
echo "seriport_${VERSION}_${arch}.deb: Depends: $depends"
echo "lintian:"
sed 's/^/    /' "$scratch/lintian"
echo "appstreamcli validate --no-net:"
sed 's/^/    /' "$scratch/appstream"
