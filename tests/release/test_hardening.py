#!/usr/bin/env python3
"""The executables we ship are hardened and say who they are.

    test_hardening.py --readme README.md WIN32_EXE WIN64_EXE

Each file must have address space layout randomisation with the relocations it needs (and
high-entropy addresses on 64-bit), data execution prevention, no section both writable and
executable, imports only from Windows' own DLLs, the manifest (common controls 6, DPI awareness,
supported systems) and a version resource that agrees with itself and with the README. Its header
carries no link time and the checksum of its own bytes, so that a commit always builds the same
file.
Each check is also shown to fail on a copy of a good file with that one fault put in.
"""

import argparse
import os
import re
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pe_file  # noqa: E402

# DLLs that every supported Windows has in its system folder.
SYSTEM_DLLS = {
    "kernel32.dll",
    "user32.dll",
    "gdi32.dll",
    "shell32.dll",
    "comctl32.dll",
    "comdlg32.dll",
    "msvcrt.dll",
    "advapi32.dll",
    "ole32.dll",
    "oleaut32.dll",
    "shlwapi.dll",
    "uxtheme.dll",
}
COMMON_CONTROLS = "Microsoft.Windows.Common-Controls"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class Files:
    readme_version = None
    win32 = None
    win64 = None


FILES = Files()


def readme_version(path):
    with open(path, encoding="utf-8") as readme:
        match = re.search(r"^Version (\S+)", readme.read(), re.MULTILINE)
    return match.group(1) if match else None


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def manifest_problems(text):
    if text is None:
        return ["no manifest resource"]
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return [f"the manifest is not XML: {error}"]
    problems = []
    elements = list(root.iter())
    controls = [
        e
        for e in elements
        if _local(e.tag) == "assemblyIdentity" and e.get("name") == COMMON_CONTROLS
    ]
    if not any(e.get("version", "").startswith("6.") for e in controls):
        problems.append("the manifest does not ask for common controls 6")
    aware = {
        "dpiAware": {"true", "true/pm", "per monitor"},
        "dpiAwareness": {"system", "permonitor", "permonitorv2"},
    }
    dpi = [
        (_local(e.tag), value.strip().lower())
        for e in elements
        if e.text
        for value in e.text.split(",")
    ]
    if not any(value in aware.get(tag, ()) for tag, value in dpi):
        problems.append("the manifest declares no DPI awareness")
    systems = {e.get("Id", "").lower() for e in elements if _local(e.tag) == "supportedOS"}
    if WINDOWS_10 not in systems:
        problems.append("the manifest's supportedOS list lacks Windows 10 and 11")
    return problems


def version_problems(info, expected):
    if info is None:
        return ["no version resource"]
    file_numbers, product_numbers, strings = info
    problems = []
    dotted = ".".join(map(str, file_numbers))
    if strings.get("FileVersion") != dotted:
        problems.append(f"FileVersion '{strings.get('FileVersion')}' is not the fixed {dotted}")
    product = strings.get("ProductVersion", "")
    if not product.startswith(".".join(map(str, product_numbers[:3]))):
        problems.append(f"ProductVersion '{product}' is not the fixed {product_numbers}")
    if product != expected:
        problems.append(f"ProductVersion '{product}' is not the README's '{expected}'")
    return problems


def problems(pe, want_64, expected_version):
    """Every way the image falls short of a release, in words."""
    found = []
    machine = pe_file.MACHINE_AMD64 if want_64 else pe_file.MACHINE_I386
    if pe.machine != machine or pe.is64 != want_64:
        found.append(f"machine {pe.machine:#x}, expected {machine:#x}")
    if pe.subsystem != pe_file.SUBSYSTEM_WINDOWS_GUI:
        found.append(f"subsystem {pe.subsystem}, not a windowed program")
    flags = pe.dll_characteristics
    if not flags & pe_file.DLL_DYNAMIC_BASE:
        found.append("not marked dynamic-base (no ASLR)")
    if (
        pe.characteristics & pe_file.FILE_RELOCS_STRIPPED
        or not pe.directory(pe_file.DIR_BASERELOC)[1]
    ):
        found.append("no base relocations, so it cannot be moved")
    if want_64 and not flags & pe_file.DLL_HIGH_ENTROPY_VA:
        found.append("not marked high-entropy-VA")
    if not flags & pe_file.DLL_NX_COMPAT:
        found.append("not marked NX-compatible (no DEP)")
    both = pe_file.SCN_MEM_WRITE | pe_file.SCN_MEM_EXECUTE
    found += [
        f"section {s.name} is writable and executable"
        for s in pe.sections
        if s.flags & both == both
    ]
    foreign = sorted(name for name in pe.imports() if name.lower() not in SYSTEM_DLLS)
    if foreign:
        found.append(f"imports from DLLs Windows does not ship: {', '.join(foreign)}")
    if pe.timestamp != 0:
        found.append(f"link time stamp {pe.timestamp:#x}, not 0: two links of one commit differ")
    if pe.checksum != pe.computed_checksum():
        found.append(
            f"header checksum {pe.checksum:#x}, " f"not the file's {pe.computed_checksum():#x}"
        )
    found += manifest_problems(pe.manifest())
    found += version_problems(pe.version_info(), expected_version)
    return found


