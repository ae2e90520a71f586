# Shared by the legs of .ci/run.

# apt_install PACKAGE...: installs the packages that are missing. Returns
# non-zero when they cannot be installed (no registry, a full disk).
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
