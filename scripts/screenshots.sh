#!/usr/bin/env bash
# Screenshots of every page and dialog of the window, in each language and font size, under a virtual
# display with a window manager (so title bars and dialog frames are seen as a user sees them).
#
# Usage: scripts/screenshots.sh [--build DIR] [--out DIR] [--langs "English Spanish"]
#                               [--sizes "9 11 14"] [--font NAME]
#   --build DIR  a build folder holding bin/quelstor and bin/qel (default build/release, built
#                here in Release when the programs are missing)
#   --out DIR    where the PNGs go (default build/screenshots); one file per shot, named
#                LANGUAGE-SIZE-NN-what.png
#   --font NAME  the font of the windows (default: the window's own default)
#
# The window runs with a throw-away program folder holding two small databases over a throw-away
# folder tree, so a real catalogue is never touched. Nothing is deleted, copied or moved: every
# dialog is closed with Escape or its Cancel.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
out=build/screenshots
langs="English Spanish"
sizes="9 11 14"
font=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --langs) langs="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --font) font="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "screenshots.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh shots
if [ ! -x "$build/bin/quelstor" ] || [ ! -x "$build/bin/qel" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target quelstor qel -j"$(nproc)"
fi
quelstor="$(realpath "$build/bin/quelstor")"
qel="$(realpath "$build/bin/qel")"
mkdir -p "$out"
out="$(realpath "$out")"

work="$(mktemp -d /tmp/quelstor-shots.XXXXXX)"
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A small tree with names of several lengths and scripts, and two databases over it.
tree="$work/disk"
mkdir -p "$tree/Fotos/2024 Vacaciones en la montaña" "$tree/Documents/Facturas" "$tree/Música"
for i in $(seq 1 12); do
  printf 'photo %s\n' "$i" >"$tree/Fotos/2024 Vacaciones en la montaña/IMG_20240$((i % 9 + 1))_$i.jpg"
done
printf 'Quarterly report\nline two\n' >"$tree/Documents/report-2024.txt"
printf 'invoice\n' >"$tree/Documents/Facturas/factura electrónica de diciembre con un nombre largo.pdf"
printf '\0\1binary' >"$tree/Documents/data.bin"
printf 'la la la\n' >"$tree/Música/canción.mp3"
home="$work/home"
mkdir -p "$home/lang"
cp lang/*.txt "$home/lang/"  # the languages of this source tree, whatever the build folder holds
"$qel" --home "$home" new --title "Disco de fotos y documentos" --include "$tree" >/dev/null
"$qel" --home "$home" new --title "Music" --include "$tree/Música" \
  --every 1 --unit day --start "2026-01-01 03:00:00" >/dev/null
"$qel" --home "$home" index >/dev/null

# The display: a free number chosen by the server itself, a window manager for the frames.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 number <&"$display_fd"
export DISPLAY=":$number"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

main=""
shot_no=0
prefix=""

shot() {  # shot WHAT: the whole screen, after the window had a moment to paint
  sleep 0.6
  shot_no=$((shot_no + 1))
  import -window root "$out/$prefix-$(printf '%02d' "$shot_no")-$1.png"
}
click() {  # click X Y [BUTTON]: inside the main window
  xdotool mousemove --window "$main" "$1" "$2" click "${3:-1}"
}
key() {  # key KEYS...: to the window that has the focus
  xdotool key --clearmodifiers "$@"
}
# Waits until a window other than the main one is active (a dialog opened); fails after 5 s.
wait_dialog() {
  local i
  for i in $(seq 1 50); do
    local active
    active="$(xdotool getactivewindow 2>/dev/null || true)"
    if [ -n "$active" ] && [ "$active" != "$main" ]; then return 0; fi
    sleep 0.1
  done
  echo "screenshots.sh: no dialog opened for $prefix-$shot_no" >&2
  return 1
}
wait_main() {
  local i
  for i in $(seq 1 50); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$main" ] && return 0
    sleep 0.1
  done
  xdotool windowactivate --sync "$main" 2>/dev/null || true
}
close_dialog() {
  key Escape
  wait_main
}

# Where the controls are, inside the main window at its first size (994x620); the pages are laid out
# in pixels, so these hold at every font size. The page tabs change width with the language: pages are
# changed with Ctrl+Tab instead.
search_box=(300 66)
first_hit=(450 182)  # a row of the list at every size
help_tab2=(130 55)
index_buttons_y=62
index_new_x=67
index_edit_x=174
index_delete_x=281
index_import_x=388
index_export_x=495
index_first_row=(200 122)

start_window() {  # start_window LANGUAGE SIZE
  rm -f "$home/qel.ini"
  {
    [ -n "$font" ] && printf '00000000:%s\r\n' "$font"
    printf '00000010:%s.txt\r\n00000020:%s\r\n' "$1" "$2"
    printf '00000030:wsNormal\r\n00000040:994\r\n00000050:620\r\n00000060:30\r\n00000070:30\r\n'
    printf '00000700:tt\r\n'
  } >"$home/qel.ini"
  "$quelstor" --home "$home" >"$work/window.log" 2>&1 &
  app_pid=$!
  main="$(xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 1.5
}
stop_window() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
dialog_shot() {  # dialog_shot WHAT: the dialog that just opened, then Escape
  if wait_dialog; then
    shot "$1"
    close_dialog
  fi
}

for lang in $langs; do
  for size in $sizes; do
    prefix="$lang-$size"
    shot_no=0
    start_window "$lang" "$size"
    shot search
    click "${search_box[@]}"
    xdotool type --delay 20 "IMG"
    key Return
    sleep 1.5
    shot search-results
    click "${first_hit[@]}"
    click "${first_hit[@]}" 3
    sleep 0.5
    shot results-menu
    key Escape
    click "${first_hit[@]}"
    key Delete
    dialog_shot delete-files
    key ctrl+Tab
    shot index
    click "$index_new_x" "$index_buttons_y"
    dialog_shot new-database
    click "${index_first_row[@]}"
    click "$index_edit_x" "$index_buttons_y"
    dialog_shot edit-database
    click "${index_first_row[@]}"
    click "$index_delete_x" "$index_buttons_y"
    dialog_shot delete-database
    click "$index_import_x" "$index_buttons_y"
    dialog_shot import
    click "$index_export_x" "$index_buttons_y"
    dialog_shot export
    key ctrl+Tab
    shot help-basic
    click "${help_tab2[@]}"
    shot help-search
    # Setup and About sit at the top right, their place set by their text.
    width="$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
    click "$((width - 37))" 21
    about_title=""
    if wait_dialog; then
      about_title="$(xdotool getactivewindow getwindowname)"
      shot about
      close_dialog
    fi
    # Setup's link is left of About's, at a distance that grows with the font: step left until the
    # dialog that opens is not About.
    for x in 97 127 157 187; do
      click "$((width - x))" 21
      wait_dialog || continue
      if [ "$(xdotool getactivewindow getwindowname)" != "$about_title" ]; then
        shot setup
        close_dialog
        break
      fi
      close_dialog
    done
    stop_window
  done
done
echo "Screenshots in $out" >&2
