# The release path: the README's packaging command in a build of its own,
# the manual page checked, the .deb inspected (lintian, hardening, licence,
# changelog) and unpacked into a scratch root, and the unpacked program run
# on the bundled sample; `cmake --install --strip` with a prefix and with
# DESTDIR; the source package against the tracked files; and, with
# MinGW-w64, the Windows .zip.
# FOLVA_PACKAGE_BUILD_DIR names the build directory (build-package).
. .ci/lib.sh || exit 1
leg_begin package "some of $(packages_of package) cannot be installed"

build=${FOLVA_PACKAGE_BUILD_DIR:-build-package}
leg_scratch

# The README's build and packaging commands, one step to a line so that
# each failure ends the leg; configured with the tests (the README's
# Install leaves them out) for the manual page's check.
cmake -S . -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB)
ctest --test-dir "$build" -R '^folva_man_page$' --output-on-failure --no-tests=error

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build"/folva_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one folva_*.deb in $build, found: ${debs[*]}"
deb=${debs[0]}
echo "checking ${deb##*/}"

# Packaging again gives the same bytes: the files are dated at the last
# commit, not at the time of packaging.
cp "$deb" "$scratch/first.deb"
sleep 1
(cd "$build" && cpack -G DEB >/dev/null)
cmp -s "$deb" "$scratch/first.deb" || fail "packaging twice gave two different ${deb##*/}"
echo "packaging again gives the same ${deb##*/}"

