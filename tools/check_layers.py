#!/usr/bin/env python3
"""Fails when a file includes one from a layer above its own, or when modules include each other.

    check_layers.py [ROOT]

The layers, from the bottom: engine/, present/, platform/, app/ (with res/, the resources the
program is built with). A file may include files of its own layer and of the layers below it;
tests/, bench/ and tools/ may include anything. Each `#include "name"` is resolved as the compiler
finds it: beside the including file first, then anywhere in the tree (the targets name their
folders as include directories, so includes carry no folder); a name that no file of the tree has
(a system header, or one the build generates, like res/version.h from version.h.in) is left out,
and a name that several files have is reported, since its layer cannot be told.

A module is a header with its source (x.h and x.cpp); two modules that include each other, directly
or through others, are reported as a cycle.
"""

import os
import re
import sys

LAYERS = {
    "engine": 0,
    "present": 1,
    "platform": 2,
    "app": 3,
    "res": 3,
    "tests": 4,
    "bench": 4,
    "tools": 4,
}
SOURCES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def tree_files(root):
    """Every header and source file under the layers' folders, as paths relative to root."""
    found = []
    for folder in LAYERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(SOURCES) or name.endswith(".h.in"):
                    found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def layer_of(path):
    return path.split(os.sep)[0]


def resolve(including, name, files, by_name):
    """The files of the tree that `#include "name"` in `including` may mean."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    for candidate in (beside, beside + ".in"):
        if candidate in files:
            return [candidate]
    return by_name.get(os.path.normpath(name), [])


def includes(root, files):
    """(including file, line number, name, the files it resolves to) for each quoted include."""
    by_name = {}
    for path in files:
        generated = path[: -len(".in")] if path.endswith(".in") else path
        parts = generated.split(os.sep)
        # A name may carry some of its folders ("win32/x.h"): every tail of the path names it.
        for start in range(len(parts)):
            by_name.setdefault(os.path.join(*parts[start:]), []).append(path)
    present = set(files)
    found = []
    for path in files:
        if path.endswith(".in"):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match:
                    name = match.group(1)
                    found.append((path, number, name, resolve(path, name, present, by_name)))
    return found


def module_of(path):
    return os.path.splitext(path[: -len(".in")] if path.endswith(".in") else path)[0]


def cycles(edges):
    """The modules' strongly connected components of more than one module (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def problems(root):
    """Every fault of the tree's includes, one line each."""
    files = tree_files(root)
    faults = []
    edges = {}
    for path, number, name, targets in includes(root, files):
        where = f"{path}:{number}"
        if len(targets) > 1:
            faults.append(f'{where}: "{name}" is ambiguous: {", ".join(targets)}')
            continue
        if not targets:
            continue
        target = targets[0]
        if LAYERS[layer_of(target)] > LAYERS[layer_of(path)]:
            faults.append(
                f"{where}: {layer_of(path)}/ includes {target}, "
                f"from the layer {layer_of(target)}/ above it"
            )
        if module_of(target) != module_of(path):
            edges.setdefault(module_of(path), set()).add(module_of(target))
    for component in cycles(edges):
        faults.append(f"modules that include each other: {', '.join(component)}")
    return faults


def main(argv):
    if len(argv) > 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) == 2 else os.path.join(here, "..")
    faults = problems(root)
    for fault in faults:
        print(fault)
    if faults:
        print(
            f"{len(faults)} faults in the includes; the layers, from the bottom: engine/, "
            f"present/, platform/, app/ (see CONTRIBUTING.md)"
        )
        return 1
    print("every include goes to its own layer or one below it, and no modules include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
