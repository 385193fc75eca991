#!/bin/sh
# Takes pictures of YOTEIKA in a real terminal: xterm on a virtual X display, showing a tmux
# client in which the program runs on a copy of the sample directory with a few entries, under
# a pinned clock. Writes docs/screenshots/{main,weekly,board}.png.
# Usage: make_screenshots.sh SOURCE_DIR BUILD_DIR
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out="$src/docs/screenshots"
display=:${SCREENSHOT_DISPLAY:-87}
socket=yoteika-shots-$$
work=$(mktemp -d)
xvfb_pid=""
xterm_pid=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The sample directory with entries around the pinned day, written as the program writes them:
# Shift-JIS with CR LF.
cp -r "$src/examples/sample" "$work/dir"
iconv -f UTF-8 -t CP932 "$src/tools/screenshots/entries.txt" | sed 's/$/\r/' > "$work/dir/YOTEIKA.DAT"
iconv -f UTF-8 -t CP932 "$src/tools/screenshots/recurring.txt" | sed 's/$/\r/' > "$work/dir/YOTEIKA.CAL"

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" > /dev/null 2>&1 && break; sleep 0.1; done

tmux -L "$socket" -f /dev/null new-session -d -s shots -x 80 -y 25 \
  "cd '$work/dir' && LANG=C.UTF-8 '$src/tests/support/pinned_clock' '2026-12-14 09:30:00' '$build/yoteika'"
tmux -L "$socket" set-option -g status off
tmux -L "$socket" set-option -g default-terminal xterm-256color

LANG=C.UTF-8 xterm -display "$display" -T yoteika-shot -geometry 80x25+0+0 -u8 \
  -fa 'DejaVu Sans Mono' -fd 'IPAGothic' -fs 13 -bg black -fg white -xrm 'XTerm*cursorBlink: false' \
  -e tmux -L "$socket" attach -t shots > "$work/xterm.log" 2>&1 &
xterm_pid=$!

# Waits until the program has drawn and the terminal has caught up, then takes the window.
shot() {
  sleep 1.5
  xwd -display "$display" -name yoteika-shot -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"
  echo "wrote $out/$1.png"
}
keys() { tmux -L "$socket" send-keys -t shots "$@"; }

mkdir -p "$out"
sleep 2
keys Enter      # past the start-up display
sleep 1
shot main
keys F6         # weekly schedule
shot weekly
keys Escape
sleep 1
keys F8         # calendar board
shot board
keys Escape
