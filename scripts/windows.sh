#!/usr/bin/env bash
# Builds Vantrel for 64-bit Windows on Debian, with MinGW-w64, into
# build-windows/: vantrel-cli.exe and the codec's and the command line's
# tests (with the C and C++ runtimes linked in), and vantrel.exe against a
# Qt built for Windows from Debian's own source. What Windows lacks here
# (zlib, minizip, libzip, GoogleTest and Qt built for it) is built once into a cache
# that later runs reuse: VANTREL_WINDOWS_CACHE, by default
# ~/.cache/vantrel-windows.
#
# Usage: scripts/windows.sh [--no-window] [--test] [--window-test] [--package]
#   --no-window    vantrel-cli.exe and the tests only, no Qt
#   --test         runs the codec's and the command line's tests under Wine
#   --window-test  starts vantrel.exe under Wine on Xvfb and edits a state
#   --package      makes build-windows/vantrel-windows-x64.zip
set -euo pipefail

opt_window=1 opt_test=0 opt_window_test=0 opt_package=0
for arg in "$@"; do
  case "$arg" in
    --no-window) opt_window=0 ;;
    --test) opt_test=1 ;;
    --window-test) opt_window_test=1 ;;
    --package) opt_package=1 ;;
    *) echo "usage: $0 [--no-window] [--test] [--window-test] [--package]" >&2; exit 2 ;;
  esac
done
if [ "$opt_window" -eq 0 ] && { [ "$opt_window_test" -eq 1 ] || [ "$opt_package" -eq 1 ]; }; then
  echo "$0: --window-test and --package need the window: leave out --no-window" >&2
  exit 2
fi

VANTREL_BUILD="${VANTREL_WINDOWS_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build-windows}"
# Host Qt's tools (moc, rcc, uic) build Qt for Windows and the window;
# /usr/src/googletest is GoogleTest's source.
source "$(dirname "$0")/setup.sh" g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 dpkg-dev xz-utils bzip2 zip \
  xvfb xauth fonts-liberation fonts-dejavu-core
VANTREL_WINDOWS_CACHE="${VANTREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-windows}"
CACHE="$VANTREL_WINDOWS_CACHE"
TOOLCHAIN="$VANTREL_ROOT/cmake/mingw-w64.cmake"
PREFIX="$CACHE/mingw"  # zlib, minizip, libzip and GoogleTest for Windows
QT="$CACHE/qt"         # Qt's base modules for Windows
mkdir -p "$CACHE/src" "$PREFIX" "$VANTREL_BUILD"

# ---- Sources, from Debian's own source packages ------------------------------

# apt-get source with a deb-src list of its own, so that the system's lists
# stay as they are.
vantrel_source() {  # package version-wanted
  local apt="$CACHE/apt" package="$1" version="$2"
  local found upstream="${version#*:}"
  upstream="${upstream%-*}"
  found=$(find "$CACHE/src" -maxdepth 1 -name "${package}_${upstream}*.dsc" -print -quit 2>/dev/null || true)
  if [ -z "$found" ]; then
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
    if [ ! -f "$apt/sources.list.d/debian-src.sources" ]; then
      : >"$apt/sources.list"
      local codename
      codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
      cat >"$apt/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
    local options=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User="$(id -un)")
    if [ ! -f "$apt/updated" ]; then
      apt-get "${options[@]}" update -qq </dev/null
      touch "$apt/updated"
    fi
    # The version wanted where Debian still has it, else its newest.
    (cd "$CACHE/src" && { apt-get "${options[@]}" source --download-only -qq "$package=$version" </dev/null 2>/dev/null ||
      apt-get "${options[@]}" source --download-only -qq "$package" </dev/null; })
    found=$(find "$CACHE/src" -maxdepth 1 -name "${package}_*.dsc" -print -quit)
  fi
  SOURCE_DSC="$found"
}

# A fresh copy of a source package's tree in $1, its Debian patches applied.
vantrel_unpack() {  # folder dsc
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
  dpkg-source --no-check -x "$2" "$1" >/dev/null
}

# Each library is built once; the stamp holds what it was built from.
vantrel_built() { [ -f "$CACHE/$1.built" ] && [ "$(cat "$CACHE/$1.built")" = "$2" ]; }
vantrel_mark() { echo "$2" >"$CACHE/$1.built"; }

vantrel_cmake_windows() {  # source build [options...]
  local source="$1" build="$2"
  shift 2
  cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DVANTREL_WINDOWS_PREFIX="$PREFIX" "$@" \
    >"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  { cmake --build "$build" -j "$JOBS" && cmake --install "$build"; } >>"$build.log" 2>&1 ||
    { tail -40 "$build.log"; exit 1; }
}

