#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds, and runs every
# test: the normal build, its cpack package and the Debian source package
# (lintian, reproducibility, hardening), the web page in headless Chromium,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, each
# fuzz target for a bounded time, the run command of the README as on a
# machine without the test packages, and the Windows program cross-built
# with its in-process tests, run under wine.
# Every build here asks for its parts explicitly (a missing package is an
# error) and turns warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."

# A UTF-8 locale for every stage, whatever the caller's, or none: the tests write Cyrillic, wine maps Cyrillic
# file names through it, and where a test compares a system message it is the C locale's English one.
export LC_ALL=C.UTF-8
unset LANGUAGE

packages=(cmake ninja-build g++ pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev libbenchmark-dev libncurses-dev ncurses-term
  build-essential debhelper dpkg-dev file lintian man-db locales screen g++-mingw-w64-x86-64 googletest wine wine64
  python3 python3-html5lib python3-openpyxl libxlsxwriter-dev emscripten fonts-dejavu-core libxml2-utils poppler-utils mawk)
# Everything is installed without its recommendations (wine's are for graphics, sound and fonts; dpkg-dev's for
# signing and fakeroot, which these builds do not use) but the browser, whose fonts and GL drivers are what the
# page tests were tried with.
with_recommendations=(chromium)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=() missing_with_recommendations=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
for package in "${with_recommendations[@]}"; do
  installed "$package" || missing_with_recommendations+=("$package")
