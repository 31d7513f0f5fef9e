#!/usr/bin/env bash
# The installation as `cmake --install` lays it out and the Debian package CPack makes of it:
# the file list, the programs started through bin's links, where the settings and the log go,
# the .desktop file, the icon sizes, and the package's contents and dependencies.
#   tests/install_and_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected="bin/mixora -> ../lib/mixora/mixora
bin/mixora-cli -> ../lib/mixora/mixora-cli
bin/qzr-sim -> ../lib/mixora/qzr-sim
lib/mixora/Deutsch.bmp
lib/mixora/Deutsch.lng
lib/mixora/English.bmp
lib/mixora/English.lng
lib/mixora/Italiano.bmp
lib/mixora/Italiano.lng
lib/mixora/mixora
lib/mixora/mixora-cli
lib/mixora/noflag.bmp
lib/mixora/qzr-sim
share/applications/mixora.desktop
share/icons/hicolor/128x128/apps/mixora.png
share/icons/hicolor/16x16/apps/mixora.png
share/icons/hicolor/256x256/apps/mixora.png
share/icons/hicolor/32x32/apps/mixora.png
share/icons/hicolor/48x48/apps/mixora.png
share/icons/hicolor/64x64/apps/mixora.png
share/icons/hicolor/scalable/apps/mixora.svg"

# 1. The install tree.
prefix="$tmp/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' | sort)
[ "$got" = "$expected" ] || { diff <(echo "$expected") <(echo "$got") >&2; fail "install tree"; }
for p in mixora mixora-cli qzr-sim; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p is not an executable program"
done
[ "$("$prefix/bin/mixora" --version)" = "mixora $version" ] || fail "bin/mixora --version"
"$prefix/bin/mixora-cli" --version | grep -qF "$version" || fail "bin/mixora-cli --version"
desktop-file-validate "$prefix/share/applications/mixora.desktop" || fail "mixora.desktop"
grep -qx 'Exec=mixora %f' "$prefix/share/applications/mixora.desktop" || fail "Exec= is not the program in bin with the file it is given"
grep -qx 'Icon=mixora' "$prefix/share/applications/mixora.desktop" || fail "Icon= is not the installed icon"
for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/mixora.png"
    # width and height: big-endian words at bytes 16 and 20 of a PNG
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "$w $h" = "$size $size" ] || fail "$png is ${w}x${h}"
done

# 2. Started through bin's link, the window program keeps its settings and log in lib/mixora
#    when it may write there, and in the user's data folder when it may not.
run_window() {   # HOME_DIR [COMMAND PREFIX...]
    local home=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
        "$@" "$prefix/bin/mixora" >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 1 100); do
        [ -f "$prefix/lib/mixora/logfile.txt" ] || [ -f "$home/data/mixora/logfile.txt" ] && break
        sleep 0.1
    done
    sleep 0.5
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
}
mkdir -p "$tmp/home"
run_window "$tmp/home"
[ -f "$prefix/lib/mixora/logfile.txt" ] || fail "no logfile.txt in lib/mixora"
[ -f "$prefix/lib/mixora/Mixora.dat" ] || fail "no Mixora.dat in lib/mixora"
[ ! -e "$prefix/bin/logfile.txt" ] && [ ! -e "$tmp/home/data/mixora" ] || fail "files written outside lib/mixora"
rm -f "$prefix/lib/mixora/logfile.txt" "$prefix/lib/mixora/Mixora.dat"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    # As an ordinary user, for whom an installed lib/mixora is read-only.
    chmod 755 "$tmp"
    mkdir -p "$tmp/user"
    chown 65534:65534 "$tmp/user"
    run_window "$tmp/user" setpriv --reuid=65534 --regid=65534 --clear-groups
    [ -f "$tmp/user/data/mixora/logfile.txt" ] || fail "no logfile.txt in the user's data folder"
    [ -f "$tmp/user/data/mixora/Mixora.dat" ] || fail "no Mixora.dat in the user's data folder"
    [ ! -e "$prefix/lib/mixora/logfile.txt" ] || fail "an ordinary user's log went to lib/mixora"
fi

# 3. The Debian package holds the same tree under /usr.
(cd "$tmp" && cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack"
deb=$(ls "$tmp"/package/*.deb)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 ($7 == "->" ? " -> " $8 : "") }' | sort)
[ "$listed" = "$expected" ] || { diff <(echo "$expected") <(echo "$listed") >&2; fail "package contents"; }
[ "$(dpkg-deb -f "$deb" Package)" = mixora ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6serialport6 libsqlite3-0 qt6-qpa-plugins; do
    [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
echo "install tree and package: $(echo "$expected" | wc -l) files, $(du -k "$deb" | cut -f1) KiB package"
