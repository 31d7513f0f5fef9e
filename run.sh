#!/usr/bin/env bash
# Builds Mixora and starts it, with the simulated instrument qzr-sim on a pseudo-terminal whose
# port appears in the "Porta" menu. `./run.sh --no-sim` starts Mixora alone (real ports only).
# It builds only these two programs; ./test.sh builds the rest (tests, benchmarks, mixora-cli).
set -euo pipefail
cd "$(dirname "$0")"
echo "Checking packages…"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -x build/mixora ]; then echo "Building Mixora…"; else echo "Building Mixora (the first build takes a few minutes)…"; fi
# On a terminal, cmake's percentage on one line; the whole output is kept in build/build.log and
# shown when the build fails.
build=(cmake --build build -j"$(nproc)" --target mixora qzr-sim)
if [ -t 1 ]; then
    "${build[@]}" >build/build.log 2>&1 </dev/null &
    build_pid=$!
    while kill -0 "$build_pid" 2>/dev/null; do
        line=$(grep -o '^\[ *[0-9]*%\] .*' build/build.log | tail -1 || true)
        printf '\r\033[K%s' "${line:0:$(( $(tput cols 2>/dev/null || echo 80) - 1 ))}"
        sleep 0.5
    done
    printf '\r\033[K'
    if ! wait "$build_pid"; then
        grep -v '^\[ *[0-9]*%\]' build/build.log | tail -40 >&2
        echo "The build failed; its whole output is in build/build.log." >&2
        exit 1
    fi
else
    "${build[@]}"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Mixora is a desktop program and there is no display here." >&2
    echo "Run it on a virtual display instead:  xvfb-run -a ./run.sh" >&2
    exit 1
fi

sim_pid=""
if [ "${1:-}" != "--no-sim" ] && [ -x build/qzr-sim ]; then
    link="$PWD/build/ttyQZR"
    rm -f "$link"
    build/qzr-sim --link "$link" >build/qzr-sim.log 2>&1 &
    sim_pid=$!
    for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
    export MIXORA_PORTS="$link${MIXORA_PORTS:+:$MIXORA_PORTS}"
    echo "qzr-sim is the instrument on $link (in the Porta menu; a first start connects to it)"
fi
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT
build/mixora &
mixora_pid=$!
# A Ctrl-C or logout reaches Mixora as a close request; wait until it has saved and ended.
trap 'kill -TERM "$mixora_pid" 2>/dev/null' TERM INT
while kill -0 "$mixora_pid" 2>/dev/null; do wait "$mixora_pid" || true; done
