#!/usr/bin/env python3
"""Each release zip holds what a Windows user needs, and its README speaks to that user.

    test_zips.py --readme docs/README.txt --licence LICENSE --told README.md \
        --measured docs/HOW_IT_WORKS.md ZIP...

A zip is one folder named as the zip, with emberwisp.exe, README.txt and LICENSE.txt and nothing
else. Both texts are the repository's with Windows line endings, and fit Notepad's window. The
README names no file the zip lacks, says nothing of how the program is built or tested, and
states the version of the executable beside it, which has the zip's word size. Each figure it
gives is one that the check knows, the same as the project's README (--told) gives, and the
measured one (--measured, the benchmark's figures) rounded to the digits it shows.
"""

import argparse
import os
import re
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pe_file  # noqa: E402

CONTENTS = ["emberwisp.exe", "README.txt", "LICENSE.txt"]
# Notepad's window at its usual size shows 80 columns.
WIDTH = 80
ZIP_NAME = re.compile(r"^emberwisp-(?P<version>[0-9A-Za-z.+-]+)-(?P<word>win32|win64)\.zip$")
# A file or folder a text names: a name with a known ending, or a path with a slash.
FILE_NAME = re.compile(
    r"(?<![\w/.-])(?:[\w.-]+/)*[\w-]+(?:\.[\w-]+)*"
    r"\.(?:exe|dll|txt|md|png|gif|zip|ini|reg|bat|cmd|sh|py|cpp|h)\b"
    r"|(?<![\w/.-])[A-Za-z_][\w.-]*/(?:[\w.-]+/?)*",
    re.ASCII,
)
# What a user of the zip has no use for: the project's build and test commands and files.
BUILDER_WORDS = re.compile(
    r"\bmake\s+(?:run|test|dist|build|docs|bench|clean)\b|\bcmake\b|"
    r"\bctest\b|\bWine session\b|\bgit\b|\btests?/|\btools/|\.(?:sh|py)\b"
)
# The figures a user is told, each found in a text by what it measures (the first match): a
# number, or a range "A to B" as measured.
NUMBER = r"(\d+(?:\.\d+)?)(?: to (\d+(?:\.\d+)?))?"
FIGURES = {
    "idle, a share of one core": re.compile(NUMBER + r" % of one (?:processor )?core"),
    "a frame of a click burst": re.compile(r"click\s+burst\b[^.;:]*?:?\s*" + NUMBER + r" ms"),
}
# Anything that reads as a measured figure; each one a README gives must be one of FIGURES.
ANY_FIGURE = re.compile(r"\d+(?:\.\d+)?\s*(?:%|ms|[KMG]i?B)(?!\w)")


class Files:
    readme = None
    licence = None
    told = None
    measured = None
    zips = []


FILES = Files()


def named_files(text):
    """The files and folders a text names, in order, each once."""
    names = []
    for match in FILE_NAME.finditer(text):
        if match.group(0) not in names:
            names.append(match.group(0))
    return names


def windows_text(path):
    with open(path, "rb") as source:
        return source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def text_problems(name, data):
    problems = []
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        problems.append(f"{name} has line endings other than CR LF")
    text = data.decode("utf-8")
    problems += [
        f"{name} line {number} has {len(line)} characters"
        for number, line in enumerate(text.split("\r\n"), 1)
        if len(line) > WIDTH
    ]
    return problems


def readme_problems(text, version, files):
    problems = [
        f"the README names {name}, which the zip lacks"
        for name in named_files(text)
        if name not in files
    ]
    problems += [f"the README speaks of '{m.group(0)}'" for m in BUILDER_WORDS.finditer(text)]
    stated = re.search(r"^Version (\S+?),? ", text, re.MULTILINE)
    if not stated or stated.group(1) != version:
        problems.append(f"the README states version {stated and stated.group(1)}, not {version}")
    return problems


def figure(text, name):
    """(low, high) of the figure FIGURES[name] finds in a text, as strings; None without one."""
    found = FIGURES[name].search(" ".join(text.split()))
    return found and (found.group(1), found.group(2) or found.group(1))


def figure_problems(readme, told, measured):
    """Where the zip's README gives a figure that the check does not know, or one that differs
    from the project's README's or is not the measured one rounded to the digits it shows."""
    flat = " ".join(readme.split())
    known = [m.span() for pattern in FIGURES.values() for m in pattern.finditer(flat)]
    problems = [
        f"the README gives '{m.group(0)}', a figure of none of {sorted(FIGURES)}"
        for m in ANY_FIGURE.finditer(flat)
        if not any(start <= m.start() < end for start, end in known)
    ]
    for name in FIGURES:
        given, other, bench = figure(readme, name), figure(told, name), figure(measured, name)
        if not given:
            continue
        if given != other:
            problems.append(
                f"{name}: the README gives {given[0]}, the project's README "
                f"{other and other[0]}"
            )
        if not bench:
            problems.append(f"{name}: the measured figures have none")
            continue
        digits = len(given[0].partition(".")[2])
        half = 0.5 * 10**-digits
        low, high = float(bench[0]), float(bench[1])
        if float(given[0]) + half < low or float(given[0]) - half > high:
            problems.append(
                f"{name}: the README gives {given[0]}, measured {bench[0]} to {bench[1]}"
            )
    return problems


