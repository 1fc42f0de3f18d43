#!/usr/bin/env bash
# Runs the example commands of README.md and docs/nats.md that can run on this
# machine, as the docs write them, against the simulated front and a NATS
# server on loopback, so that the docs cannot drift from the programs: the
# demo, every program's --help and --version, the README's TOML example (its
# subscriptions, its risk table, --resume), the tesmora-nats-tail lines of
# docs/nats.md, and recording, converting and replaying ticks. Addresses,
# ports and folders are this run's own; command lines wait at most a few
# seconds for what they read. The Python example is run by deploy-check.sh
# from the installed module. Usage: scripts/docs-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build=build/release
work=$(mktemp -d)
pids=()
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "!! $*" >&2; exit 1; }

echo "== scripts/demo.sh"
scripts/demo.sh > "$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "the demo failed"; }
grep -q "== demo completed" "$work/demo.log" || fail "the demo did not complete"
if grep -E "InstrumentStatus|Failed" "$work/demo.log" | grep -v "^client:"; then
  fail "the demo's transcript shows a failure"
fi

echo "== every program answers --help and --version"
for program in apps/tesmora-gateway apps/tesmora-sample-client apps/tesmora-nats-tail sim/tesmora-simfront; do
  "$build/$program" --help > /dev/null || fail "$program --help"
  "$build/$program" --version | grep -q "1\." || fail "$program --version"
done
scripts/ticks-to-csv.py --help | grep -q "usage:" || fail "ticks-to-csv.py --help"

start_simfront "$build/sim/tesmora-simfront" "$work/front.log" --tick-ms 50
pids+=("$SIMFRONT_PID")
base=$(random_base_port)
nats_port=$((base + 2))
nats="nats://127.0.0.1:$nats_port"
nats-server -a 127.0.0.1 -p "$nats_port" -js -sd "$work/jetstream" > "$work/nats.log" 2>&1 &
pids+=($!)
wait_for_port "$nats_port"

echo "== the README's TOML example"
sed -n '/^```toml$/,/^```$/p' README.md | sed '1d;$d' > "$work/gateway.toml"
[ -s "$work/gateway.toml" ] || fail "no TOML example in README.md"
# The command line wins over the file: this run's fronts, ports and folders.
"$build/apps/tesmora-gateway" --config "$work/gateway.toml" \
  --trade-front "tcp://127.0.0.1:$SIMFRONT_TRADE_PORT" --market-front "tcp://127.0.0.1:$SIMFRONT_MARKET_PORT" \
  --password 123456 --trade-proxy-port "$base" --market-proxy-port "$((base + 1))" --cache "$work/" \
  --nats "$nats" --nats-stream TICKS --status 1 > "$work/gateway.log" 2>&1 &
gateway=$!
pids+=("$gateway")
wait_for_line "$work/gateway.log" "trade Open Success" || { cat "$work/gateway.log"; exit 1; }
for instrument in $(sed -n 's/^subscribe = \[\(.*\)\]/\1/p' "$work/gateway.toml" | tr -d '",'); do
  wait_for_line "$work/gateway.log" "market subscribed $instrument" || { cat "$work/gateway.log"; exit 1; }
done
wait_for_line "$work/gateway.log" "risk rules: MaxCancelsPerInstrument=480" || { cat "$work/gateway.log"; exit 1; }

echo "== docs/nats.md: tesmora-nats-tail"
sed -n '/prints messages as lines/,/^## /p' docs/nats.md | sed -n '/^tesmora-nats-tail/p' | sed 's/ *#.*$//' \
  > "$work/tail-commands"
[ "$(wc -l < "$work/tail-commands")" -eq 3 ] || fail "docs/nats.md lost its tesmora-nats-tail lines"
sleep 4 # a hundred ticks recorded, for the line that counts them
while read -r command; do
  command=${command//nats:\/\/127.0.0.1:4222/$nats}
  [[ "$command" == *--server* ]] || command="$command --server $nats"
  # Live lines never end by themselves: three messages are enough.
  [[ "$command" == *--stream* ]] || command="$command --count 3"
  eval "$build/apps/$command --idle 10" > "$work/tail.out" 2> "$work/tail.err" ||
    { cat "$work/tail.err"; fail "$command"; }
  grep -q '^tesmora\.tick\.' "$work/tail.out" || fail "$command printed no tick"
  echo "   $command: $(wc -l < "$work/tail.out") lines"
done < "$work/tail-commands"

echo "== recording, converting and replaying ticks (scripts/ticks-to-csv.py)"
"$build/apps/tesmora-nats-tail" --server "$nats" --stream TICKS --since all 'tesmora.tick.>' --idle 3 \
  > "$work/ticks.txt" 2> /dev/null
scripts/ticks-to-csv.py "$work/ticks.txt" > "$work/ticks.csv"
[ "$(wc -l < "$work/ticks.csv")" -gt 2 ] || fail "no ticks converted"
"$build/sim/tesmora-simfront" --replay "$work/ticks.csv" --tick-ms 10 --replay-speed 2 --trade-port 0 \
  --market-port 0 > "$work/replay.log" 2>&1 &
replay=$!
pids+=("$replay")
wait_for_line "$work/replay.log" "SimFront started" || { cat "$work/replay.log"; exit 1; }

echo "== the gateway stops on SIGTERM and resumes with --resume"
kill -TERM "$gateway"
wait "$gateway" || { cat "$work/gateway.log"; fail "the gateway exited with $?"; }
grep -q "nats=up published=" "$work/gateway.log" || fail "no NATS status"
if grep "Failed" "$work/gateway.log"; then fail "the README's example gave a failure"; fi
"$build/apps/tesmora-gateway" --resume --config "$work/gateway.toml" --cache "$work/" | grep -q "not halted" ||
  fail "--resume"
echo "== the docs' commands ran"
