#!/usr/bin/env bash
# Turns a broker's CTP SDK folder into a Debian package of its two client
# libraries, installed where libtesmora_ctp.so.1 looks for them
# (/usr/lib/<multiarch>/tesmora/ctp/). The package provides tesmora-ctp-api,
# as the stand-in package does, and takes that package's place: both ship the
# same files.
#
# Usage: scripts/package-sdk.sh [--name NAME] [--version VERSION] [--output FOLDER]
#                               [--maintainer "NAME <ADDRESS>"] [--copyright "YEARS HOLDER"] DIR
#   DIR       the SDK folder: thosttraderapi_se.so and thostmduserapi_se.so,
#             flat or in lib/
#   NAME      the package's name (default libtesmora-ctp-broker)
#   VERSION   the package's version, the SDK's own (default 1.0)
#   FOLDER    where the .deb is written (default: the current folder)
#   the maintainer is who makes the package; default "$DEBFULLNAME <$DEBEMAIL>",
#   as dch takes it; the copyright is the SDK's, as its licence states it
# Needs dpkg-dev (dpkg-shlibdeps, dpkg-architecture).
set -euo pipefail

name=libtesmora-ctp-broker
version=1.0
output=.
maintainer=""
copyright="the vendor of the CTP SDK"
if [ -n "${DEBEMAIL:-}" ]; then maintainer="${DEBFULLNAME:-$DEBEMAIL} <$DEBEMAIL>"; fi
usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^Needs/p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --name) name=${2:?}; shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    --output) output=${2:?}; shift 2 ;;
    --maintainer) maintainer=${2:?}; shift 2 ;;
    --copyright) copyright=${2:?}; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "package-sdk.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
sdk=$1
[[ "$name" =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || { echo "package-sdk.sh: '$name' is no Debian package name" >&2; exit 2; }
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
  { echo "package-sdk.sh: name the maintainer as \"NAME <ADDRESS>\" (--maintainer, or DEBFULLNAME and DEBEMAIL)" >&2; exit 2; }
[[ "$version" =~ ^[0-9][A-Za-z0-9.+~-]*$ ]] || { echo "package-sdk.sh: '$version' is no Debian version" >&2; exit 2; }

libraries=(thosttraderapi_se.so thostmduserapi_se.so)
libdir=""
for candidate in "$sdk/lib" "$sdk"; do
  if [ -z "$libdir" ] && [ -f "$candidate/${libraries[0]}" ]; then libdir=$candidate; fi
done
for library in "${libraries[@]}"; do
  [ -n "$libdir" ] && [ -f "$libdir/$library" ] ||
    { echo "package-sdk.sh: no $library in $sdk or in its lib/" >&2; exit 1; }
done

architecture=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
private="$root/usr/lib/$multiarch/tesmora/ctp"
doc="$root/usr/share/doc/$name"
install -d -m 0755 "$private" "$doc" "$root/DEBIAN"
for library in "${libraries[@]}"; do
  install -m 0644 "$libdir/$library" "$private/$library"
  # As Debian strips every library it ships: the dynamic symbols that programs
  # link against stay.
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$private/$library"
done

# The libraries' own dependencies, as Debian's tools find them.
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O --ignore-missing-info "${private#"$work/"}"/*.so 2> /dev/null |
  sed -n 's/^shlibs:Depends=//p')

cat > "$doc/copyright" << EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $name
Comment: Packaged by scripts/package-sdk.sh of tesmora-ctp from the CTP SDK
 folder $(basename "$(cd "$sdk" && pwd)").

Files: *
Copyright: $copyright
License: vendor
 The CTP client libraries of the SDK the broker distributes, under the terms
 of that SDK's licence, which this package does not change.
EOF
cat > "$work/changelog" << EOF
$name ($version) unstable; urgency=medium

  * The CTP client libraries of the broker's SDK, for libtesmora_ctp.

 -- $maintainer  $(date -R)
EOF
gzip -9n -c "$work/changelog" > "$doc/changelog.gz"

cat > "$root/DEBIAN/control" << EOF
Package: $name
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Section: libs
Priority: optional
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: ${depends:-libc6}
Provides: tesmora-ctp-api
Conflicts: libtesmora-ctp-standin
Replaces: libtesmora-ctp-standin
Description: CTP client libraries of a broker's SDK for libtesmora_ctp
 The two CTP client libraries (trader and market data) of the SDK the broker
 distributes, in the private folder where the Tesmora adapter library finds
 them. It takes the place of the stand-in client libraries.
EOF
(cd "$root" && find usr -type f -exec md5sum {} +) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$output"
deb="$output/${name}_${version}_${architecture}.deb"
dpkg-deb --root-owner-group --build "$root" "$deb" > /dev/null
echo "$deb"
