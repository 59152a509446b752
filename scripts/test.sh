#!/usr/bin/env bash
# Builds and runs every test: the normal build (core, ui and x11 tests), the
# core tests again under AddressSanitizer/UBSan, and a short run of every
# fuzzer. Prints a summary; exits non-zero when anything failed.
#   scripts/test.sh        (QUENVALE_FUZZ_SECONDS, default 30, per fuzzer)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${QUENVALE_FUZZ_SECONDS:-30}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

summary=()
failed=0
step() {
  local name=$1
  shift
  echo
  echo "==> $name"
  local start=$SECONDS
  if "$@"; then
    summary+=("ok      $name ($((SECONDS - start)) s)")
  else
    summary+=("FAILED  $name ($((SECONDS - start)) s)")
    failed=1
  fi
}

configure() {  # DIR [CMAKE OPTIONS...]: every time, so that a configure that failed is done again
  local dir=$1 generator=()
  shift
  [[ -f $dir/CMakeCache.txt ]] || generator=(-G Ninja)
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
}

run_ctest() {  # DIR LABEL [CTEST OPTIONS...]
  local dir=$1 label=$2
  shift 2
  ctest --test-dir "$dir" -L "^$label\$" --output-on-failure --no-tests=ignore "$@"
}

build_asan() {
  configure build-asan -DQUENVALE_SANITIZE=ON -DQUENVALE_CORE_ONLY=ON -DQUENVALE_X11=OFF -DQUENVALE_WAYLAND=OFF -DQUENVALE_BENCH=OFF &&
    cmake --build build-asan -j"$jobs"
}

build_fuzz() {
  CC=clang CXX=clang++ configure build-fuzz -DQUENVALE_CORE_ONLY=ON -DQUENVALE_FUZZ=ON -DQUENVALE_TESTS=OFF \
    -DQUENVALE_BENCH=OFF -DQUENVALE_X11=OFF -DQUENVALE_WAYLAND=OFF &&
    cmake --build build-fuzz -j"$jobs"
}

run_fuzzer() {  # PROGRAM: a short run on its own corpus, seeded from tests/fuzz/seeds/NAME
  local program=$1 name
  name=$(basename "$program")
  local corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" build-fuzz/artifacts
  local seeds=()
  [[ -d tests/fuzz/seeds/$name ]] && seeds=("tests/fuzz/seeds/$name")
  local log=build-fuzz/$name.log
  "$program" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/"$name"- "$corpus" "${seeds[@]}" >"$log" 2>&1
  local status=$?
  grep -E '^Done [0-9]+ runs' "$log" || true
  if ((status != 0)); then
    tail -n 40 "$log"
    return "$status"
  fi
}

step "setup and build (build/)" bash scripts/setup.sh
step "core tests" run_ctest build core -j"$jobs"
step "ui tests (offscreen)" env QT_QPA_PLATFORM=offscreen ctest --test-dir build -L '^ui$' --output-on-failure \
  --no-tests=ignore -j"$jobs"
step "x11 tests (virtual display)" scripts/with-display.sh ctest --test-dir build -L '^x11$' --output-on-failure \
  --no-tests=ignore
# The backend also has to work where no window manager runs.
if [[ -x build/tests/x11_tests ]]; then
  # Input methods are tried on a desktop as users have it, with its window manager (the step
  # above); here the programs they type into would have to be focused with no one to do it.
  step "x11 backend tests without a window manager" scripts/with-display.sh --no-wm build/tests/x11_tests \
    --gtest_brief=1 --gtest_filter='-*InputMethodTest*:*BambooTest*:InputMethodEndTest.*'
fi
step "wayland tests (headless sway)" scripts/with-sway.sh ctest --test-dir build -L '^wayland$' -E '^Gnome' \
  --output-on-failure --no-tests=ignore
step "wayland tests (headless GNOME)" scripts/with-mutter.sh ctest --test-dir build -L '^wayland$' -R '^Gnome\.' \
  --output-on-failure --no-tests=ignore
step "wayland tests (headless GNOME Shell, Quenvale's extension)" scripts/with-mutter.sh --shell ctest --test-dir build \
  -L '^wayland$' -R '^GnomeShell' --output-on-failure --no-tests=ignore
step "package (.deb into a scratch root, validators)" bash scripts/package.sh --check
step "sanitizer build (build-asan/)" build_asan
if [[ ${summary[-1]} == ok* ]]; then
  step "core tests under ASan/UBSan" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-asan -L '^core$' --output-on-failure \
    --no-tests=ignore -j"$jobs"
fi
step "fuzz build (build-fuzz/)" build_fuzz
if [[ ${summary[-1]} == ok* ]]; then
  for program in build-fuzz/tests/fuzz/fuzz_*; do
    [[ -x $program && -f $program ]] || continue
    step "fuzz $(basename "$program") for ${fuzz_seconds} s" run_fuzzer "$program"
  done
fi

echo
echo "==> summary"
printf '  %s\n' "${summary[@]}"
if ((failed)); then
  echo "SOME STEPS FAILED"
  exit 1
fi
echo "all passed"
