#!/usr/bin/env python3
"""The residue-to-component graph matching by path placement, step by step.

Usage: graph_match_oracle.py [CASES]   (standard input without CASES)

A second, plain reading of the matching rules, kept to check the matcher of
src/refdata/MolGraph.cpp on small graphs: the longest path of the residue
graph is laid onto every fitting path of the component graph, each placement
is grown outward along further paths, and of the complete candidates the one
with most pairs, then most unchanged names, wins; on a full tie the later
placement. Every edge list holds its newest edge first. The vertices of a
grown path become seeds of further growth once the path is placed (taken
before, those of a path that fits nowhere would bring it back for ever).
The enumeration is exhaustive, so this is for graphs of a few dozen atoms.

Input: cases separated by lines "--". A case has a "component" and a
"residue" block; each block lists atoms as "atom NAME ELEMENT" and bonds as
"bond NAME1 NAME2" (added in both directions, as the builders do).
Output: per case one line of "residue=component" pairs in residue position
order, or "none".
"""
import sys


class Graph:
    def __init__(self):
        self.name = []
        self.element = []
        self.edges = []  # per vertex: [target, visited] lists, newest first
        self.mark = []
        self.match = []

    def add_vertex(self, name, element):
        self.name.append(name)
        self.element.append(element)
        self.edges.append([])
        self.mark.append(0)
        self.match.append(-1)

    def find(self, name):
        return self.name.index(name) if name in self.name else -1

    def add_edge(self, a, b):
        i, j = self.find(a), self.find(b)
        if i >= 0 and j >= 0:
            self.edges[i].insert(0, [j, 0])

    def size(self):
        return len(self.name)

    def clear_marks(self):
        self.mark = [0] * self.size()
        self.match = [-1] * self.size()

    def clear_edge_flags(self):
        for edges in self.edges:
            for e in edges:
                e[1] = 0

    def clear_flags_of(self, v):
        for e in self.edges[v]:
            e[1] = 0

    def count_marked(self):
        return sum(1 for m in self.mark if m != 0)

    def has_edge(self, i, j):
        return any(e[0] == j for e in self.edges[i])


def advance(g, top, enter):
    """Walks the unflagged edges of top in list order, flagging each; the
    first whose target `enter` accepts is entered. Returns it or -1."""
    for e in g.edges[top]:
        if e[1]:
            continue
        e[1] = 1
        if enter(e[0]):
            return e[0]
    return -1


def longest_from(g, s, best, path):
    """Every simple path from s into unmarked vertices (s itself may be
    marked); the first longer than best replaces path (end vertex first).
    Returns the longer length or best; the marks are as before."""
    g.mark[s] += 1
    stack, grew = [s], False
    while stack:
        u = advance(g, stack[-1], lambda t: g.mark[t] == 0)
        if u >= 0:
            g.mark[u] += 1
            stack.append(u)
            grew = True
            continue
        if grew:
            grew = False
            if len(stack) > best:
                best, path[:] = len(stack), stack[::-1]
        t = stack.pop()
        g.mark[t] -= 1
        g.clear_flags_of(t)
    return best


def longest_path(g):
    g.clear_marks()
    best, path = 0, []
    for s in range(g.size()):
        g.clear_edge_flags()
        best = longest_from(g, s, best, path)
    return path  # path[0] is the end vertex, the last entry the start


def elements_fit(x, y):
    return x == y or x == "." or y == "."


def path_embeddings(a, path, b):
    n = len(path)
    found = []
    for start in range(a.size()):
        a.clear_edge_flags()
        if b.match[path[0]] not in (-1, start):
            continue
        depth = 0
        a.mark[start] += 1
        stack, grew = [start], False
        while stack:
            def enter(u):
                return (a.mark[u] == 0 and depth + 1 < n
                        and elements_fit(a.element[u], b.element[path[depth + 1]]))
            u = advance(a, stack[-1], enter)
            if u >= 0:
                depth += 1
                a.mark[u] += 1
                stack.append(u)
                grew = True
                continue
            if grew:
                grew = False
                if len(stack) == n:
                    placement = list(stack)
                    ok = True
                    for j in range(n):
                        for i in range(j + 2, n):
                            if a.has_edge(placement[j], placement[i]) != b.has_edge(path[j], path[i]):
                                ok = False
                    if ok:
                        found.append(placement)
            t = stack.pop()
            a.mark[t] -= 1
            a.clear_flags_of(t)
            depth -= 1
    return found


def extend(a, b):
    seeds = [v for v in range(b.size()) if b.mark[v] != 0]
    b.clear_edge_flags()
    while seeds:
        buf = []
        best = longest_from(b, seeds.pop(), 0, buf)
        if best == 0:
            continue
        buf = buf[::-1]
        placements = path_embeddings(a, buf, b)
        if not placements:
            continue
        # Seeds only once placed: a path that fits nowhere would come back
        # from its own seeds for ever.
        for v in buf:
            if b.match[v] == -1:
                seeds.append(v)
        chosen = placements[0]
        if len(placements) > 1:
            changes = [sum(1 for j in range(best) if b.name[buf[j]] != a.name[p[j]]) for p in placements]
            chosen = placements[changes.index(min(changes))]
        for j in range(best):
            b.mark[buf[j]], b.match[buf[j]] = 1, chosen[j]
            a.mark[chosen[j]], a.match[chosen[j]] = 1, buf[j]


def match_graphs(a, b):
    a.clear_marks()
    a.clear_edge_flags()
    path = longest_path(b)
    placements = path_embeddings(a, path, b)
    winner = None
    for p in placements:
        b.clear_marks()
        a.clear_marks()
        for j, v in enumerate(path):
            b.mark[v], b.match[v] = 1, p[j]
            a.mark[p[j]], a.match[p[j]] = 1, v
        marked = b.count_marked()
        while True:
            extend(a, b)
            now = b.count_marked()
            if now <= marked:
                break
            marked = now
        pairs, same, rejected = [], 0, False
        for v in range(b.size()):
            if b.mark[v] == 0:
                if b.element[v] in ("H", "D"):
                    continue
                rejected = True
                break
            w = b.match[v]
            if elements_fit(b.element[v], a.element[w]):
                pairs.append((b.name[v], a.name[w]))
                same += b.name[v] == a.name[w]
        if rejected:
            continue
        if winner is None or (len(pairs), same) >= (len(winner[0]), winner[1]):
            winner = (pairs, same)
    return winner[0] if winner else None


def read_cases(text):
    cases = []
    for chunk in text.split("\n--"):
        graphs, current = {}, None
        for line in chunk.splitlines():
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] in ("component", "residue"):
                current = graphs.setdefault(words[0], Graph())
            elif words[0] == "atom":
                current.add_vertex(words[1], words[2])
            elif words[0] == "bond":
                current.add_edge(words[1], words[2])
                current.add_edge(words[2], words[1])
        if graphs:
            cases.append((graphs["component"], graphs["residue"]))
    return cases


def main():
    text = open(sys.argv[1]).read() if len(sys.argv) > 1 else sys.stdin.read()
    for component, residue in read_cases(text):
        pairs = match_graphs(component, residue)
        print(" ".join(f"{r}={c}" for r, c in pairs) if pairs else "none")


if __name__ == "__main__":
    main()
