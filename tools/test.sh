#!/usr/bin/env bash
# Installs what the project needs, builds the product with clang's
# thread-safety analysis, configures with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds with all cores and runs every test; runs
# the memory-after-close test without sanitizers; then builds the tests that
# cross threads with ThreadSanitizer and runs them.
# Warnings are errors in every build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_TEST_BUILD:-$here/build-test}
tsan=${VELORAN_TSAN_BUILD:-$here/build-tsan}

bash "$here/tools/setup-deps.sh"
# The viewer's folders include downward only.
bash "$here/tools/check-layers.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The tests set these themselves (veloran_add_test); here for anything else
# this script runs under the sanitizers.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/testsupport/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$here/testsupport/tsan.supp:second_deadlock_stack=1:die_after_fork=0}

# Clang with its thread-safety analysis: a field read or written without the
# lock it is GUARDED_BY, or a function that REQUIRES a lock called without it,
# fails the build. The product only (libraries, viewer, setup), unoptimised
# and without debug information: the builds below run the tests.
clang_build=${VELORAN_CLANG_BUILD:-$here/build-clang}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 "${launcher[@]}" \
  -DVELORAN_TESTS=OFF -DVELORAN_THREAD_SAFETY=ON -DVELORAN_WERROR=ON
cmake --build "$clang_build" -j"$(nproc)"

# The default generator on a fresh folder: every custom command and code
# generator must run there as well as under Ninja, whose ordering hides faults.
plain=${build}-make
rm -rf "$plain"
cmake -S "$here" -B "$plain" -DVELORAN_TESTS=OFF >/dev/null
cmake --build "$plain" --target generated_files -j"$(nproc)"
rm -rf "$plain"

# Line tables only in the sanitizer builds: their reports keep file and line,
# and the build folders stay a third of the size (a CI disk is not large).
lines_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORAN_SANITIZE=ON -DVELORAN_WERROR=ON \
  "${lines_only[@]}"
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j"$(nproc)")

# Memory that closed documents give back to the system: the sanitizers' own
# allocator keeps freed memory (the test measures the heap in use there), so
# the resident size is measured once more in a build without them.
release=${VELORAN_RELEASE_BUILD:-$here/build-release}
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORAN_WERROR=ON "${launcher[@]}"
cmake --build "$release" -j"$(nproc)" --target viewer_frames_FramesTest
"$release/bin/viewer_frames_FramesTest" --gtest_filter=Frames.ClosingAllDocumentsGivesTheirMemoryBack

# ThreadSanitizer: a test fails on a report (exit status 66); a report that a
# program the test started printed fails the stage as well.
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORAN_TSAN=ON -DVELORAN_WERROR=ON \
  "${lines_only[@]}"
cmake --build "$tsan" -j"$(nproc)"
cd "$tsan"
ctest --output-on-failure -j"$(nproc)"
if grep -q "WARNING: ThreadSanitizer" Testing/Temporary/LastTest.log; then
  grep -B2 -A30 "WARNING: ThreadSanitizer" Testing/Temporary/LastTest.log >&2
  echo "test: ThreadSanitizer reported a race" >&2
  exit 1
fi