def zip_problems(zip_path):
    """What the zip lacks or holds wrongly, as readable lines."""
    match = ZIP_NAME.match(os.path.basename(zip_path))
    if not match:
        return [f"the zip's name {os.path.basename(zip_path)} names no version and word size"]
    top = os.path.basename(zip_path)[: -len(".zip")]
    with zipfile.ZipFile(zip_path) as archive:
        names = [n for n in archive.namelist() if n != f"{top}/"]
        expected = [f"{top}/{name}" for name in CONTENTS]
        if sorted(names) != sorted(expected):
            return [f"holds {sorted(names)}, not {sorted(expected)}"]
        packed = {name: archive.read(f"{top}/{name}") for name in CONTENTS}
    problems = []
    for name, source in (("README.txt", FILES.readme), ("LICENSE.txt", FILES.licence)):
        problems += text_problems(name, packed[name])
        if packed[name] != windows_text(source):
            problems.append(f"{name} is not {source} with Windows line endings")
    problems += readme_problems(packed["README.txt"].decode("utf-8"), match["version"], CONTENTS)
    exe = pe_file.PeFile(packed["emberwisp.exe"])
    if exe.is64 != (match["word"] == "win64"):
        problems.append(f"emberwisp.exe is not a {match['word']} program")
    info = exe.version_info()
    if not info or info[2].get("ProductVersion") != match["version"]:
        problems.append(f"emberwisp.exe is not version {match['version']}")
    return problems


class ZipTest(unittest.TestCase):
    def test_each_zip_holds_the_program_and_its_texts_for_windows(self):
        self.assertTrue(FILES.zips, "no zip given")
        for path in FILES.zips:
            with self.subTest(zip=os.path.basename(path)):
                self.assertEqual(zip_problems(path), [])

    def test_a_readme_that_names_other_files_or_builds_is_refused(self):
        text = (
            "Version 1.2a, for Windows.\nStart emberwisp.exe; see LICENSE.txt, docs/TESTING.md"
            " and README.md.\nRun `make dist` or tools/dist.sh, as build/dist/ shows.\n"
            "Press Win+R (shell:startup), 32-bit and 64-bit, 1/60 of a second, 3.5 ms.\n"
        )
        self.assertEqual(
            named_files(text),
            [
                "emberwisp.exe",
                "LICENSE.txt",
                "docs/TESTING.md",
                "README.md",
                "tools/dist.sh",
                "build/dist/",
            ],
        )
        self.assertEqual(
            readme_problems(text, "1.2a", CONTENTS),
            [
                "the README names docs/TESTING.md, which the zip lacks",
                "the README names README.md, which the zip lacks",
                "the README names tools/dist.sh, which the zip lacks",
                "the README names build/dist/, which the zip lacks",
                "the README speaks of 'make dist'",
                "the README speaks of 'tools/'",
                "the README speaks of '.sh'",
            ],
        )
        self.assertEqual(
            readme_problems(text, "1.3", CONTENTS)[-1], "the README states version 1.2a, not 1.3"
        )

    def test_the_readme_gives_the_figures_of_the_project_readme_and_the_bench(self):
        texts = []
        for path in (FILES.readme, FILES.told, FILES.measured):
            with open(path, encoding="utf-8") as source:
                texts.append(source.read())
        self.assertIsNotNone(figure(texts[0], "idle, a share of one core"))
        self.assertEqual(figure_problems(*texts), [])

    def test_a_figure_unknown_apart_or_off_the_bench_is_refused(self):
        bench = "idle: 0.07 to 0.10 % of one core; a default click burst: 1.1 ms a frame"
        told = "Idle it takes about 0.1 % of one core; a frame of a click burst takes 1 ms."
        idle = "idle, a share of one core"
        cases = [
            (told, []),
            ("It took about 0.1 % of one\nprocessor core.", []),
            (
                "It took about 2 % of one core.",
                [
                    f"{idle}: the README gives 2, the project's README 0.1",
                    f"{idle}: the README gives 2, measured 0.07 to 0.10",
                ],
            ),
            (
                "It took 0.2 % of one core.",
                [
                    f"{idle}: the README gives 0.2, the project's README 0.1",
                    f"{idle}: the README gives 0.2, measured 0.07 to 0.10",
                ],
            ),
            (
                "About 0.1 % of one core, and 8 MB of memory.",
                [
                    "the README gives '8 MB', a figure of none of "
                    "['a frame of a click burst', 'idle, a share of one core']"
                ],
            ),
        ]
        for readme, problems in cases:
            with self.subTest(readme=readme):
                self.assertEqual(figure_problems(readme, told, bench), problems)
        self.assertEqual(
            figure_problems(told, told, "no figures"),
            [
                f"{idle}: the measured figures have none",
                "a frame of a click burst: the measured figures have none",
            ],
        )

    def test_unix_line_endings_and_wide_lines_are_refused(self):
        self.assertEqual(text_problems("a", b"one\r\ntwo\r\n"), [])
        self.assertEqual(
            text_problems("a", b"one\ntwo\r\n"), ["a has line endings other than CR LF"]
        )
        self.assertEqual(
            text_problems("a", b"x" * (WIDTH + 1) + b"\r\n"),
            [f"a line 1 has {WIDTH + 1} characters"],
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--told", required=True, help="the project's README")
    parser.add_argument("--measured", required=True, help="the text of the benchmark's figures")
    parser.add_argument("zips", nargs="+")
    args, rest = parser.parse_known_args()
    FILES.readme, FILES.licence, FILES.zips = args.readme, args.licence, args.zips
    FILES.told, FILES.measured = args.told, args.measured
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
