"""The shared folder (test tools, benchmark formulas) for the Python scripts.

The repository is cloned beside `shared/`; a worktree of it, one folder
further down, sees it two levels up. The build's CORVEL_SHARED_TOOLS follows
the same rule, and scripts that CTest starts get that path as an option.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Missing(Exception):
    pass


def shared_folder(part, marker, given=None):
    """The absolute path of PART below the shared folder, or of GIVEN when it is
    not None; the folder must contain MARKER. Raises Missing with a message
    that names the places looked at."""
    if given is not None:
        places = [given]
    else:
        places = [os.path.join(ROOT, up, 'shared', part) for up in ('..', os.path.join('..', '..'))]
    for place in places:
        if os.path.exists(os.path.join(place, marker)):
            return os.path.abspath(place)
    raise Missing('no %s in %s' % (marker, ' or '.join(os.path.abspath(p) for p in places)))


def find_tools(given=None):
    """The folder of the shared test tools (GIVEN, which CTest passes from the
    build, or the shared folder beside the checkout), or None."""
    try:
        return shared_folder('tools', 'dqbf-oracle', given)
    except Missing:
        return None


def tool(tools, name):
    """The command that runs one of the shared tools. They are Python scripts:
    running them with this interpreter skips the lookup of an interpreter
    wrapper on PATH, which can cost more than the tool itself."""
    return [sys.executable, os.path.join(tools, name)]


def generate(tools, gen_args, gen_seed, path):
    """Writes the formula that dqbf-gen makes from GEN_ARGS and seed GEN_SEED
    to PATH. Returns None, or what went wrong."""
    p = subprocess.run(tool(tools, 'dqbf-gen') + gen_args + ['-s', gen_seed], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    if p.returncode != 0:
        return 'gen failed: %s -s %s %s' % (' '.join(gen_args), gen_seed, p.stderr.decode(errors='replace').strip())
    with open(path, 'w') as f:
        f.write(p.stdout.decode(errors='replace'))
    return None


if __name__ == '__main__':
    # For shell scripts: shared_folder.py PART MARKER [GIVEN] prints the
    # folder, or the reason on standard error with exit status 2.
    try:
        print(shared_folder(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None))
    except Missing as e:
        print(e, file=sys.stderr)
        sys.exit(2)
