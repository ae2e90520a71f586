# The page in a real browser: `folva --html` in a scratch copy of the bundled
# sample (7 entries, LOST01's data file missing), the page rendered by
# Debian's headless Chromium. The DOM Chromium builds must hold six plots and
# LOST01's message, and the screenshot must show a drawn page (checked with
# Python's standard library). FOLVA_BROWSER_BUILD_DIR names the build
# directory (build-browser).
. .ci/lib.sh || exit 1
leg_begin browser "some of $(packages_of browser) cannot be installed"

build=${FOLVA_BROWSER_BUILD_DIR:-build-browser}
leg_scratch

cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folva >/dev/null
folva=$(realpath "$build/app/folva")

work=$scratch/sample
cp -R sample "$work"
status=0
(cd "$work" && timeout 60 "$folva" --html </dev/null >"$scratch/out.txt" 2>"$scratch/err.txt") ||
  status=$?
[ "$status" -eq 0 ] ||
  fail "folva --html ended with status $status: $(cat "$scratch/out.txt" "$scratch/err.txt" | tr -d '\r' | tail -n 3)"
[ "$(cat "$scratch/out.txt")" = "INDEX.html: 7 entries, 6 plotted" ] ||
  fail "folva --html printed '$(cat "$scratch/out.txt")'"
page=$work/INDEX.html
xmllint --noout "$page" || fail "INDEX.html is not well-formed XML"

# Chromium refuses its sandbox as root; a profile of its own keeps it away
# from any other, and nothing is fetched.
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$scratch/profile")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
timeout 120 chromium "${flags[@]}" --dump-dom "file://$page" >"$scratch/dom.html" 2>"$scratch/chromium.log" ||
  fail "chromium --dump-dom failed: $(tail -n 5 "$scratch/chromium.log")"
timeout 120 chromium "${flags[@]}" --screenshot="$scratch/page.png" --window-size=1200,2000 \
  "file://$page" >>"$scratch/chromium.log" 2>&1 ||
  fail "chromium --screenshot failed: $(tail -n 5 "$scratch/chromium.log")"

# No match is a count of 0, for the message below, not the end of the leg.
plots=$({ grep -o '<svg' "$scratch/dom.html" || true; } | wc -l)
lines=$({ grep -o '<polyline' "$scratch/dom.html" || true; } | wc -l)
[ "$plots" -eq 6 ] && [ "$lines" -eq 6 ] || fail "the DOM holds $plots plots and $lines lines, not 6"
grep -qF "Error: Could not open the file 'LOST01'" "$scratch/dom.html" ||
  fail "the DOM lacks LOST01's message"
! grep -qi '<script' "$scratch/dom.html" || fail "the DOM holds a script"
python3 .ci/png_not_blank.py "$scratch/page.png" 1200 2000 || fail "the screenshot shows no page"
echo "$LEG: Chromium $(chromium --version 2>/dev/null | grep -o '[0-9][0-9.]*' | head -n 1) shows $plots plots and LOST01's message"
