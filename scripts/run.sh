#!/usr/bin/env bash
# Installs what is missing, builds Brelo and starts it.
# The data folder is $BRELO_DATA_DIR, or the user's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
source scripts/env.sh
unset QT_QPA_PLATFORM   # a real window
build=${BRELO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$BRELO_JOBS"
app="$build/apps/brelo-desktop/brelo-desktop"
if [ ! -x "$app" ]; then
  echo "Brelo's libraries are built; the desktop application is not written yet, so there is nothing to start."
  exit 0
fi
exec "$app" "$@"
