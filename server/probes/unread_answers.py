#!/usr/bin/env python3
"""Asks the reference server for 200,000 answers on one connection and never reads one, while
another player keeps making round trips, and checks that the server drops the reader-less
client once, stays small, and goes on answering the other player.

The flooding client has a 4 KiB receive window, so the answers back up in the server at once.
It sends "checkConnection" (answered even without a login) as fast as the socket takes it; the
server must drop it once its unread answers pass max_send_queue_bytes (one "session_dropped"
line), after which its writes fail. The message rate limit is raised out of the way for the
probe, since it is the answers that are limited here, not the requests. Exits 1 when the server
ended, did not drop the client or dropped it more than once, grew by more than --max-growth
MiB, or kept the other player waiting longer than --max-round-trip seconds.

    unread_answers.py --server build/bin/wordsky-server   # 200,000 requests, a few seconds
"""

import argparse
import shutil
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import (Closed, ServerProcess, Session, event_text, frame,  # noqa: E402
                           login_payload)

MiB = 1024 * 1024
BATCH = 500  # frames handed to the socket at once


class Player(threading.Thread):
    """Another player who asks for its balances again and again, timing each answer."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.session = Session(port, timeout=30)
        self.session.emit("login", login_payload("unread-probe-player"))
        self.session.wait_for("loginResponse")
        self.stop = threading.Event()
        self.round_trips = []
        self.failure = None

    def run(self):
        try:
            while not self.stop.is_set():
                start = time.monotonic()
                self.session.emit("getTPandRuby")
                self.session.wait_for("myTPandRuby")
                self.round_trips.append(time.monotonic() - start)
                time.sleep(0.01)
        except (Closed, TimeoutError, OSError) as e:
            self.failure = f"{type(e).__name__}: {e}"


def flood(port, requests):
    """Sends `requests` checkConnection frames without reading; how many went before the server
    cut the connection, and whether it did."""
    session = Session(port, receive_buffer=4096)
    one = frame(0x1, event_text("checkConnection").encode())
    sent = 0
    try:
        while sent < requests:
            count = min(BATCH, requests - sent)
            session.send_raw(one * count)
            sent += count
        return sent, False
    except Closed:
        return sent, True
    finally:
        session.close()


def dropped_lines(server):
    return [line for line in server.log_lines()
            if " session_dropped " in line and "client does not read" in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--requests", type=int, default=200000)
    parser.add_argument("--max-growth", type=float, default=16,
                        help="MiB the server's peak memory may grow by")
    parser.add_argument("--max-round-trip", type=float, default=1.0,
                        help="seconds the other player may wait for an answer")
    args = parser.parse_args()

    folder = Path(tempfile.mkdtemp(prefix="wsk-unread-probe-"))
    (folder / "content").mkdir()
    problems = []
    settings = {"message_rate": 100000, "message_burst": 1000000}
    server = ServerProcess(args.server, str(folder / "server.sqlite"), str(folder / "content"),
                           str(folder / "server.log"), settings=settings)
    try:
        player = Player(server.port)
        player.start()
        before = server.peak_memory_bytes()
        start = time.monotonic()
        sent, cut = flood(server.port, args.requests)
        flood_seconds = time.monotonic() - start
        # The requests sent before the cut may still be in the server's queue; once it has seen
        # them all the connection is gone, whether the client's writes noticed or not.
        deadline = time.monotonic() + 60
        while not dropped_lines(server) and server.alive() and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(1)  # a second line, if one was coming
        player.stop.set()
        player.join(timeout=60)
        growth = (server.peak_memory_bytes() - before) / MiB if server.alive() else 0
        dropped = len(dropped_lines(server))

        if not server.alive():
            problems.append(f"the server ended with {server.process.returncode}")
        if dropped != 1:
            problems.append(f"{dropped} 'client does not read' lines instead of one")
        if growth > args.max_growth:
            problems.append(f"peak memory grew by {growth:.1f} MiB")
        if player.failure:
            problems.append(f"the other player's session broke: {player.failure}")
        longest = max(player.round_trips, default=float("inf"))
        if longest > args.max_round_trip:
            problems.append(f"the other player waited {longest:.3f} s for an answer")
        if server.alive():
            # A newcomer is served as before.
            newcomer = Session(server.port)
            newcomer.emit("checkConnection")
            answer = newcomer.wait_for("checkConnectionResponse", timeout=10)
            if answer.get("response") != "false":
                problems.append("a new connection got a wrong checkConnection answer")
            newcomer.close()
            player.session.close()
            status = server.stop()
            if status != 0:
                problems.append(f"the server stopped with {status}")

        print(f"requests={args.requests} sent_before_drop={sent} cut_by_server={cut} "
              f"flood_seconds={flood_seconds:.2f} dropped_lines={dropped} "
              f"peak_growth_mib={growth:.1f} player_round_trips={len(player.round_trips)} "
              f"longest_round_trip_s={longest:.3f}")
    finally:
        if server.alive():
            server.kill()
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)

    for line in problems:
        print("  " + line)
    if problems:
        print(f"database and log kept in {folder}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