# The control fields, the dependencies dpkg-shlibdeps found, and the files.
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = folva ] || fail "the package is not named folva"
# A native package: the project's version without a Debian release.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
[ "${deb##*/}" = "folva_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is named ${deb##*/}"
# The C library always; the C++ runtime only when the program links it
# dynamically (a build that carries its own copy depends on libc6 alone).
depends=$(dpkg-deb -f "$deb" Depends)
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Fxq libc6 || fail "Depends lacks libc6: '$depends'"
# --nexus loads HDF5's library, which the package names (dpkg-shlibdeps
# cannot see it), and the unpacked program writes the sample's file.
if grep -q '^FOLVA_HDF5_SONAME:INTERNAL=' "$build/CMakeCache.txt"; then
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -q '^libhdf5-' ||
    fail "Depends lacks the HDF5 library that --nexus loads: '$depends'"
fi
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for path in ./usr/bin/folva ./usr/share/man/man1/folva.1.gz ./usr/share/doc/folva/copyright \
  ./usr/share/doc/folva/changelog.gz; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

# Lintian, as Debian's archive runs it: no error and no warning; the
# informational and pedantic tags are shown.
lintian_clean "$deb"

root=$scratch/root
dpkg -x "$deb" "$root"

# The hardening that lintian only mentions: a position-independent
# executable, relocations read-only and bound at start-up, stack
# protectors and checked C library functions.
# Each tool's output is taken whole before it is searched: `grep -q` that
# stops at the first match would end a tool still writing with SIGPIPE,
# which pipefail reports as a failure.
program=$root/usr/bin/folva
header=$(readelf -h "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(nm -D "$program")
grep -q 'Type: *DYN' <<<"$header" || fail "folva is not position-independent"
grep -q GNU_RELRO <<<"$segments" || fail "folva has no read-only relocations"
grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "folva is not bound at start-up"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "folva has no stack protector"
grep -q '_chk@' <<<"$symbols" || fail "folva calls no checked C library function"
echo "hardening: PIE, RELRO, BIND_NOW, stack protector, fortified functions"

# The licence and the changelog, in Debian's formats.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$root/usr/share/doc/folva/copyright" || fail "the copyright file is not machine-readable"
grep -q '^License: Expat$' "$root/usr/share/doc/folva/copyright" || fail "the copyright file names no MIT (Expat) licence"
zcat "$root/usr/share/doc/folva/changelog.gz" | sed -n 1p | grep -q "^folva ($version) " ||
  fail "the changelog does not begin with version $version"

# The installed manual page: found by man under the unpacked tree, and
# rendered without a warning.
[ "$(man -M "$root/usr/share/man" -w folva)" = "$root/usr/share/man/man1/folva.1.gz" ] ||
  fail "man does not find folva under $root/usr/share/man"
LC_ALL=C.UTF-8 MANPAGER=cat MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/folva.1.gz" >"$scratch/man.txt" 2>"$scratch/man.err"
[ ! -s "$scratch/man.err" ] || fail "man -l warns: $(cat "$scratch/man.err")"
grep -q "^folva $version  *[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]  *FOLVA(1)\$" "$scratch/man.txt" ||
  fail "the rendered manual page's footer does not show version $version and a date"
zcat "$root/usr/share/man/man1/folva.1.gz" | mandoc -Tlint -W warning ||
  fail "mandoc -Tlint warns about the installed manual page"

# The unpacked program converts entry 3 of the sample (SI640: 2000 lines
# from 20.00 to 119.95) with piped input and without a console.
cp -R sample "$scratch/work"
status=0
(cd "$scratch/work" && echo 3 | timeout 60 "$root/usr/bin/folva" >log.txt) || status=$?
[ "$status" -eq 0 ] || fail "the installed folva ended with status $status: $(cat "$scratch/work/log.txt")"
grep -q '^\.\.\. Finished\.'$'\r''$' "$scratch/work/log.txt" || fail "log.txt lacks '... Finished.'"
table=$scratch/work/SI640.txt
[ "$(wc -l <"$table")" -eq 2000 ] || fail "SI640.txt has $(wc -l <"$table") lines, not 2000"
[ "$(head -n 1 "$table")" = $' 20.00\t    74\r' ] || fail "SI640.txt begins '$(head -n 1 "$table" | od -c | head -2)'"
tail -n 1 "$table" | grep -q $'^119\\.95\t *[0-9]*\r$' || fail "SI640.txt does not end at 119.95"
echo "the installed folva converted SI640 into 2000 lines"
if grep -q '^FOLVA_HDF5_SONAME:INTERNAL=' "$build/CMakeCache.txt"; then
  status=0
  (cd "$scratch/work" && timeout 60 "$root/usr/bin/folva" --nexus 1-6 >nexus.txt) || status=$?
  [ "$status" -eq 0 ] || fail "the installed folva --nexus ended with status $status"
  [ "$(cat "$scratch/work/nexus.txt")" = "INDEX.nxs: 6 entries" ] ||
    fail "the installed folva --nexus said '$(cat "$scratch/work/nexus.txt")'"
  echo "the installed folva wrote INDEX.nxs with its HDF5 library"
fi

# cmake --install --strip honours the prefix and DESTDIR.
cmake --install "$build" --strip --prefix "$scratch/prefix" >/dev/null
DESTDIR="$scratch/staged" cmake --install "$build" --strip --prefix /usr/local >/dev/null
for dir in "$scratch/prefix" "$scratch/staged/usr/local"; do
  [ -x "$dir/bin/folva" ] || fail "cmake --install put no executable folva in $dir/bin"
  file "$dir/bin/folva" | grep -q ', stripped' || fail "cmake --install --strip left $dir/bin/folva unstripped"
  [ -f "$dir/share/man/man1/folva.1.gz" ] || fail "cmake --install put no folva.1.gz in $dir/share/man/man1"
  [ -f "$dir/share/doc/folva/copyright" ] || fail "cmake --install put no copyright in $dir/share/doc/folva"
done
echo "cmake --install --strip honours the prefix and DESTDIR"

# The source package holds exactly the files git tracks.
(cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null)
tarball=$build/folva-$version.tar.gz
[ -f "$tarball" ] || fail "no ${tarball##*/} in $build"
tar -tzf "$tarball" | grep -v '/$' | sed "s|^folva-$version/||" | LC_ALL=C sort >"$scratch/tarball.txt"
git ls-files | LC_ALL=C sort >"$scratch/tracked.txt"
diff "$scratch/tracked.txt" "$scratch/tarball.txt" >"$scratch/source.diff" ||
  fail "the source package differs from git ls-files (< only tracked, > only packed):
$(head -20 "$scratch/source.diff")"
echo "${tarball##*/} holds the $(wc -l <"$scratch/tracked.txt") tracked files and nothing else"

# The Windows .zip: folva.exe, README.md and LICENSE at the top, from a
# cross build of the program alone.
if ! need package-windows; then
  echo "$LEG: the Windows .zip is not checked, MinGW-w64 cannot be installed"
  exit 0
fi
win=$build-win
cmake -S . -B "$win" --toolchain cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=OFF -DFOLVA_NEXUS=OFF >/dev/null
cmake --build "$win" -j "$(nproc)" >/dev/null
(cd "$win" && cpack -G ZIP)
zip=$win/folva-$version-win64.zip
[ -f "$zip" ] || fail "no ${zip##*/} in $win"
[ "$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')" = "LICENSE README.md folva.exe " ] ||
  fail "${zip##*/} holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unzip -p "$zip" README.md | cmp -s - README.md || fail "the README in ${zip##*/} differs from README.md"
[ "$(unzip -p "$zip" folva.exe | head -c 2)" = MZ ] || fail "folva.exe in ${zip##*/} is not a Windows executable"
echo "${zip##*/} holds folva.exe, README.md and LICENSE"
