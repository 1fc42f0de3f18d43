#!/usr/bin/env bash
# Runs every benchmark of the project in one release build and prints one
# table: each figure is a median of repeated runs, beside the baseline measured
# in the same run and the ratio of the two. The machine is shared: read the
# ratios, not the absolute figures. The raw output of every program is kept in
# build/release/bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh > /dev/null
cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
build=build/release/bench
results="$build/results"
mkdir -p "$results"

for program in bench_utils bench_net bench_ftd bench_tick bench_risk bench_payload; do
  "$build/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    > "$results/$program.txt" 2>/dev/null
done
"$build/bench_fanout" 2 | grep -v '^\*' > "$results/bench_fanout.txt"
"$build/bench_roundtrip" 500 | grep -v -e '^\*' -e '^sim:' > "$results/bench_roundtrip.txt"
# The same with every thread on one CPU, where the ping-pong's two threads
# already run: a hand-over between CPUs of a virtual machine costs tens of
# microseconds, one within a CPU a few.
taskset -c 0 "$build/bench_roundtrip" 500 | grep -v -e '^\*' -e '^sim:' > "$results/bench_roundtrip_onecpu.txt"
"$build/bench_queries" 10 | grep -v -e '^\*' -e '^sim:' > "$results/bench_queries.txt"
# Exits non-zero when a query is not answered exactly once: the row says so.
"$build/bench_query_load" 60 16 2>&1 | grep -v -e '^\*' -e '^sim:' > "$results/bench_query_load.txt" || true
"$build/bench_slowclient" | grep -v '^\*' > "$results/bench_slowclient.txt"
"$build/bench_python" 100000 2 > "$results/bench_python.txt"

# NATS: a server on loopback for the publishing benchmark and for the fan-out
# with publishing on and off, trials taken in turns.
nats_port=$(( $(random_base_port) + 5 ))
nats_store=$(mktemp -d)
nats-server -a 127.0.0.1 -p "$nats_port" > "$nats_store/server.log" 2>&1 &
nats_pid=$!
trap 'kill "$nats_pid" 2>/dev/null || true; rm -rf "$nats_store"' EXIT
wait_for_port "$nats_port"
# Five trials, each the gateway's path then the plain publish: the rows are medians.
for _ in 1 2 3 4 5; do
  "$build/bench_nats" "nats://127.0.0.1:$nats_port" 20000 2 | grep -e '^gateway:' -e '^plain'
done > "$results/bench_nats.txt"
for clients in 1 10; do
  for _ in 1 2 3 4 5; do
    for mode in off on; do
      nats_args=()
      [ "$mode" = on ] && nats_args=(--nats "nats://127.0.0.1:$nats_port")
      line=$("$build/bench_fanout" "${nats_args[@]}" --trial proxy "$clients" 20000 2 | grep '^proxy:' || true)
      echo "$clients $mode $line"
    done
  done
done > "$results/bench_fanout_nats.txt"

# median <file> <benchmark name>: the median time in ns (Google Benchmark output).
median() {
  awk -v name="$2_median" '$1 == name {
      value = $2; unit = $3
      if (unit == "us") value *= 1000; else if (unit == "ms") value *= 1000000; else if (unit == "s") value *= 1e9
      print value; exit }' "$results/$1"
}
# goal KIND LIMIT VALUE RATIO: the goal column. KIND "ratio": the ratio at
# most LIMIT; "ratio>=": at least LIMIT; "value": the figure at most LIMIT (in
# its unit); "" (or none): no goal.
goal() {
  awk -v k="$1" -v lim="$2" -v v="$3" -v r="$4" 'BEGIN {
      if (k == "ratio") printf "<= %.2gx %s", lim, (r != "-" && r + 0 <= lim + 0) ? "met" : "NOT MET"
      else if (k == "ratio>=") printf ">= %.2gx %s", lim, (r != "-" && r + 0 >= lim + 0) ? "met" : "NOT MET"
      else if (k == "value") printf "<= %g %s", lim, (v + 0 > 0 && v + 0 <= lim + 0) ? "met" : "NOT MET"
      else printf "-" }'
}
row() { # label value unit baseline-label baseline [goal-kind goal-limit]
  local ratio
  ratio=$(awk -v v="$2" -v b="$5" 'BEGIN { print (b > 0 && v > 0) ? sprintf("%.2f", v / b) : "-" }')
  awk -v l="$1" -v v="$2" -v u="$3" -v bl="$4" -v b="$5" -v ratio="$ratio" -v g="$(goal "${6:-}" "${7:-0}" "$2" "$ratio")" 'BEGIN {
      printf "%-46s %12.1f %-3s  %-30s %12.1f  %6s  %s\n", l, v, u, bl, b, ratio, g }'
}

