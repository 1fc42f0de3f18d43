#!/usr/bin/env bash
# Checks the product as a firm deploys it, from the release build:
#  - `cmake --install` into a temporary prefix: public headers that compile on
#    their own, the SONAME and RUNPATH, a consumer built through
#    find_package(TesmoraCTP) and through pkg-config that reaches Open Success
#    on the installed simulated front, the installed gateway without --library;
#  - the installed Python module runs the README's Python example, and
#    scripts/docs-check.sh the other example commands of the docs;
#  - the tree built against the installed stand-in SDK folder
#    (-DTESMORA_CTP_SDK) passes its suites, the end-to-end tests among them;
#  - the Debian packages pass lintian without an error, install with apt-get,
#    run, hold no test or benchmark binary, and are removed again; the
#    service's user, unit and example configuration are in place, the unit's
#    ExecStart runs as that user, and a changed example outlives removal;
#  - scripts/package-sdk.sh makes a package of the installed stand-in SDK
#    folder that passes lintian and takes the stand-in package's place, and
#    the packages work again on it.
# Run as root (apt-get). Usage: scripts/deploy-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release

echo "== the docs' example commands"
scripts/docs-check.sh

work=$(mktemp -d)
prefix="$work/prefix"
pids=()
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

echo "== install into $prefix"
cmake --install build/release --prefix "$prefix" > /dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/release/CMakeCache.txt)
[ "$libdir" = "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" ] ||
  { echo "!! the libraries go to $libdir, not the multiarch folder" >&2; exit 1; }

# gateway_opens BINARY LOG [options...]: the gateway opens both adapters on
# the simulated front started last, within a run of four seconds.
gateway_opens() {
  local binary="$1" log="$2" base
  shift 2
  base=$(random_base_port)
  "$binary" --trade-front "tcp://127.0.0.1:$SIMFRONT_TRADE_PORT" --market-front "tcp://127.0.0.1:$SIMFRONT_MARKET_PORT" \
    --trade-proxy-port "$base" --market-proxy-port "$((base + 1))" --status 0 --duration 4 "$@" > "$log" 2>&1 ||
    { cat "$log"; echo "!! $binary failed" >&2; return 1; }
  grep -q "gateway: trade Open Success" "$log" && grep -q "gateway: market Open Success" "$log" ||
    { cat "$log"; echo "!! $binary did not open both adapters" >&2; return 1; }
  grep "Open Success" "$log"
}

