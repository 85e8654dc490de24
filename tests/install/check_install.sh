#!/usr/bin/env bash
# Checks of an installed Vantrel tree, one step per mode:
#   install CMAKE BUILD ROOT [CONFIG]  install the build into the prefix ROOT
#   layout ROOT VERSION                files in place, consistent with each other
#   start ROOT                         the installed program starts and keeps running
#   options ROOT VERSION               --help and --version print and exit; Qt's options still work;
#                                      without a display, one line and status 1
#   cli ROOT VERSION                   the installed vantrel-cli runs and gives its version
#   desktop ROOT                       desktop-file-validate accepts the desktop entry
#   metainfo ROOT                      appstreamcli accepts the metainfo
#   mime ROOT                          the MIME types compile and name the state files, and no other
#   manual ROOT                        the manual pages name every command and option the programs' help lists
#   package CPACK BUILD OUT            the Debian package holds the MIME types, their triggers, the manual pages
#                                      and the changelog, sets no defaults, and depends on minizip
#   lintian OUT                        lintian finds no error in the package made by "package"
# Exit status 77 means the check was skipped because its tool is missing.
set -uo pipefail

app_id=org.example.Vantrel
# The types Vantrel registers, by the key of the format; ZSNES's came first
# and keeps its name.
declare -A mime_types=(
  [zsnes]=application/x-vantrel-state
  [snes9x]=application/x-vantrel-snes9x-state
  [retroarch]=application/x-vantrel-retroarch-state
  [bsnes]=application/x-vantrel-bsnes-state
  [bsnes115]=application/x-vantrel-bsnes115-state
  [bst]=application/x-vantrel-bsnes-slot
  [bsz]=application/x-vantrel-bsnes-archive
  [mesen2]=application/x-vantrel-mesen2-state
)
# The desktop entry's list, in its order.
mime_list=""
for key in zsnes snes9x retroarch bsnes bsnes115 bst bsz mesen2; do mime_list+="${mime_types[$key]};"; done
icon_sizes=(16 24 32 48 64 128 256)
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$2" | head -n 1
}

# The 24 leading bytes of a file as decimal numbers, one line.
leading_bytes() {
  od -An -v -tu1 -N24 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

check_icon() {
  local file=$1 size=$2
  if [ ! -f "$file" ]; then
    fail "missing icon $file"
    return
  fi
  local -a b
  read -r -a b <<<"$(leading_bytes "$file")"
  if [ "${#b[@]}" -lt 24 ] || [ "${b[*]:0:8}" != "137 80 78 71 13 10 26 10" ] \
     || [ "${b[*]:12:4}" != "73 72 68 82" ]; then
    fail "$file is not a PNG image"
    return
  fi
  local width=$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))
  local height=$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] \
    || fail "$file is ${width}x${height}, expected ${size}x${size}"
}

mode_install() {
  local cmake=$1 build=$2 root=$3 config=${4:-}
  # A DESTDIR from the environment would send the files outside the build tree.
  unset DESTDIR
  rm -rf "$root"
  local -a args=(--install "$build" --prefix "$root")
  [ -n "$config" ] && args+=(--config "$config")
  "$cmake" "${args[@]}" || fail "cmake --install failed"
}

