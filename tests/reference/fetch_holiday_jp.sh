#!/bin/sh
# Installs the holiday data of the npm package @holiday-jp/holiday_jp (data only: no install
# scripts run, nothing of it is executed) into DEST/node_modules, and prints the path of its
# data file. The modern-calendar test reads that file from BUILD/reference.
#
#   tests/reference/fetch_holiday_jp.sh [DEST]     (DEST defaults to build/reference)
#
# Exit status 0 when the data is there, or when npm is missing (the test then skips and says
# so); 1 when npm is present but the install failed.
set -eu

version="${HOLIDAY_JP_VERSION:-2.5.1}"
here="$(cd "$(dirname "$0")" && pwd)"
dest="${1:-$here/../../build/reference}"
package_dir="$dest/node_modules/@holiday-jp/holiday_jp"
data="$package_dir/lib/holidays.js"

# The version recorded in the installed package.json, or nothing.
installed_version() {
  [ -f "$package_dir/package.json" ] || return 0
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$package_dir/package.json" | head -n 1
}

if [ -f "$data" ] && [ "$(installed_version)" = "$version" ]; then
  echo "$data"
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch_holiday_jp: npm not found; the holiday reference test will be skipped" >&2
  exit 0
fi

mkdir -p "$dest"
if ! npm install --prefix "$dest" --no-save --no-package-lock --ignore-scripts --no-audit --no-fund \
    --loglevel=error "@holiday-jp/holiday_jp@$version" >&2; then
  echo "fetch_holiday_jp: npm install of @holiday-jp/holiday_jp@$version failed" >&2
  exit 1
fi
if [ ! -f "$data" ]; then
  echo "fetch_holiday_jp: $data is missing after the install" >&2
  exit 1
fi
echo "$data"
