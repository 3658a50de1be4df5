#!/usr/bin/env python3
"""The Windows programs of a cross build, run under Wine as a user runs them: the usage text, a
refused command line, and the example project copied into a folder whose name is not ASCII
("Démo ü 名"), where it is baked and packed, and a new project is created, baked and packed there.
With --playback the example is baked and packed there and then played back to its end, from the
project and from the pack (it needs a display and Wine's Vulkan: run it under xvfb-run).

  windows_programs_test.py --source <source tree> --build <cross build> [--playback]

Every program runs through the build's emulator script (Wine with its diagnostics off)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

NON_ASCII_FOLDER = "Démo ü 名"
# Usage lines, after the program's file name; both programs print the same text.
USAGE_OPTIONS = [
    " --bake --project <project.kavro.json>",
    " --pack --project <project.kavro.json> --output <output.kavropack>",
    " --create <project.kavro.json>",
]


class Programs:
    def __init__(self, source, build):
        self.emulator = os.path.join(source, "cmake", "windows", "wine-run.sh")
        self.folder = os.path.join(build, "programs")
        self.failures = []

    def run(self, program, arguments, limit):
        """Runs <program>.exe; returns (exit code, standard output, standard error), line ends as on Linux."""
        command = [self.emulator, os.path.join(self.folder, program + ".exe")] + arguments
        print("windows-programs: $ " + " ".join(command[1:]), flush=True)
        try:
            done = subprocess.run(command, capture_output=True, timeout=limit, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            self.fail(f"{program} {' '.join(arguments)}: still running after {limit} s")
            return None, "", ""
        out = done.stdout.decode("utf-8", errors="replace").replace("\r", "")
        err = done.stderr.decode("utf-8", errors="replace").replace("\r", "")
        sys.stdout.write(out + err)
        return done.returncode, out, err

    def expect(self, condition, what):
        if not condition:
            self.fail(what)

    def fail(self, what):
        print("windows-programs: FAILED: " + what, flush=True)
        self.failures.append(what)

    def job(self, program, arguments, limit=300):
        """A console job that must exit 0; returns its standard output."""
        code, out, err = self.run(program, arguments, limit)
        self.expect(code == 0, f"{program} {' '.join(arguments)}: exited with {code}: {err.strip()}")
        return out


def copy_example(source, target):
    """The example project without its caches (a bake makes them)."""
    shutil.copytree(os.path.join(source, "examples", "sheet-tour"), target,
                    ignore=shutil.ignore_patterns("cache", "__pycache__"))
    return os.path.join(target, "project.kavro.json")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--playback", action="store_true", help="also play the packed example back")
    args = parser.parse_args()
    programs = Programs(args.source, args.build)

    if not args.playback:
        console_checks(programs)

    scratch = tempfile.mkdtemp(prefix="kavro-windows-")
    try:
        folder = os.path.join(scratch, NON_ASCII_FOLDER)
        example = copy_example(args.source, os.path.join(folder, "sheet-tour"))
        programs.job("KavroEngine", ["--bake", "--project", example], 900)
        programs.expect(os.path.isdir(os.path.join(folder, "sheet-tour", "cache")), "the bake wrote no cache")
        pack = os.path.join(folder, "sheet-tour.kavropack")
        out = programs.job("KavroEngine", ["--pack", "--project", example, "--output", pack])
        programs.expect(os.path.isfile(pack), "the pack was not written")
        programs.expect("Created KavroPack: " in out, f"the pack's lines: {out!r}")

        if args.playback:
            programs.job("KavroEnginePlayer", ["--playback", "--project", pack], 900)
            programs.job("KavroEngine", ["--playback", "--project", example], 900)
        else:
            created = os.path.join(folder, "nouveau ü", "project.kavro.json")
            programs.job("KavroEngine", ["--create", created], 120)
            programs.expect(os.path.isfile(created), "--create wrote no project file")
            programs.job("KavroEngine", ["--bake", "--project", created], 300)
            created_pack = os.path.join(folder, "nouveau.kavropack")
            programs.job("KavroEngine", ["--pack", "--project", created, "--output", created_pack])
            programs.expect(os.path.isfile(created_pack), "the created project's pack was not written")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    if programs.failures:
        print(f"windows-programs: {len(programs.failures)} failed", flush=True)
        return 1
    print("windows-programs: all passed", flush=True)
    return 0


def console_checks(programs):
    """The usage text of both programs and a refused command line of each."""
    for program, arguments in (("KavroEngine", ["--help"]), ("KavroEnginePlayer", ["--playback", "--help"])):
        code, out, err = programs.run(program, arguments, 120)
        programs.expect(code == 0, f"{program} --help exited with {code}")
        lines = out.splitlines()
        programs.expect(lines[:1] == ["KavroEngine"] and "Usage:" in lines, f"{program} --help printed {out!r}")
        for options in USAGE_OPTIONS:
            programs.expect("  KavroEngine.exe" + options in lines,
                            f"{program} --help does not print the usage line ending in {options!r}")
        programs.expect(err == "", f"{program} --help wrote to standard error: {err!r}")

    for program, arguments, message in (
            ("KavroEngine", ["--pack"], "--pack requires --project <project.kavro.json>"),
            ("KavroEnginePlayer", ["--playback"], "A project path is required")):
        code, out, err = programs.run(program, arguments, 120)
        programs.expect(code == 1, f"{program}: a refused command line exited with {code}")
        programs.expect(err == "KavroEngine error: " + message + "\n", f"{program}: refusal text: {err!r}")
        programs.expect(out == "", f"{program}: a refused command line printed {out!r}")


if __name__ == "__main__":
    sys.exit(main())
