#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Zotune, and either runs it or runs every test.
#   ./setup.sh run    install what is needed, build, install the VST3, start the standalone program
#   ./setup.sh test   install what is needed, build, run every test
set -euo pipefail

mode="${1:-test}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ZOTUNE_BUILD_DIR:-$here/build}"

packages=(
    g++ cmake ninja-build pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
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
    export CCACHE_SLOPPINESS=time_macros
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

install_packages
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
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