mode_layout() {
  local root=$1 version=$2
  local desktop=$root/share/applications/$app_id.desktop
  local metainfo=$root/share/metainfo/$app_id.metainfo.xml
  local mime=$root/share/mime/packages/$app_id.mime.xml

  [ -f "$root/bin/vantrel" ] && [ -x "$root/bin/vantrel" ] \
    || fail "bin/vantrel is missing or not executable"
  [ -f "$root/bin/vantrel-cli" ] && [ -x "$root/bin/vantrel-cli" ] \
    || fail "bin/vantrel-cli is missing or not executable"
  [ -f "$root/share/doc/vantrel/copyright" ] || fail "licence text not installed"
  local page
  for page in vantrel vantrel-cli; do
    gzip -t "$root/share/man/man1/$page.1.gz" 2>/dev/null || fail "share/man/man1/$page.1.gz is missing or not gzip"
  done
  local changelog
  changelog=$(gzip -dc "$root/share/doc/vantrel/changelog.Debian.gz" 2>/dev/null | head -n 1)
  grep -q "^vantrel ($version-[0-9]*) " <<<"$changelog" \
    || fail "the Debian changelog's newest entry is '$changelog', the build is $version"

  if [ -f "$desktop" ]; then
    local exec icon
    exec=$(desktop_value Exec "$desktop")
    icon=$(desktop_value Icon "$desktop")
    [ "$exec" = "vantrel %f" ] || fail "desktop entry runs '$exec', expected 'vantrel %f'"
    [ "$(desktop_value MimeType "$desktop")" = "$mime_list" ] \
      || fail "desktop entry takes '$(desktop_value MimeType "$desktop")', expected '$mime_list'"
    [ "$icon" = vantrel ] || fail "desktop entry names icon '$icon', expected 'vantrel'"
    [ "$(desktop_value Name "$desktop")" = Vantrel ] || fail "desktop entry Name is not Vantrel"
    [ "$(desktop_value Terminal "$desktop")" = false ] || fail "desktop entry asks for a terminal"
  else
    fail "missing desktop entry $desktop"
  fi

  if [ -f "$metainfo" ]; then
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
      || fail "metainfo does not launch $app_id.desktop"
    # The first release listed is the newest; it must be this build's version.
    local newest
    newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*version="//; s/"$//')
    [ "$newest" = "$version" ] || fail "newest release in metainfo is '$newest', the build is $version"
    local type
    for type in "${mime_types[@]}"; do
      grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "metainfo does not provide $type"
    done
  else
    fail "missing metainfo $metainfo"
  fi

  if [ -f "$mime" ]; then
    local defined
    for defined in "${mime_types[@]}"; do
      grep -q "<mime-type type=\"$defined\">" "$mime" || fail "$mime does not define $defined"
    done
  else
    fail "missing MIME type $mime"
  fi

  local size
  for size in "${icon_sizes[@]}"; do
    check_icon "$root/share/icons/hicolor/${size}x${size}/apps/vantrel.png" "$size"
  done
}

mode_start() {
  local root=$1
  # Keep caches and runtime files of the toolkit inside the build tree.
  local home=$root.home
  mkdir -p "$home/cache" "$home/config" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=offscreen \
    timeout --kill-after=2 3 "$root/bin/vantrel"
  local status=$?
  # 124: still running when the time was up, so it started fine.
  [ "$status" -eq 124 ] || fail "installed program ended with status $status before the time-out"
}

mode_options() {
  local root=$1 version=$2
  local program=$root/bin/vantrel out status
  # Without any window system, as in a text console.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" --help 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "--help ended with status $status: $out"
  grep -q "Usage: .*vantrel \[options\] \[FILE\.\.\.\]" <<<"$out" || fail "--help shows no usage line: $out"
  # The help text wraps its lines; read it as one.
  local joined
  joined=$(tr -s ' \n' '  ' <<<"$out")
  grep -q "Only the first FILE is used when several are given" <<<"$joined" \
    || fail "--help does not say that only the first FILE is used: $out"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" --version 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ "$out" = "Vantrel $version" ] || fail "--version printed '$out' with status $status"
  # Qt's own options are taken by Qt before the program reads the rest.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" \
        -platform offscreen -style Fusion --version 2>/dev/null)
  status=$?
  [ "$status" -eq 0 ] && [ "$out" = "Vantrel $version" ] \
    || fail "-platform and -style with --version printed '$out' with status $status"
  # Without a desktop session: one line that says what is needed and what
  # works instead, and status 1, before Qt looks for a window system.
  # -platform or QT_QPA_PLATFORM names one, and is left to Qt.
  local bare=(env -i "HOME=$HOME" "PATH=$PATH")
  local err
  for args in "" "$root/nowhere.zs1"; do
    err=$("${bare[@]}" timeout 10 "$program" $args 2>&1 >/dev/null)
    status=$?
    out=$("${bare[@]}" timeout 10 "$program" $args 2>/dev/null)
    [ "$status" -eq 1 ] || fail "without a display, '$args' ended with status $status: $err"
    [ "$(wc -l <<<"$err")" -eq 1 ] && grep -q "desktop session" <<<"$err" && grep -q "vantrel-cli" <<<"$err" \
      || fail "without a display, '$args' said: $err"
    [ -z "$out" ] || fail "without a display, '$args' printed on standard output: $out"
  done
  out=$("${bare[@]}" timeout 10 "$program" -platform offscreen --version 2>/dev/null)
  [ "$out" = "Vantrel $version" ] || fail "without a display, -platform offscreen --version printed '$out'"
  # An unknown option is refused before any window opens.
  out=$(QT_QPA_PLATFORM=offscreen timeout 10 "$program" --no-such-option 2>&1)
  status=$?
  [ "$status" -eq 1 ] && grep -q "no-such-option" <<<"$out" \
    || fail "an unknown option ended with status $status: $out"
}

