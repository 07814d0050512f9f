#!/usr/bin/env python3
"""Kills the reference server with SIGKILL and starts it again on the same port and file, over
and over, while people play on it, and checks that nothing they were told is lost and that
every game comes back by itself.

Two kinds of players:
- real clients (the game itself, headless): each registers once, then sits in the main menu or
  in a single-player round while the server dies under it. After every restart each must find
  its way back (watchdog, splash, login) without a tap: its player logs in again within
  --return-timeout seconds, or it is stuck. At the end each is still running, its preferences
  hold every key they held before with the same account, language and consent values.
- protocol clients: each logs in as its own guest, wins a single-player episode (every word of
  episode 0 answered right twice; one start in three), then goes round: a vision-energy write,
  a duel against the bot to "gameOver", noting the energy and the TP of every answer. After each restart it compares
  what it was last told with what is stored: stored below told is a lost write.
After the last start the database passes SQLite's integrity check.

    server_restarts.py --server build/bin/wordsky-server                  # 100 kills
    server_restarts.py --server build/bin/wordsky-server --kills 3        # the short form
Exits 1 when a write was lost, a client stayed stuck or crashed, a preference was lost or the
database is damaged; the folder is then kept.
"""

import argparse
import random
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe_session import Closed, ServerProcess, Session, free_port, login_payload  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
# Preferences that a restart of the server must never change.
STABLE_PREFS = ("privacyPolicy", "userID", "userName", "nativeLanguage", "characterName")
# Quick duels: the bot comes at once, a duel lasts six seconds.
SETTINGS = {"bot_delay": 0.2, "duel_tick": 0.2, "duel_length": 30, "word_time": 4,
            "reconnect_wait": 4}


def first_episode_words(resources):
    """The word ids of episode 0 as the game numbers them (the files count from 1)."""
    tree = ElementTree.parse(resources / "Words" / "words2.xml")
    for episode in tree.getroot().iter("episode"):
        if episode.get("id") == "1":
            return [int(w.findtext("ID")) - 1 for w in episode.iter("word")]
    raise RuntimeError("words2.xml has no episode 1")


class Writer(threading.Thread):
    """A protocol client for one start of the server: checks the last kill, then plays."""

    def __init__(self, port, device, told, words, report, with_episode):
        super().__init__(daemon=True)
        self.with_episode = with_episode
        self.port, self.device, self.words, self.report = port, device, words, report
        self.told = dict(told)  # "energy", "tp": last answered values
        self.ready = threading.Event()
        self.answered = 0
        self.failure = None

    def run(self):
        session = None
        try:
            session = Session(self.port)
            session.emit("login", login_payload(self.device))
            login = session.wait_for("loginResponse")
            if login.get("response") == "trueButNew":
                nickname = "W" + self.device.rsplit("-", 1)[1].rjust(6, "0")
                session.emit("newUserPopup", {"username": nickname, "gender": "1"})
                session.emit("changeTargetLanguage", {"targetLanguage": "1"})
            stored = self.balances(session)
            self.report(self.device, self.told, stored)
            self.told = stored
            self.ready.set()
            # One episode now and then: the server takes no more single-player answers a minute
            # than a game can send.
            if self.with_episode:
                self.episode(session)
            turn = 0
            while True:
                [self.vision, self.duel][turn % 2](session)
                turn += 1
        except (Closed, OSError, TimeoutError) as e:
            if not self.ready.is_set():
                self.failure = f"{self.device}: before its first answer: {e}"
        except Exception as e:  # noqa: BLE001 - any other surprise fails the probe
            self.failure = f"{self.device}: {type(e).__name__}: {e}"
        finally:
            self.ready.set()
            if session:
                session.close()

    def balances(self, session):
        session.emit("getVisionEnergy")
        energy = int(session.wait_for("visionEnergy")["energy"])
        session.emit("getTPandRuby")
        tp = int(session.wait_for("myTPandRuby")["tp"])
        return {"energy": energy, "tp": tp}

    def note(self, key, value):
        if value < self.told[key]:
            raise RuntimeError(f"{key} went down from {self.told[key]} to {value}")
        self.told[key] = value
        self.answered += 1

    def vision(self, session):
        session.emit("addVisionForAdd")
        self.note("energy", int(session.wait_for("visionEnergy")["energy"]))

    def episode(self, session):
        for word in self.words:
            for _ in range(2):
                session.emit("iClickedSingleTrue", {"kelime_id": str(word)})
        session.emit("episodeComplete", {"episodeID": "0", "star": "3"})
        session.emit("getTPandRuby")
        tp = int(session.wait_for("myTPandRuby")["tp"])
        if tp < self.told["tp"] + 150:
            raise RuntimeError(f"an episode won with 3 stars gave {tp - self.told['tp']} TP")
        self.note("tp", tp)

    def duel(self, session):
        session.emit("multiplayerSirayaEkle")
        session.wait_for("gameStart")
        session.emit("imReady3")
        while True:
            name, data = session.wait_for_any(
                {"start", "newWord", "earnSuccessWord", "earnFailWord", "earnTimeoutWord",
                 "gameOver"})
            if name in ("start", "newWord"):
                session.emit("iClicked", {"word": str(data["word1"])})
            elif name == "gameOver":
                break
            else:
                session.emit("imReadyForNewWord")
        session.emit("getTPandRuby")
        self.note("tp", int(session.wait_for("myTPandRuby")["tp"]))


