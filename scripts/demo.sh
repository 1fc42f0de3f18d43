#!/usr/bin/env bash
# The product end to end on this machine: installs what is missing, builds,
# starts the simulated front, a NATS server, the gateway (which loads
# libtesmora_ctp.so, re-serves the front through its proxies and publishes on
# NATS), a second gateway chained on the first one's proxies, the sample
# downstream client trading through the second, and tesmora-nats-tail reading
# ticks from NATS; prints a readable transcript and stops everything. Exits 0
# when the client completed every step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh > /dev/null
echo "== building"
cmake --preset release > /dev/null
cmake --build --preset release --target tesmora-simfront tesmora-gateway tesmora-sample-client tesmora-nats-tail \
  tesmora_ctp > /dev/null

build=build/release
log=$(mktemp -d)
pids=()
# Stops the programs in the reverse order of their start: the gateway closes
# its adapters while the front is still there to answer.
cleanup() {
  stop_started
}
trap cleanup EXIT

start_simfront "$build/sim/tesmora-simfront" "$log/front.log" --tick-ms 200 --seed 7
pids+=("$SIMFRONT_PID")
trade_front=$SIMFRONT_TRADE_PORT; market_front=$SIMFRONT_MARKET_PORT
echo "== simulated front on $trade_front (trade) and $market_front (market data)"
base=$(random_base_port)
trade_proxy=$base; market_proxy=$((base + 1))
chained_trade_proxy=$((base + 2)); chained_market_proxy=$((base + 3))
nats_port=$((base + 4))
nats="nats://127.0.0.1:$nats_port"

echo "== NATS server on $nats_port, with JetStream"
nats-server -a 127.0.0.1 -p "$nats_port" -js -sd "$log/jetstream" > "$log/nats.log" 2>&1 &
pids+=($!)
wait_for_port "$nats_port"

# Only the firm's programs get in: the first gateway checks logins against a
# users file, in which the chained gateway's user has its password hashed.
echo "1001:$(mkpasswd -m sha-512 123456):9999:1001" > "$log/users"
echo "== gateway: adapters on the front, proxies on $trade_proxy and $market_proxy for the users of its users file, publishing on NATS"
"$build/apps/tesmora-gateway" --trade-front "tcp://127.0.0.1:$trade_front" --market-front "tcp://127.0.0.1:$market_front" \
  --trade-proxy-port "$trade_proxy" --market-proxy-port "$market_proxy" --cache "$log/" --status 2 \
  --proxy-users "$log/users" --subscribe rb2105 --nats "$nats" --nats-stream TICKS > "$log/gateway.log" 2>&1 &
pids+=($!)
wait_for_port "$trade_proxy"
wait_for_port "$market_proxy"
wait_for_line "$log/gateway.log" "trade Open Success"

# Another machine would reach the first gateway's proxies over the network:
# its adapters take them for a front. The first gateway hands the front's texts
# on in GBK, as a front sends them, and each gateway shows them in UTF-8.
echo "== chained gateway: adapters on the first gateway's proxies, proxies on $chained_trade_proxy and $chained_market_proxy"
mkdir -p "$log/chained"
"$build/apps/tesmora-gateway" --trade-front "tcp://127.0.0.1:$trade_proxy" --market-front "tcp://127.0.0.1:$market_proxy" \
  --trade-proxy-port "$chained_trade_proxy" --market-proxy-port "$chained_market_proxy" --cache "$log/chained/" \
  --status 2 > "$log/chained.log" 2>&1 &
pids+=($!)
wait_for_port "$chained_trade_proxy"
wait_for_port "$chained_market_proxy"
wait_for_line "$log/chained.log" "trade Open Success"

echo "== NATS: ticks as any program on any machine reads them"
"$build/apps/tesmora-nats-tail" --server "$nats" --count 3 --idle 10 'tesmora.tick.>' > "$log/tail.log" 2> /dev/null || true

echo "== sample client, through the chained gateway"
status=0
"$build/apps/tesmora-sample-client" --trade-front "tcp://127.0.0.1:$chained_trade_proxy" \
  --market-front "tcp://127.0.0.1:$chained_market_proxy" || status=$?
sleep 2 # one more status line from the gateways
cleanup
trap - EXIT

echo
echo "== gateway transcript"
grep -v '^\*' "$log/gateway.log" || true
echo
echo "== chained gateway transcript"
grep -v '^\*' "$log/chained.log" || true
echo
echo "== tesmora-nats-tail (payloads cut at 160 characters)"
cut -c1-160 "$log/tail.log"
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