mode_cli() {
  local root=$1 version=$2 output
  output=$("$root/bin/vantrel-cli" --version) || fail "vantrel-cli --version failed"
  [ "$output" = "vantrel-cli $version" ] || fail "vantrel-cli --version says '$output', the build is $version"
}

# A manual page as text: roff's escaped minus signs as plain ones.
page_text() {
  gzip -dc "$1" | sed 's/\\-/-/g'
}

# Every word matching PATTERN in the help text HELP is in the manual page PAGE.
expect_in_page() {
  local page=$1 help=$2 pattern=$3 text word
  text=$(page_text "$page")
  for word in $(grep -oE -- "$pattern" <<<"$help" | sort -u); do
    grep -qF -- "$word" <<<"$text" || fail "$(basename "$page") does not describe $word"
  done
}

mode_manual() {
  local root=$1 help commands command
  local cli=$root/bin/vantrel-cli cli_page=$root/share/man/man1/vantrel-cli.1.gz
  help=$("$cli" --help)
  commands=$(sed -n 's/^ *\(Usage:\)\{0,1\} *vantrel-cli \([a-z][a-z]*\).*/\2/p' <<<"$help" | sort -u)
  [ -n "$commands" ] || fail "vantrel-cli --help lists no command: $help"
  for command in $commands; do
    grep -q "^\.B vantrel-cli $command\b" <(page_text "$cli_page") || fail "vantrel-cli.1 has no synopsis of $command"
    help+=$'\n'$("$cli" "$command" --help)
  done
  expect_in_page "$cli_page" "$help" '--[a-z][a-z-]*'
  local page=$root/share/man/man1/vantrel.1.gz
  help=$(QT_QPA_PLATFORM=offscreen "$root/bin/vantrel" --help)
  expect_in_page "$page" "$help" '(^| )--?[a-z][a-z-]*'
  # man reports what it cannot typeset.
  if command -v man >/dev/null 2>&1; then
    local warnings
    for page in "$cli_page" "$page"; do
      warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
    done
  fi
}

mode_validate() {
  local tool=$1 file=$2
  shift 2
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed, $file not validated"
    exit 77
  fi
  [ -f "$file" ] || { fail "missing $file"; return; }
  "$tool" "$@" "$file" || fail "$tool rejects $file"
}

need_tool() {
  command -v "$1" >/dev/null 2>&1 && return
  echo "SKIPPED: $1 is not installed"
  exit 77
}

