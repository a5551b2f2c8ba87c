#!/usr/bin/env python3
"""Each release zip holds what its README shows.

    test_zips.py --readme README.md ZIP...

The README inside a zip shows its pictures through relative links, so each zip must hold every
picture the README links to, at that path beside the README and with the repository's bytes,
together with the README, the licence and the executable, all in one folder.
"""

import argparse
import os
import re
import sys
import unittest
import zipfile


class Files:
    readme = None
    zips = []


FILES = Files()

# ![alt](path) and <img src="path">; a title after the path is not part of it.
PICTURE_LINK = re.compile(r"!\[[^\]]*\]\(\s*<?([^)\s>]+)>?[^)]*\)|<img\s[^>]*src=\"([^\"]+)\"")


def pictures(readme_text):
    """The relative paths of the pictures a README shows, in order, each once."""
    paths = []
    for match in PICTURE_LINK.finditer(readme_text):
        path = match.group(1) or match.group(2)
        if not re.match(r"^[a-z][a-z0-9+.-]*:", path, re.I) and path not in paths:
            paths.append(path)
    return paths


def missing(zip_path, readme_text, repository):
    """What the zip lacks or holds wrongly, as readable lines."""
    with zipfile.ZipFile(zip_path) as archive:
        names = [n for n in archive.namelist() if not n.endswith("/")]
        tops = {n.split("/", 1)[0] for n in names}
        if len(tops) != 1:
            return [f"not one folder: {sorted(tops)}"]
        top = tops.pop()
        problems = [f"no {name}" for name in ("README.md", "LICENSE", "emberwisp.exe")
                    if f"{top}/{name}" not in names]
        for path in pictures(readme_text):
            inside = f"{top}/{os.path.normpath(path)}"
            if inside not in names:
                problems.append(f"no {path}")
                continue
            with open(os.path.join(repository, path), "rb") as original:
                if archive.read(inside) != original.read():
                    problems.append(f"{path} differs from the repository's")
        return problems


class ZipTest(unittest.TestCase):

    def test_the_readme_shows_pictures(self):
        with open(FILES.readme, encoding="utf-8") as readme:
            self.assertGreater(len(pictures(readme.read())), 0, "no picture link found")

    def test_each_zip_holds_the_readme_and_every_picture_it_shows(self):
        self.assertTrue(FILES.zips, "no zip given")
        repository = os.path.dirname(os.path.abspath(FILES.readme))
        for path in FILES.zips:
            with self.subTest(zip=os.path.basename(path)):
                with zipfile.ZipFile(path) as archive:
                    top = archive.namelist()[0].split("/", 1)[0]
                    packed = archive.read(f"{top}/README.md").decode("utf-8")
                with open(FILES.readme, encoding="utf-8") as readme:
                    self.assertEqual(packed, readme.read(), "the packed README is not this one")
                self.assertEqual(missing(path, packed, repository), [])

    def test_the_links_are_read_as_a_renderer_reads_them(self):
        text = ('![a](docs/a.gif)\n![b, with ) in alt](docs/b.png "title")\n'
                '<img src="docs/c.png" width="10">\n![web](https://example.org/d.png)\n'
                '[not a picture](docs/e.png)\n![again](docs/a.gif)\n')
        self.assertEqual(pictures(text), ["docs/a.gif", "docs/b.png", "docs/c.png"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("zips", nargs="+")
    args, rest = parser.parse_known_args()
    FILES.readme, FILES.zips = args.readme, args.zips
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
