# The release path: the README's packaging command in a build of its own,
# the manual page checked, the .deb inspected and unpacked into a scratch
# root, and the unpacked program run on the bundled sample; `cmake --install`
# with a prefix and with DESTDIR; and, with MinGW-w64, the Windows .zip.
# FOLVA_PACKAGE_BUILD_DIR names the build directory (build-package).
set -euo pipefail
. .ci/lib.sh
if ! apt_install cmake make g++ libgtest-dev libgmock-dev googletest dpkg-dev file groff-base man-db unzip; then
  echo "50-package: skipped, dpkg-dev, file, groff, man-db or unzip cannot be installed"
  exit 0
fi

build=${FOLVA_PACKAGE_BUILD_DIR:-build-package}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/folva-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "50-package: $*"
  exit 1
}

# The README's command, one step to a line so that each failure ends the leg.
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 8 >/dev/null
(cd "$build" && cpack -G DEB)
ctest --test-dir "$build" -R '^folva_man_page$' --output-on-failure --no-tests=error

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build"/folva_"$version"-*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one folva_${version}-*.deb in $build, found: ${debs[*]}"
deb=${debs[0]}
echo "checking ${deb##*/}"

# The control fields, the dependencies dpkg-shlibdeps found, and the files.
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = folva ] || fail "the package is not named folva"
case "$(dpkg-deb -f "$deb" Version)" in "$version"-*) ;; *) fail "the package version is not $version" ;; esac
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" || fail "Depends lacks $lib: '$depends'"
done
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for path in ./usr/bin/folva ./usr/share/man/man1/folva.1.gz; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

root=$scratch/root
dpkg -x "$deb" "$root"

# The installed manual page: found by man under the unpacked tree, and
# rendered without a warning.
[ "$(man -M "$root/usr/share/man" -w folva)" = "$root/usr/share/man/man1/folva.1.gz" ] ||
  fail "man does not find folva under $root/usr/share/man"
LC_ALL=C.UTF-8 MANPAGER=cat MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/folva.1.gz" >"$scratch/man.txt" 2>"$scratch/man.err"
[ ! -s "$scratch/man.err" ] || fail "man -l warns: $(cat "$scratch/man.err")"
grep -q "folva $version" "$scratch/man.txt" || fail "the rendered manual page does not show version $version"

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

# cmake --install honours the prefix and DESTDIR.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
DESTDIR="$scratch/staged" cmake --install "$build" --prefix /usr/local >/dev/null
for dir in "$scratch/prefix" "$scratch/staged/usr/local"; do
  [ -x "$dir/bin/folva" ] || fail "cmake --install put no executable folva in $dir/bin"
  [ -f "$dir/share/man/man1/folva.1.gz" ] || fail "cmake --install put no folva.1.gz in $dir/share/man/man1"
done
echo "cmake --install honours the prefix and DESTDIR"

# The Windows .zip: folva.exe and README.md at the top, from a cross build of
# the program alone.
if ! apt_install g++-mingw-w64-x86-64-posix; then
  echo "50-package: the Windows .zip is not checked, MinGW-w64 cannot be installed"
  exit 0
fi
win=$build-win
cmake -S . -B "$win" --toolchain cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=OFF >/dev/null
cmake --build "$win" -j 8 >/dev/null
(cd "$win" && cpack -G ZIP)
zip=$win/folva-$version-win64.zip
[ -f "$zip" ] || fail "no ${zip##*/} in $win"
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "README.md folva.exe " ] ||
  fail "${zip##*/} holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unzip -p "$zip" README.md | cmp -s - README.md || fail "the README in ${zip##*/} differs from README.md"
[ "$(unzip -p "$zip" folva.exe | head -c 2)" = MZ ] || fail "folva.exe in ${zip##*/} is not a Windows executable"
echo "${zip##*/} holds folva.exe and README.md"