def load(path):
    return pe_file.read(path)


class ReleaseExecutables(unittest.TestCase):
    def test_both_executables_are_hardened_and_versioned(self):
        self.assertIsNotNone(FILES.readme_version, "the README states no 'Version X' line")
        for path, want_64 in ((FILES.win32, False), (FILES.win64, True)):
            with self.subTest(path=path):
                self.assertEqual(problems(load(path), want_64, FILES.readme_version), [])


def resealed(data):
    """The image with its header checksum made right again, so that a copy with one fault put in
    has only that fault."""
    image = pe_file.PeFile(data)
    return patched(image, image.checksum_offset, image.computed_checksum(), "<I", reseal=False)


def patched(pe, at, value, fmt="<H", reseal=True):
    data = bytearray(pe.data)
    struct.pack_into(fmt, data, at, value)
    return resealed(data) if reseal else pe_file.PeFile(data)


def replaced(pe, old, new):
    assert len(old) == len(new) and old in pe.data
    return resealed(pe.data.replace(old, new, 1))


def section_flags_at(pe, name):
    index = [s.name for s in pe.sections].index(name)
    return pe.section_table + 40 * index + 36


class ChecksFailOnFaults(unittest.TestCase):
    """Each fault, put into a copy of the good 64-bit file, is reported, and nothing else is."""

    def test_each_fault_is_found(self):
        good = load(FILES.win64)
        version = FILES.readme_version
        flags_at = good.dll_characteristics_offset
        text = good.sections[[s.name for s in good.sections].index(".text")]
        first_import = good.imports()[0].encode("ascii")
        cases = [
            (
                "dynamic-base",
                patched(good, flags_at, good.dll_characteristics & ~pe_file.DLL_DYNAMIC_BASE),
            ),
            (
                "high-entropy",
                patched(good, flags_at, good.dll_characteristics & ~pe_file.DLL_HIGH_ENTROPY_VA),
            ),
            ("NX", patched(good, flags_at, good.dll_characteristics & ~pe_file.DLL_NX_COMPAT)),
            (
                "relocations",
                patched(
                    good,
                    4 + struct.unpack_from("<I", good.data, 0x3C)[0] + 18,
                    good.characteristics | pe_file.FILE_RELOCS_STRIPPED,
                ),
            ),
            (
                "writable and executable",
                patched(
                    good, section_flags_at(good, ".text"), text.flags | pe_file.SCN_MEM_WRITE, "<I"
                ),
            ),
            (
                "does not ship",
                replaced(good, first_import + b"\0", b"Z" * len(first_import) + b"\0"),
            ),
            ("common controls", replaced(good, b'version="6.0.0.0"', b'version="5.8.0.0"')),
            (
                "DPI",
                replaced(
                    replaced(good, b">true/pm<", b">false/x<"),
                    b">PerMonitorV2, PerMonitor<",
                    b">unaware" + b" " * 17 + b"<",
                ),
            ),
            (
                "supportedOS",
                replaced(
                    good, WINDOWS_10.encode(), WINDOWS_10.upper().encode().replace(b"8E0F", b"0000")
                ),
            ),
            ("link time", patched(good, good.timestamp_offset, 0x6A000000, "<I")),
            (
                "checksum",
                patched(good, good.checksum_offset, good.checksum ^ 0x10, "<I", reseal=False),
            ),
        ]
        self.assertEqual(problems(good, True, version), [])
        for words, image in cases:
            with self.subTest(fault=words):
                found = problems(image, True, version)
                self.assertEqual(len(found), 1, found)
                self.assertIn(words, found[0])
        with self.subTest(fault="README version"):
            found = problems(good, True, version + "-other")
            self.assertEqual(len(found), 1, found)
            self.assertIn("README", found[0])
        with self.subTest(fault="a 32-bit file where a 64-bit one belongs"):
            self.assertIn("machine", problems(load(FILES.win32), True, version)[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("win32")
    parser.add_argument("win64")
    args, rest = parser.parse_known_args()
    FILES.readme_version = readme_version(args.readme)
    FILES.win32, FILES.win64 = args.win32, args.win64
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
