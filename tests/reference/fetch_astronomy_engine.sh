#!/bin/sh
# Installs the npm package astronomy-engine (no install scripts run) into DEST/node_modules and
# writes its new moons and solar longitudes, 1899-2101, to DEST/koyomi_reference.txt with
# tests/reference/koyomi_reference.js; prints the path of that file. The almanac test reads it
# from BUILD/reference.
#
#   tests/reference/fetch_astronomy_engine.sh [DEST]     (DEST defaults to build/reference)
#
# Exit status 0 when the data is there, or when npm or node is missing (the test then skips and
# says so); 1 when they are present but the install or the run failed.
set -eu

version="${ASTRONOMY_ENGINE_VERSION:-2.1.19}"
here="$(cd "$(dirname "$0")" && pwd)"
dest="${1:-$here/../../build/reference}"
package_dir="$dest/node_modules/astronomy-engine"
data="$dest/koyomi_reference.txt"
stamp="$dest/koyomi_reference.version"

# The version recorded in the installed package.json, or nothing.
installed_version() {
  [ -f "$package_dir/package.json" ] || return 0
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$package_dir/package.json" | head -n 1
}

# The data is kept while the package version and the script that wrote it are unchanged.
wanted_stamp="$version $(cksum < "$here/koyomi_reference.js")"
if [ -f "$data" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted_stamp" ]; then
  echo "$data"
  exit 0
fi

if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "fetch_astronomy_engine: npm or node not found; the almanac reference test will be skipped" >&2
  exit 0
fi

mkdir -p "$dest"
if [ "$(installed_version)" != "$version" ]; then
  if ! npm install --prefix "$dest" --no-save --no-package-lock --ignore-scripts --no-audit \
      --no-fund --loglevel=error "astronomy-engine@$version" >&2; then
    echo "fetch_astronomy_engine: npm install of astronomy-engine@$version failed" >&2
    exit 1
  fi
fi
if ! node "$here/koyomi_reference.js" "$package_dir" > "$data.tmp"; then
  rm -f "$data.tmp"
  echo "fetch_astronomy_engine: writing the reference instants failed" >&2
  exit 1
fi
mv "$data.tmp" "$data"
echo "$wanted_stamp" > "$stamp"
echo "$data"
