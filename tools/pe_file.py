#!/usr/bin/env python3
"""Reads what a release needs to know from a Windows executable (PE/COFF): its headers, sections,
imported DLLs, and the manifest and version resources.

    pe_file.py version EXE    prints the version resource's ProductVersion
"""

import struct
import sys

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664
FILE_RELOCS_STRIPPED = 0x0001
DLL_HIGH_ENTROPY_VA = 0x0020
DLL_DYNAMIC_BASE = 0x0040
DLL_NX_COMPAT = 0x0100
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
SUBSYSTEM_WINDOWS_GUI = 2
DIR_IMPORT, DIR_RESOURCE, DIR_BASERELOC = 1, 2, 5
RT_VERSION, RT_MANIFEST = 16, 24


class PeError(ValueError):
    pass


class Section:
    def __init__(self, name, virtual_address, virtual_size, raw_offset, raw_size, flags):
        self.name, self.flags = name, flags
        self.virtual_address, self.virtual_size = virtual_address, virtual_size
        self.raw_offset, self.raw_size = raw_offset, raw_size


class PeFile:
    """The parsed image. Offsets of the fields that a check may want to change are kept, so a
    test can make a faulty copy of a good file."""

    def __init__(self, data):
        self.data = bytes(data)
        if self.data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self._u32(0x3C)
        if self.data[pe : pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe + 4
        (
            self.machine,
            section_count,
            self.timestamp,
            _,
            _,
            optional_size,
            self.characteristics,
        ) = struct.unpack_from("<HHIIIHH", self.data, coff)
        self.timestamp_offset = coff + 4
        optional = coff + 20
        magic = self._u16(optional)
        if magic not in (0x10B, 0x20B):
            raise PeError(f"unknown optional header magic {magic:#x}")
        self.is64 = magic == 0x20B
        self.checksum_offset = optional + 64
        self.checksum = self._u32(self.checksum_offset)
        self.subsystem = self._u16(optional + 68)
        self.dll_characteristics_offset = optional + 70
        self.dll_characteristics = self._u16(self.dll_characteristics_offset)
        directories = optional + (112 if self.is64 else 96)
        count = self._u32(directories - 4)
        self.directories = [
            struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(count)
        ]
        self.section_table = optional + optional_size
        self.sections = []
        for i in range(section_count):
            at = self.section_table + 40 * i
            name = self.data[at : at + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, vaddr, rsize, roff = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append(Section(name, vaddr, vsize, roff, rsize, self._u32(at + 36)))

    def _u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def _u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def computed_checksum(self):
        """The header's checksum as Windows computes it: the file's 16-bit words summed with
        end-around carry, the checksum field itself left out, plus the file's length."""
        data = self.data + b"\0" * (len(self.data) % 2)
        words = list(struct.unpack_from(f"<{len(data) // 2}H", data))
        words[self.checksum_offset // 2] = words[self.checksum_offset // 2 + 1] = 0
        total = sum(words)
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return total + len(self.data)

    def offset(self, rva):
        """The file offset of a relative virtual address."""
        for s in self.sections:
            if s.virtual_address <= rva < s.virtual_address + max(s.virtual_size, s.raw_size):
                return rva - s.virtual_address + s.raw_offset
        raise PeError(f"address {rva:#x} is in no section")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def _string(self, rva):
        at = self.offset(rva)
        return self.data[at : self.data.index(b"\0", at)].decode("ascii", "replace")

    def imports(self):
        """The names of the DLLs the image imports from, as written in it."""
        rva, _ = self.directory(DIR_IMPORT)
        names = []
        if not rva:
            return names
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name or thunks):
                return names
            names.append(self._string(name))
            at += 20

    def resources(self, type_id):
        """The data of every resource of a numeric type, for all names and languages."""
        rva, _ = self.directory(DIR_RESOURCE)
        if not rva:
            return []
        root = self.offset(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * i)
                yield ident, target

        def leaves(target):
            if target & 0x80000000:
                for _, child in entries(root + (target & 0x7FFFFFFF)):
                    yield from leaves(child)
            else:
                data_rva, size = struct.unpack_from("<II", self.data, root + target)
                at = self.offset(data_rva)
                yield self.data[at : at + size]

        found = []
        for ident, target in entries(root):
            if not ident & 0x80000000 and ident == type_id:
                found += list(leaves(target))
        return found

    def manifest(self):
        manifests = self.resources(RT_MANIFEST)
        return manifests[0].decode("utf-8") if manifests else None

    def version_info(self):
        """The version resource as (fixed file version, product version numbers, strings)."""
        blocks = self.resources(RT_VERSION)
        if not blocks:
            return None
        key, value, children = _version_block(blocks[0], 0)
        if key != "VS_VERSION_INFO" or len(value) < 52:
            raise PeError("malformed version resource")
        (signature, _, file_ms, file_ls, product_ms, product_ls) = struct.unpack_from(
            "<IIIIII", value
        )
        if signature != 0xFEEF04BD:
            raise PeError("version resource without its fixed part")

        def numbers(ms, ls):
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

        strings = {}
        for child_key, _, tables in children:
            if child_key != "StringFileInfo":
                continue
            for _, _, entries in tables:
                for name, text, _ in entries:
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
        return numbers(file_ms, file_ls), numbers(product_ms, product_ls), strings


def _align4(at):
    return (at + 3) & ~3


def _version_block(data, at):
    """One block of a version resource: (key, value bytes, child blocks)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    value_at = _align4(key_end + 2)
    # Text values count their length in characters, binary ones in bytes.
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at : value_at + value_size]
    children = []
    child = _align4(value_at + value_size)
    while child < end:
        block = _version_block(data, child)
        children.append(block)
        child_length = struct.unpack_from("<H", data, child)[0]
        if not child_length:
            break
        child = _align4(child + child_length)
    return key, value, children


def read(path):
    with open(path, "rb") as image:
        return PeFile(image.read())


def main(argv):
    if len(argv) == 3 and argv[1] == "version":
        info = read(argv[2]).version_info()
        if not info or "ProductVersion" not in info[2]:
            print(f"{argv[2]}: no ProductVersion in its version resource", file=sys.stderr)
            return 1
        print(info[2]["ProductVersion"])
        return 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
