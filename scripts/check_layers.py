#!/usr/bin/env python3
"""Checks that the modules keep their layers.

Every folder with a CMakeLists.txt is one module; its declared dependencies are the DEPS of
sinkhole_module / sinkhole_test / sinkhole_bench and the libraries of target_link_libraries
(CMake variables and imported targets such as fmt::fmt are ignored). A source file belongs to
the nearest folder above it that has a CMakeLists.txt. For every quoted #include the check fails
when

  - the included file belongs to a module that the including module neither declares nor
    reaches through the modules it declares (CMake passes include folders and libraries on
    along PUBLIC dependencies, so that is what the build itself relies on). Every test declares
    test_support (sinkhole_test links it), and a test folder may include the headers of the test
    folders above it;
  - the included file lies in a higher layer than the including one. Layers, lowest first:
    engine, platform, eventbus, adsdk, game, app and tools, tests and bench;
  - a quoted #include names no file of the tree (from the repository root or beside the file);
  - the declared dependencies of the modules form a cycle.

Usage: scripts/check_layers.py [--graph]   (--graph prints the module graph, lowest first)
Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

ROOTS = ["engine", "platform", "eventbus", "adsdk", "game", "app", "tools", "tests", "bench"]
LAYER = {"engine": 0, "platform": 1, "eventbus": 2, "adsdk": 3, "game": 4, "app": 5, "tools": 5,
         "tests": 6, "bench": 6}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Commands whose arguments name a target first and then, after a keyword, its libraries.
DECLARE = re.compile(r"\b(sinkhole_module|sinkhole_test|sinkhole_bench|add_library|add_executable|"
                     r"target_link_libraries)\s*\(([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "LABELS", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}


class Module:
    def __init__(self, folder):
        self.folder = folder          # repository-relative, e.g. "game/flow"
        self.names = []               # targets declared in the folder
        self.deps = set()             # target names the folder's targets link
        self.executable = False       # a test or benchmark executable

    @property
    def name(self):
        return self.names[0] if self.names else self.folder

    @property
    def layer(self):
        return LAYER[self.folder.split("/")[0]]


def read_modules(root):
    modules = {}
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(folder, root)
            module = Module(rel)
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = re.sub(r"#[^\n]*", "", f.read())
            for command, args in DECLARE.findall(text):
                words = args.split()
                if not words:
                    continue
                target, rest = words[0], words[1:]
                if command == "target_link_libraries":
                    module.deps.update(w for w in rest if w not in KEYWORDS and "$" not in w and "::" not in w)
                    continue
                if "$" not in target and target not in module.names:
                    module.names.append(target)
                if command in ("sinkhole_test", "sinkhole_bench"):
                    module.executable = True
                if command == "sinkhole_test":
                    module.deps.add("test_support")  # sinkhole_test links it into every test
                if command.startswith("sinkhole_"):
                    deps = []
                    if "DEPS" in rest:
                        for w in rest[rest.index("DEPS") + 1:]:
                            if w in KEYWORDS:
                                break
                            deps.append(w)
                    module.deps.update(w for w in deps if "$" not in w and "::" not in w)
            if top in ("tests", "bench"):
                module.executable = True
            modules[rel] = module
    return modules


def module_of(path, modules):
    folder = os.path.dirname(path)
    while folder:
        if folder in modules:
            return modules[folder]
        folder = os.path.dirname(folder)
    return None


def closure(module, by_name):
    seen, todo = set(), list(module.deps)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        if name in by_name:
            todo.extend(by_name[name].deps)
    return seen


def cycles(graph):
    """Strongly connected components with more than one member (Tarjan)."""
    index, low, stack, on_stack, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--graph", action="store_true", help="print the module graph")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    modules = read_modules(root)
    by_name = {}
    for module in modules.values():
        for name in module.names:
            by_name[name] = module

    faults = []
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            rel = os.path.relpath(folder, root)
            if module_of(os.path.join(rel, "x"), modules) is None:
                faults.extend(f"{os.path.join(rel, f)}: belongs to no module (no CMakeLists.txt above it)"
                              for f in sorted(files) if f.endswith(SOURCE_SUFFIXES))
    for module in modules.values():
        allowed = closure(module, by_name)
        allowed_folders = {by_name[n].folder for n in allowed if n in by_name} | {module.folder}
        if module.executable:
            # A test folder may use the helpers of the test folders above it (tests/eventbus/threads
            # holds the eventbus tests that start threads).
            parent = os.path.dirname(module.folder)
            while parent:
                allowed_folders.add(parent)
                parent = os.path.dirname(parent)
        for folder, dirs, files in os.walk(os.path.join(root, module.folder)):
            rel_folder = os.path.relpath(folder, root)
            if rel_folder != module.folder and rel_folder in modules:
                dirs[:] = []
                continue
            dirs.sort()
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(rel_folder, file)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if os.path.exists(os.path.join(root, rel_folder, target)):
                        target = os.path.normpath(os.path.join(rel_folder, target))
                    elif not os.path.exists(os.path.join(root, target)):
                        # Quoted includes name files of the tree (libraries use <...>); one that
                        # only an extra include folder finds hides which module it belongs to.
                        faults.append(f"{path}:{number}: {target} is no file of the tree; include it by its "
                                      f"path from the repository root")
                        continue
                    other = module_of(target, modules)
                    if other is None or other is module:
                        continue
                    where = f"{path}:{number}"
                    if other.layer > module.layer:
                        faults.append(f"{where}: {module.name} ({module.folder.split('/')[0]}) includes "
                                      f"{target} of the higher layer {other.folder.split('/')[0]}")
                    elif other.folder not in allowed_folders:
                        faults.append(f"{where}: {module.name} includes {target} of {other.name}, "
                                      f"which its CMakeLists.txt does not declare")

    graph = {}
    for module in modules.values():
        for name in module.names:
            graph[name] = {d for d in module.deps if d in by_name and by_name[d] is not module}
    for component in cycles(graph):
        faults.append("module cycle: " + " <-> ".join(component))

    if args.graph:
        libraries = [m for m in modules.values() if not m.executable and m.names]
        for module in sorted(libraries, key=lambda m: (m.layer, m.folder)):
            deps = sorted(d for d in module.deps if d in by_name and not by_name[d].executable
                          and by_name[d] is not module)
            print(f"{module.name:24} -> {' '.join(deps)}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"check_layers: {len(modules)} modules, includes and dependencies hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
