#!/usr/bin/python3
"""The layer check on a small tree of its own: each breach it must name, and
a tree that keeps to its table passing."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

TABLE = """# Architecture

## Layers

| layer | folders and files | targets | may use |
|---|---|---|---|
| `low` | `low/` | `low_lib` | `fftw3` |
| `gen` | `Version.h` (generated) | `version` | |
| `shared` | `up/Shared` | | `low` |
| `up` | `up/` | `up_lib` | `low`, `shared`, `gen`, `juce` |
| `tests` | `tests/` | | `*` |

## After
"""

GOOD = {
    "low/Filter.h": '#include <vector>\n#include <fftw3.h>\n',
    "low/Filter.cpp": '#include "low/Filter.h"\n',
    "up/Shared.h": '#include "low/Filter.h"\n',
    "up/Window.cpp": '#include "up/Shared.h"\n#include "Version.h"\n#include <juce_core/juce_core.h>\n',
    "tests/FilterTest.cpp": '#include "up/Window.cpp"\n#include <gtest/gtest.h>\n',
}

GOOD_TARGETS = [
    ("low_lib", "STATIC_LIBRARY", "low", "Filter.cpp", "PkgConfig::SONDERLITH_FFTW Threads::Threads"),
    ("up_lib", "STATIC_LIBRARY", "", "up/Window.cpp", "low_lib version juce::juce_core $<LINK_ONLY:juce::juce_events>"),
    ("version", "INTERFACE_LIBRARY", "", "", ""),
    ("tests_bin", "EXECUTABLE", "tests", "FilterTest.cpp", "up_lib GTest::gtest"),
    ("docs", "UTILITY", "", "", ""),
]


def run(files, targets):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**files, "docs/architecture.md": TABLE}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        links = os.path.join(root, "links.txt")
        with open(links, "w") as f:
            for target in targets:
                f.write("\t".join(target) + "\n")
        done = subprocess.run([sys.executable, CHECK, root, os.path.join(root, "docs/architecture.md"), links],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_table_passes(self):
        code, out = run(GOOD, GOOD_TARGETS)
        self.assertEqual(code, 0, out)

    def test_each_breach_is_named(self):
        cases = [
            # (what changes, the files, the targets, the breach it must name)
            ("a lower layer includes a higher one", {"low/Bad.cpp": '#include "up/Shared.h"\n'}, [],
             "low/Bad.cpp (low) includes up/Shared.h (shared)"),
            ("a layer includes a library its row leaves out", {"low/Juce.cpp": "#include <juce_core/juce_core.h>\n"}, [],
             "low/Juce.cpp (low) includes juce_core/juce_core.h (juce)"),
            ("a file its row names is held to that row, not its folder's", {"up/Shared.cpp": '#include "Version.h"\n'}, [],
             "up/Shared.cpp (shared) includes Version.h (gen)"),
            ("a header that exists nowhere", {"up/Lost.cpp": '#include "Missing.h"\n'}, [],
             "includes \"Missing.h\", which is neither"),
            ("a folder outside the table", {"stray/File.cpp": "int x;\n"}, [], "stray/File.cpp: in no layer"),
            ("a target links upwards", {}, [("low_two", "STATIC_LIBRARY", "low", "Filter.cpp", "up_lib")],
             "target low_two (low) links up_lib (up)"),
            ("a target links a library its row leaves out", {}, [("low_three", "STATIC_LIBRARY", "low", "Filter.cpp", "juce::juce_core")],
             "target low_three (low) links juce::juce_core (juce)"),
            ("a target spans layers", {}, [("mixed", "STATIC_LIBRARY", "", "low/Filter.cpp up/Window.cpp", "")],
             "target mixed: its sources lie in ['low', 'up']"),
            ("a target named in one row builds another's sources", {}, [("version", "STATIC_LIBRARY", "", "up/Window.cpp", "")],
             "target version: named in gen's row"),
            ("an unknown library", {}, [("low_four", "STATIC_LIBRARY", "low", "Filter.cpp", "somethingelse")],
             "links somethingelse, which is neither a target nor a known library"),
        ]
        for what, files, targets, breach in cases:
            with self.subTest(what):
                replaced = {t[0] for t in targets}
                code, out = run({**GOOD, **files}, [t for t in GOOD_TARGETS if t[0] not in replaced] + targets)
                self.assertEqual(code, 1, out)
                self.assertIn(breach, out)


if __name__ == "__main__":
    unittest.main()