printf "%-46s %12s %-3s  %-30s %12s  %6s  %s\n" "measure" "median" "" "baseline, same run" "baseline" "ratio" "goal"
row "SlimLock acquire+release, uncontended" "$(median bench_utils.txt BM_SlimLockUncontended)" ns \
    "std::mutex" "$(median bench_utils.txt BM_MutexUncontended)" ratio 1
row "SlimLock, two threads contending" "$(median bench_utils.txt BM_SlimLockContended/real_time/threads:2)" ns \
    "std::mutex" "$(median bench_utils.txt BM_MutexContended/real_time/threads:2)" ratio 1
row "GbkToUtf8, status message" "$(median bench_utils.txt BM_GbkToUtf8StatusMessage)" ns "-" 0
row "TCPSession, 16 MiB in 64 KiB sends" "$(median bench_net.txt BM_TCPSession_64KiB/real_time)" ns \
    "raw asio blocking writes" "$(median bench_net.txt BM_RawAsio_64KiB/real_time)"
row "TCPSession, 16 MiB in 1 KiB messages" "$(median bench_net.txt BM_TCPSession_1KiBMessages/real_time)" ns \
    "raw asio blocking writes" "$(median bench_net.txt BM_RawAsio_1KiBMessages/real_time)"
for package in DepthMarketData Order OrderBatchOfFive; do
  limit=()
  [ "$package" = DepthMarketData ] && limit=(value 100)
  row "FTD encode+compress, $package" "$(median bench_ftd.txt BM_EncodeCompressed/$package)" ns \
      "memcpy of the same bytes" "$(median bench_ftd.txt BM_Memcpy/$package)" "${limit[@]}"
  row "FTD parse+expand, $package" "$(median bench_ftd.txt BM_ParseCompressed/$package)" ns \
      "memcpy of the same bytes" "$(median bench_ftd.txt BM_Memcpy/$package)" "${limit[@]}"
done
for direction in Compress Expand; do
  for path in 1:SSE2 2:AVX2; do
    value=$(median bench_ftd.txt "BM_ZeroRunPath/$direction/${path%%:*}")
    [ -n "$value" ] || continue # the processor lacks the path
    row "zero-run $direction alone, ${path#*:}, depth field" "$value" ns \
        "a word at a time" "$(median bench_ftd.txt "BM_ZeroRunPath/$direction/0")"
  done
done
# A cancel's lookup among the orders a session remembers: the newest order,
# warm as a strategy's cancel of what it just placed is; and every order in
# turn, where the large map is read from memory (no goal: that is the memory's
# latency, not the lookup's work).
row "cancel lookup, 16,384 remembered, newest order" "$(median bench_ftd.txt BM_CancelLookup/16384/0)" ns \
    "the same among 8" "$(median bench_ftd.txt BM_CancelLookup/8/0)" ratio 1.99
row "cancel lookup, 16,384 remembered, each in turn" "$(median bench_ftd.txt BM_CancelLookup/16384/1)" ns \
    "the same among 8" "$(median bench_ftd.txt BM_CancelLookup/8/1)"
row "NATS tick payload, written directly" "$(median bench_payload.txt BM_TickPayload_Writer)" ns \
    "the JSON tree it replaced" "$(median bench_payload.txt BM_TickPayload_Tree)"
row "NATS tick payload, RapidJSON Writer" "$(median bench_payload.txt BM_TickPayload_RapidJson)" ns \
    "the JSON tree it replaced" "$(median bench_payload.txt BM_TickPayload_Tree)"
for candidate in 1:std::to_chars 2:{fmt} 3:RapidJSON; do
  row "a tick's prices as text, ${candidate#*:}" "$(median bench_payload.txt "BM_PayloadNumbers/${candidate%%:*}")" ns \
      "the tree's Grisu2 (chosen)" "$(median bench_payload.txt BM_PayloadNumbers/0)"
