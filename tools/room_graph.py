#!/usr/bin/python3
"""The include graph between the top folders of the tree.

Usage: room_graph.py [--check] [--layers FILE] [TREE]
       (default TREE: the tree above tools/, FILE: TREE/cmake/layers.cmake,
       else the one beside this script's tree)

A top folder is a room; an arrow runs from a room to every other room one
of its files includes by a path from the tree root ("scf/scfopts.h").
The rooms stand in the order of the layers: framework/, jobfiles/, the
chemistry folders of XAL_MODULE_ORDER in cmake/layers.cmake (a folder cut
into sub-folders at the place of its first sub-folder), driver/, then the
program folders of XAL_PROGRAM_FOLDERS (one place for all of them).
Folders outside the layers (tests/, bench/, tools/, cmake/, examples/) and
includes of them are not counted; a folder's tests/ belong to its room.

Prints every room with its floor (0 for a room that includes no other, else
one above the highest room it includes) and its arrows, then each arrow
that runs up the order and each circle. With --check it prints only those
faults and exits 1 when there is one.
"""
import os
import re
import sys

OUTSIDE = {"tests", "bench", "tools", "cmake", "examples"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def cmake_list(text, name):
    m = re.search(r"set\(\s*" + name + r"\s+(.*?)\)", text, re.S)
    if not m:
        sys.exit("room_graph: no %s in the layer file" % name)
    words = []
    for line in m.group(1).splitlines():
        words += line.split("#", 1)[0].split()
    return words


def room_order(layers_file):
    with open(layers_file) as f:
        text = f.read()
    rank = {"framework": 0, "jobfiles": 1}
    for folder in cmake_list(text, "XAL_MODULE_ORDER"):
        rank.setdefault(folder.split("/", 1)[0], len(rank))
    rank["driver"] = len(rank)
    top = len(rank)
    for p in cmake_list(text, "XAL_PROGRAM_FOLDERS"):
        rank[p] = top
    return rank


def arrows(tree, rank):
    edges = {}
    for room in rank:
        base = os.path.join(tree, room)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, tree)
                with open(path, errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        to = m.group(1).split("/", 1)[0]
                        if to == room or to in OUTSIDE or to not in rank:
                            continue
                        edges.setdefault((room, to), []).append("%s:%d" % (rel, n))
    return edges


def circles(rooms, edges):
    """Strongly connected groups of more than one room (Tarjan)."""
    succ = {r: sorted(t for (f, t) in edges if f == r) for r in rooms}
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    for r in rooms:
        if r not in index:
            visit(r)
    return out


def floors(rooms, edges):
    floor = {}

    def of(r, seen):
        if r in floor:
            return floor[r]
        seen = seen | {r}
        below = [of(t, seen) for (f, t) in edges if f == r and t not in seen]
        floor[r] = 1 + max(below) if below else 0
        return floor[r]

    for r in rooms:
        of(r, frozenset())
    return floor


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    layers = None
    if "--layers" in args:
        i = args.index("--layers")
        layers = args[i + 1]
        del args[i:i + 2]
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    tree = args[0] if args else here
    if layers is None:
        own = os.path.join(tree, "cmake", "layers.cmake")
        layers = own if os.path.exists(own) else os.path.join(here, "cmake", "layers.cmake")
    rank = room_order(layers)
    rooms = [r for r in sorted(rank, key=lambda r: (rank[r], r)) if os.path.isdir(os.path.join(tree, r))]
    edges = arrows(tree, {r: rank[r] for r in rooms})
    faults = 0
    if not check:
        floor = floors(rooms, edges)
        for r in rooms:
            to = sorted((t for (f, t) in edges if f == r), key=lambda t: (rank[t], t))
            print("%2d  %-12s -> %s" % (floor[r], r + "/", " ".join(t + "/" for t in to) or "-"))
        print("%d rooms on %d floors, %d arrows" % (len(rooms), max(floor.values()) + 1, len(edges)))
    for (f, t), where in sorted(edges.items(), key=lambda e: (rank[e[0][0]], e[0])):
        if rank[t] > rank[f]:
            faults += 1
            print("%s/ -> %s/ runs up the layer order (%d include(s), first %s)"
                  % (f, t, len(where), where[0]))
    for group in circles(rooms, edges):
        faults += 1
        print("circle: " + " <-> ".join(g + "/" for g in group))
    if faults:
        print("room_graph: %d fault(s)" % faults)
        return 1 if check else 0
    if check:
        print("room_graph: %d rooms, every arrow runs down the layer order" % len(rooms))
    return 0


if __name__ == "__main__":
    sys.exit(main())
