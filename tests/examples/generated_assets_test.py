#!/usr/bin/env python3
"""Runs each example's make_assets.py in a fresh folder and checks that every file it writes is
byte for byte the committed one, so that the script and the committed assets cannot drift apart.
The script writes beside itself, so it runs from a copy; files it does not write (bake caches, the
script itself) are not compared."""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def check_example(example):
    """The differences between the committed example and a fresh run of its script, as texts."""
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy2(os.path.join(example, "make_assets.py"), scratch)
        run = subprocess.run([sys.executable, "make_assets.py"], cwd=scratch, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"make_assets.py exited with {run.returncode}:\n{run.stdout}{run.stderr}"]
        written = []
        for folder, _, files in os.walk(scratch):
            for name in files:
                relative = os.path.relpath(os.path.join(folder, name), scratch)
                if relative != "make_assets.py" and "__pycache__" not in relative:
                    written.append(relative)
        if not written:
            problems.append("make_assets.py wrote nothing")
        for relative in sorted(written):
            committed = os.path.join(example, relative)
            if not os.path.isfile(committed):
                problems.append(f"{relative}: written by make_assets.py but not committed")
            elif not filecmp.cmp(os.path.join(scratch, relative), committed, shallow=False):
                problems.append(f"{relative}: differs from what make_assets.py writes (run it and commit)")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--examples", required=True, help="the folder of example projects")
    examples = parser.parse_args().examples
    failed = False
    checked = 0
    for name in sorted(os.listdir(examples)):
        example = os.path.join(examples, name)
        if not os.path.isfile(os.path.join(example, "make_assets.py")):
            continue
        checked += 1
        for problem in check_example(example):
            print(f"{name}/{problem}")
            failed = True
    if checked == 0:
        print(f"no example with a make_assets.py in {examples}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
