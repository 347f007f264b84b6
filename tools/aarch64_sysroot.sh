#!/usr/bin/env bash
# Builds an aarch64 Linux root with Python 3.13 from Debian 13 ("trixie")
# arm64 packages, for cross-building the Python module and running the Python
# suite under qemu-user:  tools/aarch64_sysroot.sh ROOT
#
# Nothing of the machine's apt changes: a private configuration (its own state,
# cache and source list, arm64 as the only architecture, an empty dpkg status
# so that every dependency is resolved) resolves the packages
# (`install --print-uris`) and downloads them, and `dpkg -x` unpacks each into
# ROOT.  The root is then made usable as one: lib, bin and sbin link to usr/,
# libblas.so.3 and liblapack.so.3 link to the implementations that
# update-alternatives would choose, the bytecode of the standard library and
# of the packages is compiled on the host (by a host Python 3.13: the same
# bytecode on every architecture; under qemu `import numpy` would take
# minutes to compile it), and usr/bin/python3.13-qemu starts the interpreter
# under qemu-aarch64 (see below).  ROOT is built in a scratch directory beside
# it and renamed into place when whole; an existing ROOT is kept as it is.
#
# Environment: TEMPYX_DEBIAN_MIRROR (default http://deb.debian.org/debian),
# HOST_PYTHON313 (a Python 3.13 on the host, for the bytecode).
set -euo pipefail

root=${1:?usage: $0 ROOT}
if [ -x "$root/usr/bin/python3.13-qemu" ]; then
  exit 0
fi
mirror=${TEMPYX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
host_python=${HOST_PYTHON313:-$(PYENV_VERSION=3.13 pyenv which python3.13 2>/dev/null ||
  command -v python3.13)}
# What the module and the Python suite need on the target.  ERFA and sgp4 are
# peers the suite checks against.
packages="python3.13 libpython3.13-dev python3-numpy python3-pytest python3-hypothesis
  python3-erfa python3-sgp4"

start=$(date +%s)
work="$root.partial"
rm -rf "$work"
apt="$work/apt"
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" \
  "$apt/preferences.d" "$work/debs" "$work/root"
echo "deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
  >"$apt/sources.list"
apt_options=(
  -o "Dir::State=$apt/state" -o "Dir::State::status=/dev/null"
  -o "Dir::Cache=$apt/cache" -o "Dir::Etc::SourceList=$apt/sources.list"
  -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "Dir::Etc::Preferences=$apt/preferences"
  -o "Dir::Etc::PreferencesParts=$apt/preferences.d"
  -o "APT::Architecture=arm64" -o "APT::Architectures=arm64"
  -o "Debug::NoLocking=true" -o "APT::Get::Assume-Yes=true" -o "APT::Sandbox::User=root" -q)
apt-get "${apt_options[@]}" update >"$work/apt-update.log" 2>&1 ||
  { cat "$work/apt-update.log"; exit 1; }
# The names of every package that an install into an empty root would unpack.
apt-get "${apt_options[@]}" install --print-uris --no-install-recommends $packages \
  >"$work/uris.txt"
names=$(sed -n "s/^'[^']*' \([^_]*\)_.*/\1/p" "$work/uris.txt")
test -n "$names" || { echo "apt resolved no packages:"; cat "$work/uris.txt"; exit 1; }
(cd "$work/debs" && apt-get "${apt_options[@]}" download $names >/dev/null)
for deb in "$work"/debs/*.deb; do
  dpkg -x "$deb" "$work/root"
done

cd "$work/root"
for dir in lib bin sbin; do
  test -e $dir || ln -s usr/$dir $dir
done
test -e lib64 || ln -s usr/lib64 lib64 2>/dev/null || true
# update-alternatives' links for the BLAS and LAPACK that NumPy links.
multiarch=usr/lib/aarch64-linux-gnu
for lib in blas lapack; do
  found=$(ls "$multiarch"/*/lib$lib.so.3 2>/dev/null | head -n 1)
  test -n "$found" || { echo "no lib$lib.so.3 among the packages"; exit 1; }
  ln -sf "${found#"$multiarch/"}" "$multiarch/lib$lib.so.3"
done
test -x "$host_python" || { echo "a host Python 3.13 is needed for the bytecode"; exit 1; }
"$host_python" -m compileall -q -j 0 -s "$PWD" -p / usr/lib/python3.13 usr/lib/python3/dist-packages \
  >/dev/null || true

# The interpreter under qemu-aarch64, as a script that a test can start again
# through sys.executable: `-0 "$0"` hands the script's own path to Python as
# argv[0], so that sys.executable (and a venv's python, a link to it) names
# the script rather than a binary the host cannot run.  TEMPYX_EMULATOR tells
# the suite that it runs under emulation.
cat >usr/bin/python3.13-qemu <<'EOF'
#!/bin/sh
# Python 3.13 of this aarch64 root, run under qemu-aarch64.
root=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
export TEMPYX_EMULATOR=qemu-aarch64
exec qemu-aarch64 -L "$root" -0 "$0" "$root/usr/bin/python3.13" "$@"
EOF
chmod +x usr/bin/python3.13-qemu
cd - >/dev/null

mv "$work/root" "$root.new"
rm -rf "$work"
rm -rf "$root"
mv "$root.new" "$root"
echo "aarch64 root with Python 3.13 from Debian trixie ($(echo $names | wc -w) packages)" \
  "in $root: $(( $(date +%s) - start )) s"
