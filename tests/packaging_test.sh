#!/usr/bin/env bash
# Checks what fundLupe installs: desktop entry, AppStream data and man page validate, and both
# an install into a scratch root and the Debian package put every file in its place.
# usage: packaging_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d /var/tmp/fundlupe-packaging-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # description, command...
  local what=$1
  shift
  if "$@" >"$scratch/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    sed 's/^/    /' "$scratch/out"
    failures=$((failures + 1))
  fi
}

check "desktop entry validates" desktop-file-validate "$source_dir/resources/fundLupe.desktop"
check "AppStream metadata validates" appstreamcli validate --no-net \
  "$source_dir/resources/fundLupe.metainfo.xml"
man_warnings() {  # page
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null
}
sections() {  # page: its section headings, one a line
  LC_ALL=C.UTF-8 man -l "$1" 2>/dev/null | grep -E '^[A-Z][A-Z -]+$'
}
english=$source_dir/resources/fundLupe.1
german=$source_dir/resources/fundLupe.de.1
check "English man page renders without warnings" test -z "$(man_warnings "$english")"
check "German man page renders without warnings" test -z "$(man_warnings "$german")"
check "English man page has its sections" test "$(sections "$english" | tr '\n' '|')" = \
  "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|FILES|ENVIRONMENT|EXIT STATUS|SEE ALSO|"
check "German man page has the same sections" test "$(sections "$german" | tr '\n' '|')" = \
  "NAME|SYNOPSIS|BESCHREIBUNG|OPTIONEN|DATEIEN|UMGEBUNG|EXIT-STATUS|SIEHE AUCH|"

expected_files=(
  usr/bin/fundLupe
  usr/share/applications/fundLupe.desktop
  usr/share/icons/hicolor/32x32/apps/fundLupe.png
  usr/share/icons/hicolor/scalable/apps/fundLupe.svg
  usr/share/metainfo/de.fundlupe.fundLupe.metainfo.xml
  usr/share/man/man1/fundLupe.1
  usr/share/man/de/man1/fundLupe.1
)
has_all_files() {  # root
  local missing=0
  for file in "${expected_files[@]}"; do
    [ -s "$1/$file" ] || { echo "missing: $file"; missing=1; }
  done
  [ -x "$1/usr/bin/fundLupe" ] || { echo "not executable: usr/bin/fundLupe"; missing=1; }
  return $missing
}

DESTDIR="$scratch/destdir" cmake --install "$build_dir" --prefix /usr >/dev/null
check "cmake --install puts every file in its place" has_all_files "$scratch/destdir"

check "the Debian package builds" cpack -G DEB -B "$scratch/package" --config "$build_dir/CPackConfig.cmake"
deb=$(ls "$scratch"/package/fundlupe_*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$scratch/debroot"
  check "the package holds every file" has_all_files "$scratch/debroot"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libgtk2.0-0 xterm grep bash; do
    check "the package depends on $needed" grep -q "\b$needed\b" <<<"$depends"
  done
  check "the package recommends sudo" grep -q sudo <<<"$(dpkg-deb -f "$deb" Recommends)"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
