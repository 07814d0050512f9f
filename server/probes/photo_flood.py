#!/usr/bin/env python3
"""Sends six 8192 x 8192 photos at once, round after round, while another player asks the
server for its balance again and again, and checks that every photo is answered and that none
of the player's round trips took 250 ms or more.

The photos are the largest the server takes: JPEG (decoded scaled down) and PNG (decoded in
full, the slow kind) by turns, made here with the standard library. The player's round trips
are counted from the first photo sent to the last one answered. Exits 1 when a photo was not
answered 200 with a word list, a round trip reached the limit, or too few round trips were made
to tell.

    photo_flood.py --server build/bin/wordsky-server             # 10 rounds
    photo_flood.py --server build/bin/wordsky-server --rounds 1  # the short form in ctest
"""

import argparse
import base64
import http.client
import json
import shutil
import statistics
import struct
import sys
import tempfile
import threading
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import ServerProcess, Session, login_payload  # noqa: E402

SIDE = 8192


def jpeg_picture(side):
    """A grey baseline JPEG of 8-pixel stripes: every block is its DC step and an end of block,
    so the file is written as one repeated pair of blocks (16 bits each)."""
    def segment(marker, payload):
        return struct.pack("!BBH", 0xFF, marker, len(payload) + 2) + payload

    quant = bytes([15] + [1] * 63)  # DC step 15: the stripes are grey 248 and 128
    frame = struct.pack("!BHHB", 8, side, side, 1) + bytes([1, 0x11, 0])
    # Huffman tables: the usual DC table, and the first four codes of the usual AC table,
    # enough for an end of block ("1010").
    dc = bytes([0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]) + bytes(range(12))
    ac = bytes([0x10, 0, 2, 1, 1] + [0] * 12) + bytes([0x01, 0x02, 0x03, 0x00])
    scan = bytes([1, 1, 0x00, 0, 63, 0])
    # DC +64 then -64 (category 7 "11110" and seven bits), each block closed by "1010".
    pair = bytes([0b11110100, 0b00001010, 0b11110011, 0b11111010])
    blocks = (side // 8) * (side // 8)
    return (b"\xff\xd8" + segment(0xDB, b"\x00" + quant) + segment(0xC0, frame)
            + segment(0xC4, dc) + segment(0xC4, ac) + segment(0xDA, scan)
            + pair * (blocks // 2) + b"\xff\xd9")


def png_picture(side):
    """An RGB PNG of 64-pixel squares in two colours."""
    def chunk(kind, data):
        return (struct.pack("!I", len(data)) + kind + data
                + struct.pack("!I", zlib.crc32(kind + data)))

    rows = []
    for shift in range(2):
        pixels = bytearray()
        for x in range(0, side, 64):
            colour = (230, 60, 40) if ((x // 64) + shift) % 2 else (40, 90, 220)
            pixels += bytes(colour) * 64
        rows.append(b"\x00" + bytes(pixels))
    packer = zlib.compressobj(6)
    data = [packer.compress(rows[(y // 64) % 2]) for y in range(side)]
    data.append(packer.flush())
    header = struct.pack("!IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(data))
            + chunk(b"IEND", b""))


def upload_body(picture):
    content = base64.b64encode(picture).decode()
    return json.dumps({"images": [{"content": content, "language": "tr"}]}).encode()


class Player(threading.Thread):
    """Asks for its vision energy, one request at a time, noting each round trip in ms."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.session = Session(port)
        self.session.emit("login", login_payload("photo-flood-player"))
        self.session.wait_for("loginResponse")
        self.lock = threading.Lock()
        self.trips = []  # (start time, milliseconds)
        self.stopping = threading.Event()
        self.failure = None

    def run(self):
        try:
            while not self.stopping.is_set():
                start = time.monotonic()
                self.session.emit("getVisionEnergy")
                self.session.wait_for("visionEnergy")
                with self.lock:
                    self.trips.append((start, (time.monotonic() - start) * 1000))
                # Well under the 50 frames a second the server takes from one session: a
                # session that stays at that limit for 10 s is dropped as a flood, which on a
                # loaded machine (a round of photos longer than that) dropped this player.
                time.sleep(0.04)
        except Exception as e:  # noqa: BLE001 - any surprise fails the probe
            self.failure = f"player: {type(e).__name__}: {e}"
        finally:
            self.session.close()

    def trips_between(self, begin, end):
        with self.lock:
            return [ms for start, ms in self.trips if begin <= start <= end]


def send_photo(port, body, results, index, ready):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    try:
        ready.wait()
        connection.request("POST", "/app/vision/upload.php", body=body,
                           headers={"Content-Type": "application/json; charset=UTF-8"})
        response = connection.getresponse()
        text = response.read()
        words = json.loads(text) if response.status == 200 else None
        results[index] = (response.status, time.monotonic(),
                          "" if isinstance(words, list) else text[:200])
    except Exception as e:  # noqa: BLE001
        results[index] = (0, time.monotonic(), f"{type(e).__name__}: {e}")
    finally:
        connection.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--uploads", type=int, default=6, help="photos sent at once")
    parser.add_argument("--limit-ms", type=float, default=250)
    parser.add_argument("--min-trips", type=int, default=5,
                        help="round trips a round needs to tell anything")
    args = parser.parse_args()

    bodies = [upload_body(jpeg_picture(SIDE)), upload_body(png_picture(SIDE))]
    folder = Path(tempfile.mkdtemp(prefix="wsk-photo-probe-"))
    (folder / "content").mkdir()
    server = ServerProcess(args.server, str(folder / "server.sqlite"), str(folder / "content"),
                           str(folder / "server.log"))
    problems, all_trips = [], []
    try:
        player = Player(server.port)
        player.start()
        for round_ in range(args.rounds):
            results = [None] * args.uploads
            ready = threading.Event()
            senders = [threading.Thread(target=send_photo,
                                        args=(server.port, bodies[i % 2], results, i, ready))
                       for i in range(args.uploads)]
            for s in senders:
                s.start()
            began = time.monotonic()
            ready.set()
            for s in senders:
                s.join()
            ended = max(r[1] for r in results)
            trips = player.trips_between(began, ended)
            all_trips += trips
            for i, (status, _, detail) in enumerate(results):
                if status != 200 or detail:
                    kind = "JPEG" if i % 2 == 0 else "PNG"
                    problems.append(f"round {round_ + 1}: {kind} photo {i}: {status} {detail}")
            slow = [ms for ms in trips if ms >= args.limit_ms]
            if slow:
                problems.append(f"round {round_ + 1}: {len(slow)} round trips of "
                                f"{args.limit_ms:.0f} ms or more (worst {max(slow):.0f} ms)")
            if len(trips) < args.min_trips:
                problems.append(f"round {round_ + 1}: only {len(trips)} round trips while the "
                                f"photos were on their way")
            worst = max(trips) if trips else 0
            print(f"round {round_ + 1}: {args.uploads} photos answered in {ended - began:.2f} s; "
                  f"{len(trips)} round trips meanwhile, median "
                  f"{statistics.median(trips) if trips else 0:.1f} ms, worst {worst:.1f} ms",
                  flush=True)
        player.stopping.set()
        player.join(timeout=30)
        if player.failure:
            problems.append(player.failure)
    finally:
        server.stop()
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)

    if all_trips:
        print(f"rounds={args.rounds} photos={args.rounds * args.uploads} "
              f"round_trips={len(all_trips)} median_ms={statistics.median(all_trips):.1f} "
              f"worst_ms={max(all_trips):.1f} limit_ms={args.limit_ms:.0f}")
    for line in problems[:20]:
        print("  " + line)
    if problems:
        print(f"log kept in {folder}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
