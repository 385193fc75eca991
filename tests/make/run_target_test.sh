#!/bin/sh
# Checks the `make run` target against stand-ins for cmake and the program: it builds only the
# two programs, copies the sample once, takes the program's status 1 (every normal way out) as
# a normal end without a make error, and passes any other status on.
# Usage: run_target_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/bin" "$work/build"
: > "$work/build/CMakeCache.txt"
# cmake records what it was asked to build and builds nothing.
cat > "$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "$*" >> "$CMAKE_LOG"
STUB
# The program reports the directory it runs in and ends with the status it is told.
cat > "$work/build/yoteika" <<'STUB'
#!/bin/sh
pwd > "$RUN_LOG"
ls >> "$RUN_LOG"
exit "$RUN_STATUS"
STUB
chmod +x "$work/bin/cmake" "$work/build/yoteika"

run_make() {
  CMAKE_LOG="$work/cmake.log" RUN_LOG="$work/run.log" RUN_STATUS=$1 PATH="$work/bin:$PATH" \
    make -s -C "$src" run BUILD="$work/build" RUNDIR="$work/run" > "$work/out" 2>&1
}

run_make 1 || { cat "$work/out"; fail "status 1 of the program made make fail"; }
grep -q "Error" "$work/out" && { cat "$work/out"; fail "make printed an error after a normal end"; }
grep -q -- "--target yoteika evtadd" "$work/cmake.log" || { cat "$work/cmake.log"; fail "not built by target"; }
grep -v "^-S " "$work/cmake.log" | grep -v -- "--target yoteika evtadd$" | grep -q . &&
  { cat "$work/cmake.log"; fail "something else was built"; }
[ "$(head -n 1 "$work/run.log")" = "$work/run" ] || fail "the program did not run in the run directory"
grep -q "^YOTEIKA.TBL$" "$work/run.log" || fail "the sample was not copied"

# The working copy keeps the user's changes on the next run.
echo keep > "$work/run/mine"
run_make 1 || fail "second run failed"
grep -q "^mine$" "$work/run.log" || fail "the working copy was replaced"

# Any other status is a real failure and is passed on.
run_make 3 && fail "status 3 of the program was taken as success"
echo "ok"
