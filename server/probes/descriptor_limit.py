#!/usr/bin/env python3
"""Opens 1,100 sessions at once against a reference server limited to 1,024 descriptors
(`ulimit -n 1024`) and checks that it neither spins nor fills its log, and serves again once
the crowd has gone.

Two starts of the server, each with the descriptor limit:
1. Connection limits above what the descriptors allow, so that accepting runs out of them
   (EMFILE). The accept loop must pause with one "accept_paused" line, use under a quarter of
   a processor and write under 4 KiB of log while the crowd waits (--hold seconds), and take
   the waiting connections once half of the crowd leave ("accept_resumed").
2. max_connections below the descriptors (900, the default, in the full form): the connections
   past it are closed at once and written as "connection_refused" lines that count the ones
   they stand for; accepting never runs out.
After each, a new player logs in and is answered. The log may grow by at most 1 KiB per
connection. Exits 1 on any failed check.

    descriptor_limit.py --server build/bin/wordsky-server        # 1,100 sessions, 1,024 descriptors
    descriptor_limit.py --server build/bin/wordsky-server --connections 330 --descriptors 256 \\
        --max-connections 200 --hold 2                          # the short form in ctest
"""

import argparse
import base64
import os
import resource
import selectors
import shutil
import socket
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import Closed, ServerProcess, Session, login_payload, suppressed_in  # noqa: E402

UNLIMITED = 1000000  # the largest connection limits the settings take


class Crowd:
    """Many WebSocket upgrades at once on non-blocking sockets. Each connection is "open" (the
    server answered 101), "refused" (closed without an answer) or "waiting" (not yet taken from
    the listen queue, or not yet answered)."""

    def __init__(self, port, count):
        self.selector = selectors.DefaultSelector()
        self.state = {}
        self.received = {}
        for _ in range(count):
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setblocking(False)
            sock.connect_ex(("127.0.0.1", port))
            self.state[sock] = "connecting"
            self.received[sock] = b""
            self.selector.register(sock, selectors.EVENT_WRITE)
        self.request = (
            "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\n"
            f"Host: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")

    def counts(self):
        out = {"open": 0, "refused": 0, "waiting": 0}
        for state in self.state.values():
            state = "waiting" if state in ("connecting", "sent") else state
            if state in out:
                out[state] += 1
        return out

    def settle(self, quiet=1.0, timeout=60):
        """Runs until nothing has changed for `quiet` seconds (or `timeout`); the counts."""
        deadline = time.monotonic() + timeout
        last_change = time.monotonic()
        while time.monotonic() < deadline and time.monotonic() - last_change < quiet:
            for key, _ in self.selector.select(timeout=0.1):
                if self._step(key.fileobj):
                    last_change = time.monotonic()
        return self.counts()

    def _step(self, sock):
        """Advances one connection; True when its state changed."""
        state = self.state[sock]
        if state == "connecting":
            if sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                return self._finish(sock, "refused")
            key = base64.b64encode(os.urandom(16)).decode()
            try:
                sock.send(self.request.format(key=key).encode())
            except OSError:
                return self._finish(sock, "refused")
            self.state[sock] = "sent"
            self.selector.modify(sock, selectors.EVENT_READ)
            return False
        try:
            chunk = sock.recv(4096)
        except BlockingIOError:
            return False
        except OSError:
            return self._finish(sock, "refused")
        if not chunk:
            return self._finish(sock, "refused")
        self.received[sock] += chunk
        if b"\r\n" in self.received[sock]:
            status = self.received[sock].split(b"\r\n", 1)[0]
            if b" 101 " not in status + b" ":
                return self._finish(sock, "refused")
            # Open: kept as it is; what the server sends later is left unread.
            self.state[sock] = "open"
            self.selector.unregister(sock)
            return True
        return False

    def _finish(self, sock, state):
        self.state[sock] = state
        self.selector.unregister(sock)
        sock.close()
        return True

    def leave(self, count):
        """Closes `count` open connections."""
        for sock, state in list(self.state.items()):
            if count == 0:
                break
            if state == "open":
                sock.close()
                self.state[sock] = "left"
                count -= 1

    def close(self):
        """Closes every connection still held; again is harmless."""
        for sock, state in self.state.items():
            if state in ("connecting", "sent"):
                self.selector.unregister(sock)
            if state not in ("refused", "left", "closed"):
                sock.close()
                self.state[sock] = "closed"
        self.selector.close()


def lines_with(lines, what):
    return [line for line in lines if f" {what} " in line or line.endswith(f" {what}")]


def log_bytes(server):
    return os.path.getsize(server.log_path)


def newcomer_is_served(server, problems, phase):
    try:
        session = Session(server.port, timeout=20)
        session.emit("login", login_payload(f"descriptor-probe-{phase}"))
        session.wait_for("loginResponse")
        session.close()
    except (Closed, OSError, TimeoutError) as e:
        problems.append(f"{phase}: a new player was not served after the crowd left: {e}")


