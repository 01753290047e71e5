#!/usr/bin/env python3
"""Chooses which dependencies corvel removes so that a DQBF prefix becomes a chain.

    python3 tools/dep-elim.py --exact | --lp | --cost | --var

corvel (with --elim depexact, deplp or depcost) starts this script, writes the
prefix of the formula to its standard input and reads the answer from its
standard output. The prefix ends with the line "." and corvel closes the input
after it; this script answers as soon as it has read that line.

Input, one record per line:

    a U1 U2 ... 0        the universal variables
    e E1 E2 ... 0        the existential variables that depend on every universal
    d E X1 -X2 ... 0     one line per other existential E: its dependencies X,
                         and as -X the don't-cares of E (see below)
    .                    end of the prefix

Answer, records separated by blanks and line breaks:

    D E U1 U2 ... 0      remove the dependencies of E on U1, U2, ...
    V U1 U2 ... 0        expand the universal variables U1, U2, ...
    C N                  the cost of the answer (below)

corvel removes the D dependencies first, each one splitting every current copy
of E into two copies that no longer depend on U, and then expands the V
variables, each one copying every existential (copies included) that depends
on it. Every answer leaves the dependency sets of all existentials nested (a
chain), so that what remains is a QBF.

Cost model. Each removed dependency of E doubles E; each expanded universal
doubles every existential that depends on it at that point. An existential
that loses k dependencies in either way ends up as 2^k copies, and the cost of
an answer is the number of copies created, the sum of 2^k - 1 over all
existentials. The cost is printed as the C record, capped at 2^64 - 1.

Under this model expanding a universal never beats removing the same
dependency from each of its existentials one by one (the existentials that
depend on every universal would be doubled as well), so --exact, --lp and
--cost only remove dependencies. A set of dependencies that is kept is a chain
exactly when the universals can be put in one order in which every kept set is
a beginning of that order; so each method chooses an order and lets every
existential keep the longest beginning of it that lies within its
dependencies:

  --exact  an order of least cost, found by a search over the sets of
           existentials that still keep every universal placed so far
           (existentials with equal dependencies are handled as one group).
           Prefixes with many unrelated dependency sets can have too many
           such sets: after 300000 of them the search gives up,
           says so on standard error and answers as --cost does;
  --lp     the linear relaxation of "for each two existentials with
           incomparable dependencies, one of them loses everything the other
           lacks", weighted by the first doubling of each existential, solved
           exactly as a minimum cut; universals are then ordered by how much
           the relaxation keeps of them;
  --cost   a greedy order: repeatedly the universal whose placement forces
           the cheapest removals now;
  --var    universal expansion only: greedily expands, from a pair of
           existentials with incomparable dependencies, the universal whose
           expansion adds the least cost, until the sets are nested.

Don't-cares. A don't-care -X of E is a universal that a dependency scheme
found irrelevant for E; the line does not tell whether E still depends on X.
The answer removes it from E in any case (corvel ignores the removal of a pair
that is not a dependency; --var expands X instead), and the cost counts it as
one doubling.

Exit status 0 after an answer; 2, with a message on standard error, for a
wrong command line or input that is not a prefix.
"""
import sys

METHODS = ('--exact', '--lp', '--cost', '--var')
COST_CAP = 2 ** 64 - 1
# Group sets the exact search may visit before it gives up (a few hundred MB).
EXACT_STATE_LIMIT = 300000


class InputError(Exception):
    pass


# --- reading ------------------------------------------------------------------

