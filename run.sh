#!/usr/bin/env bash
# Builds Mixora and starts it, with the simulated instrument qzr-sim on a pseudo-terminal whose
# port appears in the "Porta" menu. `./run.sh --no-sim` starts Mixora alone (real ports only).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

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