done
row "tick conversion (CTP record to Tick)" "$(median bench_tick.txt BM_ConvertDepthMarketData)" ns \
    "copy of the record" "$(median bench_tick.txt BM_CopyDepthRecord)" ratio 4
row "OnRtnDepthMarketData, no listener" "$(median bench_tick.txt BM_OnRtnDepthMarketData)" ns \
    "copy of the record" "$(median bench_tick.txt BM_CopyDepthRecord)"
# The risk gate's check and the return that ends the order: under 1 us more
# with every rule on than with none.
risk_all=$(median bench_risk.txt BM_OrderThroughGate/1)
risk_none=$(median bench_risk.txt BM_OrderThroughGate/0)
awk -v v="$risk_all" -v b="$risk_none" 'BEGIN {
    printf "%-46s %12.1f %-3s  %-30s %12.1f  %6.2f  < +1000 ns %s\n", "order through the risk gate, every rule on", v, "ns",
           "the same path, no rule", b, (b > 0) ? v / b : 0, (v - b < 1000) ? "met" : "NOT MET" }'
# Fan-out: the highest rate with p99 under 1 ms and nothing lost; the ratio is
# the broadcaster's rate over the proxy's.
awk 'NR > 1 { ratio = ($2 > 0) ? $4 / $2 : 0
              printf "%-46s %12d /s   %-30s %12d  %6.2f  <= 1.5x %s\n", "tick fan-out, " $1 " clients: top rate, p99<1ms", $2,
                    "minimal broadcaster, top rate", $4, ratio, ($2 > 0 && ratio <= 1.5) ? "met" : "NOT MET"
              if ($1 == 100)
                printf "%-46s %12s us   %-30s %12s  %6s  < 1000 us %s\n", "tick fan-out, 100 clients: p99 at 20,000/s", $3,
                       "minimal broadcaster p99", $5, "-", ($3 != "-" && $3 + 0 < 1000) ? "met" : "NOT MET" }' "$results/bench_fanout.txt"
roundtrip_rows() { # file label-suffix host-limit downstream-limit
  local ping
  ping=$(awk '/ping-pong/ { print $(NF-2) }' "$results/$1")
  awk -v ping="$ping" -v suffix="$2" -v hostLimit="$3" -v downLimit="$4" '/->/ { n = split($0, f, " "); p50 = f[n-2]; label = $0; sub(/ +[0-9.]+ +[0-9.]+ +[0-9.]+$/, "", label);
        limit = (label ~ /downstream/) ? downLimit : hostLimit
        printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  <= %dx %s\n", "order round trip p50, " (label ~ /downstream/ ? "downstream" : "host") suffix, p50,
               "loopback TCP ping-pong p50", ping, p50 / ping, limit, (p50 / ping <= limit) ? "met" : "NOT MET" }' "$results/$1"
}
roundtrip_rows bench_roundtrip.txt "" 2 3
roundtrip_rows bench_roundtrip_onecpu.txt ", one CPU" 3 4
awk 'NR > 1 { printf "%-46s %12.2f /s   %-30s %12.2f  %6.2f  -\n", "downstream queries answered, " $1 " clients", $3,
                    "front allowance (queries/s)", $5, $3 / $5
              printf "%-46s %12.2f /s   %-30s %12.2f  %6.2f  >= 0.9x %s\n", "queries sent to the front, " $1 " clients", $4,
                    "front allowance (queries/s)", $5, $4 / $5, ($4 / $5 >= 0.9) ? "met" : "NOT MET" }' "$results/bench_queries.txt"
awk '$1 == "16" { split($11, b, "/"); split(b[1], before, "+"); split(b[2], after, "+")
                  sound = ($6 == 0 && $7 == 0 && $8 == 0 && after[1] <= before[1] && after[2] <= before[2])
                  printf "%-46s %12.2f /s   %-30s %12.2f  %6.2f  each once, none left %s\n", "query load, 16 programs, restarts: answered", $3 / $2,
                         "front allowance (queries/s)", 1 / 1.05, ($3 / $2) * 1.05, sound ? "met" : "NOT MET" }
     /^host order returns/ { printf "%-46s %12.2f ms   %-30s %12.2f  %6.2f  <= 10 ms %s\n", "host order return under query load, max", $16,
                         "the same with no load, max", $9, ($9 > 0) ? $16 / $9 : 0, ($16 <= 10) ? "met" : "NOT MET" }' "$results/bench_query_load.txt"
