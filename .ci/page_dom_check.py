"""Checks the DOM that Chromium built from a page, with the standard library.

Usage: python3 page_dom_check.py DOM.html DIRECTORY ENTRIES PLOTTED

Fails unless the DOM has ENTRIES sections and PLOTTED thumbnails, each
plotted section a linear and a square-root view with a drawn line, every
"#x" link an id of the page, every other link "./NAME" with NAME a file in
DIRECTORY, every section reached from the overview and linking back to it,
and no script.
"""
import html.parser
import os
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []
        self.sections = []  # (id, views with a line, links back)
        self.thumbnails = 0
        self.scripts = 0
        self.view = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "script":
            self.scripts += 1
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
            if attrs["href"] == "#overview" and self.sections:
                self.sections[-1][2] += 1
        if tag == "section":
            self.sections.append([attrs.get("id"), set(), 0])
        if tag == "div" and "view" in classes:
            self.view = "linear" if "linear-view" in classes else "root"
        if tag == "svg" and "thumb" in classes:
            self.thumbnails += 1
        if tag == "path" and "scan" in classes and self.view and self.sections and attrs.get("d"):
            self.sections[-1][1].add(self.view)


def main():
    dom, directory, entries, plotted = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    page = Page()
    page.feed(open(dom, encoding="utf-8").read())
    problems = []
    if page.scripts:
        problems.append(f"{page.scripts} scripts")
    if len(page.sections) != entries:
        problems.append(f"{len(page.sections)} sections, not {entries}")
    if page.thumbnails != plotted:
        problems.append(f"{page.thumbnails} thumbnails, not {plotted}")
    drawn = [s for s in page.sections if s[1] == {"linear", "root"}]
    if len(drawn) != plotted:
        problems.append(f"{len(drawn)} sections with both views drawn, not {plotted}")
    fragments = {link[1:] for link in page.links if link.startswith("#")}
    for link in page.links:
        if link.startswith("#"):
            if link[1:] not in page.ids:
                problems.append(f"the link {link} names no id")
        elif not link.startswith("./") or not os.path.isfile(
            os.path.join(directory, urllib.parse.unquote(link[2:]))
        ):
            problems.append(f"the link {link} names no file")
    for section_id, _, back in page.sections:
        if section_id not in fragments:
            problems.append(f"no link leads to {section_id}")
        if back != 1:
            problems.append(f"{section_id} has {back} links back to the overview")
    if problems:
        sys.exit(f"{dom}: " + "; ".join(problems[:10]))
    tables = sum(1 for link in page.links if not link.startswith("#"))
    print(
        f"{dom}: {entries} sections, {plotted} thumbnails and plots in two views, "
        f"{len(page.links)} links resolved ({tables} to tables)"
    )


main()
