#!/usr/bin/env bash
# Runs the pytest suite and says what its exit code means: only 0 passes. 5 (no
# test collected) fails too, since this suite always has tests.
# Usage: run-pytest.sh PYTHON TESTS [pytest options...]
#
# TESMORA_PYTHON_PRELOAD, when set, names the sanitizer runtime of a sanitized
# module (AddressSanitizer or ThreadSanitizer): it is preloaded into the
# interpreter, which is not sanitized, with the C++ runtime (the exception
# interceptor needs it loaded first). Every report of every process (the test
# programs too) goes to a file, and the run fails on any error report. The
# interpreter and pybind11 keep some of their allocations until
# the process ends, which LeakSanitizer reports at exit: the types and
# functions the module defines when it is imported among them. Those do not
# fail the run; any other leak allocated by this project's code does.
set -uo pipefail
python=$1 tests=$2
shift 2

reports=""
if [ -n "${TESMORA_PYTHON_PRELOAD:-}" ]; then
  reports=$(mktemp -d)
  trap 'rm -rf "$reports"' EXIT
  export LD_PRELOAD="$TESMORA_PYTHON_PRELOAD $(g++ -print-file-name=libstdc++.so.6)"
  case "$TESMORA_PYTHON_PRELOAD" in
    *libasan*)
      export ASAN_OPTIONS="detect_leaks=1:exitcode=0:log_path=$reports/asan"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan" ;;
    *libtsan*) export TSAN_OPTIONS="second_deadlock_stack=1:log_path=$reports/tsan" ;;
  esac
fi

"$python" -m pytest -p no:cacheprovider -q "$tests" "$@"
rc=$?
case $rc in
  0) ;;
  1) echo "pytest: tests failed" >&2 ;;
  2) echo "pytest: the run was interrupted" >&2 ;;
  3) echo "pytest: internal error" >&2 ;;
  4) echo "pytest: usage error" >&2 ;;
  5) echo "pytest: no test was collected from $tests" >&2 ;;
  *) echo "pytest: ended with $rc (a crash of the interpreter?)" >&2 ;;
esac

if [ -n "$reports" ] && compgen -G "$reports/*" > /dev/null; then
  if grep -l -E "ERROR: AddressSanitizer|runtime error:|(WARNING|ERROR): ThreadSanitizer" "$reports"/*; then
    cat "$reports"/*
    echo "sanitizer: errors reported" >&2
    [ "$rc" -ne 0 ] || rc=1
  fi
  ours=$(awk '/^(Direct|Indirect) leak/ { block = $0 "\n"; inleak = 1; ours = 0; imported = 0; next }
              inleak && /^$/ { if (ours && !imported) printf "%s\n", block; inleak = 0; next }
              inleak { block = block $0 "\n"
                       if ($0 ~ / in ([^ (]+ )?Tesmora::/) ours = 1
                       if ($0 ~ / in Tesmora::Python::DefineModule/) imported = 1 }' "$reports"/*)
  if [ -n "$ours" ]; then
    echo "$ours"
    echo "sanitizer: leaks allocated by this project's code" >&2
    [ "$rc" -ne 0 ] || rc=1
  else
    echo "sanitizer: no error; $(grep -h -c -E '^(Direct|Indirect) leak' "$reports"/* | awk '{ s += $1 } END { print s + 0 }') leak reports, all of the interpreter's, pybind11's or the module's definitions"
  fi
fi
exit "$rc"
