#!/usr/bin/env python3
"""Tests of tools/dep-elim.py, run as corvel runs it: a child process that
reads the prefix on standard input and answers on standard output.

Each answer is applied to the prefix the way corvel applies it (dependency
removals that split every current copy, then universal expansions), and the
result must be a chain. The costs come from that replay, not from the script.
"""
import importlib.util
import io
import itertools
import os
import random
import select
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', 'dep-elim.py')
METHODS = ('--exact', '--lp', '--cost', '--var')


def protocol(universals, deps, dont_cares):
    """The lines corvel writes for a prefix; deps and dont_cares map each
    existential to a set (a don't-care may or may not be a dependency)."""
    lines = ['a ' + ''.join('%d ' % u for u in sorted(universals)) + '0']
    full = [e for e in sorted(deps) if len(deps[e]) == len(universals)]
    lines.append('e ' + ''.join('%d ' % e for e in full) + '0')
    for e in sorted(deps):
        if e in full:
            continue
        shown = sorted(deps[e] | dont_cares.get(e, set()))
        lines.append('d %d ' % e + ''.join(('-%d ' if x in dont_cares.get(e, ()) else '%d ') % x for x in shown)
                     + '0')
    lines.append('.')
    return '\n'.join(lines) + '\n'


def run_script(method, text):
    p = subprocess.run([sys.executable, SCRIPT, method], input=text.encode(), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def load_script():
    spec = importlib.util.spec_from_file_location('dep_elim', SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


DEP_ELIM = load_script()


def answer_in_process(method, text):
    """The script's reading, answering and writing without a process start,
    for the many random prefixes."""
    out = io.BytesIO()
    DEP_ELIM.write_answer(out, *DEP_ELIM.answer(method, *DEP_ELIM.read_prefix(io.BytesIO(text.encode()))))
    return 0, out.getvalue().decode(), ''


def parse_answer(text):
    """(removals in answer order, expansions, cost)."""
    words = text.split()
    removals, expand, cost = [], [], None
    i = 0
    while i < len(words):
        kind = words[i]
        i += 1
        if kind == 'C':
            cost = int(words[i])
            i += 1
            continue
        numbers = []
        while words[i] != '0':
            numbers.append(int(words[i]))
            i += 1
        i += 1
        if kind == 'D':
            removals.append((numbers[0], numbers[1:]))
        elif kind == 'V':
            expand.extend(numbers)
        else:
            raise AssertionError('unknown record ' + kind)
    return removals, expand, cost


def apply_answer(deps, removals, expand):
    """Replays the answer as corvel does. Copies of one existential always
    share their dependencies, so each existential is kept as (dependencies,
    number of copies); returns that map."""
    state = {e: (set(d), 1) for e, d in deps.items()}
    for e, us in removals:
        for u in us:
            # Every current copy that depends on u splits in two; corvel skips
            # a pair that is no dependency.
            d, copies = state[e]
            if u in d:
                state[e] = (d - {u}, copies * 2)
    for u in expand:
        for e, (d, copies) in state.items():
            if u in d:
                state[e] = (d - {u}, copies * 2)
    return state


def is_chain(sets):
    ordered = sorted(sets, key=len)
    return all(a <= b for a, b in zip(ordered, ordered[1:]))


def random_prefix(rng, max_universals=7, max_existentials=8, dont_care_rate=0.0):
    n_universals = rng.randint(0, max_universals)
    variables = list(range(1, n_universals + rng.randint(1, max_existentials) + 1))
    rng.shuffle(variables)
    universals = set(variables[:n_universals])
    density = rng.uniform(0.2, 0.9)
    deps, dont_cares = {}, {}
    for e in variables[n_universals:]:
        deps[e] = {u for u in universals if rng.random() < density}
        if dont_care_rate and rng.random() < dont_care_rate:
            dont_cares[e] = {u for u in universals if rng.random() < 0.3}
    return universals, deps, dont_cares


def least_cost(universals, deps, dont_cares):
    """Brute force over all kept subsets: the least number of copies that
    dependency removals alone can reach, don't-cares always removed."""
    partial = [e for e in deps if len(deps[e]) < len(universals)]
    choices = []
    for e in partial:
        keepable = sorted(deps[e] - dont_cares.get(e, set()))
        choices.append([set(c) for r in range(len(keepable) + 1) for c in itertools.combinations(keepable, r)])
    best = None
    for kept in itertools.product(*choices):
        if not is_chain(kept):
            continue
        total = sum((1 << (len(deps[e] | dont_cares.get(e, set())) - len(k))) - 1 for e, k in zip(partial, kept))
        best = total if best is None else min(best, total)
    return best


class Answers(unittest.TestCase):
    def check(self, method, universals, deps, dont_cares, run=answer_in_process):
        rc, out, err = run(method, protocol(universals, deps, dont_cares))
        self.assertEqual(rc, 0, err)
        removals, expand, cost = parse_answer(out)
        self.assertIsNotNone(cost, out)
        if method != '--var':
            self.assertEqual(expand, [], 'only --var expands')
        for e, us in removals:
            self.assertIn(e, deps)
            self.assertTrue(set(us) <= universals, out)
        self.assertTrue(set(expand) <= universals, out)
        final = apply_answer(deps, removals, expand)
        self.assertTrue(is_chain([d for d, _ in final.values()]),
                        '%s on\n%s gave\n%s' % (method, protocol(universals, deps, dont_cares), out))
        created = sum(copies - 1 for _, copies in final.values())
        # Removing a don't-care that is no dependency costs nothing, so the
        # script's figure is an upper bound; it is exact without them.
        if any(dont_cares.values()):
            self.assertLessEqual(created, cost)
        else:
            self.assertEqual(created, cost, out)
        return cost

    def test_every_answer_is_a_chain_and_exact_is_cheapest(self):
        rng = random.Random(15)
        for round_ in range(200):
            prefix = random_prefix(rng, dont_care_rate=0.3 if round_ % 2 else 0.0)
            costs = {m: self.check(m, *prefix) for m in METHODS}
            with self.subTest(prefix=protocol(*prefix)):
                self.assertLessEqual(costs['--exact'], costs['--cost'])
                self.assertLessEqual(costs['--exact'], costs['--lp'])
                self.assertLessEqual(costs['--exact'], costs['--var'])

    def test_exact_matches_brute_force(self):
        rng = random.Random(7)
        for _ in range(60):
            prefix = random_prefix(rng, max_universals=4, max_existentials=4, dont_care_rate=0.3)
            rc, out, err = answer_in_process('--exact', protocol(*prefix))
            self.assertEqual(rc, 0, err)
            self.assertEqual(parse_answer(out)[2], least_cost(*prefix), protocol(*prefix))

    def test_larger_prefixes_stay_chains(self):
        rng = random.Random(3)
        for _ in range(6):
            prefix = random_prefix(rng, max_universals=40, max_existentials=60, dont_care_rate=0.1)
            for m in METHODS:
                self.check(m, *prefix)

    def test_shapes(self):
        cases = [
            # no universals: everything depends on all of them
            ('no universals', set(), {3: set(), 4: set()}, {}),
            ('already a chain', {1, 2}, {3: {1}, 4: {1, 2}, 5: set()}, {}),
            ('two crossing sets', {1, 2}, {3: {1}, 4: {2}}, {}),
            ('don\'t-care that is a dependency', {1, 2}, {3: {1, 2}, 4: {2}}, {3: {1}}),
            ('don\'t-care that is not a dependency', {1, 2}, {3: {2}, 4: {1}}, {3: {1}}),
        ]
        for name, universals, deps, dont_cares in cases:
            for m in METHODS:
                with self.subTest(case=name, method=m):
                    self.check(m, universals, deps, dont_cares, run=run_script)

    def test_costs_of_a_known_prefix(self):
        # 3 and 4 cross; 5 depends on everything. Removing one dependency is
        # best; expanding 1 or 2 also doubles 5 and one of the others.
        prefix = ({1, 2}, {3: {1}, 4: {2}, 5: {1, 2}}, {})
        self.assertEqual(self.check('--exact', *prefix), 1)
        self.assertEqual(self.check('--var', *prefix), 2)


class Protocol(unittest.TestCase):
    def test_answers_after_the_dot_line_while_input_stays_open(self):
        p = subprocess.Popen([sys.executable, SCRIPT, '--exact'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            p.stdin.write(b'a 1 2 0\ne 0\nd 3 1 0\nd 4 2 0\n.\n')
            p.stdin.flush()
            deadline = time.monotonic() + 30
            out = b''
            while time.monotonic() < deadline:
                ready, _, _ = select.select([p.stdout], [], [], deadline - time.monotonic())
                if not ready:
                    break
                chunk = os.read(p.stdout.fileno(), 4096)
                if not chunk:
                    break
                out += chunk
            self.assertIn(b'C 1', out)
            self.assertEqual(p.wait(timeout=30), 0)
        finally:
            if p.poll() is None:
                p.kill()
            p.stdin.close()
            p.stdout.close()
            p.stderr.close()
            p.wait()

    def test_bad_command_lines_and_inputs(self):
        cases = [
            ([], 'a 0\ne 0\n.\n', 'usage'),
            (['--fast'], 'a 0\ne 0\n.\n', 'usage'),
            (['--cost'], 'a 1 0\ne 0\n', 'ended before'),
            (['--cost'], 'a 1\n.\n', 'single 0'),
            (['--cost'], 'a 1 x 0\n.\n', 'not a number'),
            (['--cost'], 'q 1 0\n.\n', 'unknown record'),
            (['--cost'], 'd 0\n.\n', 'without an existential'),
        ]
        for args, text, message in cases:
            with self.subTest(args=args, text=text):
                p = subprocess.run([sys.executable, SCRIPT] + args, input=text.encode(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=30)
                self.assertEqual(p.returncode, 2)
                self.assertEqual(p.stdout, b'')
                self.assertIn(message, p.stderr.decode())


if __name__ == '__main__':
    unittest.main()
