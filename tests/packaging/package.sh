#!/usr/bin/env bash
# The Debian package as a lab computer gets it: cpack makes tavi_VERSION_ARCH.deb from the build,
# its files and control fields are what an installed program needs, lintian finds no error in
# it, and the programs unpacked from it run.
# Prints each failure and fails if there is one.
set -uo pipefail
build="${1:?usage: package.sh BUILD_DIR VERSION}"
version="${2:?}"
source "$(dirname "$0")/checks.sh"

arch="$(dpkg --print-architecture)"
deb="$tmp/tavi_${version}_${arch}.deb"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || [[ ! -f $deb ]]; then
  cat "$tmp/cpack.log"
  fail "cpack made no $deb"
  finish "The package is whole."
fi

# Its files, every one owned by root.
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c $deb"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $6 }' "$tmp/contents" | grep . && fail "owners"
awk '{ print $6 }' "$tmp/contents" >"$tmp/files"
for f in usr/bin/tavi usr/bin/tavi-convert usr/bin/tavi-hpgl usr/bin/tavi-quantify \
  usr/share/man/man1/tavi.1.gz usr/share/man/man1/tavi-convert.1.gz usr/share/man/man1/tavi-hpgl.1.gz \
  usr/share/man/man1/tavi-quantify.1.gz usr/share/tavi/resonators/TE102.PRF usr/share/tavi/resonators/TE011.PRF \
  usr/share/applications/tavi.desktop usr/share/icons/hicolor/scalable/apps/tavi.svg \
  usr/share/bash-completion/completions/tavi usr/share/bash-completion/completions/tavi-convert \
  usr/share/bash-completion/completions/tavi-hpgl usr/share/bash-completion/completions/tavi-quantify \
  usr/share/doc/tavi/README.md usr/share/doc/tavi/copyright usr/share/doc/tavi/changelog.gz; do
  grep -qxF "./$f" "$tmp/files" || fail "the package lacks /$f"
done

# Its control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tavi ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == science ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description="$(field Description)"
[[ $(head -n1 <<<"$description") == *EPR* && $(wc -l <<<"$description") -gt 3 ]] ||
  fail "Description: $description"
# The dependencies come from the binaries (the C library, SDL, cairo, libpng).
depends="$(field Depends)"
for d in libc6 libsdl2-2.0-0 libcairo2 libpng16-16; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done

# lintian: no error (its warnings and notes are printed for the log).
lintian "$deb" >"$tmp/lintian" 2>&1
cat "$tmp/lintian"
grep -q '^E: ' "$tmp/lintian" && fail "lintian reports errors"

# Unpacked into a folder of its own, the programs run from there and tell their version.
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x $deb"
for p in tavi tavi-convert tavi-hpgl tavi-quantify; do
  line="$("$tmp/root/usr/bin/$p" --version 2>&1)"
  [[ $line == "$p $version" || $line == "$p $version (git "*")" ]] || fail "unpacked $p --version: $line"
done
# The Python module, where Debian's python3 looks for the system's packages, imports and reads.
if [[ -d $build/python/tavi ]]; then
  packages="$tmp/root/usr/lib/python3/dist-packages"
  for f in tavi/__init__.py tavi/__init__.pyi tavi/py.typed; do
    [[ -f $packages/$f ]] || fail "the package lacks /usr/lib/python3/dist-packages/$f"
  done
  [[ ", $depends," == *", python3-numpy"[\ ,]* ]] || fail "Depends lacks python3-numpy: $depends"
  fixture="$(dirname "$0")/../fixtures/PLAIN.FLS"
  line="$(PYTHONPATH="$packages" /usr/bin/python3 -c 'import sys, tavi; print(tavi.__version__, tavi.read(sys.argv[1]).points)' "$fixture" 2>&1)"
  [[ $line == "$version 5" ]] || fail "import tavi from the unpacked package: $line"
  for f in usr/bin/tavi-batch usr/share/man/man1/tavi-batch.1.gz usr/share/bash-completion/completions/tavi-batch; do
    grep -qxF "./$f" "$tmp/files" || fail "the package lacks /$f"
  done
  line="$(PYTHONPATH="$packages" "$tmp/root/usr/bin/tavi-batch" --version 2>&1)"
  [[ $line == "tavi-batch $version" || $line == "tavi-batch $version (git "*")" ]] ||
    fail "unpacked tavi-batch --version: $line"
fi
desktop-file-validate "$tmp/root/usr/share/applications/tavi.desktop" || fail "the desktop entry"
for page in "$tmp"/root/usr/share/man/man1/*.1.gz; do
  gzip -t "$page" || fail "$page is no gzip file"
done
finish "The package is whole."
