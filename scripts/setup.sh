#!/usr/bin/env bash
# Installs the Debian packages Brelo needs to build, test and run.
# Idempotent: installs only what is missing, runs `apt-get update` only then,
# and prints nothing when everything is already present.
set -euo pipefail

# The one list of system packages. Keep it sorted by purpose; docs/architecture.md
# explains why each library is here.
packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang-19 libclang-rt-19-dev
  # storage, compression, crypto, allocator
  libsqlite3-dev libzstd-dev liblzma-dev libbz2-dev libssl-dev libmimalloc-dev
  # formats
  nlohmann-json3-dev libtomlplusplus-dev libyaml-cpp-dev libcmark-gfm-dev libcmark-gfm-extensions-dev
  libgumbo-dev libre2-dev libarchive-dev libpoppler-cpp-dev libpugixml-dev
  # text and unicode
  libicu-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libtree-sitter-dev
  # networking, async, logging
  libcurl4-openssl-dev libboost-dev libboost-system-dev libspdlog-dev libfmt-dev
  # UI
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins
  # fonts (pictures must match on every machine)
  fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${#missing[@]} missing package(s): ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
