#!/usr/bin/env python3
"""Runs wordsky-bot's duelling players against one reference server for a long time and watches
the server: it must not crash, leave no duel open, keep its resident memory within 5 % of what
it held once warm, and keep its descriptors flat.

The bot's players log in, queue and duel each other (--players 400 is 200 duels at a time)
until --seconds have passed, then leave. The server's resident memory (VmRSS) and open
descriptors are sampled every --sample seconds; the warm figures are the first samples after
the ramp and one more minute (a tenth of the run for short runs), the end figures the last
samples before the players leave. Every "duel_start" line of the server's log must have its
"duel_over" or "duel_abandoned" once the players have gone and the waits for them have run out.

    soak.py --server build/bin/wordsky-server                             # 200 duels, an hour
    soak.py --server build/bin/wordsky-server --players 20 --seconds 20   # the short form
Exits 1 when a check fails (the folder is then kept), 77 when wordsky-bot is not built.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import ServerProcess  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
SKIPPED = 77


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS in /proc")


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def open_duels(log_path):
    text = Path(log_path).read_text(errors="replace")
    # Duel ids count again from 1 at each start of the server; this probe starts it once.
    started = set(re.findall(r" duel_start duel=(\d+)", text))
    ended = set(re.findall(r" duel_(?:over|abandoned) duel=(\d+)", text))
    return started - ended, len(started)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--bot", help="the wordsky-bot binary (default: beside the server)")
    parser.add_argument("--players", type=int, default=400)
    parser.add_argument("--seconds", type=int, default=3600)
    parser.add_argument("--ramp", type=int, default=None, help="default: a tenth of the run, "
                        "at most 60 s")
    parser.add_argument("--sample", type=float, default=None, help="default: every 1 %% of "
                        "the run, at least every second")
    parser.add_argument("--memory-growth", type=float, default=0.05)
    args = parser.parse_args()
    server_binary = Path(args.server).resolve()
    bot = Path(args.bot).resolve() if args.bot else server_binary.parent / "wordsky-bot"
    if not bot.exists():
        print(f"soak: {bot} is not built; skipped")
        return SKIPPED
    ramp = args.ramp if args.ramp is not None else min(60, max(1, args.seconds // 10))
    sample = args.sample or max(1.0, args.seconds / 100)
    warm_after = ramp + min(60, max(2, args.seconds // 10))

    folder = Path(tempfile.mkdtemp(prefix="wsk-soak-"))
    log_path = str(folder / "server.log")
    problems, crashed, left = [], False, set()
    server = ServerProcess(str(server_binary), str(folder / "server.sqlite"),
                           str(server_binary.parent.parent / "generated"), log_path,
                           extra=["--resources", str(ROOT / "resources")],
                           settings={"max_connections_per_address": max(256, 2 * args.players)})
    pid = server.process.pid
    samples = []  # (seconds since the start, resident bytes, descriptors)
    began = time.monotonic()
    run = subprocess.Popen(
        [str(bot), "--server", f"http://127.0.0.1:{server.port}", "--players", str(args.players),
         "--seconds", str(args.seconds), "--mode", "duel", "--ramp", str(ramp), "--json",
         str(folder / "bot.json")], stdout=open(folder / "bot.txt", "wb"),
        stderr=subprocess.STDOUT)
    try:
        while run.poll() is None:
            if not server.alive():
                crashed = True
                problems.append(f"the server ended ({server.process.returncode}) during the run")
                run.kill()
                break
            now = time.monotonic() - began
            if now < args.seconds:  # the players leave after it: no longer the steady state
                samples.append((now, resident_bytes(pid), descriptors(pid)))
            time.sleep(sample)
        bot_status = run.wait()
        if bot_status != 0:
            problems.append(f"wordsky-bot ended with {bot_status}; see {folder / 'bot.txt'}")

        # The duels of players who left end once their waits run out.
        deadline = time.monotonic() + 120
        left, started = open_duels(log_path)
        while left and time.monotonic() < deadline and server.alive():
            time.sleep(1)
            left, started = open_duels(log_path)
        if left:
            problems.append(f"{len(left)} of {started} duels still open after the players left")
        if not server.alive():
            crashed = True
            problems.append(f"the server ended ({server.process.returncode})")
        else:
            status = server.stop()
            if status != 0:
                problems.append(f"the server stopped with {status}")
    finally:
        if run.poll() is None:
            run.kill()
        if server.alive():
            server.kill()

    warm = [s for s in samples if s[0] >= warm_after]
    growth = fds_warm = fds_end = None
    if len(warm) >= 2:
        head, tail = warm[: max(1, len(warm) // 10)], warm[-max(1, len(warm) // 10):]
        rss_warm = max(s[1] for s in head)
        rss_end = max(s[1] for s in tail)
        growth = (rss_end - rss_warm) / rss_warm
        fds_warm, fds_end = max(s[2] for s in head), max(s[2] for s in tail)
        if growth >= args.memory_growth:
            problems.append(f"resident memory grew by {100 * growth:.1f} % "
                            f"({rss_warm / 2**20:.1f} to {rss_end / 2**20:.1f} MiB)")
        # Flat: the same players hold the same sockets; a few in the middle of reconnecting.
        if fds_end > fds_warm + max(8, fds_warm // 50):
            problems.append(f"descriptors grew from {fds_warm} to {fds_end}")
    else:
        problems.append("too few samples after the warm-up to judge memory and descriptors")

    report = {}
    if (folder / "bot.json").exists():
        try:
            report = json.loads((folder / "bot.json").read_text())
        except ValueError:
            problems.append("bot.json is not JSON")
    _, duels = open_duels(log_path) if Path(log_path).exists() else (set(), 0)
    print(f"players={args.players} seconds={args.seconds} duels={duels} "
          f"rss_growth={'-' if growth is None else f'{100 * growth:.2f}%'} "
          f"fds_warm={fds_warm} fds_end={fds_end} crashes={int(crashed)} open_duels={len(left)} "
          f"problems={len(problems)}")
    if report:
        print("bot summary: " + json.dumps(report.get("summary", report))[:400])
    for line in problems:
        print("  " + line)
    if problems:
        print(f"logs kept in {folder}")
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
