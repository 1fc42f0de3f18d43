#!/usr/bin/env bash
# The product end to end on this machine: installs what is missing, builds,
# starts the simulated front, the gateway (which loads libtesmora_ctp.so and
# re-serves the front through its proxies) and the sample downstream client,
# prints a readable transcript and stops everything. Exits 0 when the client
# completed every step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh > /dev/null
echo "== building"
cmake --preset release > /dev/null
cmake --build --preset release --target tesmora-simfront tesmora-gateway tesmora-sample-client tesmora_ctp > /dev/null

build=build/release
log=$(mktemp -d)
pids=()
# Stops the programs in the reverse order of their start: the gateway closes
# its adapters while the front is still there to answer.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

start_simfront "$build/sim/tesmora-simfront" "$log/front.log" --tick-ms 200 --seed 7
pids+=("$SIMFRONT_PID")
trade_front=$SIMFRONT_TRADE_PORT; market_front=$SIMFRONT_MARKET_PORT
echo "== simulated front on $trade_front (trade) and $market_front (market data)"
base=$(random_base_port)
trade_proxy=$base; market_proxy=$((base + 1))

echo "== gateway: adapters on the front, proxies on $trade_proxy and $market_proxy"
"$build/apps/tesmora-gateway" --trade-front "tcp://127.0.0.1:$trade_front" --market-front "tcp://127.0.0.1:$market_front" \
  --trade-proxy-port "$trade_proxy" --market-proxy-port "$market_proxy" --cache "$log/" --status 2 \
  --subscribe rb2105 > "$log/gateway.log" 2>&1 &
pids+=($!)
wait_for_port "$trade_proxy"
wait_for_port "$market_proxy"
wait_for_line "$log/gateway.log" "trade Open Success"

echo "== sample client, through the proxies"
status=0
"$build/apps/tesmora-sample-client" --trade-front "tcp://127.0.0.1:$trade_proxy" \
  --market-front "tcp://127.0.0.1:$market_proxy" || status=$?
sleep 2 # one more status line from the gateway
cleanup
trap - EXIT

echo
echo "== gateway transcript"
grep -v '^\*' "$log/gateway.log" || true
echo
echo "== front transcript (first 40 lines)"
head -n 40 "$log/front.log"
echo
if [ "$status" -eq 0 ]; then
  echo "== demo completed"
else
  echo "== demo FAILED (client exit $status)"
fi
exit "$status"
