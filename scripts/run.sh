#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs Velquint's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
echo "Velquint is built as build/velquint. The demonstration send run is not built yet."
