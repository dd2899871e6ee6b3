#!/usr/bin/env python3
"""Checks that the C++ folders include only downwards.

Every `#include "..."` in the tree's C++ files is resolved (beside the file
first, then from the top of the tree, as the compiler does) and judged by the
floor of the folder it comes from and the floor of the folder it reaches:

    base  ->  platform, assets  ->  cover, skin  ->  app  ->  testsupport
          ->  tools, bench, fuzz, serve, tests

A folder may include its own files and any folder on a lower floor; two
folders on one floor never include each other. Sub-folders (cover/core,
skin/engine, app/render, ...) stand on their top folder's floor. The Qt-free
cores must moreover stay Qt-free: no Qt header, and nothing from a folder
outside the cores.

Usage: scripts/check-layers.py [--root DIR] [--dot]
  exit 0 when every include keeps to the floors, 1 naming each one that does
  not (file:line: the include, and why), 2 on a usage error. --dot prints the
  folder include graph as Graphviz dot instead (upward arrows in red).
"""

import argparse
import os
import re
import sys
from collections import Counter
from pathlib import Path

FLOORS = [
    ["base"],
    ["platform", "assets"],
    ["cover", "skin"],
    ["app"],
    # The program's window for the tests and the benchmarks, both above it.
    ["testsupport"],
    ["tools", "bench", "fuzz", "serve", "tests"],
]
FLOOR_OF = {folder: n for n, folders in enumerate(FLOORS) for folder in folders}

# Built without Qt (the sanitizer and fuzz tree), so they must not reach it.
QT_FREE = ["base", "app/core", "cover/core", "cover/picture", "skin/core"]
# Drawn as their own nodes in the graph.
SUB_FOLDERS = QT_FREE + ["app/render", "skin/engine"]

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
QT_HEADER = re.compile(r"^(Qt\w*/|Q[A-Z]\w*$|q\w+\.h$)")


def source_files(root):
    """The tree's C++ files, leaving out hidden folders and build trees."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".")
                         and not (Path(folder, d) / "CMakeCache.txt").exists())
        for name in sorted(files):
            if Path(name).suffix in SOURCE_SUFFIXES:
                yield Path(folder, name)


def resolve(root, source, target):
    """The included file's path from the root, as a POSIX string, or None when
    it lies outside the tree."""
    beside = source.parent / target
    if beside.exists():
        found = beside
    elif (root / target).exists() or "/" in target:
        found = root / target
    else:
        # A generated file (found in the build tree): it belongs to the
        # folder that includes it.
        found = beside
    rel = os.path.relpath(os.path.normpath(found), root)
    if rel.startswith(".."):
        return None
    return Path(rel).as_posix()


def in_folder(path, folder):
    return path == folder or path.startswith(folder + "/")


def unit(path):
    """The graph node of a file: its named sub-folder, or its top folder."""
    for sub in SUB_FOLDERS:
        if in_folder(path, sub):
            return sub
    return path.split("/")[0]


def check(root):
    """(includes, problems): every (from unit, to unit) include edge with its
    count, and every breach as 'file:line: include: reason'."""
    edges = Counter()
    problems = []
    for source in source_files(root):
        rel = Path(os.path.relpath(source, root)).as_posix()
        top = rel.split("/")[0]
        if "/" not in rel:
            continue
        core = next((c for c in QT_FREE if in_folder(rel, c)), None)
        try:
            lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError as e:
            problems.append(f"{rel}: cannot read: {e}")
            continue
        for number, line in enumerate(lines, 1):
            where = f"{rel}:{number}"
            angled = ANGLED.match(line)
            if angled and core and QT_HEADER.match(angled.group(1)):
                problems.append(f"{where}: #include <{angled.group(1)}>: "
                                f"{core} is Qt-free and includes a Qt header")
                continue
            quoted = QUOTED.match(line)
            if not quoted:
                continue
            target = resolve(root, source, quoted.group(1))
            if target is None:
                continue
            edges[(unit(rel), unit(target))] += 1
            to_top = target.split("/")[0]
            reasons = []
            if core and not any(in_folder(target, c) for c in QT_FREE):
                reasons.append(f"{core} is Qt-free and includes {unit(target)}/, which is not")
            if top not in FLOOR_OF or to_top not in FLOOR_OF:
                reasons += [f"folder {t}/ has no floor" for t in dict.fromkeys((top, to_top))
                            if t not in FLOOR_OF]
            elif to_top != top:
                here, there = FLOOR_OF[top], FLOOR_OF[to_top]
                if there > here:
                    reasons.append(f"{top}/ (floor {here}) includes {to_top}/ on a higher "
                                   f"floor ({there})")
                elif there == here:
                    reasons.append(f"{top}/ and {to_top}/ stand on one floor ({here}) and "
                                   f"must not include each other")
            if reasons:
                problems.append(f'{where}: #include "{quoted.group(1)}": ' + "; ".join(reasons))
    return edges, problems


def dot(edges):
    nodes = sorted({n for edge in edges for n in edge})
    out = ["digraph includes {", "  rankdir=BT;", "  node [shape=box];"]
    for n, folders in enumerate(FLOORS):
        members = [node for node in nodes if node.split("/")[0] in folders]
        if members:
            out.append(f"  subgraph floor{n} {{ rank=same; "
                       + " ".join(f'"{m}";' for m in members) + " }")
    for node in nodes:
        if node.split("/")[0] not in FLOOR_OF:
            out.append(f'  "{node}" [style=dashed];')
    for (a, b), count in sorted(edges.items()):
        if a == b:
            continue
        fa, fb = FLOOR_OF.get(a.split("/")[0]), FLOOR_OF.get(b.split("/")[0])
        upward = fa is None or fb is None or fb > fa or (fb == fa and a.split("/")[0] != b.split("/")[0])
        style = ' color=red fontcolor=red' if upward else ""
        out.append(f'  "{a}" -> "{b}" [label={count}{style}];')
    out.append("}")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="top of the tree (default: this script's checkout)")
    parser.add_argument("--dot", action="store_true",
                        help="print the folder include graph as Graphviz dot")
    args = parser.parse_args()
    root = args.root.resolve()
    if not root.is_dir():
        print(f"check-layers: no folder {root}", file=sys.stderr)
        return 2
    edges, problems = check(root)
    if args.dot:
        print(dot(edges))
        return 0
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
