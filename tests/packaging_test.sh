#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what fundLupe installs and its Debian packages. The installed tree: every file in its
# place, the desktop entry, the AppStream data as software centres read it and both man pages
# validate. The packages that scripts/package makes of this tree (committed in a scratch
# repository): source and binary packages, lintian-clean, hardened, with the right
# dependencies; built again in another place, the same bytes (both builds without their own
# run of the unit tests); a tree with uncommitted changes refused, the last result left alone; a
# new run starts clean.
# usage: packaging_test.sh SOURCE_DIR BUILD_DIR GTK   (GTK: 2 or 3, the flavour the packages are
# built in, as the build tree is)
set -uo pipefail
source_dir=$1
build_dir=$2
export FUNDLUPE_GTK=$3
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

# --- The installed tree ---
installed_files=(
  usr/bin/fundLupe
  usr/bin/fundLupe-vorlesen
  usr/share/applications/fundLupe.desktop
  usr/share/icons/hicolor/32x32/apps/fundLupe.png
  usr/share/icons/hicolor/scalable/apps/fundLupe.svg
  usr/share/metainfo/de.fundlupe.fundlupe.metainfo.xml
  usr/share/fundlupe/xterm-looks/9x18/XTerm
  usr/share/fundlupe/xterm-looks/face21/XTerm-color
)
has_files() {  # root, file...
  local root=$1 missing=0
  shift
  for file in "$@"; do
    [ -s "$root/$file" ] || { echo "missing: $file"; missing=1; }
  done
  for program in usr/bin/fundLupe usr/bin/fundLupe-vorlesen "$adapter" \
    "${adapter%/xterm}/search-on-focus"; do
    [ -x "$root/$program" ] || { echo "not executable: $program"; missing=1; }
  done
  return $missing
}
tree=$scratch/destdir
DESTDIR=$tree cmake --install "$build_dir" --prefix /usr >/dev/null
# The xterm adapter of fundLupe-vorlesen, in the build's directory for such helpers.
adapter=$(cd "$tree" && find usr -path '*/fundlupe/xterm' | head -n 1)
check "cmake --install puts every file in its place" has_files "$tree" "${installed_files[@]}" \
  "$adapter" usr/share/man/man1/fundLupe.1 usr/share/man/de/man1/fundLupe.1 \
  usr/share/man/man1/fundLupe-vorlesen.1 usr/share/man/de/man1/fundLupe-vorlesen.1
check "the installed desktop entry validates" \
  desktop-file-validate "$tree/usr/share/applications/fundLupe.desktop"

# Software centres read the installed tree. AppStream 1.0 warns about metadata without a
# homepage (url-homepage-missing) and fails it; fundLupe has no homepage to name. Older versions
# do not know that check, and refuse to be told about it.
appstream_options=(--pedantic --no-net)
appstream_version=$(appstreamcli --version | awk 'NR == 1 { print $NF }')
if dpkg --compare-versions "$appstream_version" ge 1.0; then
  appstream_options+=(--override=url-homepage-missing=info)
fi
# Remarks that stay: that one, and AppStream 0.16 (Debian 12) not knowing the 1.0 way of naming
# the developer.
appstream_clean() {
  local report status=0 remarks
  report=$(appstreamcli validate-tree "${appstream_options[@]}" "$tree" 2>&1) || status=$?
  echo "$report"
  remarks=$(grep -E '^ *[EWIP]: ' <<<"$report" |
    grep -v -E ': (url-homepage-missing|unknown-tag developer)$')
  [ $status -eq 0 ] && [ -z "$remarks" ]
}
check "the installed AppStream data validates with no remark but the missing homepage" \
  appstream_clean
# Addresses in the reserved domains (RFC 2606) can never answer: a software centre would show
# a broken image or link.
check "the desktop data names no address that cannot answer" bash -c "! grep -E -r \
  'https?://[^/\"<]*\.(invalid|example|test|localhost)([/:\"<]|\$)' \
  '$tree/usr/share/metainfo' '$tree/usr/share/applications'"

man_warnings() {  # page
  # shellcheck disable=SC2069 # the warnings (standard error) are the output; the page is not
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null
}
sections() {  # page: its section headings, one a line
  LC_ALL=C.UTF-8 man -l "$1" 2>/dev/null | grep -E '^[A-Z][A-Z -]+$'
}
english=$tree/usr/share/man/man1/fundLupe.1
german=$tree/usr/share/man/de/man1/fundLupe.1
check "English man page renders without warnings" test -z "$(man_warnings "$english")"
check "German man page renders without warnings" test -z "$(man_warnings "$german")"
check "English man page has its sections" test "$(sections "$english" | tr '\n' '|')" = \
  "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|FILES|ENVIRONMENT|EXIT STATUS|SEE ALSO|"
