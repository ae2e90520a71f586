# shellcheck shell=bash
# Shared by the legs of .ci/run. A leg begins with
#
#   . .ci/lib.sh || exit 1
#   leg_begin TASK "what cannot be installed"
#
# and may then call leg_scratch, on_exit and fail.

# LEG: the leg's name, its file's without .sh (10-native).
LEG=$(basename "$0" .sh)

# apt_install PACKAGE...: installs the packages that are missing. Returns
# non-zero when they cannot be installed (no registry, a full disk, no
# permission).
apt_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -z "${FOLVA_APT_UPDATED:-}" ]; then
    apt-get update -q >/dev/null || return 1
    export FOLVA_APT_UPDATED=1
  fi
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# packages_of TASK: the packages that .ci/packages.txt lists for TASK.
packages_of() {
  awk -v task="$1" '$1 == task { $1 = ""; print }' .ci/packages.txt
}

# need TASK: installs TASK's packages; non-zero when they cannot be.
need() {
  local packages
  packages=$(packages_of "$1")
  if [ -z "$packages" ]; then
    echo "no packages listed for '$1' in .ci/packages.txt" >&2
    return 2
  fi
  # shellcheck disable=SC2086 # one word a package
  apt_install $packages
}

# leg_begin [--required] TASK WHY: the start of every leg. Sets the strict
# mode (a failing command, an unset variable or a failing stage of a pipe
# ends the leg), then installs TASK's packages. When they cannot be
# installed, an optional leg prints "LEG: skipped, WHY" and ends with status
# 0; a required leg (the native one, the project's own test command) prints
# "LEG: FAILED, WHY" and ends with status 1.
leg_begin() {
  local required=
  if [ "${1:-}" = --required ]; then
    required=1
    shift
  fi
  set -euo pipefail
  need "$1" && return 0
  if [ -n "$required" ]; then
    echo "$LEG: FAILED, $2"
    exit 1
  fi
  echo "$LEG: skipped, $2"
  exit 0
}

# fail MESSAGE...: prints "LEG: MESSAGE" and ends the leg with status 1.
fail() {
  echo "$LEG: $*"
  exit 1
}

# lintian_clean DEB [WHAT]: lintian on DEB as Debian's archive runs it, its
# report shown with the informational and pedantic tags; ends the leg with
# status 1 on any error or warning. WHAT (" in NAME", say) ends the line
# printed either way. The report is kept in $scratch.
lintian_clean() {
  local status=0
  lintian --info --display-info --pedantic --fail-on error,warning "$1" >"$scratch/lintian.log" 2>&1 ||
    status=$?
  grep -v '^running with root privileges' "$scratch/lintian.log" || :
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings${2:-}"
  echo "lintian: no error and no warning${2:-}"
}

# on_exit COMMAND: runs COMMAND (a string for eval) when the leg ends,
# however it ends; commands run last-registered first, and a failing one
# neither stops the others nor changes the leg's status.
leg_exit_commands=()
on_exit() {
  leg_exit_commands+=("$1")
  trap leg_run_exit_commands EXIT
}
leg_run_exit_commands() {
  local i
  for ((i = ${#leg_exit_commands[@]} - 1; i >= 0; i--)); do
    eval "${leg_exit_commands[i]}" || true
  done
}

# leg_scratch [PARENT]: makes a scratch directory named after the leg in
# PARENT (TMPDIR, or /tmp, by default), sets scratch to its path and
# removes it when the leg ends.
leg_scratch() {
  # shellcheck disable=SC2034 # read by the leg
  scratch=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/folva-${LEG#[0-9]*-}.XXXXXX")
  # shellcheck disable=SC2016 # expanded when the leg ends
  on_exit 'rm -rf "$scratch"'
}
