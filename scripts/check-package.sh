#!/usr/bin/env bash
# Packs a built tree into the Debian package (and its debug symbol package) and checks them
# as Debian would: lintian with no error and no warning, the desktop entry under
# desktop-file-validate, the AppStream metainfo under appstreamcli, and the manual pages,
# the bash completion and the metainfo present. Usage: check-package.sh BUILD_DIR, where
# BUILD_DIR is a configured tree with vxm90 and vxm90-cli built; the packages go to
# BUILD_DIR/package-check.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$build/package-check
rm -rf "$out"
mkdir -p "$out"

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1) || {
    cat "$out/cpack.log"
    exit 1
}
deb=$(ls "$out"/vxm90_*.deb)
ddeb=$(ls "$out"/vxm90-dbgsym_*.ddeb)

failed=0
echo "lintian $(basename "$deb") $(basename "$ddeb")"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$ddeb" >"$out/lintian.log" 2>&1 ||
    failed=1
# Root runs (CI, chroots) are fine here: lintian only reads the packages.
grep -v '^running with root privileges is not recommended!$' "$out/lintian.log" || true

root=$out/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/vxm90 usr/bin/vxm90-cli \
    usr/share/man/man1/vxm90.1.gz usr/share/man/man1/vxm90-cli.1.gz \
    usr/share/bash-completion/completions/vxm90-cli \
    usr/share/applications/io.github.vxm90.desktop \
    usr/share/metainfo/io.github.vxm90.metainfo.xml \
    usr/share/doc/vxm90/copyright usr/share/doc/vxm90/changelog.gz; do
    [ -e "$root/$file" ] || { echo "missing from the package: /$file"; failed=1; }
done
bash -n "$root/usr/share/bash-completion/completions/vxm90-cli" || failed=1
desktop-file-validate "$root"/usr/share/applications/*.desktop || failed=1
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.xml || failed=1

if ((failed)); then
    echo "package check failed"
    exit 1
fi
echo "package check passed: $(basename "$deb"), $(basename "$ddeb")"
