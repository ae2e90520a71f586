# Every C++ source follows .clang-format.
set -euo pipefail
. .ci/lib.sh
if ! need format; then
  echo "format check skipped: clang-format cannot be installed"
  exit 0
fi
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror
echo "format: $(git ls-files '*.cc' '*.h' | wc -l) files clean"
