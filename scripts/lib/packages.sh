# need_packages NAME...: installs the Debian packages among NAME that are not
# installed yet. The package lists are refreshed once per run of the
# top-level script; stages it starts see VANTOR_APT_UPDATED and skip that.
need_packages() {
  local missing=() name
  for name in "$@"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$name")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing ${missing[*]}"
  if [ -z "${VANTOR_APT_UPDATED:-}" ]; then
    "${as_root[@]}" apt-get update -q || return 1
    export VANTOR_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What building the programs needs; the tests add GoogleTest and the rest.
# libsndfile reads the recordings `match` is given. emscripten and esbuild build the module and the lab script that the pages inline.
BUILD_PACKAGES=(cmake g++ make pkg-config libfftw3-dev libpng-dev libopusenc-dev libopus-dev libsoxr-dev libsndfile1-dev
  nlohmann-json3-dev emscripten esbuild)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev libssl-dev zlib1g-dev)