LOG_TIME = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+)\] .*?(MainMenu: arrived|"
                      r"script:\d+: dump \S+/now\.json)", re.M)


class RealClient:
    """The game binary, headless, with its own data folder. `kind` is where it waits for the
    kill: "menu" (the main menu, one process for the whole run), "round" (a single-player
    round) or "duel" (a duel against the bot); the last two start again after each return, so
    that every kill finds them there."""

    def __init__(self, binary, folder, index, kind):
        self.binary, self.folder, self.index, self.kind = binary, folder, index, kind
        self.folder.mkdir(parents=True)
        self.process = None
        self.user_id = None
        self.prefs_before = {}
        self.runs = 0

    def run(self, address, script):
        (self.folder / "flow.txt").write_text(script)
        log = open(self.folder / "client.log", "ab")
        self.process = subprocess.Popen(
            [str(self.binary), "--headless", "--language", "en_US.UTF-8", "--data",
             str(self.folder), "--server", address, "--script", str(self.folder / "flow.txt")],
            stdout=log, stderr=log)
        log.close()
        self.runs += 1

    def play(self, address):
        """Starts the client on its way to where it waits (the tour on its first visit)."""
        script = "wait-scene MainMenu 60\nadvance 1\n"
        if self.runs == 1:  # the registration run left the first-visit tour to do
            script += "press NextInfoBox\nadvance 0.3\n" * 5
        if self.kind == "round":
            script += ("press openLearnGroups\nadvance 0.6\npress learnButton1\nadvance 1.5\n"
                       "press PlayEpisode:0\nwait-scene Game 5\n")
        elif self.kind == "duel":
            script += "press selectPage:2\nadvance 1\npress playButton\nwait-scene GameMulti 30\n"
        # Then it waits there, writing what it shows once a second (for a client found stuck).
        self.run(address, script + f"advance 0.5\ndump {self.folder}/now.json\n" * 100000)

    def events_since(self, since):
        """The (time, line) of arrivals in the main menu and of reaching the wait, after
        `since` (seconds since the epoch)."""
        text = (self.folder / "client.log").read_text(errors="replace")
        out = []
        for when, what in LOG_TIME.findall(text):
            stamp = time.mktime(time.strptime(when.split(".")[0], "%Y-%m-%d %H:%M:%S"))
            stamp += float("0." + when.split(".")[1])
            if stamp >= since:
                out.append(what)
        return out

    def back_in_menu(self, since):
        return "MainMenu: arrived" in self.events_since(since)

    def waiting(self, since):
        return any(e.startswith("script:") for e in self.events_since(since))

    def prefs(self):
        db = sqlite3.connect(f"file:{self.folder / 'prefs.db'}?mode=ro", uri=True)
        try:
            return dict(db.execute("SELECT key, value FROM prefs").fetchall())
        finally:
            db.close()


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the wordsky-server binary")
    parser.add_argument("--client", help="the game binary (default: wordsky beside the server)")
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--players", type=int, default=4, help="real clients")
    parser.add_argument("--writers", type=int, default=12, help="protocol clients")
    parser.add_argument("--return-timeout", type=float, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the folder in any case")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    server_binary = Path(args.server).resolve()
    client_binary = Path(args.client).resolve() if args.client else server_binary.parent / "wordsky"
    content = server_binary.parent.parent / "generated"
    resources = ROOT / "resources"
    words = first_episode_words(resources)

    folder = Path(tempfile.mkdtemp(prefix="wsk-restarts-"))
    database = str(folder / "server.sqlite")
    log_path = str(folder / "server.log")
    port = free_port()
    address = f"http://127.0.0.1:{port}"
    extra = ["--resources", str(resources)]
    problems, lost, returns = [], [], []
    told = {f"restart-probe-{i}": {"energy": 0, "tp": 0} for i in range(args.writers)}
    answered = 0
    lock = threading.Lock()

    def report(device, last_told, stored):
        with lock:
            for key in ("energy", "tp"):
                if stored[key] < last_told[key]:
                    lost.append(f"{device}: told {key} {last_told[key]}, stored {stored[key]}")

    def start_server():
        return ServerProcess(str(server_binary), database, str(content), log_path, extra=extra,
                             settings=SETTINGS, port=port)

    kinds = ["menu", "round", "duel"]
    players = [RealClient(client_binary, folder / f"client-{i}", i, kinds[i % 3])
               for i in range(args.players)]
    kills = 0
    try:
        server = start_server()
        for p in players:
            first = (ROOT / "tests/app/data/first_start_flow.txt").read_text()
            first = first.replace("SHOTS", str(p.folder)).replace("NICKNAME_HERE",
                                                                  f"Restarter{p.index}")
            p.run(address, first)
        for p in players:
            if p.process.wait(timeout=180) != 0:
                raise RuntimeError(f"client {p.index} could not register; see {p.folder}")
            p.prefs_before = p.prefs()
            p.user_id = p.prefs_before.get("userID")

        cycle = 0
        started = time.time()
        for p in players:
            p.play(address)
        while True:
            writers = [Writer(port, d, t, words, report, cycle % 3 == 0)
                       for d, t in told.items()]
            for w in writers:
                w.start()
            for w in writers:
                w.ready.wait(timeout=120)
            # Every real client must be back in the main menu by itself before the next kill.
            began = time.monotonic()
            stuck = [p.index for p in players
                     if not wait_until(lambda: p.back_in_menu(started), args.return_timeout)]
            if cycle:
                returns.append(time.monotonic() - began)
            # The ones that wait elsewhere start again and go there.
            for p in players:
                if p.kind != "menu" and cycle and p.index not in stuck:
                    p.process.terminate()
                    p.process.wait(timeout=30)
                    p.play(address)
            relaunch = time.time() if cycle else started
            for p in players:
                if p.kind == "menu" and cycle:
                    continue
                if p.index not in stuck and not wait_until(lambda: p.waiting(relaunch), 60):
                    stuck.append(p.index)
            for p in players:
                if p.process.poll() is not None:
                    problems.append(f"client {p.index} ({p.kind}) ended "
                                    f"({p.process.returncode}) after {kills} kills")
            if stuck:
                problems.append(f"after kill {kills}: clients {sorted(stuck)} were not back "
                                f"where they wait within {args.return_timeout} s")
            if problems or cycle == args.kills:
                break
            time.sleep(rng.uniform(0.3, 1.5))  # writes, rounds and duels in full flow
            server.kill()
            kills += 1
            for w in writers:
                w.join(timeout=60)
            for w in writers:
                told[w.device] = w.told
                answered += w.answered
                if w.failure:
                    problems.append(w.failure)
            print(f"kill {kills}: {sum(w.answered for w in writers)} answered writes", flush=True)
            started = time.time()
            server = start_server()
            cycle += 1
        server.stop()
        for w in writers:
            w.join(timeout=30)
        db = sqlite3.connect(database)
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        db.close()
        if integrity != "ok":
            problems.append(f"integrity check: {integrity}")
        for p in players:
            p.process.terminate()
            p.process.wait(timeout=30)
            after = p.prefs()
            for key, value in p.prefs_before.items():
                if key not in after:
                    problems.append(f"client {p.index}: preference {key} lost")
                elif key in STABLE_PREFS and after[key] != value:
                    problems.append(f"client {p.index}: preference {key} {value!r} became "
                                    f"{after[key]!r}")
    finally:
        for p in players:
            if p.process and p.process.poll() is None:
                p.process.kill()
        keep = bool(lost or problems)
        if not keep and not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    back = (f"median {statistics.median(returns):.1f} s, max {max(returns):.1f} s"
            if returns else "none")
    print(f"kills={kills} real_clients={args.players} writers={args.writers} "
          f"answered_writes={answered} lost={len(lost)} stuck_or_failed={len(problems)} "
          f"clients_back_in: {back}")
    for line in lost[:20] + problems[:20]:
        print("  " + line)
    if keep or args.keep:
        print(f"database, logs and client folders kept in {folder}")
    return 1 if keep else 0


if __name__ == "__main__":
    sys.exit(main())