check "German man page has the same sections" test "$(sections "$german" | tr '\n' '|')" = \
  "NAME|SYNOPSIS|BESCHREIBUNG|OPTIONEN|DATEIEN|UMGEBUNG|EXIT-STATUS|SIEHE AUCH|"
for page in man/man1/fundLupe-vorlesen.1 man/de/man1/fundLupe-vorlesen.1; do
  check "$page renders without warnings" test -z "$(man_warnings "$tree/usr/share/$page")"
done

# The copyright file gives each file the license its SPDX line names, and LICENSE is the GPL 3.
copyright_agrees() {
  local copyright=$source_dir/debian/copyright fsfap file id expected wrong=0
  fsfap=" $(awk '/^Files:/ { sub(/^Files: */, ""); files = $0 }
    /^License: FSFAP/ { print files }' "$copyright") "
  # shellcheck disable=SC2015 # either check that fails is the fault
  grep -q '^License: GPL-3+$' "$copyright" &&
    grep -q 'Version 3, 29 June 2007' "$source_dir/LICENSE" || { echo "not the GPL 3"; wrong=1; }
  while IFS= read -r file; do
    id=$(grep -o -m 1 'SPDX-License-Identifier: [A-Za-z0-9.+-]*' "$source_dir/$file" | cut -d ' ' -f 2)
    expected=GPL-3.0-or-later
    [[ $fsfap == *" $file "* ]] && expected=FSFAP
    [ "$id" = "$expected" ] || { echo "$file: $id, the copyright file says $expected"; wrong=1; }
  done < <(cd "$source_dir" && grep -r -l --exclude-dir='build*' --exclude-dir=.git \
    'SPDX-License-Identifier:' . | sed 's|^\./||')
  return $wrong
}
check "debian/copyright agrees with LICENSE and every SPDX line" copyright_agrees

# --- The packages ---
# This tree as it is, committed once in a scratch repository at a fixed time.
first=$scratch/one/fundLupe
mkdir -p "$first"
tar -C "$source_dir" --exclude='./build*' --exclude=./.cache --exclude=./.git -cf - . |
  tar -C "$first" -xf -
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test \
  GIT_COMMITTER_EMAIL=test@localhost GIT_AUTHOR_DATE='2026-12-15T10:00:00Z' \
  GIT_COMMITTER_DATE='2026-12-15T10:00:00Z'
git -C "$first" init -q && git -C "$first" add -A && git -C "$first" commit -q -m tree
# Without the build's own run of the unit tests: the suite around this test has run them, and
# scripts/package with them is what a newcomer runs first and what sbuild runs in CI.
check "scripts/package builds the source and binary packages" \
  env DEB_BUILD_OPTIONS="nocheck" "$first/scripts/package"
out=$first/build-package
# shellcheck disable=SC2012 # the names are the packages' own, in plain ASCII
check "it leaves the source package, the packages, .buildinfo and .changes" test \
  "$(cd "$out" && LC_ALL=C ls | tr '\n' ' ')" = "fundlupe-dbgsym_1.0-1_amd64.deb \
fundlupe_1.0-1.debian.tar.xz fundlupe_1.0-1.dsc fundlupe_1.0-1_amd64.buildinfo \
fundlupe_1.0-1_amd64.changes fundlupe_1.0-1_amd64.deb fundlupe_1.0.orig.tar.gz "
deb=$out/fundlupe_1.0-1_amd64.deb
[ -f "$deb" ] || { echo "no package"; exit 1; }
check "the orig tarball holds no debian/" \
  bash -c "! tar -tzf '$out/fundlupe_1.0.orig.tar.gz' | grep -q '^fundlupe-1.0/debian/'"

