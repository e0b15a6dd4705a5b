# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2154,SC2034 # the caller sets release and lane, and reads failed
# Sourced by the lanes that build fundLupe's source package as Debian's machines do
# (scripts/test-debian, scripts/test-cross): the build user, the lane's work directory, its
# steps, the source package and the release's chroot tarballs. The caller sets `release`
# (bookworm, trixie or sid) and `lane` (how its output names it) and runs as root.

. scripts/lib/debian-mirror.sh
mirror=$(mirror_of Debian)
security=$(mirror_of Debian-Security)
release_has_updates "$release" || security=

# The build user, as on Debian's build daemons: not root, with subordinate ids for its own user
# namespaces. One lane at a time makes it (several lanes may run side by side).
builder=fundlupe-builder
make_builder() {
  exec 9>/run/lock/fundlupe-builder.lock
  flock 9
  if ! id "$builder" >/dev/null 2>&1; then
    useradd --system --user-group --home-dir /nonexistent --no-create-home \
      --shell /usr/sbin/nologin "$builder"
  fi
  local ids start
  for ids in /etc/subuid /etc/subgid; do
    if ! grep -q "^$builder:" "$ids" 2>/dev/null; then
      # The next 65536 ids after every range given out so far.
      start=$(awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }' \
        "$ids" 2>/dev/null || echo 100000)
      echo "$builder:$start:65536" >>"$ids"
    fi
  done
  flock -u 9
}
as_builder() {
  runuser -u "$builder" -- env HOME="$work/home" "$@"
}

# Not below the checkout: the build user must reach it, and a checkout may sit in a home of
# mode 700 (root's, or any user's since Debian 12). Removed at the end unless KEEP=1.
make_work_dir() {  # name, subdirectory for the build user...
  work=$(mktemp -d "/var/tmp/fundlupe-$1.XXXXXX")
  shift
  chmod 755 "$work"
  trap finish EXIT
  mkdir "$work/home"
  chown "$builder:" "$work/home"
  local directory
  for directory in "$@"; do
    mkdir "$work/$directory"
    chown "$builder:" "$work/$directory"
  done
}
finish() {
  if [ "${KEEP:-}" = 1 ]; then
    echo "=== Kept: $work"
  else
    rm -rf --one-file-system "$work"
  fi
}

failed=0
step() {  # name, command...
  local name=$1 began=$SECONDS
  shift
  echo "=== $lane: $name"
  if "$@"; then
    echo "=== $lane: $name: passed in $((SECONDS - began)) s"
  else
    echo "=== $lane: $name: FAILED after $((SECONDS - began)) s"
    failed=1
    return 1
  fi
}

# The source package of the last commit, exactly as scripts/package makes it for an upload, in
# a clone of its own: the checkout's build-package/ stays as it is.
source_package() {
  [ -z "$(git status --porcelain --untracked-files=all)" ] ||
    echo "(uncommitted changes are not part of the source package: the last commit is tested)"
  git clone -q --no-hardlinks . "$work/checkout"
  "$work/checkout/scripts/package" --source-only >"$work/package.log" 2>&1 || {
    tail -n 30 "$work/package.log"
    return 1
  }
  mkdir "$work/source"
  cp "$work"/checkout/build-package/*.dsc "$work"/checkout/build-package/*.tar.* "$work/source/"
  rm -rf "$work/checkout"
  dsc=$(ls "$work"/source/*.dsc)
}

# Chroot tarballs of the release, one per variant: buildd for building, minbase as a plain test
# bed; chroot_packages are added to each, and chroot_files ("path=file": a file of this machine
# at that path, below the chroot's root) are laid into each. Device nodes are left out: a user
# namespace cannot make them. Where FUNDLUPE_CHROOT_CACHE names a directory (CI gives one to
# the lanes of a run), a tarball of the same release, variant and packages is made there once:
# the first lane that needs it makes it while the others wait, and each lane takes a copy.
chroot_packages=()
chroot_files=()
chroots() {  # variant...
  local variant packages shared
  packages=$(IFS=,; echo "${chroot_packages[*]}")
  for variant in "$@"; do
    if [ -n "${FUNDLUPE_CHROOT_CACHE:-}" ]; then
      shared=$FUNDLUPE_CHROOT_CACHE/$release-$variant${packages:+-${packages//,/-}}.tar
      (
        flock 8
        [ -s "$shared" ] || make_tarball "$variant" "$packages" "$shared"
      ) 8>"$shared.lock" || return 1
      cp "$shared" "$work/$variant.tar"
    else
      make_tarball "$variant" "$packages" "$work/$variant.tar" || return 1
    fi
    add_chroot_files "$work/$variant.tar" || return 1
  done
  chmod 644 "$work"/*.tar
}
make_tarball() {  # variant packages tarball
  local option apt_options=()
  # Kept in the chroot (mmdebstrap writes them to its apt.conf.d), for every apt run in it.
  while read -r option; do
    apt_options+=(--aptopt="$option")
  done < <(release_apt_options "$release" "$mirror")
  # Named only when whole: a lane that waited for it never takes half a tarball.
  release_sources "$release" "$mirror" "$security" |
    mmdebstrap --quiet --variant="$1" --format=tar --skip=output/dev \
      ${2:+--include="$2"} ${apt_options[@]+"${apt_options[@]}"} "$release" "$3.part" - &&
    mv "$3.part" "$3"
}
add_chroot_files() {  # tarball
  [ ${#chroot_files[@]} -gt 0 ] || return 0
  local entry files=() staging
  staging=$(mktemp -d "$work/chroot-files.XXXXXX")
  for entry in "${chroot_files[@]}"; do
    install -D -m 644 "${entry#*=}" "$staging/${entry%%=*}"
    files+=("./${entry%%=*}")
  done
  tar --append --file="$1" --owner=0 --group=0 --numeric-owner -C "$staging" "${files[@]}"
  rm -rf "$staging"
}

# sbuild in its unshare mode, as the build user, in the directory given, from the buildd
# tarball; its log goes to the file given. The .changes names the distribution the changelog
# targets.
sbuild_in() {  # directory log sbuild-option...
  local directory=$1 log=$2 distribution status
  shift 2
  distribution=$(dpkg-parsechangelog -S Distribution)
  (cd "$directory" && as_builder "${sbuild_environment[@]}" sbuild --chroot-mode=unshare \
    --chroot="$work/buildd.tar" --dist="$distribution" --jobs="$(nproc)" --no-run-lintian \
    --no-run-piuparts --no-run-autopkgtest --nolog "$@" "$dsc") >"$log" 2>&1
  status=$?
  grep -E '^(Status|Build-Time|Package-Time):|tests passed|Total Test' "$log"
  if [ $status -ne 0 ]; then
    tail -n 60 "$log"
    # apt's errors say why a build could not begin (a mirror without the packages, say).
    if grep -q '^E: Failed to fetch' "$log"; then
      echo "The mirror did not serve what the build needs; the first of what failed:"
      grep '^E: Failed to fetch' "$log" | head -n 5
    fi
  fi
  return $status
}
# The project's own builds fail on any compiler warning (debian/rules).
sbuild_environment=(DEB_BUILD_OPTIONS=werror)
