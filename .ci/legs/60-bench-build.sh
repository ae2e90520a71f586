# Keeps the benchmarks compiling: builds the bench targets (not run here,
# since timings on a CI machine say nothing).
. .ci/lib.sh || exit 1
leg_begin bench "libbenchmark-dev cannot be installed"

cmake -S . -B build-ci-bench -DFOLVA_BENCH=ON -DBUILD_TESTING=OFF
cmake --build build-ci-bench -j "$(nproc)" --target folva folva_bench_format folva_fprintf_baseline folva_bench_scan folva_bench_spawn folva_bench_catalogue folva_bench_replace folva_bench_archive folva_bench_tree_writer