def out_of_descriptors(args, folder, problems):
    settings = {"max_connections": UNLIMITED, "max_connections_per_address": UNLIMITED}
    server = ServerProcess(args.server, str(folder / "a.sqlite"), str(folder / "content"),
                           str(folder / "a.log"), settings=settings,
                           descriptors=args.descriptors)
    phase = "out of descriptors"
    crowd = Crowd(server.port, args.connections)
    try:
        first = crowd.settle()
        if first["waiting"] == 0:
            problems.append(f"{phase}: every connection was taken ({first}); the descriptors "
                            "did not run out")
        cpu, size = server.cpu_seconds(), log_bytes(server)
        time.sleep(args.hold)
        busy = (server.cpu_seconds() - cpu) / args.hold
        held_bytes = log_bytes(server) - size
        if busy > 0.25:
            problems.append(f"{phase}: the server used {busy:.0%} of a processor while the "
                            "crowd waited")
        if held_bytes > 4096:
            problems.append(f"{phase}: {held_bytes} bytes of log while the crowd waited")
        # Half the open ones leave: the waiting ones must be taken now.
        crowd.leave(first["open"] // 2)
        second = crowd.settle(quiet=2.0)
        if second["waiting"] != 0:
            problems.append(f"{phase}: {second['waiting']} connections still wait after "
                            f"{first['open'] // 2} left")
        crowd.close()
        newcomer_is_served(server, problems, phase)
        lines = server.log_lines()
        paused = len(lines_with(lines, "accept_paused"))
        resumed = len(lines_with(lines, "accept_resumed"))
        if not 1 <= paused <= 3 or resumed < 1:
            problems.append(f"{phase}: {paused} accept_paused and {resumed} accept_resumed "
                            "lines (one of each per stretch expected)")
        status = server.stop()
        if status != 0:
            problems.append(f"{phase}: the server stopped with {status}")
        size = log_bytes(server)
        if size > 1024 * args.connections:
            problems.append(f"{phase}: {size} bytes of log for {args.connections} connections")
        print(f"{phase}: first={first} after_half_left={second} busy_while_waiting={busy:.1%} "
              f"log_bytes={size} accept_paused={paused} accept_resumed={resumed}")
    finally:
        crowd.close()
        if server.alive():
            server.kill()


def over_the_connection_limit(args, folder, problems):
    settings = {"max_connections": args.max_connections,
                "max_connections_per_address": UNLIMITED}
    server = ServerProcess(args.server, str(folder / "b.sqlite"), str(folder / "content"),
                           str(folder / "b.log"), settings=settings,
                           descriptors=args.descriptors)
    phase = "over the connection limit"
    crowd = Crowd(server.port, args.connections)
    try:
        counts = crowd.settle()
        expected = min(args.max_connections, args.connections)
        if counts["open"] != expected or counts["waiting"] != 0:
            problems.append(f"{phase}: {counts}, expected {expected} open and the rest refused")
        crowd.close()
        newcomer_is_served(server, problems, phase)
        status = server.stop()
        if status != 0:
            problems.append(f"{phase}: the server stopped with {status}")
        lines = server.log_lines()
        refused = lines_with(lines, "connection_refused")
        accounted = sum(1 + suppressed_in(line) for line in refused)
        if accounted != counts["refused"]:
            problems.append(f"{phase}: the log accounts for {accounted} refused connections, "
                            f"the clients saw {counts['refused']}")
        if len(refused) > 3:
            problems.append(f"{phase}: {len(refused)} connection_refused lines")
        if lines_with(lines, "accept_paused"):
            problems.append(f"{phase}: accepting ran out of descriptors under the limit")
        size = log_bytes(server)
        if size > 1024 * args.connections:
            problems.append(f"{phase}: {size} bytes of log for {args.connections} connections")
        print(f"{phase}: {counts} refused_lines={len(refused)} log_bytes={size}")
    finally:
        crowd.close()
        if server.alive():
            server.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--connections", type=int, default=1100)
    parser.add_argument("--descriptors", type=int, default=1024)
    parser.add_argument("--max-connections", type=int, default=900)
    parser.add_argument("--hold", type=float, default=5.0,
                        help="seconds the crowd waits while the server's processor time is taken")
    args = parser.parse_args()

    # This process holds the whole crowd at once.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    needed = args.connections + 64
    if soft < needed:
        if hard != resource.RLIM_INFINITY and hard < needed:
            print(f"the probe needs {needed} descriptors; the hard limit is {hard}")
            return 1
        resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))

    folder = Path(tempfile.mkdtemp(prefix="wsk-descriptor-probe-"))
    (folder / "content").mkdir()
    problems = []
    try:
        out_of_descriptors(args, folder, problems)
        over_the_connection_limit(args, folder, problems)
    finally:
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)
    for line in problems:
        print("  " + line)
    if problems:
        print(f"databases and logs kept in {folder}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