echo "== every public header compiles on its own"
for header in "$prefix"/include/TradeApi/*.h; do
  echo "#include <TradeApi/$(basename "$header")>" |
    g++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" -x c++ - ||
    { echo "!! $header does not compile on its own" >&2; exit 1; }
done

echo "== SONAME and RUNPATH of the installed library"
dynamic=$(readelf -d "$prefix/$libdir/libtesmora_ctp.so.1")
grep -q 'Library soname: \[libtesmora_ctp.so.1\]' <<< "$dynamic" || { echo "!! SONAME" >&2; exit 1; }
grep -q 'Library runpath: \[\$ORIGIN/tesmora/ctp\]' <<< "$dynamic" || { echo "!! RUNPATH" >&2; exit 1; }
# The stand-in client libraries from the private folder, and from nowhere else.
ldd "$prefix/$libdir/libtesmora_ctp.so.1" | grep -F "$prefix/$libdir/tesmora/ctp/thosttraderapi_se.so" ||
  { echo "!! the library does not find the CTP client libraries in its private folder" >&2; exit 1; }

start_simfront "$prefix/bin/tesmora-simfront" "$work/front.log" --tick-ms 100
pids+=("$SIMFRONT_PID")
trade_front=$SIMFRONT_TRADE_PORT

echo "== consumer through find_package(TesmoraCTP)"
cmake -S tests/install -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/consumer-cmake" > /dev/null
mkdir -p "$work/flow-cmake"
"$work/consumer-cmake/consumer" "tcp://127.0.0.1:$trade_front" "$work/flow-cmake/" | grep "consumer: Open"

echo "== consumer through pkg-config"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra tests/install/consumer.cpp -o "$work/consumer-pc" $(pkg-config --cflags --libs tesmora-ctp) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tesmora-ctp)"
mkdir -p "$work/flow-pc"
"$work/consumer-pc" "tcp://127.0.0.1:$trade_front" "$work/flow-pc/" | grep "consumer: Open"

echo "== installed gateway, without --library"
gateway_opens "$prefix/bin/tesmora-gateway" "$work/gateway.log" --cache "$work/"

echo "== the installed Python module runs the README's examples"
site="$prefix/$(/usr/bin/python3 python/sitedir.py "$prefix")"
# Each python block of the section is a program of its own, and prints the account.
sed -n '/^## From Python/,/^## /p' README.md | sed "s/127.0.0.1:41205/127.0.0.1:$trade_front/" |
  awk -v folder="$work" '/^```python$/ { file = sprintf("%s/from-python-%d.py", folder, ++n); next }
                         /^```$/ { file = ""; next }
                         file != "" { print > file }'
for example in "$work"/from-python-*.py; do
  (cd "$work" && PYTHONPATH="$site" timeout 60 /usr/bin/python3 "$example") > "$example.log" 2>&1 ||
    { cat "$example.log"; exit 1; }
  grep "^Account(" "$example.log" || { echo "!! $example printed no account" >&2; cat "$example.log"; exit 1; }
done

echo "== the library against the installed stand-in SDK folder"
sdk="$prefix/$libdir/tesmora/ctp-sdk"
TESMORA_CTP_SDK="$sdk" cmake --preset sdk > /dev/null
cmake --build --preset sdk
needed=$(readelf -d build/sdk/exports/libtesmora_ctp.so.1 | grep NEEDED)
grep -q 'thosttraderapi_se.so' <<< "$needed" && grep -q 'thostmduserapi_se.so' <<< "$needed" ||
  { echo "!! the SDK build does not link the SDK's client libraries" >&2; exit 1; }
if nm -C build/sdk/exports/libtesmora_ctp.so.1 | grep -q 'CtpApi::'; then
  echo "!! the SDK build carries stand-in code" >&2; exit 1
fi
ldd build/sdk/exports/libtesmora_ctp.so.1 | grep -F "$sdk/lib/thosttraderapi_se.so" ||
  { echo "!! the SDK build does not load the SDK's trader library" >&2; exit 1; }
ctest --preset sdk

echo "== Debian packages"
rm -rf build/release/packages
(cd build/release && cpack -G DEB -B packages > /dev/null)
ours=(libtesmora-ctp1 libtesmora-ctp-standin libtesmora-ctp-dev tesmora-tools python3-tesmora)
packages=(build/release/packages/*.deb)
printf '%s\n' "${packages[@]}"
for package in "${ours[@]}"; do
  ls build/release/packages/"${package}"_*.deb build/release/packages/"${package}"-dbgsym_*.ddeb > /dev/null
done
echo "== lintian: no error in any package"
lintian --fail-on error \
  build/release/packages/*.deb build/release/packages/*.ddeb
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]/#/./}" > /dev/null
removed=0
remove_packages() {
  [ "$removed" -eq 1 ] && return
  removed=1
  # dpkg, not apt: the packages came from files, and some may be gone already.
  dpkg --purge python3-tesmora tesmora-tools libtesmora-ctp-dev libtesmora-ctp1 libtesmora-ctp-standin \
    libtesmora-ctp-broker > /dev/null 2>&1
}
trap 'remove_packages; cleanup' EXIT
for package in "${ours[@]}"; do
  if dpkg -L "$package" | grep -E '(_tests|bench_[a-z]+|fuzz_[a-z_]+)$'; then
    echo "!! $package holds a test or benchmark binary" >&2; exit 1
  fi
done
dpkg-query -W -f='${Package} ${Version} depends: ${Depends}\n' "${ours[@]}"
private=/usr/$libdir/tesmora/ctp

# packages_work PROVIDER: the installed packages run, their CTP client
# libraries taken from the private folder that PROVIDER's package owns.
packages_work() {
  local provider="$1"
  echo "== the packages work on the CTP client libraries of $provider"
  [ "$(dpkg -S "$private/thosttraderapi_se.so" | cut -d: -f1)" = "$provider" ] ||
    { dpkg -S "$private/thosttraderapi_se.so"; echo "!! $provider does not own the client libraries" >&2; return 1; }
  ldd "/usr/$libdir/libtesmora_ctp.so.1" | grep -F "$private/thosttraderapi_se.so"
  # The program names the folder relative to its own, ../lib/<multiarch>/tesmora/ctp.
  ldd /usr/bin/tesmora-sample-client | grep -F "/$libdir/tesmora/ctp/thostmduserapi_se.so"
  tesmora-gateway --version
  tesmora-sample-client --version
  # Debian's interpreter finds the module without PYTHONPATH, and the module the library.
  (cd / && env -u PYTHONPATH /usr/bin/python3 -c 'import tesmora; print(tesmora.__file__, tesmora.Trade("/tmp/").get_version(-1))') |
    grep -F /usr/lib/python3/dist-packages/
  mkdir -p "$work/flow-$provider"
  gateway_opens /usr/bin/tesmora-gateway "$work/packaged-gateway-$provider.log" --cache "$work/flow-$provider/"
}
start_simfront /usr/bin/tesmora-simfront "$work/service-front.log"
pids+=("$SIMFRONT_PID")
packages_work libtesmora-ctp-standin

echo "== the service: its user, unit and example configuration"
getent passwd tesmora > /dev/null || { echo "!! no user tesmora" >&2; exit 1; }
unit=/usr/lib/systemd/system/tesmora-gateway@.service
[ "$(stat -c '%a %U %G' /etc/tesmora/example.toml)" = "640 root tesmora" ] ||
  { echo "!! /etc/tesmora/example.toml: $(stat -c '%a %U %G' /etc/tesmora/example.toml)" >&2; exit 1; }
systemd-analyze verify "$unit"
# The unit's ExecStart line as systemd would run it for an instance: as the
# user tesmora, in its state directory, on the example pointed at the front.
instance=deploycheck
base=$(random_base_port)
sed -e "s|^trade-front = .*|trade-front = \"tcp://127.0.0.1:$SIMFRONT_TRADE_PORT\"|" \
    -e "s|^market-front = .*|market-front = \"tcp://127.0.0.1:$SIMFRONT_MARKET_PORT\"|" \
    -e "s|^password = .*|password = \"123456\"|" \
    -e "s|^trade-proxy-port = .*|trade-proxy-port = $base|" -e "s|^market-proxy-port = .*|market-proxy-port = $((base + 1))|" \
    -e "s|^duration = .*|duration = 5|" /etc/tesmora/example.toml > "/etc/tesmora/$instance.toml"
chgrp tesmora "/etc/tesmora/$instance.toml"
chmod 0640 "/etc/tesmora/$instance.toml"
state=/var/lib/tesmora/$instance
install -d -o tesmora -g tesmora -m 0750 "$state"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit" | sed "s/%i/$instance/g")
(cd "$state" && runuser -u tesmora -- $exec_start) > "$work/service.log" 2>&1 ||
  { cat "$work/service.log"; echo "!! the unit's ExecStart failed" >&2; exit 1; }
grep -q "trade Open Success" "$work/service.log" && grep -q "market Open Success" "$work/service.log" ||
  { cat "$work/service.log"; echo "!! the service did not open both adapters" >&2; exit 1; }
[ -d "$state/Cache" ] || { echo "!! no flow files in $state" >&2; exit 1; }
rm -rf "/etc/tesmora/$instance.toml" "$state"

echo "== a broker's SDK, packaged by scripts/package-sdk.sh, in place of the stand-in"
# The installed stand-in SDK folder stands for the broker's.
sdk_package=$(DEBFULLNAME="Tesmora operations" DEBEMAIL=operations@tesmora.invalid \
  scripts/package-sdk.sh --copyright "2026 Tesmora" --output "$work/sdk-package" "/usr/$libdir/tesmora/ctp-sdk")
dpkg-deb -f "$sdk_package" Package Provides Conflicts Replaces
lintian --fail-on error "$sdk_package"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$sdk_package" > /dev/null
! dpkg-query -W -f='${Status}\n' libtesmora-ctp-standin 2>/dev/null | grep -q 'install ok installed' ||
  { echo "!! the stand-in package is still installed beside the SDK package" >&2; exit 1; }
packages_work libtesmora-ctp-broker

echo "== a changed example outlives removal, not purging"
echo "# changed by the operator" >> /etc/tesmora/example.toml
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tesmora-tools > /dev/null
grep -q "changed by the operator" /etc/tesmora/example.toml ||
  { echo "!! removing tesmora-tools lost the changed example" >&2; exit 1; }
dpkg --purge tesmora-tools > /dev/null
[ ! -e /etc/tesmora/example.toml ] || { echo "!! purging tesmora-tools left the example" >&2; exit 1; }
remove_packages
! dpkg-query -W -f='${Status}\n' libtesmora-ctp1 2>/dev/null | grep -q 'install ok installed'
echo "== deployment checks passed"
