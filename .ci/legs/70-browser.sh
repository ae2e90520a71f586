# The page in a real browser: `folva --html` in a scratch copy of the bundled
# sample (7 entries, LOST01's data file missing, QUARTZ's table written
# beforehand) and in a generated catalogue of 300 realistic scans (two data
# files missing), each rendered by Debian's headless Chromium. From the DOM
# Chromium builds (.ci/page_dom_check.py): a section per entry, a thumbnail
# and two drawn views per plot, and every link leading to an id of the page
# or to a table that is there. The 300-entry page printed to PDF takes at
# most a sheet per two entries, and no text on it (pdftotext -bbox, its
# heights scaled by the 14 pt title's) is below 8 pt; screenshots at 1400
# and 420 px wide show a drawn page (.ci/png_not_blank.py). All with
# Python's standard library. FOLVA_BROWSER_BUILD_DIR names the build
# directory (build-browser); FOLVA_BROWSER_SHOTS, when set, a directory that
# keeps the screenshots and the PDF.
. .ci/lib.sh || exit 1
leg_begin browser "some of $(packages_of browser) cannot be installed"

build=${FOLVA_BROWSER_BUILD_DIR:-build-browser}
leg_scratch

cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folva >/dev/null
folva=$(realpath "$build/app/folva")

# page_of DIRECTORY ENTRIES PLOTTED: runs folva --html there and checks
# what it printed and that the page is well-formed.
page_of() {
  local status=0
  (cd "$1" && timeout 120 "$folva" --html </dev/null >"$scratch/out.txt" 2>"$scratch/err.txt") ||
    status=$?
  [ "$status" -eq 0 ] ||
    fail "folva --html in $1 ended with status $status: $(cat "$scratch/out.txt" "$scratch/err.txt" | tr -d '\r' | tail -n 3)"
  [ "$(tr -d '\r' <"$scratch/out.txt")" = "INDEX.html: $2 entries, $3 plotted" ] ||
    fail "folva --html in $1 printed '$(cat "$scratch/out.txt")'"
  xmllint --noout "$1/INDEX.html" || fail "$1/INDEX.html is not well-formed XML"
}

# Chromium refuses its sandbox as root; a profile of its own keeps it away
# from any other, and nothing is fetched.
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$scratch/profile")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
# chromium WHAT ARGUMENT...: runs it, failing the leg with its last words.
chromium_run() {
  local what=$1
  shift
  timeout 120 chromium "${flags[@]}" "$@" >"$scratch/chromium.out" 2>"$scratch/chromium.log" ||
    fail "chromium $what failed: $(tail -n 5 "$scratch/chromium.log")"
}

work=$scratch/sample
cp -R sample "$work"
printf 'a table\r\n' >"$work/QUARTZ.txt"
page_of "$work" 7 6
chromium_run --dump-dom --dump-dom "file://$work/INDEX.html"
cp "$scratch/chromium.out" "$scratch/dom.html"
python3 .ci/page_dom_check.py "$scratch/dom.html" "$work" 7 6 || fail "the sample's DOM is wrong"
grep -qF "Error: Could not open the file 'LOST01'" "$scratch/dom.html" ||
  fail "the DOM lacks LOST01's message"
grep -qF 'href="./QUARTZ.txt"' "$scratch/dom.html" || fail "the DOM lacks the link to QUARTZ.txt"

many=$scratch/scans
python3 .ci/make_catalogue.py "$many" 300
page_of "$many" 300 298
size=$(stat -c %s "$many/INDEX.html")
[ "$size" -lt 6000000 ] || fail "the 300-entry page takes $size bytes, not under 6 MB"
chromium_run --dump-dom --dump-dom "file://$many/INDEX.html"
cp "$scratch/chromium.out" "$scratch/dom300.html"
python3 .ci/page_dom_check.py "$scratch/dom300.html" "$many" 300 298 ||
  fail "the 300-entry page's DOM is wrong"

chromium_run --print-to-pdf --print-to-pdf="$scratch/page.pdf" --no-pdf-header-footer \
  "file://$many/INDEX.html"
sheets=$(pdfinfo "$scratch/page.pdf" | sed -n 's/^Pages: *//p')
[ "$sheets" -le 150 ] || fail "the 300-entry page prints on $sheets sheets, more than 150"
pdftotext -bbox "$scratch/page.pdf" "$scratch/words.html"
# A word's box is as high as its font's ascent and descent; the largest
# text is the title, 14 pt in print, which gives the scale.
smallest=$(python3 -c '
import re, sys
heights = [float(b) - float(a) for a, b in re.findall(r"<word [^>]*yMin=\"([0-9.]+)\" [^>]*yMax=\"([0-9.]+)\"", open(sys.argv[1]).read())]
print("%.1f" % (min(heights) / max(heights) * 14))' "$scratch/words.html")
python3 -c 'import sys; sys.exit(float(sys.argv[1]) < 7.95)' "$smallest" ||
  fail "the printed page has text of $smallest pt, below 8 pt"

for width in 1400 420; do
  chromium_run --screenshot --screenshot="$scratch/page-$width.png" --window-size="$width,1000" \
    "file://$many/INDEX.html"
  python3 .ci/png_not_blank.py "$scratch/page-$width.png" "$width" 1000 ||
    fail "the screenshot at $width px shows no page"
done
if [ -n "${FOLVA_BROWSER_SHOTS:-}" ]; then
  mkdir -p "$FOLVA_BROWSER_SHOTS"
  cp "$scratch"/page-*.png "$scratch/page.pdf" "$FOLVA_BROWSER_SHOTS/"
fi
echo "$LEG: Chromium $(chromium --version 2>/dev/null | grep -o '[0-9][0-9.]*' | head -n 1): the sample and 300 entries ($size bytes) with links and thumbnails; $sheets printed sheets, smallest text $smallest pt"
