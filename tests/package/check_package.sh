#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root (dpkg -x,
# so the machine's own package database is never touched) and checks what a user would
# get from it: the files and where they go, the desktop entry, the icon, and that the
# package depends on exactly the packages of the libraries the installed program links.
#
# Usage: check_package.sh <cpack> <build dir> <source dir> <built seriport> <version>
set -uo pipefail

CPACK=$1 BUILD=$2 SOURCE=$3 BUILT=$4 VERSION=$5
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate file readelf ldd; do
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
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer '$(field Maintainer)' has no address"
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

# --- contents -------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$scratch/contents" || die "dpkg-deb -c cannot list the package"
# "-rwxr-xr-x root/root 123 2024-01-01 00:00 ./usr/bin/seriport" -> "-rwxr-xr-x ./usr/bin/seriport"
awk '{ print $1, $6 }' "$scratch/contents" | sort >"$scratch/listing"
expect_entry() {
    grep -qx -- "$1 $2" "$scratch/listing" ||
        fail "package lacks '$2' with mode $1; it holds: $(awk '{print $2}' "$scratch/listing" | xargs)"
}
expect_entry -rwxr-xr-x ./usr/bin/seriport
expect_entry -rw-r--r-- ./usr/share/applications/seriport.desktop
expect_entry -rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/seriport.png
expect_entry -rw-r--r-- ./usr/share/pixmaps/seriport.png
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

ldd "$bin" >"$scratch/ldd" 2>&1 || fail "ldd fails on usr/bin/seriport: $(cat "$scratch/ldd")"
grep 'not found' "$scratch/ldd" && fail "usr/bin/seriport needs libraries that are not found"

# Depends must be exactly the packages that own the libraries the program names.
owner() {
    local path=$1 alt
    case $path in /usr/*) alt=${path#/usr} ;; *) alt=/usr$path ;; esac
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null; } |
        head -1 | sed -E 's/: .*//; s/, /\n/g; s/:[a-z0-9]+//g'
}
owners=$(readelf -d "$bin" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p' | while read -r so; do
    path=$(awk -v so="$so" '$1 == so && $2 == "=>" { print $3 }' "$scratch/ldd")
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
# Hints (two main categories) are fine; errors and warnings are not.
grep -E 'error|warning' <<<"$validate" && fail "desktop-file-validate complains"
key() { sed -n -E "s/^$1=(.*)/\1/p" "$entry"; }
for pair in "Type=Application" "Name=Seri port arabirimi" "Exec=seriport" "Icon=seriport" \
    "Terminal=false"; do
    grep -qx -- "$pair" "$entry" || fail "desktop entry lacks '$pair'"
done
for category in Utility Development; do
    tr ';' '\n' <<<"$(key Categories)" | grep -qx "$category" ||
        fail "desktop entry's Categories '$(key Categories)' lack $category"
done
comment=$(key Comment)
turkish=no
for letter in ç ğ ı ö ş ü; do [[ "$comment" == *"$letter"* ]] && turkish=yes; done
[ $turkish = yes ] || fail "desktop entry's Comment '$comment' is not Turkish"
# What the entry names must be what the package installs.
[ -x "$root/usr/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program"
icon=$root/usr/share/icons/hicolor/32x32/apps/$(key Icon).png
[ -f "$icon" ] || fail "Icon=$(key Icon) names no installed 32x32 icon"

if [ -f "$icon" ]; then
    file -b "$icon" | grep -q '^PNG image data, 32 x 32,' ||
        fail "the icon is not a 32 x 32 PNG: $(file -b "$icon")"
    cmp -s "$icon" "$SOURCE/src/resources/icons/MAINICON.png" ||
        fail "the installed icon is not MAINICON.png"
    cmp -s "$icon" "$root/usr/share/pixmaps/seriport.png" ||
        fail "the pixmaps icon differs from the theme icon"
fi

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
