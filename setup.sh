#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Zotune, and either runs it or runs every test.
#   ./setup.sh run    install what is needed, build, install the VST3, start the standalone program
#   ./setup.sh test   install what is needed, build, run every test
#   ./setup.sh sanitize  build the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
#                        in build-sanitize/ and run them, with a longer mutation run of the
#                        readers of outside input (CI runs it after "test")
#   ./setup.sh tsan   build the unit tests with ThreadSanitizer in build-tsan/ and run them
set -euo pipefail

mode="${1:-test}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ZOTUNE_BUILD_DIR:-$here/build}"

packages=(
    g++ cmake ninja-build pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev libexpat1-dev
    xvfb xauth x11-utils xdotool
)

install_packages() {
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build_all() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" --parallel "$(nproc)"
}

# With no window manager, the X atoms a window needs don't exist and the first window
# ends the process; made once, they last as long as the server (-noreset).
x_atoms='for a in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do xprop -root -f _ZOTUNE_TMP 32a -set _ZOTUNE_TMP "$a"; done; xprop -root -remove _ZOTUNE_TMP; exec "$@"'

with_display() {
    # Tests that show windows need an X server; CI has none.
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c "$x_atoms" with-x-atoms "$@"
    else
        "$@"
    fi
}

# Builds the unit tests (zotune_tests) with the sanitizer flags given, in a folder of
# their own, and runs them under the display. Left out: the allocation-counting tests
# (they replace the process's allocator, which the sanitizers replace themselves), the
# VST3 hosting test and the standalone-program tests (they need the VST3 bundle and the
# program, whose framework wrappers and VST3 SDK would be compiled once more; the code
# they reach is the processor and the holder the unit tests drive directly), and the
# library-unloading test (a host program that loads a library built from the engine and
# the compiled framework; the unit tests drive the same output sender directly). No
# benchmarks, no contact sheet, and no second run of the whole suite in one process
# (the normal build's run catches order dependence; here it would repeat the long
# mutation run).
run_sanitized_tests() {
    local folder="$1" flags="$2"
    # -O1 keeps the build and the run short; -g1 gives file and line in every report.
    cmake -S "$here" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DZOTUNE_BUILD_BENCHMARKS=OFF -DZOTUNE_BUILD_PROGRAM_TESTS=OFF -DZOTUNE_BUILD_CONTACT_SHEET=OFF \
        -DZOTUNE_WHOLE_SUITE_TEST=OFF \
        -DZOTUNE_TEST_TIMEOUT=600
    cmake --build "$folder" --parallel "$(nproc)" --target zotune_tests
    cd "$folder"
    with_display ctest --output-on-failure --parallel "$(nproc)"
}

install_packages

case "$mode" in
    sanitize)
        # Any memory error, leak or undefined behaviour ends the test it happens in, and fails it.
        export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        # The mutation run feeds this many mutated inputs to each reader of outside input.
        export ZOTUNE_MUTATION_INPUTS="${ZOTUNE_MUTATION_INPUTS:-3000}"
        run_sanitized_tests "${ZOTUNE_SANITIZE_BUILD_DIR:-$here/build-sanitize}" \
            "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
        exit
        ;;
    tsan)
        # Any data race or lock-order inversion fails the test it happens in. The
        # suppressions cover only reports proven to be false, in third-party code.
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp"
        run_sanitized_tests "${ZOTUNE_TSAN_BUILD_DIR:-$here/build-tsan}" "-fsanitize=thread"
        exit
        ;;
esac

build_all

case "$mode" in
    test)
        cd "$build"
        with_display ctest --output-on-failure --parallel "$(nproc)"
        ;;
    run)
        if [ -d "$build/Zotune_artefacts/Release/VST3/Zotune.vst3" ]; then
            mkdir -p "$HOME/.vst3"
            rm -rf "$HOME/.vst3/Zotune.vst3"
            cp -r "$build/Zotune_artefacts/Release/VST3/Zotune.vst3" "$HOME/.vst3/"
        fi
        app="$build/Zotune_artefacts/Release/Standalone/Zotune"
        if [ -x "$app" ]; then
            exec "$app"
        else
            echo "Built. The standalone program is not part of this build yet."
        fi
        ;;
    *)
        echo "usage: $0 run|test|sanitize|tsan" >&2
        exit 2
        ;;
esac
