# Every C++ source follows .clang-format.
. .ci/lib.sh || exit 1
leg_begin format "clang-format cannot be installed"
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror
echo "format: $(git ls-files '*.cc' '*.h' | wc -l) files clean"
