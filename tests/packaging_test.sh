#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what fundLupe installs and its Debian package: desktop entry, AppStream data and both
# man pages validate; an install into a scratch root puts every file in its place; two package
# builds in two directories at two times give the same bytes; the package is lintian-clean,
# hardened and depends on what the program runs.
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
# AppStream 1.0 counts metadata without a homepage as failed; fundLupe has no homepage to name.
# Older versions do not know that check, and refuse to be told about it.
appstream_options=(--no-net)
appstream_version=$(appstreamcli --version | awk 'NR == 1 { print $NF }')
if dpkg --compare-versions "$appstream_version" ge 1.0; then
  appstream_options+=(--override=url-homepage-missing=info)
fi
check "AppStream metadata validates" appstreamcli validate "${appstream_options[@]}" \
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

installed_files=(
  usr/bin/fundLupe
  usr/share/applications/fundLupe.desktop
  usr/share/icons/hicolor/32x32/apps/fundLupe.png
  usr/share/icons/hicolor/scalable/apps/fundLupe.svg
  usr/share/metainfo/de.fundlupe.fundLupe.metainfo.xml
  usr/share/man/man1/fundLupe.1.gz
  usr/share/man/de/man1/fundLupe.1.gz
  usr/share/doc/fundlupe/copyright
  usr/share/doc/fundlupe/changelog.gz
)
has_files() {  # root, file...
  local root=$1 missing=0
  shift
  for file in "$@"; do
    [ -s "$root/$file" ] || { echo "missing: $file"; missing=1; }
  done
  [ -x "$root/usr/bin/fundLupe" ] || { echo "not executable: usr/bin/fundLupe"; missing=1; }
  return $missing
}
DESTDIR="$scratch/destdir" cmake --install "$build_dir" --prefix /usr >/dev/null
check "cmake --install puts every file in its place" has_files "$scratch/destdir" \
  "${installed_files[@]}"
check "the English page is the default one and the German one is German" bash -c "
  zcat '$scratch/destdir/usr/share/man/man1/fundLupe.1.gz' | grep -q '^\.SH DESCRIPTION' &&
  zcat '$scratch/destdir/usr/share/man/de/man1/fundLupe.1.gz' | grep -q '^\.SH BESCHREIBUNG'"

# Two copies of the sources in different places; the second one's files carry other times.
copy_sources() {  # destination
  mkdir -p "$1"
  tar -C "$source_dir" --exclude='./build*' --exclude=./.cache -cf - . | tar -C "$1" -xf -
}
first=$scratch/one/fundLupe
second=$scratch/another/place/src
copy_sources "$first"
copy_sources "$second"
find "$second" -exec touch -h -d '2030-06-01 12:00' {} +
check "the package builds" "$first/scripts/package"
sleep 1
check "the package builds in another place at another time" "$second/scripts/package"
deb=$(ls "$first"/build-package/fundlupe_*.deb 2>/dev/null | head -n 1)
other=$(ls "$second"/build-package/fundlupe_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] && [ -n "$other" ] || { echo "no package"; exit 1; }
check "both builds give the same bytes" cmp "$deb" "$other"

lintian_tags() {  # every tag that is not overridden with a reason
  # lintian leaves a cache file in its temporary directory: make that ours.
  TMPDIR=$scratch lintian -EvIL +pedantic "$deb" 2>/dev/null | grep -E '^[EWIPXC]: '
}
check "lintian (-EvIL +pedantic) finds nothing" test -z "$(lintian_tags)"
dpkg-deb -x "$deb" "$scratch/debroot"
check "the package holds every file" has_files "$scratch/debroot" "${installed_files[@]}" \
  usr/share/doc/fundlupe/changelog.Debian.gz
# Control-flow protection is left out: Debian's own start files (12 and 13) carry no CET
# property, so no program linked there has it. Debian 13's hardening-check also reports that as
# missing branch protection.
hardening_options=(--nocfprotection)
# (The help is read whole first: grep -q would stop reading it early, and pipefail would count
# the writer's broken pipe as a failure.)
hardening_help=$(hardening-check --help 2>&1 || true)
if grep -q -- --nobranchprotection <<<"$hardening_help"; then
  hardening_options+=(--nobranchprotection)
fi
check "the program is hardened" hardening-check "${hardening_options[@]}" \
  "$scratch/debroot/usr/bin/fundLupe"
check "the program is stripped" bash -c "file '$scratch/debroot/usr/bin/fundLupe' | grep -q ', stripped'"
depends=$(dpkg-deb -f "$deb" Depends)
# Debian 13 names GTK's library package libgtk2.0-0t64 (64-bit time).
for needed in 'libgtk2.0-0(t64)?' xterm fonts-liberation; do
  check "the package depends on $needed" grep -q -E "(^|[ ,])$needed( |,|$)" <<<"$depends"
done
for essential in bash grep coreutils sudo; do
  check "the package does not depend on $essential" bash -c "! grep -q '\b$essential\b' <<<'$depends'"
done
check "the package suggests sudo" test "$(dpkg-deb -f "$deb" Suggests)" = sudo
check "the package recommends nothing" test -z "$(dpkg-deb -f "$deb" Recommends)"

echo "$failures failed"
[ "$failures" -eq 0 ]