# Files and the type each must get: the format's key, or "none" for a file
# no Vantrel type may claim; then the name; then the first bytes (printf
# escapes), with zeros after them. A name that other programs use too
# (*.state, *.bsa, *.bst) has no glob, so the header alone decides; *.zs0
# to *.zs9, Snes9x's gzip files and bsnes's ZIP archives hold no header of
# their own, so their globs must; the *.zst header must beat Zstandard's
# glob for the suffix; bsnes v094's header beats v115's, and ares's
# "BST1" is neither.
mime_cases=(
  'zsnes|x.zst|ZSNES Save State File V143\032\217'
  'zsnes|X.ZST|ZSNES Save State File V143\032\217'
  'zsnes|x.zs0|' 'zsnes|x.zs1|' 'zsnes|x.zs2|' 'zsnes|x.zs3|' 'zsnes|x.zs4|'
  'zsnes|x.zs5|' 'zsnes|x.zs6|' 'zsnes|x.zs7|' 'zsnes|x.zs8|' 'zsnes|x.zs9|'
  'zsnes|X.ZS3|' 'zsnes|slot with é.Zs5|'
  'snes9x|x.000|\037\213\010\000\000\000\000\000\000\003'
  'snes9x|X.005|\037\213\010\000\000\000\000\000\000\003'
  'snes9x|x.009|' 'snes9x|game.Frz|' 'snes9x|game.oops|'
  'snes9x|core.state|#!s9xsnp:0012\n'
  'retroarch|game.state|RASTATE\001'
  'retroarch|game.state3|#RZIPv\001#'
  'retroarch|game.state.auto|#RZIPv\001#'
  'retroarch|plain.state1|RASTATE\001'
  'bsnes|state-1.bsa|BST1\033\000\000\000'
  'bsnes|mercury.state|BST1\033\000\000\000'
  'bsnes115|game.state|BST1\244\050\006\000'
  'bsnes115|game.state.auto|BST1\000\000\004\000'
  'bst|Slot 1.bst|\000\000\042\132'
  'bst|QUICK.BST|\000\000\042\132'
  'bsz|game.bsz|PK\003\004'
  'bsz|GAME.BSZ|PK\005\006'
  'mesen2|game_1.mss|MSS\004\000\000\000'
  'mesen2|GAME_2.MSS|'
  'none|ares.state|BST1\001v146'
  'none|style.bst|%% BibTeX style file\n'
  'none|slots.zip|PK\003\004'
  'none|notes.state|a note\n'
  'none|zeros.state|'
  'none|other.state9|\177ELF'
  'none|archive.bsa|BSA\000'
)

mode_mime() {
  local root=$1
  need_tool update-mime-database
  need_tool update-desktop-database
  need_tool gio
  # Look the types up as a file manager does: through GIO, with the prefix
  # in front of the system's MIME data, no per-user data, and the installed
  # program on PATH (GIO offers no entry whose program it cannot find).
  local work=$root.mime
  rm -rf "$work"
  mkdir -p "$work/home" "$work/files"
  lookup() {
    PATH=$root/bin:$PATH XDG_DATA_HOME=$work/home \
      XDG_DATA_DIRS=$root/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share} GIO_USE_VFS=local "$@"
  }
  # What the package's triggers run on a system, here on the prefix.
  lookup update-mime-database "$root/share/mime" || { fail "update-mime-database rejects the installed package"; return; }
  [ -f "$root/share/mime/mime.cache" ] || fail "update-mime-database wrote no mime.cache"
  lookup update-desktop-database "$root/share/applications" || fail "update-desktop-database failed"

  local entry key name header type expected
  for entry in "${mime_cases[@]}"; do
    IFS="|" read -r key name header <<<"$entry"
    # shellcheck disable=SC2059  # the header is a printf format on purpose
    printf "$header" >"$work/files/$name"
    head -c 64 /dev/zero >>"$work/files/$name"
    type=$(lookup gio info -a standard::content-type "$work/files/$name" | sed -n 's/.*standard::content-type: //p')
    if [ "$key" = none ]; then
      case $type in
        application/x-vantrel-*) fail "'$name' is '$type', a type of Vantrel's, which it must not claim" ;;
      esac
    else
      expected=${mime_types[$key]}
      [ "$type" = "$expected" ] || fail "'$name' is '$type', expected $expected"
    fi
  done
  # A Zstandard archive keeps its own type: the suffix alone does not claim it.
  printf '\050\265\057\375\000\000' >"$work/files/archive.zst"
  type=$(lookup gio info -a standard::content-type "$work/files/archive.zst" | sed -n 's/.*standard::content-type: //p')
  if [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
    [ "$type" = application/zstd ] || fail "a Zstandard archive named .zst is '$type', expected application/zstd"
  fi
  # The desktop entry in the prefix is offered for every type.
  # Whole outputs go to grep: with pipefail, grep -q leaving early would fail
  # the writer with a broken pipe.
  local handlers
  for type in "${mime_types[@]}"; do
    handlers=$(lookup gio mime "$type")
    grep -q "$app_id.desktop" <<<"$handlers" || fail "$app_id.desktop is not registered for $type"
  done
}