done
# npm for the web page's packages: Debian's, unless a node that brings its own is installed.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]} + ${#missing_with_recommendations[@]})); then
  all_missing="${missing[*]} ${missing_with_recommendations[*]}"
  if [ "$(id -u)" = 0 ]; then
    echo "installing: $all_missing"
    apt-get update -qq
    if ((${#missing[@]})); then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
    if ((${#missing_with_recommendations[@]})); then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing_with_recommendations[@]}" >/dev/null
    fi
  else
    echo "missing packages: $all_missing; install them as root with: apt-get install --no-install-recommends" \
      "${missing[*]} && apt-get install ${missing_with_recommendations[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}
version=$(sed -n 's/^project(debit-credit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "== build and test"
cmake -S . -B build -G Ninja -DDEBIT_CREDIT_TESTS=ON -DDEBIT_CREDIT_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

# The program is hardened as Debian builds its packages: position-independent, relocations read-only and bound
# at start-up, the stack protector and fortified calls in use.
check_hardening() {
  local program=$1 headers dynamic
  headers=$(readelf -hlW "$program")
  dynamic=$(readelf -dW --dyn-syms "$program")
  if ! grep -q 'Type: *DYN' <<<"$headers" || ! grep -q GNU_RELRO <<<"$headers" \
    || ! grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || ! grep -q '__stack_chk_fail' <<<"$dynamic" \
    || ! grep -q '__[a-z]*_chk@' <<<"$dynamic"; then
    echo "$program is not hardened (PIE, RELRO, BIND_NOW, stack protector, fortified calls):" >&2
    grep -E 'Type:|RELRO|FLAGS|_chk' <<<"$headers$dynamic" >&2
    exit 1
  fi
  echo "hardened: $program"
}

echo "== the cpack package: built twice and the same, checked with lintian, unpacked and run"
(cd build && cpack -G DEB >/dev/null)
deb=build/debit-credit_${version}_$(dpkg --print-architecture)-cpack.deb
mv "$deb" "$deb.first"
(cd build && cpack -G DEB >/dev/null)
if ! cmp "$deb.first" "$deb"; then
  echo "two cpack runs made different packages" >&2
  exit 1
fi
rm "$deb.first"
lintian --pedantic --fail-on error,warning "$deb"
dpkg-deb -f "$deb" Depends | grep -q 'libc6'
# A program with --xlsx needs libxlsxwriter's shared library.
if ./build/debit-credit --help | grep -q -- --xlsx; then dpkg-deb -f "$deb" Depends | grep -q 'libxlsxwriter'; fi
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
printed=$("$unpacked"/usr/bin/debit-credit --version | head -n 1)
if [ "$printed" != "debit-credit $version" ]; then
  echo "the packaged program printed '$printed', not 'debit-credit $version'" >&2
  exit 1
fi
check_hardening "$unpacked"/usr/bin/debit-credit
test -s "$unpacked"/usr/share/doc/debit-credit/copyright
gzip -t "$unpacked"/usr/share/doc/debit-credit/changelog.gz
# The manual page, in a UTF-8 locale and in one without Cyrillic letters: no
# warnings, the version in its footer, the labels spelled either way.
page="$unpacked"/usr/share/man/man1/debit-credit.1.gz
for check in "C.UTF-8:Debet (Дебет) for debit" "C:Debet (Debet) for debit"; do
  locale=${check%%:*} label=${check#*:}
  text=$(LC_ALL=$locale MANWIDTH=80 man -l "$page" 2>&1 | tr -s ' ')  # justified lines: one blank between words
  if ! grep -q "^debit-credit $version " <<<"$text" || ! grep -qF "$label" <<<"$text" \
    || grep -q 'warning:' <<<"$text"; then
    echo "the manual page in the $locale locale:" >&2
    echo "$text" >&2
    exit 1
  fi
done
rm -rf "$unpacked"
echo "package: $deb, $(stat -c %s "$deb") bytes, $printed"

echo "== the Debian source package: dpkg-buildpackage in a copy of the tree, with the quick tests and with nocheck"
debian_build=$(mktemp -d)
# The tracked files and the new ones not ignored, as they are in the working tree.
mkdir "$debian_build"/with-tests "$debian_build"/nocheck
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then printf '%s\0' "$file"; fi
done | (mkdir "$debian_build"/with-tests/debit-credit && tar -c --null -T - | tar -x -C "$debian_build"/with-tests/debit-credit)
cp -a "$debian_build"/with-tests/debit-credit "$debian_build"/nocheck/
log=$debian_build/build.log
if ! (cd "$debian_build"/with-tests/debit-credit && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc >"$log" 2>&1); then
  tail -n 60 "$log" >&2
  echo "dpkg-buildpackage failed" >&2
  exit 1
fi
# Every quick test ran (none found would say so instead).
grep '^100% tests passed' "$log"
if ! (cd "$debian_build"/nocheck/debit-credit \
  && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc -b >"$log" 2>&1); then
  tail -n 60 "$log" >&2
  echo "dpkg-buildpackage with nocheck failed" >&2
  exit 1
fi
if grep -q 'tests passed' "$log"; then
  echo "the nocheck build ran tests" >&2
  exit 1
fi
changes=$debian_build/with-tests/debit-credit_${version}_$(dpkg --print-architecture).changes
lintian --pedantic --fail-on error,warning "$changes"
deb=$debian_build/with-tests/debit-credit_${version}_$(dpkg --print-architecture).deb
# The same package with or without the tests built.
cmp "$deb" "$debian_build"/nocheck/"$(basename "$deb")"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
check_hardening "$unpacked"/usr/bin/debit-credit
printed=$("$unpacked"/usr/bin/debit-credit --version | head -n 1)
if [ "$printed" != "debit-credit $version" ]; then
  echo "the Debian package's program printed '$printed', not 'debit-credit $version'" >&2
  exit 1
fi
echo "Debian package: $(basename "$deb"), $(stat -c %s "$deb") bytes; source $(stat -c %s "$debian_build"/with-tests/debit-credit_"$version".tar.xz) bytes"
rm -rf "$unpacked" "$debian_build"

echo "== the static program: linked statically, stripped, and the terminal tests run against it"
# Given an address for fault reports, which the other builds are not, so that --help's and the manual's line is tested.
cmake -S . -B build-static -G Ninja -DDEBIT_CREDIT_STATIC=ON -DDEBIT_CREDIT_TESTS=ON -DDEBIT_CREDIT_BENCH=OFF \
  -DDEBIT_CREDIT_BUG_REPORTS=https://lab.example.net/debit-credit/issues -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-static
if readelf -lW build-static/debit-credit | grep -q INTERP || readelf -SW build-static/debit-credit | grep -q symtab; then
  echo "build-static/debit-credit is not static and stripped" >&2
  exit 1
fi
ctest --test-dir build-static --output-on-failure -j "$jobs" -LE slow
echo "static program: $(stat -c %s build-static/debit-credit) bytes"

echo "== the web page: built with Emscripten, tested in headless Chromium"
# The system libraries Emscripten builds on first use go to its cache: its own folder where that is writable.
[ -w /usr/share/emscripten/cache ] || export EM_CACHE="$PWD/build-web-cache"
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-web
(cd tests/browser && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
  timeout 600 node tests/browser/scorm_test.mjs
DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
  timeout 600 node tests/browser/page_test.mjs
DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
  timeout 600 node tests/browser/a11y_test.mjs
echo "page: build-web/debit-credit.html, $(stat -c %s build-web/debit-credit.html) bytes"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDEBIT_CREDIT_SANITIZE=ON \
  -DDEBIT_CREDIT_TESTS=ON -DDEBIT_CREDIT_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzz each target for ${fuzz_seconds} s"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDEBIT_CREDIT_FUZZ=ON \
  -DDEBIT_CREDIT_TESTS=OFF -DDEBIT_CREDIT_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-fuzz
for target in key_decoder_fuzz console_fuzz report_fuzz; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  cp fuzz/corpus/"${target%_fuzz}"/* "$corpus"/
  status=0
  ./build-fuzz/fuzz/"$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|broken promise|==[0-9]+==|SUMMARY)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz target $target failed" >&2
    exit 1
  fi
  rm -rf "$corpus" "$log"
done
echo "fuzzing: 3 passed, 0 failed"

echo "== the run command on a bare machine: test and benchmark packages hidden"
rm -rf build-bare
log=$(mktemp)
cmake -S . -B build-bare -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/bare-machine.cmake" >"$log"
grep -x -- '-- Left out the tests (.*) and the frame benchmark (.*); the program is built without them' "$log"
# That line and nothing else of the project's own (CMake's own lines aside): notes for packagers wait until asked.
own=$(grep -v -e '^-- The CXX compiler' -e '^-- Detecting CXX' -e '^-- Check for working CXX' -e '^-- Configuring done' \
  -e '^-- Generating done' -e '^-- Build files have been written' "$log")
if [ "$(grep -c . <<<"$own")" != 1 ]; then
  echo "configuring a bare machine printed more than the Left out line:" >&2
  echo "$own" >&2
  exit 1
fi
cmake --build build-bare >/dev/null
printed=$(./build-bare/debit-credit --version | head -n 1)
if [ "$printed" != "debit-credit $version" ]; then
  echo "--version printed '$printed', not 'debit-credit $version'" >&2
  exit 1
fi
if [ -e build-bare/tests ] || [ -e build-bare/bench ]; then
  echo "the bare-machine build has tests or a benchmark" >&2
  exit 1
fi
# Asked for explicitly, tests without their packages are an error.
if cmake -S . -B build-bare-tests -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/bare-machine.cmake" \
  -DDEBIT_CREDIT_TESTS=ON >"$log" 2>&1; then
  echo "-DDEBIT_CREDIT_TESTS=ON configured without GoogleTest" >&2
  exit 1
fi
grep -q 'GTest' "$log"
rm -rf build-bare-tests "$log"
echo "bare machine: $printed"

echo "== cross-build for Windows; its tests and the program under wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDEBIT_CREDIT_TESTS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-windows
# Nothing but Windows' own libraries, and none that brings user32 or gdi32 into the process (SHELL32 does):
# with those loaded the system no longer calls the control handler for a logoff or a shutdown.
dlls=$(x86_64-w64-mingw32-objdump -p build-windows/debit-credit.exe | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
echo "debit-credit.exe imports: $dlls"
for dll in $dlls; do
  case "${dll,,}" in
    advapi32.dll | kernel32.dll | msvcrt.dll) ;;
    user32.dll | gdi32.dll | shell32.dll)
      echo "debit-credit.exe imports $dll: logoff and shutdown would not reach its handler" >&2; exit 1 ;;
    *) echo "debit-credit.exe needs $dll, which Windows does not bring" >&2; exit 1 ;;
  esac
done
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(echo "$PWD"/build-windows/debit-credit-*-windows-x86_64.zip)
cmake -E tar tf "$zip"
# The Russian note and the instructor's start file, each with Windows' line ends (a batch file without them
# misreads its lines), the note with the byte-order mark Notepad needs and the batch file without one.
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$zip")
for name in ПРОЧТИ.txt для-преподавателя.cmd; do
  file=$(echo "$unpacked"/debit-credit-*/"$name")
  [ -f "$file" ] || { echo "the ZIP has no $name" >&2; exit 1; }
  if LC_ALL=C grep -q -v $'\r$' "$file" || [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    echo "$name in the ZIP has a line without CR LF" >&2; exit 1
  fi
done
[ "$(head -c 3 "$unpacked"/debit-credit-*/ПРОЧТИ.txt | od -An -tx1 | tr -d ' ')" = efbbbf ] \
  || { echo "ПРОЧТИ.txt in the ZIP does not start with a byte-order mark" >&2; exit 1; }
[ "$(head -c 1 "$unpacked"/debit-credit-*/для-преподавателя.cmd)" = @ ] \
  || { echo "для-преподавателя.cmd in the ZIP does not start with @echo off" >&2; exit 1; }
rm -rf "$unpacked"

# A prefix of its own, never the user's; every wine step is bounded in time.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
end_wine() {
  WINEPREFIX=$WINEPREFIX timeout 20 wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap end_wine EXIT
timeout 600 ctest --test-dir build-windows --output-on-failure --timeout 300
timeout 600 ./build/tests/wine_smoke_tests "$wine" build-windows/debit-credit.exe build-windows/tests/hold_file.exe \
  build-windows/windows/для-преподавателя.cmd