def read_prefix(stream):
    """Reads records up to the "." line; returns (universals, full, partial).

    partial maps each existential of a "d" line to (dependencies, don't-cares),
    both sets. Reading stops at "." without looking for more input.
    """
    universals = set()
    full = set()
    partial = {}
    while True:
        raw = stream.readline()
        if not raw:
            raise InputError('input ended before the line "."')
        words = raw.split()
        if not words:
            continue
        if words == [b'.']:
            break
        kind = words[0]
        try:
            numbers = [int(w) for w in words[1:]]
        except ValueError:
            raise InputError('not a number in line: %s' % raw.decode(errors='replace').strip())
        if not numbers or numbers[-1] != 0 or 0 in numbers[:-1]:
            raise InputError('line not ended by a single 0: %s' % raw.decode(errors='replace').strip())
        numbers.pop()
        if kind == b'a':
            if any(n < 0 for n in numbers):
                raise InputError('negative universal variable')
            universals.update(numbers)
        elif kind == b'e':
            if any(n < 0 for n in numbers):
                raise InputError('negative existential variable')
            full.update(numbers)
        elif kind == b'd':
            if not numbers or numbers[0] < 0:
                raise InputError('"d" line without an existential variable')
            deps = {n for n in numbers[1:] if n > 0}
            dont_cares = {-n for n in numbers[1:] if n < 0}
            old = partial.setdefault(numbers[0], (set(), set()))
            old[0].update(deps)
            old[1].update(dont_cares)
        else:
            raise InputError('unknown record: %s' % raw.decode(errors='replace').strip())
    for deps, dont_cares in partial.values():
        # A don't-care is never kept, so it is no dependency to plan with.
        deps.difference_update(dont_cares)
        universals.update(deps)
        universals.update(dont_cares)
    return universals, full, partial


# --- groups ---------------------------------------------------------------------

class Groups:
    """Existentials of the "d" lines with equal dependencies and equal numbers
    of don't-cares, which every method treats alike.

    For group g: keep[g] is its set of dependencies (without don't-cares),
    extra[g] the number of don't-cares, count[g] the number of existentials.
    members[u] is the bit set of the groups whose dependencies contain u.
    """

    def __init__(self, universals, partial):
        index = {}
        self.keep, self.extra, self.count, self.existentials = [], [], [], []
        for e in sorted(partial):
            deps, dont_cares = partial[e]
            key = (frozenset(deps), len(dont_cares))
            g = index.get(key)
            if g is None:
                g = index[key] = len(self.keep)
                self.keep.append(key[0])
                self.extra.append(key[1])
                self.count.append(0)
                self.existentials.append([])
            self.count[g] += 1
            self.existentials[g].append(e)
        self.universals = sorted(universals)
        self.members = {u: 0 for u in self.universals}
        for g, deps in enumerate(self.keep):
            for u in deps:
                self.members[u] |= 1 << g

    def size(self):
        return len(self.keep)

    def placed(self, alive):
        """The universals in the dependencies of every group of the bit set."""
        return [u for u in self.universals if self.members[u] & alive == alive]

    def freeze_cost(self, groups, placed):
        """Cost of the groups of the bit set keeping only `placed` universals."""
        total = 0
        while groups:
            low = groups & -groups
            groups ^= low
            g = low.bit_length() - 1
            total += self.count[g] * ((1 << (len(self.keep[g]) + self.extra[g] - placed)) - 1)
        return total


def kept_by_order(groups, order):
    """For each group, the longest beginning of the order within its dependencies."""
    kept = []
    for deps in groups.keep:
        length = 0
        while length < len(order) and order[length] in deps:
            length += 1
        kept.append(set(order[:length]))
    return kept


def complete_order(groups, alive, placed, choose):
    """Builds an order group set by group set: at each step every universal
    shared by all groups still keeping the whole order joins it, then
    choose(alive, placed) names the next universal (None: stop)."""
    order = []
    while alive:
        shared = groups.placed(alive)
        order.extend(u for u in shared if u not in placed)
        placed.update(shared)
        u = choose(alive, placed)
        if u is None:
            break
        order.append(u)
        placed.add(u)
        alive &= groups.members[u]
    return order


# --- methods --------------------------------------------------------------------

def greedy_order(groups):
    def choose(alive, placed):
        best = None
        for u in groups.universals:
            if u in placed:
                continue
            left = alive & groups.members[u]
            # Cheapest removals now; then the most groups still growing.
            key = (groups.freeze_cost(alive & ~left, len(placed)), -bin(left).count('1'), u)
            if best is None or key < best[0]:
                best = (key, u)
        return None if best is None else best[1]
    return complete_order(groups, (1 << groups.size()) - 1, set(), choose)


