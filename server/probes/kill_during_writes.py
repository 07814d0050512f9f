#!/usr/bin/env python3
"""Kills the reference server with SIGKILL while 50 clients write, round after round, and
compares what each client was told with what the database holds after the restart.

Each client logs in as its own guest and repeats "addVisionForAdd", one at a time, noting the
energy of every "visionEnergy" answer. After a kill the server starts again on the same file;
each client logs in and asks "getVisionEnergy". An answered write that is missing (stored below
what the client was told) is a lost write; at most the one unanswered request may have been
stored. Exits 1 when a write was lost or a value makes no sense.

    kill_during_writes.py --server build/bin/wordsky-server            # 20 rounds
    kill_during_writes.py --server build/bin/wordsky-server --rounds 3 # the short form in ctest
"""

import argparse
import random
import shutil
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import Closed, ServerProcess, Session, login_payload  # noqa: E402


class Client(threading.Thread):
    """One player for one round: checks the previous round's kill, then writes until killed."""

    def __init__(self, port, device, told, report):
        super().__init__(daemon=True)
        self.port, self.device, self.report = port, device, report
        self.told = told  # energy last answered, None before the first round
        self.writing = threading.Event()
        self.answered = 0
        self.failure = None

    def run(self):
        try:
            session = Session(self.port)
        except (Closed, OSError) as e:
            self.failure = f"{self.device}: cannot connect: {e}"
            self.writing.set()
            return
        try:
            session.emit("login", login_payload(self.device))
            session.wait_for("loginResponse")
            session.emit("getVisionEnergy")
            stored = int(session.wait_for("visionEnergy")["energy"])
            if self.told is not None:
                self.report(self.device, self.told, stored)
            self.told = stored
            self.writing.set()
            while True:
                session.emit("addVisionForAdd")
                energy = int(session.wait_for("visionEnergy")["energy"])
                if energy != self.told + 1:
                    self.failure = f"{self.device}: told {energy} after {self.told}"
                    return
                self.told = energy
                self.answered += 1
        except Closed:
            pass  # the kill
        except Exception as e:  # noqa: BLE001 - any other surprise fails the probe
            self.failure = f"{self.device}: {type(e).__name__}: {e}"
        finally:
            self.writing.set()
            session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    folder = Path(tempfile.mkdtemp(prefix="wsk-kill-probe-"))
    (folder / "content").mkdir()
    database = str(folder / "server.sqlite")
    told = {f"kill-probe-{i}": None for i in range(args.clients)}
    lost, stored_unanswered, answered, problems = [], 0, 0, []
    lock = threading.Lock()

    def report(device, last_told, stored):
        nonlocal stored_unanswered
        with lock:
            if stored < last_told:
                lost.append(f"{device}: told {last_told}, stored {stored}")
            elif stored > last_told + 1:
                problems.append(f"{device}: told {last_told}, stored {stored}")
            elif stored == last_told + 1:
                stored_unanswered += 1

    try:
        # One start more than kills: the last start only checks the last kill.
        for round_ in range(args.rounds + 1):
            server = ServerProcess(args.server, database, str(folder / "content"),
                                   str(folder / "server.log"))
            clients = [Client(server.port, d, t, report) for d, t in told.items()]
            for c in clients:
                c.start()
            for c in clients:
                c.writing.wait(timeout=120)
            if round_ == args.rounds:
                for c in clients:
                    c.join(timeout=0)
                server.kill()
                for c in clients:
                    c.join(timeout=60)
                break
            time.sleep(rng.uniform(0.2, 0.8))  # writes in full flow
            server.kill()
            for c in clients:
                c.join(timeout=60)
            for c in clients:
                told[c.device] = c.told
                answered += c.answered
                if c.failure:
                    problems.append(c.failure)
            print(f"round {round_ + 1}: killed after {sum(c.answered for c in clients)} "
                  f"answered writes", flush=True)
    finally:
        keep = lost or problems
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)

    print(f"kills={args.rounds} clients={args.clients} answered_writes={answered} "
          f"lost={len(lost)} stored_but_unanswered={stored_unanswered}")
    for line in lost[:20] + problems[:20]:
        print("  " + line)
    if keep:
        print(f"database and log kept in {folder}")
    return 1 if keep else 0


if __name__ == "__main__":
    sys.exit(main())
