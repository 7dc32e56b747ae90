#!/usr/bin/env bash
# Cross-builds SQLite (static) for Windows from Debian's source package into PREFIX: the
# amalgamation is made on this machine (it needs tclsh), then compiled with mingw-w64.
# Usage: tools/windows/build-sqlite.sh PREFIX WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
work="$2"
host=x86_64-w64-mingw32

"$here/apt-source.sh" "$work" sqlite3
src=$(ls -d "$work"/src/sqlite3_*/ | head -1)

echo "== SQLite amalgamation"
mkdir -p "$work/native"
(cd "$work/native" && "$src/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null 2>&1)

echo "== SQLite for Windows"
mkdir -p "$prefix/include" "$prefix/lib"
$host-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -c "$work/native/sqlite3.c" -o "$work/sqlite3.o"
$host-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/native/sqlite3.h" "$prefix/include/"
