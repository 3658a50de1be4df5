#!/usr/bin/env python3
"""Runs the command lines of the README's indented command blocks, in the README's order, each with a
time limit, and checks that each ends as the README says: a console job exits 0, the editor stays
open (it prints its summary and keeps running until it is closed), playback exits 0 at the end of
the sequence, the headless configure succeeds.

Two modes:
  default   against an existing build (the test build): "build-release/" in a command names that
            build's folder, the commands run in a fresh working folder, and other build folders
            ("-B <folder>") and install prefixes go to fresh folders too. The two scripts that make
            their own Release build or run the whole test suite (scripts/run.sh, scripts/test.sh) are
            only checked to exist and parse; the headless configure runs, without a build.
  --full    a fresh clone of the committed tree, every command exactly as written in it, in order
            (scripts/run.sh installs, makes the Release build and bakes; only scripts/test.sh, which
            is this test's own run, and scripts/build-windows.sh, whose build CI tests under Wine,
            are left out). Slow: minutes on an 8-core machine.

A command block is an indented block of the README that is not the usage text ("Usage:"). A command
that this test does not know fails it, so a new README command must be taught here."""

import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The server does not reset when its last client leaves: a program opens the display more than once,
# and an opening during a reset is turned away.
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -nolisten tcp -noreset"]
# How long a window that should stay open must stay up after its summary.
STAYS_OPEN_SECONDS = 8


def command_blocks(readme_text):
    """The command lines of the indented blocks, in order (the usage text is not a command block)."""
    blocks, current = [], []
    for line in readme_text.splitlines() + [""]:
        if line.startswith("    ") and line.strip():
            current.append(line[4:])
        elif current and not line.strip():
            blocks.append(current)
            current = []
        elif current:
            blocks.append(current)
            current = []
    return [line for block in blocks if block[0].strip() != "Usage:" for line in block]


class Expectation:
    def __init__(self, kind, limit, display=False, creates=None):
        self.kind = kind  # "exits" (exit 0), "stays-open" (summary, then still running), "checked"
        self.limit = limit
        self.display = display
        self.creates = creates


def classify(words):
    """What the README implies for one command line."""
    program = words[0]
    if program in ("scripts/test.sh", "scripts/build-windows.sh"):
        return Expectation("checked", 0)
    if program == "scripts/install-deps.sh" and len(words) == 1:
        return Expectation("exits", 3600)
    if program == "scripts/run.sh":
        if words[1:] == ["playback"]:
            return Expectation("exits", 3600, display=False)
        if words[1:] == []:
            return Expectation("stays-open", 3600, display=False)
    if program.endswith("/programs/KavroEngine") or program.endswith("/programs/KavroEnginePlayer"):
        options = words[1:]
        if "--create" in options:
            return Expectation("exits", 120, creates=options[options.index("--create") + 1])
        if "--pack" in options:
            return Expectation("exits", 120, creates=options[options.index("--output") + 1])
        if "--bake" in options:
            return Expectation("exits", 300)
        if "--editor" in options:
            return Expectation("stays-open", 300, display=True)
        if "--playback" in options:
            return Expectation("exits", 300, display=True)
    if program == "cmake" and "-S" in words and "-B" in words:
        return Expectation("exits", 300)
    if program == "cmake" and "--install" in words:
        return Expectation("exits", 300)
    raise SystemExit(f"readme: no expectation known for the README command: {' '.join(words)}")


def map_for_build(words, build, scratch):
    """The command against an existing build: build-release/ is that build, new folders are fresh."""
    mapped = []
    for index, word in enumerate(words):
        previous = words[index - 1] if index else ""
        if word.startswith("build-release/"):
            word = os.path.join(build, word[len("build-release/"):])
        elif word == "build-release":
            word = build
        elif previous in ("-B", "--prefix"):
            word = os.path.join(scratch, word)
        mapped.append(word)
    return mapped


def with_display(words, needs_display):
    if needs_display and not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        return XVFB + words
    return words


def run_command(words, expectation, cwd, env):
    """Runs one command; returns a failure text or None."""
    process = subprocess.Popen(words, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, start_new_session=True, text=True, errors="replace")
    output = []

    def read():
        for line in process.stdout:
            output.append(line)
            sys.stdout.write(line)
            sys.stdout.flush()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    deadline = time.monotonic() + expectation.limit
    opened_at = None
    try:
        while True:
            if expectation.kind == "stays-open":
                if opened_at is None and "Mode: editor\n" in output:
                    opened_at = time.monotonic()
                if opened_at is not None and time.monotonic() - opened_at >= STAYS_OPEN_SECONDS:
                    if process.poll() is None:
                        return None
            code = process.poll()
            if code is not None:
                reader.join(timeout=10)
                if expectation.kind == "stays-open":
                    return f"exited with {code} instead of staying open"
                return None if code == 0 else f"exited with {code}"
            if time.monotonic() > deadline:
                return f"still running after {expectation.limit} s"
            time.sleep(0.1)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        reader.join(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source tree whose README is read")
    parser.add_argument("--build", help="the build whose programs stand for build-release/")
    parser.add_argument("--full", action="store_true", help="a fresh clone, every command as written")
    args = parser.parse_args()
    if not args.full and not args.build:
        parser.error("--build is needed unless --full is given")

    scratch = tempfile.mkdtemp(prefix="kavro-readme-")
    env = dict(os.environ)
    if not args.full:
        # The test build runs with AddressSanitizer: Mesa's software driver keeps a few blocks in
        # statics that the leak check would report from the programs' exit.
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    if args.full:
        clone = os.path.join(scratch, "clone")
        subprocess.run(["git", "clone", "--quiet", args.source, clone], check=True)
        cwd = clone
    else:
        cwd = os.path.join(scratch, "work")
        os.makedirs(cwd)
    with open(os.path.join(cwd if args.full else args.source, "README.md"), encoding="utf-8") as readme:
        lines = command_blocks(readme.read())

    failures = []
    try:
        for line in lines:
            words = shlex.split(line)
            expectation = classify(words)
            print(f"readme: $ {line}", flush=True)
            if expectation.kind == "checked" or (not args.full and words[0].startswith("scripts/")):
                script = os.path.join(args.source, words[0])
                check = subprocess.run(["bash", "-n", script], capture_output=True, text=True)
                if not os.access(script, os.X_OK) or check.returncode != 0:
                    failures.append(f"{line}: not an executable bash script: {check.stderr.strip()}")
                if words[0] == "scripts/test.sh":
                    why = "it is the test run"
                elif words[0] == "scripts/build-windows.sh":
                    why = "the Windows build is tested by its own run, under Wine"
                else:
                    why = "it sets up the machine or its own build"
                print(f"readme:   checked, not run ({why})", flush=True)
                continue
            command = words if args.full else map_for_build(words, args.build, scratch)
            if words[0] == "cmake" and "-S" in words and not args.full:
                command = [os.path.join(args.source, w) if w == "." else w for w in command]
            command = with_display(command, expectation.display)
            failure = run_command(command, expectation, cwd, env)
            if failure is None and expectation.creates:
                created = expectation.creates
                if not os.path.exists(os.path.join(cwd, created)):
                    failure = f"did not create {created}"
            if failure:
                failures.append(f"{line}: {failure}")
                print(f"readme:   FAILED: {failure}", flush=True)
            else:
                print("readme:   ok", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for failure in failures:
        print(f"readme: FAILED {failure}")
    print(f"{len(lines) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