awk 'NR > 1 { printf "%-46s %12.1f MiB  %-30s %12.1f  %6.2f  cut off, back to its level %s\n", "RSS once a slow client is cut off (" $1 " t/s)", $6,
                    "RSS before it came", $4, $6 / $4, ($2 == "yes" && $6 / $4 <= 1.1) ? "met" : "NOT MET"
              printf "%-46s %12.1f MiB  %-30s %12.1f  %6.2f  -\n", "RSS peak while it stalls (lost " $8 ")", $5,
                    "RSS before it came", $4, $5 / $4 }' "$results/bench_slowclient.txt"
awk 'function median(values, count,    i, j, t) {
       for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (values[j] + 0 < values[i] + 0) { t = values[i]; values[i] = values[j]; values[j] = t }
       return values[int((count + 1) / 2)] }
     $1 == "gateway:" { g++; grate[g] = $(NF-2); g50[g] = $(NF-1); g99[g] = $NF }
     $1 == "plain" { p++; prate[p] = $(NF-2); p50[p] = $(NF-1); p99[p] = $NF; ratios[p] = ($(NF-2) > 0) ? grate[g] / $(NF-2) : 0 }
     END { rate = median(grate, g); plain = median(prate, p); ratio = median(ratios, p)
           printf "%-46s %12.0f /s   %-30s %12.0f  %6.2f  >= 0.5x %s\n", "NATS: ticks published, callback to subscriber", rate,
                  "plain NATS publish, same payload", plain, ratio, (ratio >= 0.5) ? "met" : "NOT MET"
           a = median(g50, g); b = median(p50, p)
           printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  -\n", "NATS: callback to subscriber p50", a, "plain NATS publish p50", b, (b > 0) ? a / b : 0
           a = median(g99, g); b = median(p99, p)
           printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  -\n", "NATS: callback to subscriber p99", a, "plain NATS publish p99", b, (b > 0) ? a / b : 0 }' \
  "$results/bench_nats.txt"
# The fan-out with NATS publishing on, beside the same proxy without it, at
# 20,000 ticks/s: medians of five trials each; no slower (within 10 %).
awk '{ p50 = 0; p99 = 0; for (i = 1; i <= NF; ++i) { if ($i == "p50") p50 = $(i + 1); if ($i == "p99") p99 = $(i + 1) }
       key = $1 " " $2; n[key]++; a50[key, n[key]] = p50; a99[key, n[key]] = p99 }
     function median(arr, key, count,    i, j, t, v) {
       for (i = 1; i <= count; ++i) v[i] = arr[key, i]
       for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
       return v[int((count + 1) / 2)] }
     END { for (c = 1; c <= 10; c += 9) {
             on = c " on"; off = c " off"
             m50on = median(a50, on, n[on]); m50off = median(a50, off, n[off])
             m99on = median(a99, on, n[on]); m99off = median(a99, off, n[off])
             printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  <= 1.1x %s\n", "tick fan-out, " c " clients, 20,000/s, NATS on: p50", m50on,
                    "same proxy, NATS off", m50off, m50on / m50off, (m50on <= 1.1 * m50off) ? "met" : "NOT MET"
             printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  <= 1.1x %s\n", "tick fan-out, " c " clients, 20,000/s, NATS on: p99", m99on,
                    "same proxy, NATS off", m99off, m99on / m99off, (m99on <= 1.1 * m99off) ? "met" : "NOT MET" } }' \
  "$results/bench_fanout_nats.txt"
# Python: the module's hand-over to a Python on_tick beside the same hand-over
# to a C++ thread; medians of five trials (bench_python).
awk '$1 == "rate" { printf "%-46s %12.0f /s   %-30s %12.0f  %6.2f  -\n", "Python on_tick doing nothing: ticks a second", $(NF-1),
                          "the same hand-over to C++", $NF, ($NF > 0) ? $(NF-1) / $NF : 0 }
     $1 == "p50" || $1 == "p99" {
       printf "%-46s %12.1f us   %-30s %12.1f  %6.2f  -\n", "callback to Python on_tick " $1 " at 1,000/s", $(NF-1),
              "the same hand-over to C++ " $1, $NF, ($NF > 0) ? $(NF-1) / $NF : 0 }' "$results/bench_python.txt"