def exact_order(groups):
    """Least-cost order by dynamic programming over the bit set of groups that
    still keep everything placed so far. Such a set fixes which universals are
    placed (all that its groups share), so it is the whole state; the next
    universal only matters through the groups that contain it."""
    start = (1 << groups.size()) - 1
    best = {0: (0, None)}

    def frame(alive):
        successors = {alive & groups.members[u] for u in groups.universals if groups.members[u] & alive != alive}
        successors.add(0)
        return [alive, len(groups.placed(alive)), list(successors), 0]

    # Depth-first with one frame per set on the current path; a successor is
    # a strict subset, so it is never on the path already.
    path = [frame(start)]
    while path:
        top = path[-1]
        alive, placed, successors, next_successor = top
        if next_successor < len(successors):
            top[3] += 1
            if successors[next_successor] not in best:
                if len(best) > EXACT_STATE_LIMIT:
                    return None
                path.append(frame(successors[next_successor]))
            continue
        path.pop()
        best[alive] = min((groups.freeze_cost(alive & ~s, placed) + best[s][0], s) for s in successors)

    def choose(alive, placed):
        target = best[alive][1]
        if target == 0:
            return None
        for u in groups.universals:
            if u not in placed and alive & groups.members[u] == target:
                return u
        raise AssertionError('no universal leads to the chosen group set')
    return complete_order(groups, start, set(), choose)


class FlowNetwork:
    """Maximum flow (Dinic) on integer capacities; INF marks unbounded arcs."""
    INF = None

    def __init__(self):
        self.head = []
        self.to, self.cap, self.next = [], [], []

    def node(self):
        self.head.append(-1)
        return len(self.head) - 1

    def arc(self, a, b, capacity):
        for x, y, c in ((a, b, capacity), (b, a, 0)):
            self.to.append(y)
            self.cap.append(c)
            self.next.append(self.head[x])
            self.head[x] = len(self.to) - 1

    def _residual(self, arc):
        return self.cap[arc] is None or self.cap[arc] > 0

    def _levels(self, s):
        level = [-1] * len(self.head)
        level[s] = 0
        queue = [s]
        for x in queue:
            arc = self.head[x]
            while arc != -1:
                y = self.to[arc]
                if level[y] < 0 and self._residual(arc):
                    level[y] = level[x] + 1
                    queue.append(y)
                arc = self.next[arc]
        return level

    def max_flow(self, s, t):
        while True:
            level = self._levels(s)
            if level[t] < 0:
                return level  # the source side of a minimum cut: level >= 0
            current = list(self.head)
            while self._augment(s, t, level, current):
                pass

    def _augment(self, s, t, level, current):
        """One augmenting path in the level graph, found iteratively."""
        path = []
        x = s
        while x != t:
            arc = current[x]
            while arc != -1 and not (self._residual(arc) and level[self.to[arc]] == level[x] + 1):
                arc = self.next[arc]
            current[x] = arc
            if arc == -1:
                if x == s:
                    return False
                level[x] = -2  # dead end for this phase
                x = self.to[path.pop() ^ 1]
                current[x] = self.next[current[x]]
                continue
            path.append(arc)
            x = self.to[arc]
        amount = min(self.cap[a] for a in path if self.cap[a] is not None)
        for a in path:
            if self.cap[a] is not None:
                self.cap[a] -= amount
            if self.cap[a ^ 1] is not None:
                self.cap[a ^ 1] += amount
        return True


