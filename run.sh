#!/usr/bin/env bash
# Builds Panelwright and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
pw_ensure_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_BUILD_UI=ON -DPW_SANITIZE=OFF
cmake --build build -j "$(nproc)" --target panelwright
exec ./build/ui/panelwright "$@"
