#!/usr/bin/env python3
"""scripts/check-layers.py on small planted trees: what it must refuse, what
it must let through, and that it names the offending line."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# A clean tree: every folder includes only its own files or lower floors,
# beside-the-file includes and a generated file found only in the build.
CLEAN = {
    "base/bytes.h": "#pragma once\n#include <cstdint>\n",
    "platform/files.h": '#include "base/bytes.h"\n',
    "assets/assets.h": '#include "base/bytes.h"\n',
    "cover/core/settings.h": '#include "base/bytes.h"\n#include <vector>\n',
    "cover/core/settings.cpp": '#include "settings.h"\n',
    "cover/widget.h": '#include <QWidget>\n#include "cover/core/settings.h"\n#include "platform/files.h"\n',
    "skin/catalogue.cpp": '#include "catalogue_rows.inc"\n',
    "app/core/layout.h": '#include "base/bytes.h"\n',
    "app/form.cpp": '#include "cover/widget.h"\n#include "skin/catalogue.cpp"\n#include "app/core/layout.h"\n',
    "tests/unit/form_test.cpp": '#include "app/form.cpp"\n#include "../support.h"\n#include "cover/widget.h"\n',
    "tests/support.h": "#pragma once\n",
    # A build tree inside the checkout is not the tree's own code.
    "build/gen/upward.cpp": '#include "tests/support.h"\n',
    "build/CMakeCache.txt": "",
    # The targets: each links what its files include, some only through
    # another target; a folder without a CMake file is not judged, and a
    # build tree's CMake files are not the tree's.
    "base/CMakeLists.txt": "add_library(base STATIC bytes.h)\n",
    "platform/CMakeLists.txt": "add_library(platform STATIC files.h)\ntarget_link_libraries(platform PUBLIC base)\n",
    "cover/core/CMakeLists.txt": ("add_library(covercore STATIC\n  settings.h settings.cpp)  # the records\n"
                                  "target_link_libraries(covercore PUBLIC base)\n"),
    "cover/CMakeLists.txt": ("add_library(cover STATIC widget.h)\n"
                             "target_link_libraries(cover PUBLIC covercore platform Qt6::Widgets)\n"),
    "skin/CMakeLists.txt": "add_library(skin STATIC catalogue.cpp)\n",
    "app/CMakeLists.txt": "add_library(app STATIC form.cpp)\ntarget_link_libraries(app PRIVATE cover skin)\n",
    "tests/CMakeLists.txt": ("file(GLOB unit_sources unit/*.cpp)\nadd_executable(unit_tests ${unit_sources})\n"
                             "target_link_libraries(unit_tests PRIVATE app)\n"),
    "build/gen/CMakeLists.txt": "add_library(gen STATIC upward.cpp)\n",
}

# Each case: the files added to the clean tree, and what the report must say.
BREACHES = [
    ("upward from a floor below",
     {"cover/core/kinds.h": '#include <string>\n  #  include "app/core/layout.h"\n'},
     'cover/core/kinds.h:2: #include "app/core/layout.h"'),
    ("base includes anything above it",
     {"base/value.h": '#include "platform/files.h"\n'},
     "base/value.h:1:"),
    ("one floor, two folders",
     {"skin/theme.h": '#include "cover/widget.h"\n'},
     "skin/theme.h:1:"),
    ("a relative path that climbs",
     {"platform/keys.h": '#include "../app/core/layout.h"\n'},
     "platform/keys.h:1:"),
    ("a Qt header in a Qt-free core",
     {"cover/core/font.h": "#include <QtGui/QFont>\n"},
     "cover/core/font.h:1: #include <QtGui/QFont>"),
    ("a Qt-free core reaching a Qt-side folder below it",
     {"cover/core/paths.h": '#include "platform/files.h"\n'},
     "cover/core/paths.h:1:"),
    ("a folder without a floor",
     {"extras/tool.cpp": '#include "base/bytes.h"\n'},
     "extras/tool.cpp:1:"),
    ("a sub-folder up into its top folder",
     {"app/core/rules.h": '#include "app/form.cpp"\n'},
     'app/core/rules.h:1: #include "app/form.cpp": '),
    ("a sub-folder up into its top folder's own files",
     {"skin/engine/theme.h": '#include "skin/catalogue.cpp"\n'},
     'skin/engine/theme.h:1: #include "skin/catalogue.cpp": skin/engine/ includes skin/, which stands above it'),
    ("a sub-folder up into a sub-folder above it",
     {"skin/engine/api.h": "#pragma once\n", "skin/core/file.h": '#include "skin/engine/api.h"\n'},
     "skin/core/file.h:1:"),
    ("two sub-folders on one floor",
     {"cover/picture/png.h": '#include "cover/core/settings.h"\n'},
     "cover/picture/png.h:1:"),
    ("a target including a folder it does not link",
     {"cover/CMakeLists.txt": "add_library(cover STATIC widget.h)\ntarget_link_libraries(cover PUBLIC covercore)\n"},
     'cover/widget.h:3: #include "platform/files.h": target cover'),
    ("a target of a glob, linking a target below the one it needs",
     {"tests/CMakeLists.txt": "file(GLOB s unit/*.cpp)\nadd_executable(unit_tests ${s})\n"
                              "target_link_libraries(unit_tests PRIVATE cover)\n"},
     'tests/unit/form_test.cpp:1: #include "app/form.cpp": target unit_tests'),
]


def plant(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(root, *args):
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), *args],
                          capture_output=True, text=True, timeout=60)


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(Path(tmp), CLEAN)
            result = run(tmp)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")

    def test_breaches_fail_naming_the_line(self):
        for name, files, want in BREACHES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                plant(Path(tmp), {**CLEAN, **files})
                result = run(tmp)
                self.assertEqual(result.returncode, 1,
                                 f"have exit {result.returncode}, want 1\n{result.stdout}")
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, f"have {lines}, want one line")
                self.assertTrue(lines[0].startswith(want), f"have {lines[0]!r}, want {want!r}...")

    def test_dot_draws_the_graph_and_marks_upward_arrows(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(Path(tmp), {**CLEAN, **BREACHES[0][1]})
            result = run(tmp, "--dot")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith("digraph"), result.stdout)
            self.assertIn('"app" -> "cover" [label=1];', result.stdout)
            self.assertIn('"cover/core" -> "app/core" [label=1 color=red', result.stdout)
            self.assertNotIn('"tests" -> "build"', result.stdout)

    def test_missing_root_is_a_usage_error(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assertEqual(run(Path(tmp) / "absent").returncode, 2)


if __name__ == "__main__":
    unittest.main()
