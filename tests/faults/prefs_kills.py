#!/usr/bin/env python3
"""Kills the client's preference store with SIGKILL right after a write, over and over, and
checks that no answered write is lost and the file stays whole.

prefs_writer (built beside the tests) opens the store, prints what it found, then writes a
counter at each line it is sent and prints the value once its write has returned. This kills it
at once after the Nth "wrote" line (N drawn from 1 to 50, so that kills fall at every point of
the store's life: its first write, a full WAL, a checkpoint). The next start must find exactly
the last value printed, the identity written at the first start, no file moved aside as broken,
and at the end an integrity check that passes.

    prefs_kills.py --writer build/tests/faults/prefs_writer              # 1,000 kills
    prefs_kills.py --writer build/tests/faults/prefs_writer --kills 20   # the short form
"""

import argparse
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer", required=True, help="the prefs_writer binary")
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    folder = Path(tempfile.mkdtemp(prefix="wsk-prefs-kills-"))
    store = folder / "prefs.db"
    told, identity, problems, lost, writes = 0, None, [], 0, 0

    def start():
        process = subprocess.Popen([args.writer, str(store)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        found = process.stdout.readline().split()
        if len(found) != 3 or found[0] != b"start":
            process.kill()
            process.wait()
            raise RuntimeError(f"prefs_writer said {found!r}")
        return process, int(found[1]), found[2].decode()

    try:
        for kill in range(args.kills + 1):
            process, count, found_identity = start()
            if identity is None:
                identity = found_identity
            if count != told:
                lost += count < told
                problems.append(f"kill {kill}: told {told}, found {count}")
            if found_identity != identity:
                problems.append(f"kill {kill}: identity {identity} became {found_identity}")
            broken = list(folder.glob("prefs.db.broken-*"))
            if broken:
                problems.append(f"kill {kill}: the store was moved aside as broken")
            if problems or kill == args.kills:
                process.kill()
                process.wait()
                break
            for _ in range(rng.randint(1, 50)):
                process.stdin.write(b"\n")
                process.stdin.flush()
                line = process.stdout.readline().split()
                told = int(line[1])
                writes += 1
            process.send_signal(signal.SIGKILL)
            process.wait()
            process.stdout.close()
            process.stdin.close()
        db = sqlite3.connect(store)
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        db.close()
        if integrity != "ok":
            problems.append(f"integrity check: {integrity}")
    finally:
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)

    print(f"kills={kill} answered_writes={writes} lost={lost} problems={len(problems)} "
          f"last_told={told}")
    for line in problems[:20]:
        print("  " + line)
    if problems:
        print(f"store kept in {folder}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
