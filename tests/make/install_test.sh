#!/bin/sh
# make install into a scratch DESTDIR: the installed programs run (--version, --init, the
# agenda), the installed man pages render without a warning, and make uninstall leaves no file.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
dest=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$dest" "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=/usr/local

make -s -C "$src" install BUILD="$build" DESTDIR="$dest" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "make install"; }
for f in bin/yoteika bin/evtadd libexec/yoteika/yoteika-ical share/man/man1/yoteika.1 share/man/man1/evtadd.1 \
         share/yoteika/YOTEIKA.TBL share/yoteika/edit-tbl; do
  [ -f "$dest$prefix/$f" ] || fail "$f not installed"
done
cmp -s "$dest$prefix/share/yoteika/YOTEIKA.TBL" "$src/examples/sample/YOTEIKA.TBL" || fail "sample table differs"

bin="$dest$prefix/bin"
"$bin/yoteika" --version | grep -q "YOTEIKA" || fail "installed yoteika --version"
"$bin/evtadd" --version | grep -q "EVTADD" || fail "installed evtadd --version"
LANG=C.UTF-8 "$bin/yoteika" --init -D "$work/plans" > /dev/null || fail "installed yoteika --init"
LANG=C.UTF-8 "$bin/yoteika" -D "$work/plans" -a 2026-12-20 > "$work/agenda" || fail "installed agenda"
grep -q "2026-12-20" "$work/agenda" || fail "agenda printed no date"
# The installed yoteika hands the iCalendar modes to the installed yoteika-ical.
LANG=C.UTF-8 "$bin/yoteika" -D "$work/plans" --export-ics - > "$work/plans.ics" || fail "installed --export-ics"
grep -q "BEGIN:VCALENDAR" "$work/plans.ics" || fail "installed --export-ics wrote no calendar"

for page in yoteika evtadd; do
  file="$dest$prefix/share/man/man1/$page.1"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" > "$work/$page.txt" 2> "$work/$page.err" || fail "man -l $page"
  [ -s "$work/$page.err" ] && { cat "$work/$page.err"; fail "man -l $page warned"; }
  LC_ALL=C.UTF-8 groff -k -t -ww -z -man -Tutf8 "$file" 2> "$work/$page.groff"
  [ -s "$work/$page.groff" ] && { cat "$work/$page.groff"; fail "groff warned on $page"; }
  grep -q "EXIT STATUS" "$work/$page.txt" || fail "$page page has no exit statuses"
done
grep -q -- "--agenda" "$work/yoteika.txt" || fail "yoteika page lacks --agenda"
grep -q "ROLL UP" "$work/yoteika.txt" || fail "yoteika page lacks the PC-98 key names"

make -s -C "$src" uninstall BUILD="$build" DESTDIR="$dest" > "$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "make uninstall"; }
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
echo ok
