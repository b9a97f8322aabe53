#!/usr/bin/python3
"""Holds every #include of the sources and every link of the targets against
the layer table of docs/architecture.md. Prints each breach with its file or
target and exits 1 when there is one.

Usage: check_layers.py ROOT TABLE TARGET_LINKS
  ROOT          the source tree
  TABLE         the Markdown file whose "## Layers" section holds the table
  TARGET_LINKS  what cmake/TargetLinks.cmake wrote: a line per target of
                name, type, folder, sources and links, split by tabs
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".mm")

# How a third-party library shows itself: the start of its headers' paths and
# the names its CMake targets go by. A header that matches none is the
# system's (the standard library, POSIX), which every layer may use.
LIBRARIES = {
    "juce": (("juce_", "JuceHeader.h"), ("juce::", "juce_", "sonderlith_juce_")),
    "fftw3": (("fftw3.h",), ("PkgConfig::SONDERLITH_FFTW",)),
    "Eigen": (("Eigen/",), ("Eigen3::",)),
    "CLI11": (("CLI/",), ("CLI11::",)),
    "jack": (("jack/",), ("PkgConfig::SONDERLITH_JACK",)),
    "zlib": (("zlib.h",), ("ZLIB::", "z")),
    "codecs": (("FLAC/", "vorbis/", "ogg/"), ("PkgConfig::SONDERLITH_CODECS",)),
    "ladspa": (("ladspa.h",), ()),
    "lv2": (("lv2/",), ()),
    "sndfile": (("sndfile.h",), ("PkgConfig::SNDFILE",)),
    "gtest": (("gtest/", "gmock/"), ("GTest::",)),
    "benchmark": (("benchmark/",), ("benchmark::",)),
}
SYSTEM_LINKS = {"Threads::Threads", "dl", "m", "rt", "pthread"}


class Table:
    def __init__(self, path):
        self.rows = []  # (layer, places, targets, uses)
        section = open(path, encoding="utf-8").read().split("\n## Layers", 1)
        if len(section) < 2:
            raise SystemExit(f"{path}: no \"## Layers\" section")
        for line in section[1].split("\n## ", 1)[0].splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not line.startswith("|") or len(cells) != 4 or set(cells[0]) <= set("-: "):
                continue
            names = [re.findall(r"`([^`]+)`", c) for c in cells]
            if not names[0]:
                continue  # the heading
            self.rows.append((names[0][0], names[1], set(names[2]), set(names[3])))
        self.layers = {row[0] for row in self.rows}
        for layer, _, _, uses in self.rows:
            for name in uses - self.layers - set(LIBRARIES) - {"*"}:
                raise SystemExit(f"{path}: layer {layer} may use {name}, which is no layer or library")

    def layer_of_file(self, path):
        """The row naming the file itself, else the one with the longest folder."""
        stem = os.path.splitext(path)[0]
        best, length = None, -1
        for layer, places, _, _ in self.rows:
            for place in places:
                if place == stem or place == path:
                    return layer
                if place.endswith("/") and path.startswith(place) and len(place) > length:
                    best, length = layer, len(place)
        return best

    def generated(self, name):
        for layer, places, _, _ in self.rows:
            if name in places:
                return layer
        return None

    def layer_of_target(self, name):
        for layer, _, targets, _ in self.rows:
            if name in targets:
                return layer
        return None

    def may_use(self, layer, used):
        uses = next(row[3] for row in self.rows if row[0] == layer)
        return used == layer or used in uses or "*" in uses


def library_of_header(header):
    for library, (prefixes, _) in LIBRARIES.items():
        if any(header.startswith(p) for p in prefixes):
            return library
    return None


def library_of_link(link):
    for library, (_, names) in LIBRARIES.items():
        if any(link == n or (n.endswith((":", "_")) and link.startswith(n)) for n in names):
            return library
    return None


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders if not s.startswith((".", "build"))]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def check_includes(root, table):
    breaches = []
    for path in sorted(source_files(root)):
        layer = table.layer_of_file(path)
        if layer is None:
            breaches.append(f"{path}: in no layer of the table")
            continue
        text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        for kind, header in INCLUDE.findall(text):
            used = None
            if kind == "<":
                used = library_of_header(header)
                if used is None:
                    continue
            elif os.path.exists(os.path.join(root, os.path.dirname(path), header)):
                used = table.layer_of_file(os.path.normpath(os.path.join(os.path.dirname(path), header)))
            elif os.path.exists(os.path.join(root, header)):
                used = table.layer_of_file(header)
            else:
                used = table.generated(header) or library_of_header(header)
                if used is None:
                    breaches.append(f"{path}: includes \"{header}\", which is neither a source nor a generated header of the table")
                    continue
            if not table.may_use(layer, used):
                breaches.append(f"{path} ({layer}) includes {header} ({used})")
    return breaches


def read_targets(path, root):
    targets = {}
    for line in open(path, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 5:
            continue
        name, kind, folder, sources, links = fields
        inside = []
        for source in sources.split():
            if "$<" in source:
                continue
            full = os.path.normpath(source if os.path.isabs(source) else os.path.join(root, folder, source))
            relative = os.path.relpath(full, root)
            if not relative.startswith("..") and not relative.split(os.sep)[0].startswith("build"):
                inside.append(relative)
        clean = re.sub(r"\$<LINK_ONLY:([^>]+)>", r"\1", links)
        clean = re.sub(r"\$<[^ ]*>", "", clean)
        targets[name] = (kind, inside, sorted(set(clean.split())))
    return targets


def check_targets(targets, table):
    breaches, layers = [], {}
    for name, (kind, sources, _) in targets.items():
        if kind == "UTILITY":
            continue
        named = table.layer_of_target(name)
        of_sources = {table.layer_of_file(s) for s in sources}
        if named and of_sources - {named}:
            breaches.append(f"target {name}: named in {named}'s row, its sources lie in {sorted(str(l) for l in of_sources)}")
        elif named:
            layers[name] = named
        elif len(of_sources) == 1 and None not in of_sources:
            layers[name] = of_sources.pop()
        elif not sources and library_of_link(name):
            continue  # a build of a library, JUCE's own
        else:
            breaches.append(f"target {name}: its sources lie in {sorted(str(l) for l in of_sources) or 'no layer'}; one layer's folders, or its name in a row")
    for name, layer in layers.items():
        for link in targets[name][2]:
            if link in SYSTEM_LINKS:
                continue
            if link in targets:
                if targets[link][0] == "UTILITY":
                    continue
                used = layers.get(link) or library_of_link(link)
            else:
                used = library_of_link(link)
            if used is None:
                breaches.append(f"target {name} ({layer}) links {link}, which is neither a target nor a known library")
            elif not table.may_use(layer, used):
                breaches.append(f"target {name} ({layer}) links {link} ({used})")
    return breaches


def main(root, table_path, links_path):
    table = Table(table_path)
    breaches = check_includes(root, table) + check_targets(read_targets(links_path, root), table)
    for breach in breaches:
        print(breach)
    print(f"{len(breaches)} breaches of the layer table" if breaches else "every include and link follows the layer table")
    return 1 if breaches else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