start=$SECONDS

# zlib, static: its library's sources compiled as they are (Debian's
# source has no makefile for MinGW).
zlib_version=$(dpkg-query -W -f='${source:Version}' zlib1g-dev)
if ! vantrel_built zlib "$zlib_version"; then
  echo "Building zlib $zlib_version for Windows..."
  vantrel_source zlib "$zlib_version"
  work="$CACHE/work/zlib"
  vantrel_unpack "$work/src" "$SOURCE_DSC"
  mkdir -p "$work/obj" "$PREFIX/include" "$PREFIX/lib"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
    uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -D_LARGEFILE64_SOURCE=1 -c "$work/src/$c.c" -o "$work/obj/$c.o"
  done
  rm -f "$PREFIX/lib/libz.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$PREFIX/lib/libz.a" "$work"/obj/*.o
  cp "$work/src/zlib.h" "$work/src/zconf.h" "$PREFIX/include/"
  rm -rf "$work"
  vantrel_mark zlib "$zlib_version"
fi

# minizip, static, from zlib's own source (contrib/minizip): the codec's
# ZIP code for bsnes's archives.
minizip_version="$zlib_version"
if ! vantrel_built minizip "$minizip_version"; then
  echo "Building minizip (zlib $minizip_version) for Windows..."
  vantrel_source zlib "$zlib_version"
  work="$CACHE/work/minizip"
  vantrel_unpack "$work/src" "$SOURCE_DSC"
  mkdir -p "$work/obj" "$PREFIX/include/minizip" "$PREFIX/lib/pkgconfig"
  for c in ioapi unzip zip iowin32; do
    x86_64-w64-mingw32-gcc-posix -O2 -I"$PREFIX/include" -c "$work/src/contrib/minizip/$c.c" -o "$work/obj/$c.o"
  done
  rm -f "$PREFIX/lib/libminizip.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$PREFIX/lib/libminizip.a" "$work"/obj/*.o
  cp "$work"/src/contrib/minizip/{ioapi,unzip,zip,iowin32,crypt}.h "$PREFIX/include/minizip/"
  printf '%s\n' "prefix=$PREFIX" "Name: minizip" "Description: zlib's ZIP code, built for Windows" "Version: 1.1" \
    'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lminizip -lz' >"$PREFIX/lib/pkgconfig/minizip.pc"
  rm -rf "$work"
  vantrel_mark minizip "$minizip_version"
fi

# libzip, static, deflate only, for the tests' own reader of archives:
# state archives are neither encrypted nor
# compressed by other methods the codec reads.
libzip_version=$(dpkg-query -W -f='${source:Version}' libzip-dev)
if ! vantrel_built libzip "$libzip_version"; then
  echo "Building libzip $libzip_version for Windows..."
  vantrel_source libzip "$libzip_version"
  work="$CACHE/work/libzip"
  vantrel_unpack "$work/src" "$SOURCE_DSC"
  vantrel_cmake_windows "$work/src" "$work/build" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  # A static libzip: its users declare nothing imported, and link zlib.
  sed -i -e 's|^Cflags: \(.*\)$|Cflags: \1 -DZIP_STATIC|' -e 's|^Libs: \(.*\)$|Libs: \1 -lz|' \
    "$PREFIX/lib/pkgconfig/libzip.pc"
  rm -rf "$work"
  vantrel_mark libzip "$libzip_version"
fi

# GoogleTest, from the source Debian ships with libgtest-dev.
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || dpkg-query -W -f='${Version}' libgtest-dev)
if ! vantrel_built googletest "$gtest_version"; then
  echo "Building GoogleTest $gtest_version for Windows..."
  vantrel_cmake_windows /usr/src/googletest "$CACHE/work/googletest" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
  rm -rf "$CACHE/work/googletest" "$CACHE/work/googletest.log"
  vantrel_mark googletest "$gtest_version"
fi

# Qt's base modules, shared as Qt ships them, at the version the Linux
# build has: its tools (moc, rcc, uic) serve the Windows build.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_options=(-release -shared -nomake examples -nomake tests -no-opengl -no-feature-tabletevent -no-dbus -no-zstd
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion)
if [ "$opt_window" -eq 1 ] && ! vantrel_built qt "$qt_version ${qt_options[*]}"; then
  echo "Building Qt $qt_version for Windows (a few minutes, once)..."
  qt_start=$SECONDS
  vantrel_source qt6-base "$qt_version"
  work="$CACHE/work/qt"
  vantrel_unpack "$work/src" "$SOURCE_DSC"
  rm -rf "$QT"
  mkdir -p "$work/build"
  # tabletevent: Debian's source has no wintab.h. OpenGL: none on Wine's
  # side to test against, and the window draws with the raster engine.
  (cd "$work/build" && "$work/src/configure" -prefix "$QT" -xplatform win32-g++ -qt-host-path /usr \
    "${qt_options[@]}" -- -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32" >"$work/configure.log" 2>&1) ||
    { tail -40 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j "$JOBS" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  cp "$work/src/LICENSES/LGPL-3.0-only.txt" "$work/src/LICENSES/GPL-3.0-only.txt" "$QT/" 2>/dev/null ||
    cp "$work/src/LICENSE.LGPL3" "$work/src/LICENSE.GPL3" "$QT/"
  rm -rf "$work"
  vantrel_mark qt "$qt_version ${qt_options[*]}"
  echo "Qt built in $((SECONDS - qt_start)) s."
fi

# ---- Vantrel ---------------------------------------------------------------

# Wine in a prefix of its own under the build folder, headless and quiet;
# the tests' discovery runs the test programs under it while building.
export WINEPREFIX="$VANTREL_BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wineboot returns before the prefix is whole: the wait for the wine
# server to end is what finishes it, and only then is it marked ready. A
# prefix left half made, which runs programs but not all the calls the
# tests make, is made anew.
if [ ! -f "$WINEPREFIX/vantrel-ready" ]; then
  rm -rf "$WINEPREFIX"
  (unset DISPLAY; wineboot --init >/dev/null 2>&1 </dev/null && wineserver -w) || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "$0: wineboot made no Wine prefix in $WINEPREFIX" >&2; exit 1; }
  touch "$WINEPREFIX/vantrel-ready"
fi

prefixes="$PREFIX"
[ "$opt_window" -eq 1 ] && prefixes="$PREFIX;$QT"
PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WINDOWS_PREFIX="$prefixes" \
  -DCMAKE_PREFIX_PATH="$prefixes" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DVANTREL_WINDOW="$([ "$opt_window" -eq 1 ] && echo ON || echo OFF)" >/dev/null
(unset DISPLAY; PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" cmake --build "$VANTREL_BUILD" -j "$JOBS")
echo "Windows build done in $((SECONDS - start)) s: $VANTREL_BUILD"
CLI_EXE="$VANTREL_BUILD/cli/vantrel-cli.exe"

# ---- Tests under Wine --------------------------------------------------------

# The Linux command line, built on its own, that the Windows one is held to.
vantrel_linux_cli() {
  cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD/linux" -DVANTREL_WINDOW=OFF -DVANTREL_TESTS=OFF >/dev/null
  cmake --build "$VANTREL_BUILD/linux" -j "$JOBS" --target vantrel-cli >/dev/null
  LINUX_CLI="$VANTREL_BUILD/linux/cli/vantrel-cli"
}

# Every fixture shown by both programs gives the same lines (Windows's end
# in CRLF) and status; a set of the same values, in place or written whole,
# gives the same bytes.
vantrel_compare_cli() {
  vantrel_linux_cli
  local fixtures="$VANTREL_ROOT/tests/fixtures/emulator-states" work="$VANTREL_BUILD/compare"
  local passed=0 failed=0 name linux windows linux_status windows_status
  local edit=(hero.level=42 girl.max-hp=300 sprite.strength=99 --max-money)
  rm -rf "$work" && mkdir -p "$work/linux" "$work/windows"
  for state in "$fixtures"/*; do
    name=$(basename "$state")
    linux_status=0 windows_status=0
    linux=$(cd "$fixtures" && "$LINUX_CLI" show "$name" 2>/dev/null) || linux_status=$?
    windows=$(cd "$fixtures" && unset DISPLAY && wine "$CLI_EXE" show "$name" 2>/dev/null </dev/null | tr -d '\r';
      exit "${PIPESTATUS[0]}") || windows_status=$?
    if [ "$linux" = "$windows" ] && [ "$linux_status" = "$windows_status" ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED: show $name: status $linux_status on Linux, $windows_status under Wine"
      diff <(echo "$linux") <(echo "$windows") | head -10 || true
    fi
    [ "$linux_status" -eq 0 ] || continue
    for side in linux windows; do cp "$state" "$work/$side/$name" && chmod u+w "$work/$side/$name"; done
    linux_status=0 windows_status=0
    (cd "$work/linux" && "$LINUX_CLI" set "$name" "${edit[@]}" >/dev/null 2>&1) || linux_status=$?
    (cd "$work/windows" && unset DISPLAY && wine "$CLI_EXE" set "$name" "${edit[@]}" >/dev/null 2>&1 </dev/null) ||
      windows_status=$?
    if [ "$linux_status" = "$windows_status" ] && cmp -s "$work/linux/$name" "$work/windows/$name"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED: set $name: status $linux_status on Linux, $windows_status under Wine, or other bytes"
    fi
  done
  echo "The Windows command line under Wine against Linux's, show and set on every fixture:"
  echo "compared: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

if [ "$opt_test" -eq 1 ]; then
  test_start=$SECONDS
  # Wine now and then fails to start one of many programs started at once
  # (the test fails at once, with no output of its own): such a test runs
  # once more. A test that fails of itself fails again.
  (unset DISPLAY; ctest --test-dir "$VANTREL_BUILD" --output-on-failure -j "$JOBS" --repeat until-pass:2)
  vantrel_compare_cli
  echo "Tests under Wine took $((SECONDS - test_start)) s."
fi

# ---- The window under Wine ----------------------------------------------------

# The folder vantrel.exe runs from: the program, the Qt libraries and
# plug-ins it loads, and MinGW's C and C++ runtimes that Qt's libraries need.
vantrel_window_folder() {  # folder
  local folder="$1" gcc
  gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  rm -rf "$folder" && mkdir -p "$folder/platforms" "$folder/styles" "$folder/imageformats"
  cp "$VANTREL_BUILD/window/vantrel.exe" "$CLI_EXE" "$folder/"
  cp "$QT/bin/Qt6Core.dll" "$QT/bin/Qt6Gui.dll" "$QT/bin/Qt6Widgets.dll" "$folder/"
  cp "$QT/plugins/platforms/qwindows.dll" "$folder/platforms/"
  cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
  cp "$QT/plugins/imageformats/qico.dll" "$folder/imageformats/"
  cp "$gcc/libstdc++-6.dll" "$gcc/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$folder/"
  x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
}

# Wine's private prefix set up for the window as the Linux build lays it
# out. The window's own face, Liberation Sans, Wine takes from the system's
# fonts as Linux does; but Wine's default grayscale smoothing drops thin
# stems at its 11 pixels (the "I" of "Intelligence:" vanishes), so the
# prefix smooths as Windows does by default, with ClearType. Qt's default
# face, for message boxes, is "MS Shell Dlg", which Wine maps to a Tahoma it
# may not have: DejaVu Sans instead, the face the Linux build's boxes take.
vantrel_wine_fonts() {
  local reg="$VANTREL_BUILD/wine-fonts.reg"
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"FontSmoothing"="2"
"FontSmoothingType"=dword:00000002

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="DejaVu Sans"
"MS Shell Dlg 2"="DejaVu Sans"
REG
  (unset DISPLAY; wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 && wineserver -w)
}

# One state through the window on Xvfb: vantrel.exe opens it from its
# command line, a screenshot of each page is kept for a person to look at,
# the Hero's level is typed anew with the mouse and keys, and File > Save
# (Ctrl+S) writes it. The Linux command line then finds exactly that level
# changed, and of the rest only what the window's check boxes write (they
# start unticked, so a save clears their runs): every other value the
# window showed went back into the file as it was.
# The places are the window's own, in pixels at 96 dots per inch: the Hero
# page's Level box, and a strip inside it that shows the level once loaded.
vantrel_window_edit() {  # folder fixture name
  local folder="$1" fixture="$2" name="$3" id="" box="" said="" k
  local level_box=(84 83) level_digits=18x10+76+78
  cp "$fixture" "$folder/$name" && chmod u+w "$folder/$name"
  (cd "$folder" && wine vantrel.exe "$name" >"$folder/$name.log" 2>&1) 2>/dev/null &
  local started=$!
  for k in $(seq 120); do
    id=$(xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.5
  done
  [ -n "$id" ] || { echo "FAILED: vantrel.exe showed no window for $name"; return 1; }
  xdotool windowfocus --sync "$id"
  # The tab strip has the focus: the arrow keys step through the pages.
  xdotool key Right Right Right
  for k in $(seq 120); do
    # Dark pixels in the Level box: the state is shown.
    [ "$(xwd -id "$id" -silent | convert xwd:- -crop "$level_digits" -colorspace Gray -format '%[fx:minima]' info:)" \
      != 1 ] && break
    [ "$k" -eq 120 ] && { echo "FAILED: vantrel.exe showed no level for $name"; wineserver -k; return 1; }
    sleep 0.5
  done
  xdotool key Left Left Left
  for k in 1 2 3 4 5 6; do
    [ "$k" -gt 1 ] && xdotool key Right && sleep 0.3
    xwd -id "$id" -silent | convert xwd:- "$folder/$name-page$k.png"
  done
  xdotool key Left Left
  xwd -id "$id" -silent | convert xwd:- "$folder/$name-hero.png"
  xdotool mousemove --window "$id" "${level_box[@]}" click 1
  xdotool key End BackSpace BackSpace BackSpace && xdotool type --delay 50 42 && xdotool key ctrl+s
  for k in $(seq 60); do
    box=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$id" | head -1)
    [ -n "$box" ] && break
    sleep 0.5
  done
  if [ -n "$box" ]; then
    said=$(xdotool getwindowname "$box")
    xwd -id "$box" -silent | convert xwd:- "$folder/$name-saved.png"
  fi
  wineserver -k
  wait "$started" || true
  [ "$said" = Saved ] || { echo "FAILED: no \"Saved\" after File > Save of $name (see $folder/$name-saved.png)"; return 1; }

  local shown boxes changes
  shown=$("$LINUX_CLI" show "$fixture")
  boxes=$(sed -n '/check boxes write/,$p' <<<"$shown" | tail -n +2 | cut -d' ' -f1)
  changes=$("$LINUX_CLI" diff "$fixture" "$folder/$name" | grep -v -F -f <(printf '%s:\n' $boxes) || true)
  if [ "$changes" != "hero.level: $(awk '$1 == "level" { print $2 }' <<<"$shown") -> 42" ]; then
    echo "FAILED: $name saved by vantrel.exe: the Linux command line finds"
    echo "$changes"
    return 1
  fi
  echo "vantrel.exe showed and saved $name: $folder/$name-hero.png"
}

if [ "$opt_window_test" -eq 1 ]; then
  vantrel_install xdotool x11-apps imagemagick
  vantrel_linux_cli
  vantrel_wine_fonts
  folder="$VANTREL_BUILD/window-test"
  vantrel_window_folder "$folder"
  window_start=$SECONDS
  export LINUX_CLI
  fixtures="$VANTREL_ROOT/tests/fixtures/emulator-states"
  # In place, and compressed with rzip, written whole.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f vantrel_window_edit)"'
    vantrel_window_edit "$1" "$2/zsnes-layout-built.zst" game.zst &&
      vantrel_window_edit "$1" "$2/retroarch-snes9x.state" game.state
  ' bash "$folder" "$fixtures"
  echo "The window under Wine took $((SECONDS - window_start)) s."
fi

# ---- The package ------------------------------------------------------------------

if [ "$opt_package" -eq 1 ]; then
  folder="$VANTREL_BUILD/package/vantrel"
  vantrel_window_folder "$folder"
  cp "$VANTREL_ROOT/README.md" "$folder/README.md"
  mkdir -p "$folder/licenses"
  cp "$VANTREL_ROOT/LICENSE" "$folder/licenses/Vantrel.txt"
  cp "$QT/LGPL-3.0-only.txt" "$folder/licenses/Qt-LGPL-3.0.txt"
  cp "$QT/GPL-3.0-only.txt" "$folder/licenses/Qt-GPL-3.0.txt"
  cat >"$folder/licenses/README.txt" <<NOTICE
Vantrel is under the licence in Vantrel.txt.

Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plug-ins in platforms/,
styles/ and imageformats/ are Qt $qt_version, built unchanged from Debian's
source package qt6-base, under the GNU Lesser General Public License
version 3 (Qt-LGPL-3.0.txt, which adds to Qt-GPL-3.0.txt). You may put your
own build of the same Qt version in their place; the source is Debian's
qt6-base $qt_version.

libstdc++-6.dll, libgcc_s_seh-1.dll and libwinpthread-1.dll are the
MinGW-w64 runtime libraries, under the GCC Runtime Library Exception and
the MinGW-w64 project's licences.
NOTICE
  rm -f "$VANTREL_BUILD/vantrel-windows-x64.zip"
  (cd "$VANTREL_BUILD/package" && zip -qr9 "$VANTREL_BUILD/vantrel-windows-x64.zip" vantrel)
  echo "$VANTREL_BUILD/vantrel-windows-x64.zip"
fi