def lp_order(groups):
    """The relaxation: x[g,u] in [0,1] is how much group g loses universal u.
    For two groups with incomparable dependencies A and B, every u in A - B
    and v in B - A need x[a,u] + x[b,v] >= 1. Minimising the sum of
    weight[g] * x[g,u] is a vertex-cover relaxation, solved exactly by a
    minimum cut in its bipartite double cover; the all-pairs constraints of
    one pair of groups go through one hub node per side."""
    n = groups.size()
    weight = [groups.count[g] << groups.extra[g] for g in range(n)]
    net = FlowNetwork()
    source, sink = net.node(), net.node()
    left, right = {}, {}
    for g in range(n):
        for u in groups.keep[g]:
            left[g, u], right[g, u] = net.node(), net.node()
            net.arc(source, left[g, u], weight[g])
            net.arc(right[g, u], sink, weight[g])
    for a in range(n):
        for b in range(a + 1, n):
            only_a = groups.keep[a] - groups.keep[b]
            only_b = groups.keep[b] - groups.keep[a]
            if not only_a or not only_b:
                continue
            for side_a, side_b in ((only_a, only_b), (only_b, only_a)):
                ga, gb = (a, b) if side_a is only_a else (b, a)
                hub = net.node()
                for u in side_a:
                    net.arc(left[ga, u], hub, FlowNetwork.INF)
                for v in side_b:
                    net.arc(hub, right[gb, v], FlowNetwork.INF)
    reached = net.max_flow(source, sink)
    score = {u: 0 for u in groups.universals}
    for (g, u), node in left.items():
        lost = (reached[node] < 0) + (reached[right[g, u]] >= 0)  # x = lost / 2
        score[u] += weight[g] * (2 - lost)
    return sorted(groups.universals, key=lambda u: (-score[u], u))


def expansion(universals, full, partial):
    """Universals to expand: starts with every don't-care, then adds, while two
    existentials have incomparable remaining dependencies, the universal of
    their difference whose expansion adds the least cost."""
    expand = set()
    for deps, dont_cares in partial.values():
        expand.update(dont_cares)
    groups = Groups(universals, partial)
    sets = [(groups.keep[g], groups.count[g], groups.extra[g]) for g in range(groups.size())]
    while True:
        remaining = sorted((deps - expand for deps, _, _ in sets), key=len)
        clash = next(((small, big) for small, big in zip(remaining, remaining[1:]) if not small <= big), None)
        if clash is None:
            return sorted(expand)

        def added(u):
            total = len(full) << len(expand)
            for deps, count, extra in sets:
                if u in deps:
                    total += count << (len(deps & expand) + extra)
            return total
        small, big = clash
        expand.add(min(small ^ big, key=lambda u: (added(u), u)))


# --- answering ------------------------------------------------------------------

def removals_for_order(groups, partial, order):
    kept = kept_by_order(groups, order)
    removals = {}
    for g in range(groups.size()):
        for e in groups.existentials[g]:
            deps, dont_cares = partial[e]
            gone = (deps - kept[g]) | dont_cares
            if gone:
                removals[e] = sorted(gone)
    return removals


def cost(full, partial, removals, expand):
    total = len(full) * ((1 << len(expand)) - 1)
    for e, (deps, dont_cares) in partial.items():
        lost = len(set(removals.get(e, ())) | (deps & expand) | (dont_cares & expand))
        total += (1 << lost) - 1
    return total


def answer(method, universals, full, partial):
    """Returns (removals by existential, universals to expand, cost)."""
    if method == '--var':
        expand = expansion(universals, full, partial)
        removals = {}
    else:
        groups = Groups(universals, partial)
        order = {'--exact': exact_order, '--lp': lp_order, '--cost': greedy_order}[method](groups)
        if order is None:
            sys.stderr.write('dep-elim.py: the exact search visited %d group sets without finishing; '
                             'answering with the greedy order, which is not proven minimal\n' % EXACT_STATE_LIMIT)
            order = greedy_order(groups)
        removals = removals_for_order(groups, partial, order)
        expand = []
    return removals, expand, cost(full, partial, removals, set(expand))


def write_answer(out, removals, expand, total):
    lines = ['D %d %s 0' % (e, ' '.join(map(str, us))) for e, us in sorted(removals.items())]
    if expand:
        lines.append('V %s 0' % ' '.join(map(str, expand)))
    lines.append('C %d' % min(total, COST_CAP))
    out.write(('\n'.join(lines) + '\n').encode())
    out.flush()


def main(argv):
    if len(argv) != 2 or argv[1] not in METHODS:
        sys.stderr.write('usage: %s %s\n' % (argv[0], ' | '.join(METHODS)))
        return 2
    try:
        universals, full, partial = read_prefix(sys.stdin.buffer)
    except InputError as e:
        sys.stderr.write('dep-elim.py: %s\n' % e)
        return 2
    write_answer(sys.stdout.buffer, *answer(argv[1], universals, full, partial))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
