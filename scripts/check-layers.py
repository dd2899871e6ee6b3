#!/usr/bin/env python3
"""Checks that the C++ folders include only downwards.

Every `#include "..."` in the tree's C++ files is resolved (beside the file
first, then from the top of the tree, as the compiler does) and judged by the
floor of the folder it comes from and the floor of the folder it reaches:

    base  ->  platform, assets  ->  cover, skin  ->  app  ->  render, testsupport
          ->  tools, bench, fuzz, serve, tests

A folder may include its own files and any folder on a lower floor; two
folders on one floor never include each other. Inside a top folder the named
sub-folders have floors of their own, all below the top folder's own files:

    app/core  ->  app
    cover/core, cover/picture  ->  cover
    skin/core  ->  skin/engine  ->  skin

so a sub-folder never includes its top folder's files or a sub-folder above
it. The Qt-free cores must moreover stay Qt-free: no Qt header, and nothing
from a folder outside the cores.

The CMake files must agree: a file that includes another folder's header is
built into targets (add_library, add_executable) that link, directly or
through what they link, a target the included file is built into. A header
that only declares what is loaded at run time (HEADER_ONLY) needs no link.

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
    # The renderer, a second program over the window; the program's window
    # for the tests and the benchmarks, both above it.
    ["render", "testsupport"],
    ["tools", "bench", "fuzz", "serve", "tests"],
]
FLOOR_OF = {folder: n for n, folders in enumerate(FLOORS) for folder in folders}

# The floors inside a top folder, lowest first; the top folder's own files
# (the folder's name itself) stand above its sub-folders.
SUB_FLOORS = {
    "app": [["app/core"], ["app"]],
    "cover": [["cover/core", "cover/picture"], ["cover"]],
    "skin": [["skin/core"], ["skin/engine"], ["skin"]],
}
SUB_FLOOR_OF = {unit: n for floors in SUB_FLOORS.values() for n, units in enumerate(floors) for unit in units}

# Built without Qt (the sanitizer and fuzz tree), so they must not reach it.
QT_FREE = ["base", "app/core", "cover/core", "cover/picture", "skin/core"]
# Drawn as their own nodes in the graph.
SUB_FOLDERS = [unit for unit in SUB_FLOOR_OF if "/" in unit]

# Headers that declare an interface loaded at run time (dlopen), not linked:
# including them needs no link to their folder's target.
HEADER_ONLY = {"skin/engine/skinh_api.h"}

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


CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(", re.IGNORECASE)
TARGET_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "WIN32",
                "MACOSX_BUNDLE", "IMPORTED", "ALIAS", "GLOBAL"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}


def cmake_commands(text):
    """(command, arguments) of every add_library, add_executable and
    target_link_libraries call, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in CMAKE_COMMAND.finditer(text):
        depth, at = 1, match.end()
        while at < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        args = text[match.end():at - 1].replace('"', " ").split()
        yield match.group(1).lower(), args


class Targets:
    """The CMake targets of the tree: the files each is built from and what
    each links. Targets named by variables, and files of folders without
    targets, are not judged."""

    def __init__(self, root):
        self.sources = {}  # target -> set of files (from the root) it lists
        self.folder = {}  # target -> the folder of the CMake file that adds it
        self.links = {}  # target -> targets it links
        self.globbed = set()  # targets whose files come (also) from a variable
        for cmake in sorted(root.rglob("CMakeLists.txt")):
            rel = Path(os.path.relpath(cmake.parent, root)).as_posix()
            if any(part.startswith(".") for part in Path(rel).parts) or self._in_build_tree(root, cmake.parent):
                continue
            text = cmake.read_text(encoding="utf-8", errors="replace")
            for command, args in cmake_commands(text):
                if not args or "$" in args[0]:
                    continue
                name = args[0]
                if command == "target_link_libraries":
                    self.links.setdefault(name, set()).update(
                        a for a in args[1:] if a not in LINK_KEYWORDS and "$" not in a and "::" not in a)
                    continue
                self.folder[name] = "" if rel == "." else rel
                files = set()
                for a in args[1:]:
                    if "$" in a:
                        self.globbed.add(name)
                    if a in TARGET_KINDS or "$" in a:
                        continue
                    files.add(os.path.normpath(os.path.join(rel, a)).replace(os.sep, "/"))
                self.sources.setdefault(name, set()).update(files)

    @staticmethod
    def _in_build_tree(root, folder):
        folder = Path(folder)
        while True:
            if (folder / "CMakeCache.txt").exists():
                return True
            if folder == root or folder.parent == folder:
                return False
            folder = folder.parent

    def of(self, path):
        """The targets a file is built into: those listing it, else those of
        the nearest CMake file above it that take files from a variable (a
        glob), else all of that file's targets."""
        listing = sorted(t for t, files in self.sources.items() if path in files)
        if listing:
            return listing
        folder = str(Path(path).parent.as_posix())
        while True:
            here = sorted(t for t, f in self.folder.items() if f == ("" if folder == "." else folder))
            if here:
                return [t for t in here if t in self.globbed] or here
            if folder in ("", "."):
                return []
            folder = str(Path(folder).parent.as_posix())

    def reach(self, target):
        seen, todo = set(), [target]
        while todo:
            t = todo.pop()
            if t in seen:
                continue
            seen.add(t)
            todo.extend(self.links.get(t, ()))
        return seen

    def unlinked(self, source, included):
        """The targets building `source` that reach no target building
        `included` (in another folder) through their links."""
        to = set(self.of(included))
        if not to or Path(source).parent == Path(included).parent:
            return []
        return [t for t in self.of(source) if not (self.reach(t) & to)]


def check(root):
    """(includes, problems): every (from unit, to unit) include edge with its
    count, and every breach as 'file:line: include: reason'."""
    edges = Counter()
    problems = []
    targets = Targets(root)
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
            elif to_top == top and top in SUB_FLOORS and unit(rel) != unit(target):
                here, there = SUB_FLOOR_OF[unit(rel)], SUB_FLOOR_OF[unit(target)]
                if there > here:
                    reasons.append(f"{unit(rel)}/ includes {unit(target)}/, which stands above it "
                                   f"inside {top}/")
                elif there == here:
                    reasons.append(f"{unit(rel)}/ and {unit(target)}/ stand on one floor inside {top}/ "
                                   f"and must not include each other")
            elif to_top != top:
                here, there = FLOOR_OF[top], FLOOR_OF[to_top]
                if there > here:
                    reasons.append(f"{top}/ (floor {here}) includes {to_top}/ on a higher "
                                   f"floor ({there})")
                elif there == here:
                    reasons.append(f"{top}/ and {to_top}/ stand on one floor ({here}) and "
                                   f"must not include each other")
            if not reasons and target not in HEADER_ONLY:
                missing = targets.unlinked(rel, target)
                if missing:
                    reasons.append(f"target {missing[0]} builds it but links no target that builds "
                                   f"{target} ({', '.join(targets.of(target))})")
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
