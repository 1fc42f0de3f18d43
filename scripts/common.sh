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

# A base port from a range nothing else here uses; four ports from it are free
# in practice.
random_base_port() {
  echo $(( 42000 + RANDOM % 2000 ))
}
