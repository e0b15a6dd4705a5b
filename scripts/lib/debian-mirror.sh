# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the lanes that make chroots of a Debian release: the mirrors that apt on this
# machine already uses, and whether they answer.

# The mirror of apt's release line with this label: Debian or Debian-Security.
mirror_of() {  # label
  LC_ALL=C apt-cache policy 2>/dev/null | awk -v label="$1" '
    $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z+]+:\/\// { uri = $2 }
    $1 == "release" && index($2, "o=Debian,") && index($2 ",", "l=" label ",") && uri != "" {
      print uri; exit
    }'
}

# Whether a mirror answers at all: without a network a lane has nothing to test.
reachable() {  # uri
  local rest=${1#*://} scheme=${1%%://*} host port
  host=${rest%%/*}
  port=80
  [ "$scheme" = https ] && port=443
  if [[ $host == *:* ]]; then port=${host##*:} host=${host%:*}; fi
  timeout 20 bash -c "exec 3<>/dev/tcp/$host/$port" 2>/dev/null
}

# Whether the release has updates and a security archive: unstable has neither.
release_has_updates() {  # release
  [ "$1" != sid ]
}

# The release's apt sources as a fresh installation has them, one-line style: the release, its
# updates and its security archive, where it has them.
release_sources() {  # release mirror security
  printf 'deb %s %s main\n' "$2" "$1"
  release_has_updates "$1" || return 0
  printf 'deb %s %s-updates main\n' "$2" "$1"
  [ -z "$3" ] || printf 'deb %s %s-security main\n' "$3" "$1"
}

# apt's options for the release's chroots, one per line. A frozen copy of the archive serves
# Release files past their Valid-Until date, which apt refuses; only then is apt told to take
# them (a live mirror renews them every day, and there the check stays).
release_apt_options() {  # release mirror
  local release_file valid_until
  release_file=$(mktemp)
  if /usr/lib/apt/apt-helper -qq download-file "$2/dists/$1/Release" "$release_file" \
    >/dev/null 2>&1; then
    valid_until=$(sed -n 's/^Valid-Until: //p' "$release_file")
    if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
      echo "(the mirror's $1 is past its Valid-Until, $valid_until: apt is told to take it)" >&2
      echo 'Acquire::Check-Valid-Until "false";'
    fi
  fi
  rm -f "$release_file"
}

# Without a network to the mirror a lane can test nothing: it fails and says why, as the lane
# named.
mirror_reachable() {  # lane
  if [ -z "$mirror" ]; then
    echo "=== $1: FAILED, apt on this machine names no Debian mirror."
    return 1
  elif ! reachable "$mirror"; then
    echo "=== $1: FAILED, the Debian mirror $mirror cannot be reached."
    return 1
  fi
}
