#!/usr/bin/env bash
# Renders the four windows, filled with a realistic request, to PNG files in docs/.
# Uses Qt's offscreen platform, so no display is needed. Build directory: $1 or build-gui.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-gui}"
cmake -S . -B "$build" -DVQ_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vq_render_windows
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/tests/gui/vq_render_windows" docs
