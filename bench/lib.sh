# Shared start of the benchmark scripts; sourced from the project root with $root and $build set.

# bench_prepare TOOL...: stops naming a missing tool, then builds the program and the sink and
# sets $velquint and $sink.
bench_prepare() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run VQ_WITH_BENCH_TOOLS=1 scripts/install-deps.sh" >&2; exit 1; }
  done
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target velquint vq_sink >/dev/null
  velquint=$root/$build/velquint
  sink=$root/$build/bench/sink/vq_sink
}