mode_package() {
  local cpack=$1 build=$2 out=$3
  need_tool dpkg-deb
  need_tool dpkg-shlibdeps
  rm -rf "$out"
  mkdir -p "$out"
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log"; fail "cpack failed"; return; }
  local deb
  deb=$(ls "$out"/vantrel_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { fail "cpack made no .deb"; return; }
  # The whole listing first: grep -q on a pipe would stop dpkg-deb with a broken pipe.
  local listing
  listing=$(dpkg-deb -c "$deb")
  grep -q "\./usr/bin/vantrel-cli\$" <<<"$listing" || fail "the package does not install /usr/bin/vantrel-cli"
  grep -q "\./usr/share/mime/packages/$app_id.mime.xml\$" <<<"$listing" \
    || fail "the package does not install the MIME type under /usr/share/mime/packages"
  # The package offers Vantrel for its types and makes it the default for none.
  if grep -Eq '(mimeapps|defaults)\.list$' <<<"$listing"; then
    fail "the package installs a list of default applications"
  fi
  local file
  for file in man/man1/vantrel.1.gz man/man1/vantrel-cli.1.gz doc/vantrel/changelog.Debian.gz doc/vantrel/copyright; do
    grep -q "\./usr/share/$file\$" <<<"$listing" || fail "the package does not install /usr/share/$file"
  done
  local triggers
  triggers=$(dpkg-deb -I "$deb" triggers 2>/dev/null | sed 's/#.*//' | tr -s ' \t' ' ')
  grep -qx "activate-noawait /usr/share/mime/packages" <<<"$triggers" \
    || fail "the package does not trigger the MIME database update"
  grep -qx "activate-noawait /usr/share/applications" <<<"$triggers" \
    || fail "the package does not trigger the desktop database update"
  # The codec reads bsnes's archives of slots through minizip.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -Eq '(^|, )libminizip[0-9]+( |,|$)' <<<"$depends" || fail "the package does not depend on minizip: $depends"
}

mode_lintian() {
  local out=$1
  need_tool lintian
  local deb
  deb=$(ls "$out"/vantrel_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { fail "no package in $out"; return; }
  local report
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1)
  [ -z "$report" ] || echo "$report"
  if grep -q '^E: ' <<<"$report"; then fail "lintian finds errors in $(basename "$deb")"; fi
}

mode=${1:-}
shift || true
case "$mode" in
  install)  mode_install "$@" ;;
  layout)   mode_layout "$@" ;;
  start)    mode_start "$@" ;;
  options)  mode_options "$@" ;;
  cli)      mode_cli "$@" ;;
  desktop)  mode_validate desktop-file-validate "$1/share/applications/$app_id.desktop" ;;
  metainfo) mode_validate appstreamcli "$1/share/metainfo/$app_id.metainfo.xml" validate --no-net ;;
  mime)     mode_mime "$@" ;;
  manual)   mode_manual "$@" ;;
  package)  mode_package "$@" ;;
  lintian)  mode_lintian "$@" ;;
  *)        echo "usage: $0 install|layout|start|options|cli|desktop|metainfo|mime|manual|package|lintian ..."; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "ok: $mode"
