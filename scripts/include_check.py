#!/usr/bin/env python3
"""Fails on a circle of #include "..." lines between the program's modules.

A module is a header and its source file (x.h and x.cpp). A source file
without a header belongs to the module its name extends (x_win.cpp and
x_layout.cpp are parts of module x); a header without a source file that
only one module includes is that module's own (x_internal.h); any other file
is a module of its own. A folder is a layer: the program's folders are those
the top CMakeLists.txt adds. Module A depends on module B when a file of A
includes a file of B, and folder X on folder Y when a file in X includes one
in Y. Both graphs must have no circle: modules include downward only. Each
circle found is printed with the include lines that close it; the exit
status is 1 then.

Usage: scripts/include_check.py [ROOT]   (default: the repository)
"""
import os
import re
import sys
from collections import defaultdict

# Folders of the top CMakeLists.txt's list that hold no program code.
NOT_CODE = ("resources", "tests", "bench")
SOURCE_ENDINGS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def program_folders(root):
    """The folders the top CMakeLists.txt adds, in its order, but for tests,
    benchmarks and resources."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"foreach\(dir ([^)]*)\)", f.read())
    if not match:
        sys.exit("include check: no folder list in CMakeLists.txt")
    return [d for d in match.group(1).split() if d not in NOT_CODE]


def source_files(root):
    for folder in program_folders(root):
        top = os.path.join(root, folder)
        for here, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def module_names(root, files):
    """The module of each file: its pair, the pair a source file's name
    extends, or the one module that includes a header of its own."""
    stems = {os.path.splitext(path)[0] for path in files}
    pairs = {stem for stem in stems if stem + ".h" in files and stem + ".cpp" in files}
    modules = {}
    for path in files:
        stem = os.path.splitext(path)[0]
        module = stem
        if stem not in pairs and path.endswith(".cpp"):
            candidate = stem
            while "_" in os.path.basename(candidate):
                candidate = candidate.rsplit("_", 1)[0]
                if candidate in pairs:
                    module = candidate
                    break
        modules[path] = module
    included_by = defaultdict(set)
    for path in files:
        for _, target in includes(root, path, files):
            included_by[target].add(path)
    lone_headers = [p for p in files if p.endswith(".h") and os.path.splitext(p)[0] not in pairs]
    for _ in range(len(lone_headers) + 1):  # settles well before that
        changed = False
        for header in lone_headers:
            owners = {modules[p] for p in included_by[header]} - {modules[header]}
            if len(owners) == 1 and modules[header] != next(iter(owners)):
                modules[header] = next(iter(owners))
                changed = True
        if not changed:
            break
    return modules


def folder_of(path):
    return path.split("/", 1)[0]


def includes(root, path, known):
    """(line number, included file) for each include of `path` that names a
    file of the program, from the root or from the including file's folder."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            for target in (name, beside):
                if target in known:
                    yield number, target
                    break


def circles(edges):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(edges[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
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

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def one_loop(edges, component):
    """A shortest closed path through the first node of `component`."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for next_node in sorted(edges[node]):
            if next_node == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if next_node in members and next_node not in previous:
                previous[next_node] = node
                queue.append(next_node)
    return [start]


def report(kind, edges, where, found):
    for component in found:
        print(f"include circle between {kind}: {', '.join(component)}")
        loop = one_loop(edges, component)
        for a, b in zip(loop, loop[1:]):
            print(f"  {a} -> {b}: {where[(a, b)]}")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = list(source_files(root))
    known = set(files)
    module_of = module_names(root, known).get
    module_edges, folder_edges = defaultdict(set), defaultdict(set)
    module_where, folder_where = {}, {}
    for path in files:
        module_edges[module_of(path)]
        folder_edges[folder_of(path)]
        for number, target in includes(root, path, known):
            a, b = module_of(path), module_of(target)
            if a != b:
                module_edges[a].add(b)
                module_where.setdefault((a, b), f"{path}:{number}")
            x, y = folder_of(path), folder_of(target)
            if x != y:
                folder_edges[x].add(y)
                folder_where.setdefault((x, y), f"{path}:{number}")
    module_circles = circles(module_edges)
    folder_circles = circles(folder_edges)
    report("modules", module_edges, module_where, module_circles)
    report("folders", folder_edges, folder_where, folder_circles)
    if module_circles or folder_circles:
        return 1
    print(f"include check: {len(module_edges)} modules in {len(folder_edges)} folders, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
