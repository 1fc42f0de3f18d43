# Helpers the scripts share; source it.

# wait_for_port PORT: until something listens on 127.0.0.1:PORT (10 s at most).
wait_for_port() {
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# wait_for_line FILE TEXT: until FILE holds TEXT (30 s at most).
wait_for_line() {
  for _ in $(seq 1 300); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no '$2' in $1" >&2
  return 1
}

# A base port for four listeners, below the kernel's range of ephemeral ports
# (32768 and up by default), where the many short connections of a test run
# cannot hold one.
random_base_port() {
  echo $(( 20000 + RANDOM % 9000 ))
}

# start_simfront BINARY LOG [options...]: starts the simulated front on ports of
# the system's choosing, in the background (its pid in SIMFRONT_PID), and sets
# SIMFRONT_TRADE_PORT and SIMFRONT_MARKET_PORT from its start line.
start_simfront() {
  local binary="$1" log="$2"
  shift 2
  "$binary" --trade-port 0 --market-port 0 "$@" > "$log" 2>&1 &
  SIMFRONT_PID=$!
  wait_for_line "$log" "SimFront started" || return 1
  read -r SIMFRONT_TRADE_PORT SIMFRONT_MARKET_PORT < <(sed -n \
    's/.*trade port [^ ]*:\([0-9]*\), market port [^ ]*:\([0-9]*\),.*/\1 \2/p' "$log" | head -n 1)
  [ -n "$SIMFRONT_TRADE_PORT" ] && [ -n "$SIMFRONT_MARKET_PORT" ]
}

# stop_started: stops the processes whose pids the array `pids` holds, the
# latest started first, and waits for each.
stop_started() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
