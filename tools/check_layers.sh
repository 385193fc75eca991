#!/bin/sh
# Fails when a source file includes a header of a higher layer.
# Layers, lowest first: console calendar data widgets editing views mainscreen.
# evtadd stands beside the screens and may use console, calendar and data only; ical ranks
# with data; shell (the agenda, search, --init and the iCalendar modes) stands beside mainscreen.
# usage: check_layers.sh SRC_DIR
set -u
src=${1:?usage: check_layers.sh SRC_DIR}
order="console calendar data widgets editing views mainscreen"

rank() {
  i=0
  for l in $order; do
    [ "$l" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  # shell (the modes run from the shell) stands beside mainscreen.
  [ "$1" = shell ] && { echo 6; return; }
  # ical (iCalendar export and import) ranks with data.
  [ "$1" = ical ] && { echo 2; return; }
  # evtadd ranks with data: it may include nothing above it.
  [ "$1" = evtadd ] && { echo 2; return; }
  echo -1
}

status=0
for file in $(find "$src" -name '*.h' -o -name '*.cpp' | sort); do
  layer=$(basename "$(dirname "$file")")
  own=$(rank "$layer")
  [ "$own" -ge 0 ] || continue
  for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file"); do
    other=$(rank "$included")
    if [ "$other" -gt "$own" ] || { [ "$included" = evtadd ] && [ "$layer" != evtadd ]; }; then
      echo "$file includes a header of $included, a higher layer than $layer"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "every include stays within its layer or below"
exit $status
