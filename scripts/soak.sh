#!/usr/bin/env bash
# A long mixed load against the gateway, to find what only time shows: leaks
# of memory, descriptors or threads, and stalls. Runs the simulated front with
# fast ticks (restarted every minute), the gateway on it, and against the
# gateway's proxies:
#   - downstream programs that come and go, each logging in, subscribing,
#     inserting and cancelling an order and querying (the sample client);
#   - malformed input: random bytes on fresh connections to both proxies;
#   - a market-data reader that falls behind on purpose.
# Every minute it prints the gateway's resident memory, open descriptors and
# threads beside what the load did. Not part of CI.
#
# Usage: scripts/soak.sh MINUTES
set -euo pipefail
minutes="${1:?usage: scripts/soak.sh MINUTES}"
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "MINUTES must be a positive whole number" >&2; exit 2; }
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh > /dev/null
cmake --preset release > /dev/null
cmake --build --preset release --target tesmora-simfront tesmora-gateway tesmora-sample-client tesmora_ctp \
  soak_slowreader > /dev/null

build=build/release
log=$(mktemp -d)
base=$(random_base_port)
trade_front=$base market_front=$((base + 1)) trade_proxy=$((base + 2)) market_proxy=$((base + 3))
seconds=$((minutes * 60))
deadline=$(($(date +%s) + seconds))
pids=()

cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  kill -TERM "$(cat "$log/front.pid" 2>/dev/null)" 2>/dev/null || true
}
trap cleanup EXIT

start_front() {
  "$build/sim/tesmora-simfront" --trade-port "$trade_front" --market-port "$market_front" --tick-ms 5 \
    --seed 11 >> "$log/front.log" 2>&1 &
  front_pid=$!
  echo "$front_pid" > "$log/front.pid"
  wait_for_port "$trade_front" > /dev/null
}

running() { [ "$(date +%s)" -lt "$deadline" ]; }

start_front
"$build/apps/tesmora-gateway" --trade-front "tcp://127.0.0.1:$trade_front" \
  --market-front "tcp://127.0.0.1:$market_front" --trade-proxy-port "$trade_proxy" \
  --market-proxy-port "$market_proxy" --cache "$log/" --status 0 \
  --subscribe rb2105 --subscribe cu2106 --subscribe m2109 > "$log/gateway.log" 2>&1 &
gateway=$!
pids+=("$gateway")
wait_for_port "$trade_proxy" > /dev/null
wait_for_port "$market_proxy" > /dev/null
wait_for_line "$log/gateway.log" "trade Open Success" > /dev/null

# The front goes away for a few seconds every minute.
(
  while running; do
    sleep 60
    running || break
    kill -TERM "$(cat "$log/front.pid")" 2>/dev/null || true
    sleep 3
    start_front
    echo restart >> "$log/restarts"
  done
) &
pids+=($!)

# Programs that come and go.
for n in 1 2 3; do
  (
    while running; do
      if "$build/apps/tesmora-sample-client" --trade-front "tcp://127.0.0.1:$trade_proxy" \
        --market-front "tcp://127.0.0.1:$market_proxy" --user "soak$n" > "$log/client$n.log" 2>&1; then
        echo ok >> "$log/clients"
      else
        echo failed >> "$log/clients"
        cp "$log/client$n.log" "$log/failed-client$n-$(date +%s%N).log"
      fi
    done
  ) &
  pids+=($!)
done

# Garbage on fresh connections, and connections that say nothing at all.
(
  while running; do
    for port in "$trade_proxy" "$market_proxy"; do
      (exec 3<>"/dev/tcp/127.0.0.1/$port" && head -c $((RANDOM % 4096 + 1)) /dev/urandom >&3) 2>/dev/null || true
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || true
      echo sent >> "$log/garbage"
    done
    sleep 0.2
  done
) &
pids+=($!)

"$build/bench/soak_slowreader" "tcp://127.0.0.1:$market_proxy" "$seconds" rb2105 cu2106 m2109 \
  > "$log/slowreader.log" 2>&1 &
slow_reader=$!

count() { if [ -f "$1" ]; then grep -c "${2:-.}" "$1" || true; else echo 0; fi; }

echo "soak: $minutes minute(s); logs in $log"
printf '%6s %10s %6s %8s %10s %10s %10s %9s\n' minute "RSS (MiB)" fds threads "clients ok" failed garbage restarts
report() {
  local rss fds threads
  rss=$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$gateway/status")
  fds=$(ls "/proc/$gateway/fd" | wc -l)
  threads=$(awk '/^Threads/ {print $2}' "/proc/$gateway/status")
  printf '%6s %10s %6s %8s %10s %10s %10s %9s\n' "$1" "$rss" "$fds" "$threads" "$(count "$log/clients" ok)" \
    "$(count "$log/clients" failed)" "$(count "$log/garbage")" "$(count "$log/restarts")"
}
report 0
for ((minute = 1; minute <= minutes; minute++)); do
  wait_seconds=$((deadline - seconds + minute * 60 - $(date +%s)))
  [ "$wait_seconds" -gt 0 ] && sleep "$wait_seconds"
  if ! kill -0 "$gateway" 2>/dev/null; then
    echo "soak: the gateway is gone" >&2
    tail -n 20 "$log/gateway.log" >&2
    exit 1
  fi
  report "$minute"
done
wait "$slow_reader" || true
cleanup
trap - EXIT
cat "$log/slowreader.log"
echo "soak: done; the gateway ran throughout"
