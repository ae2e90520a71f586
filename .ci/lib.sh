# Shared by the legs of .ci/run.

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
