#!/usr/bin/env bash
# Quillmere's one entry point for setting up, building, testing and running.
#
#   scripts/dev.sh apt      install every Debian package the project needs
#   scripts/dev.sh test     apt, then build and run all tests (plain, sanitized, packages, Windows under Wine)
#   scripts/dev.sh package  apt, then build the Debian packages into build/package
#   scripts/dev.sh windows  apt, then build the Windows programs, test them under Wine and zip them
#   scripts/dev.sh run      apt, then build the release and start the window
#   scripts/dev.sh cli ARGS apt, then build the release and run quillmere-cli ARGS
#   scripts/dev.sh bench    apt, then build the release and run the benchmarks
#   scripts/dev.sh fuzz [S] apt, then build the fuzz targets and run each for S seconds (see scripts/fuzz.sh)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

# Everything the build, the tests, the window, the fuzzers and the packages
# need, by Debian name.
packages=(
  cmake ninja-build g++ git pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libxml2-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  xvfb xauth x11-utils imagemagick fonts-arphic-uming
  hyperfine time rsync
  clang libclang-rt-14-dev
  scdoc bash-completion desktop-file-utils appstream
  dpkg-dev file lintian
  g++-mingw-w64-x86-64-posix mingw-w64 googletest wine wine64
  icoutils nsis fonts-wqy-microhei fonts-wine
  fortunes-zh opencc
  chromium
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The Windows programs, cross-built with MinGW-w64 and tested under Wine, then
# handed out two ways:
#   build/windows/quillmere-<version>-windows-x64.zip: the window, the console
#     program, a Chinese read-me and the licence (CR LF line ends for Notepad),
#     runnable from any folder;
#   build/windows/quillmere-setup-<version>-x64.exe: the same in an installer
#     (NSIS), which is then installed, used and uninstalled silently under Wine
#     in a Wine prefix of its own (packaging/windows/installer-test.sh).
windows() {
  cmake --workflow --preset windows
  local version home name stage zip setup
  version=$(sed -n 's/^project(Quillmere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  home=$(sed -n 's/.*kMakerAddress\[\] = "\([^"]*\)".*/\1/p' src/platform/maker.h)
  name=quillmere-$version-windows-x64
  stage=build/windows/zip/$name
  zip=build/windows/$name.zip
  setup=build/windows/quillmere-setup-$version-x64.exe
  rm -rf build/windows/zip "$zip" "$setup"
  mkdir -p "$stage"
  x86_64-w64-mingw32-strip -o "$stage/quillmere.exe" build/windows/src/win32/quillmere.exe
  x86_64-w64-mingw32-strip -o "$stage/quillmere-cli.exe" build/windows/src/cli/quillmere-cli.exe
  # A byte-order mark, so that every Notepad reads it as UTF-8.
  { printf '\xEF\xBB\xBF'; sed -e "s|@VERSION@|$version|" -e "s|@HOMEPAGE@|$home|" -e 's/$/\r/' packaging/windows/README.txt; } \
    >"$stage/README.txt"
  sed -e 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
  (cd "$stage/.." && cmake -E tar cf "../$(basename "$zip")" --format=zip "$(basename "$stage")")
  echo "made $zip"

  LC_ALL=C.UTF-8 makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$here/$stage" \
    -DICON="$here/build/windows/src/win32/quillmere.ico" -DOUTFILE="$here/$setup" packaging/windows/quillmere.nsi
  echo "made $setup"
  packaging/windows/installer-test.sh "$setup" "$stage"
  local file
  for file in "$stage/quillmere.exe" "$stage/quillmere-cli.exe" "$setup"; do
    echo "$(basename "$file"): $(stat -c %s "$file") bytes"
  done
}

run_tests() {
  local log
  log=$(mktemp)
  cmake --workflow --preset debug 2>&1 | tee "$log"
  cmake --workflow --preset asan 2>&1 | tee -a "$log"
  # The hardened release, made into both Debian packages, which are then
  # checked with lintian, unpacked and run.
  cmake --workflow --preset package-test 2>&1 | tee -a "$log"
  windows 2>&1 | tee -a "$log"
  local fuzzed=0
  if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh "${QUILL_FUZZ_SECONDS:-30}"
    fuzzed=$(find build/fuzz/fuzz -maxdepth 1 -name '*_fuzz' -type f | wc -l)
  fi
  # One closing line for the whole command: every test case of the four
  # builds and every fuzz target. A failure stopped the script before this point.
  local cases
  cases=$(grep -o 'tests failed out of [0-9]*' "$log" | awk '{ n += $5 } END { print n + 0 }')
  rm -f "$log"
  echo "all: $((cases + fuzzed)) passed, 0 failed"
}

case "${1:-}" in
  apt) install_packages ;;
  test) install_packages; run_tests ;;
  windows) install_packages; windows ;;
  package)
    install_packages
    cmake --workflow --preset package
    ls build/package/*.deb
    ;;
  run)
    install_packages
    cmake --preset release >/dev/null
    cmake --build --preset release --target quillmere
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "no display: the window needs a desktop session (or try: scripts/dev.sh cli --help)" >&2
      exit 1
    fi
    exec build/release/src/window/quillmere
    ;;
  cli)
    install_packages
    cmake --preset release >/dev/null
    cmake --build --preset release --target quillmere-cli >/dev/null
    shift
    exec build/release/src/cli/quillmere-cli "$@"
    ;;
  bench)
    install_packages
    shift
    exec scripts/bench.sh "$@"
    ;;
  fuzz)
    install_packages
    shift
    exec scripts/fuzz.sh "${@:-600}"
    ;;
  *)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 64
    ;;
esac