# Tags below a warning that stay: those only a homepage or a download location would silence,
# and there is none; Debian 13's note on the standards version, since one debian/ for every
# release names the newest that Debian 12's lintian knows; and unstable's notes on what one
# debian/ for Debian 12 needs: compatibility level 14 needs debhelper 14, which Debian 12 and 13
# lack, and "Priority: optional" and "Rules-Requires-Root: no" are dpkg's defaults only from
# 1.22.13 (Debian 12's dpkg 1.21 would build as root under fakeroot without the latter).
lintian_clean() {
  local tags
  # lintian leaves a cache file in its temporary directory: make that ours.
  tags=$(TMPDIR=$scratch lintian -EvIL +pedantic --fail-on error,warning "$out"/*.changes 2>&1) ||
    { echo "$tags"; return 1; }
  tags=$(grep -E '^[EWIPXC]: ' <<<"$tags" | grep -v -E \
    -e ': (debian-watch-file-is-missing|no-homepage-field|upstream-metadata-file-is-missing)$' \
    -e ': out-of-date-standards-version ' -e ': package-uses-old-debhelper-compat-version 13$' \
    -e ': redundant-(priority-optional|rules-requires-root-no)-field \[debian/control:[0-9]+\]$')
  echo "$tags"
  [ -z "$tags" ]
}
check "lintian (-EvIL +pedantic) on the .changes finds nothing but what has its reason" \
  lintian_clean

root=$scratch/debroot
dpkg-deb -x "$deb" "$root"
check "the package holds every file" has_files "$root" "${installed_files[@]}" "$adapter" \
  usr/share/man/man1/fundLupe.1.gz usr/share/man/de/man1/fundLupe.1.gz \
  usr/share/man/man1/fundLupe-vorlesen.1.gz usr/share/man/de/man1/fundLupe-vorlesen.1.gz \
  usr/share/doc/fundlupe/copyright usr/share/doc/fundlupe/changelog.gz \
  usr/share/doc/fundlupe/changelog.Debian.gz usr/share/lintian/overrides/fundlupe
check "the English page is the default one and the German one is German" bash -c "
  zcat '$root/usr/share/man/man1/fundLupe.1.gz' | grep -q '^\.SH DESCRIPTION' &&
  zcat '$root/usr/share/man/de/man1/fundLupe.1.gz' | grep -q '^\.SH BESCHREIBUNG'"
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
check "the program is hardened" hardening-check "${hardening_options[@]}" "$root/usr/bin/fundLupe"
check "the program is stripped" bash -c "file '$root/usr/bin/fundLupe' | grep -q ', stripped'"
check "the C++ runtime is shared" bash -c "objdump -p '$root/usr/bin/fundLupe' |
  grep -q 'NEEDED *libstdc++'"
depends=$(dpkg-deb -f "$deb" Depends)
# Debian 13 names GTK's library packages libgtk2.0-0t64 and libgtk-3-0t64 (64-bit time).
gtk_library='libgtk2.0-0(t64)?'
[ "$FUNDLUPE_GTK" = 3 ] && gtk_library='libgtk-3-0(t64)?'
for needed in "$gtk_library" xterm fonts-liberation; do
  check "the package depends on $needed" grep -q -E "(^|[ ,])$needed( |,|$)" <<<"$depends"
done
for essential in bash grep coreutils sudo; do
  check "the package does not depend on $essential" bash -c "! grep -q '\b$essential\b' <<<'$depends'"
done
check "the package suggests sudo and the terminal that screen readers read" \
  test "$(dpkg-deb -f "$deb" Suggests)" = "sudo, xfce4-terminal"
# X font packages are recommended, not depended on (Policy 11.8.5): without them xterm falls
# back on its own font.
check "the package recommends the terminal's bitmap fonts alone" \
  test "$(dpkg-deb -f "$deb" Recommends)" = "xfonts-base"

# The same commit in another place: the same bytes. Where CI runs the Debian lane of this
# release and flavour in the same run (FUNDLUPE_BESIDE_DEBIAN_LANE), its reprotest builds the
# package in another place, among other variations, and compares it with the build daemon's;
# here the first build's results stand for the second's.
second=$scratch/another/place/src
mkdir -p "$(dirname "$second")"
git clone -q "$first" "$second"
if [ -n "${FUNDLUPE_BESIDE_DEBIAN_LANE:-}" ]; then
  echo "skipped: the build in another place, which the Debian lane's reprotest makes"
  cp -R "$out" "$second/build-package"
else
  check "the package builds in another place" \
    env DEB_BUILD_OPTIONS="nocheck parallel=2" "$second/scripts/package"
  for file in fundlupe_1.0.orig.tar.gz fundlupe_1.0-1.dsc fundlupe_1.0-1_amd64.deb; do
    check "both builds give the same $file" cmp "$out/$file" "$second/build-package/$file"
  done
fi

# Uncommitted work is refused by name, and the last result stays as it was.
echo "# an edit" >>"$second/README.md"
touch "$second/new-file"
refusal() {
  local message
  if message=$("$second/scripts/package" 2>&1); then
    echo "scripts/package built a dirty tree"
    return 1
  fi
  echo "$message"
  grep -q 'M README.md' <<<"$message" && grep -q '?? new-file' <<<"$message" &&
    cmp "$deb" "$second/build-package/fundlupe_1.0-1_amd64.deb"
}
check "a tree with uncommitted changes is refused by name, the last build left alone" refusal
git -C "$second" checkout -q README.md
rm "$second/new-file"
check "a new run starts clean: the source package alone leaves no binary package behind" bash -c "
  '$second/scripts/package' --source-only >/dev/null &&
  test \"\$(LC_ALL=C ls '$second/build-package' | tr '\n' ' ')\" = \
    'fundlupe_1.0-1.debian.tar.xz fundlupe_1.0-1.dsc fundlupe_1.0-1_source.buildinfo fundlupe_1.0-1_source.changes fundlupe_1.0.orig.tar.gz '"

echo "$failures failed"
[ "$failures" -eq 0 ]
