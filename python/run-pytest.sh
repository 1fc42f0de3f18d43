#!/usr/bin/env bash
# Runs the pytest suite and says what its exit code means: only 0 passes. 5 (no
# test collected) fails too, since this suite always has tests.
# Usage: run-pytest.sh PYTHON TESTS [pytest options...]
# TESMORA_PYTHON_PRELOAD, when set, is preloaded into the interpreter (the
# sanitizer runtime of a sanitized module).
set -uo pipefail
python=$1 tests=$2
shift 2
if [ -n "${TESMORA_PYTHON_PRELOAD:-}" ]; then
  export LD_PRELOAD="$TESMORA_PYTHON_PRELOAD"
fi
"$python" -m pytest -p no:cacheprovider -q "$tests" "$@"
rc=$?
case $rc in
  0) exit 0 ;;
  1) echo "pytest: tests failed" >&2 ;;
  2) echo "pytest: the run was interrupted" >&2 ;;
  3) echo "pytest: internal error" >&2 ;;
  4) echo "pytest: usage error" >&2 ;;
  5) echo "pytest: no test was collected from $tests" >&2 ;;
  *) echo "pytest: ended with $rc (a crash of the interpreter?)" >&2 ;;
esac
exit "$rc"
