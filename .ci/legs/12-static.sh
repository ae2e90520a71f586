# The static Linux program (-DFOLVA_STATIC=ON): built alone in a build of
# its own and run on the bundled sample by its CTest, which checks that
# ldd finds no library in it. The package's program stays dynamic and
# hardened (the package leg checks that).
. .ci/lib.sh || exit 1
leg_begin static "the compiler, CMake or GoogleTest ($(packages_of static)) cannot be installed"

cmake -S . -B build-ci-static -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DFOLVA_STATIC=ON >/dev/null
cmake --build build-ci-static -j "$(nproc)" --target folva >/dev/null
ctest --test-dir build-ci-static -R '^folva_static_program$' --output-on-failure --no-tests=error
