# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Which GTK the README's commands build fundLupe with: FUNDLUPE_GTK where it is set (2 or 3);
# otherwise GTK 2 where the release has it, and GTK 3 where it has not (Debian after GTK 2's
# removal, and other systems that dropped it). Sourced by the scripts.

# The flavour FUNDLUPE_GTK asks for, or nothing; a word other than 2 or 3 is refused.
gtk_flavour_asked() {
  case "${FUNDLUPE_GTK:-}" in
    2 | 3 | "") echo "${FUNDLUPE_GTK:-}" ;;
    *) echo "FUNDLUPE_GTK must be 2 or 3, not '$FUNDLUPE_GTK'" >&2; return 2 ;;
  esac
}

# Whether dpkg has this package installed.
package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Whether apt could install this package here, with what it depends on.
package_installable() {
  apt-get install -s -qq --no-install-recommends "$1" >/dev/null 2>&1
}

# The flavour to install packages for. The release's package lists decide; where apt has none
# yet (a fresh machine), it is asked to update them first, with the command given.
gtk_flavour_to_install() {
  local asked
  asked=$(gtk_flavour_asked) || return
  if [ -n "$asked" ]; then echo "$asked"; return; fi
  if package_installed libgtk2.0-dev; then
    echo 2
    return
  fi
  if [ -z "$(gtk_install_candidate libgtk2.0-dev)$(gtk_install_candidate libgtk-3-dev)" ]; then
    "$@" >&2
  fi
  if [ -n "$(gtk_install_candidate libgtk2.0-dev)" ]; then echo 2; else echo 3; fi
}

# The version apt would install, or nothing (unknown, or pinned away). apt speaks the user's
# language ("Installationskandidat:" in German), so it is asked in C.
gtk_install_candidate() {
  LC_ALL=C apt-cache policy "$1" 2>/dev/null |
    awk '$1 == "Candidate:" && $2 != "(none)" { print $2 }'
}

# The flavours scripts/test installs packages for: the one above, and GTK 3 beside GTK 2 where
# the release has both, unless a flavour is asked for.
gtk_flavours_to_install_for_tests() {
  local flavour
  flavour=$(gtk_flavour_to_install "$@") || return
  if [ "$flavour" = 2 ] && [ -z "$(gtk_flavour_asked)" ] &&
    [ -n "$(gtk_install_candidate libgtk-3-dev)" ]; then
    echo "2 3"
  else
    echo "$flavour"
  fi
}

# The flavour to build, once the packages are there: GTK 2 where its development files are
# installed, unless GTK 3 is asked for.
gtk_flavour_to_build() {
  local asked
  asked=$(gtk_flavour_asked) || return
  if [ -n "$asked" ]; then echo "$asked"; return; fi
  if pkg-config --exists gtk+-2.0 2>/dev/null; then echo 2; else echo 3; fi
}

# The flavour scripts/test builds besides the one above, or nothing: GTK 3 where GTK 2's and
# GTK 3's development files are both installed, unless a flavour is asked for.
gtk_other_flavour_to_build() {
  local asked
  asked=$(gtk_flavour_asked) || return
  [ -z "$asked" ] || return 0
  if pkg-config --exists gtk+-2.0 2>/dev/null && pkg-config --exists gtk+-3.0 2>/dev/null; then
    echo 3
  fi
}

# apt's preferences on a system after GTK 2's removal: no package of gtk+2.0 has a candidate.
gtk2_removed_preferences() {
  printf 'Package: src:gtk+2.0\nPin: version *\nPin-Priority: -1\n'
}
