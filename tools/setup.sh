# Shared by run.sh and test.sh (sourced, not run): Debian packages, CMake
# configuration and build of the tree in XAL_BUILD_DIR (default build/).

XAL_PACKAGES=(build-essential cmake ninja-build libgtest-dev googletest libbenchmark-dev
  libopenblas-dev liblapacke-dev python3-numpy python3-mpmath libint2-dev libeigen3-dev libboost-dev libxc-dev libfftw3-dev ccache openbabel
  libgtk-3-dev libepoxy-dev libglu1-mesa-dev freeglut3-dev libjpeg62-turbo-dev libegl-dev
  libgl1-mesa-dri xvfb xauth xdotool fonts-dejavu-core)
XAL_SRC_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
XAL_BUILD_DIR="${XAL_BUILD_DIR:-$XAL_SRC_DIR/build}"

# Installs the packages that dpkg-query does not report installed; as root
# directly, otherwise through sudo. Never prompts.
xal_install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: dpkg-query not found; this script expects Debian 12" >&2
    return 1
  fi
  local missing=() p
  for p in "${XAL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages (${missing[*]}) and neither root nor sudo" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -y -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures a Release build with Ninja once; later builds re-run CMake by
# themselves when a CMakeLists.txt changes.
xal_configure() {
  if [[ -f "$XAL_BUILD_DIR/build.ninja" ]] &&
     grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$XAL_BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    return 0
  fi
  cmake -S "$XAL_SRC_DIR" -B "$XAL_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    $(xal_launcher) "$@"
}

# The compiler cache, when installed: the sanitizer build then takes the test
# objects of the plain build from it.
xal_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}

# xal_build [targets...]: builds with all cores.
xal_build() {
  ninja -C "$XAL_BUILD_DIR" -j "$(nproc)" "$@"
}
