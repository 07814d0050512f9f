"""What the probes share: the reference server started as a process, and a small Socket.IO
client (WebSocket, Engine.IO revision 4) on plain sockets, since the probes run with nothing
but Python's standard library."""

import base64
import json
import os
import re
import resource
import socket
import struct
import subprocess
import time


class Closed(Exception):
    """The server closed the connection or it broke."""


class ServerProcess:
    """wordsky-server on a port of the system's choice, its log in `log_path`. `settings` (a
    dict) becomes its settings file next to the database; `descriptors` limits the descriptors
    it may open, as `ulimit -n` does."""

    def __init__(self, binary, database, content, log_path, extra=(), settings=None,
                 descriptors=None, port=0):
        self.log_path = log_path
        self.log = open(log_path, "ab")
        args = [binary, "--port", str(port), "--database", database, "--content", content,
                *extra]
        if settings is not None:
            config = database + ".settings.json"
            with open(config, "w") as out:
                json.dump(settings, out)
            args += ["--config", config]
        limit = None
        if descriptors is not None:
            def limit():
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.log,
                                        preexec_fn=limit)
        self.port = self._wait_for_port()

    def _wait_for_port(self, timeout=60):
        start = self.log.tell()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"server ended with {self.process.returncode}; see {self.log_path}")
            with open(self.log_path, "rb") as log:
                log.seek(start)
                found = re.search(rb" listening .*port=(\d+)", log.read())
            if found:
                return int(found.group(1))
            time.sleep(0.02)
        raise RuntimeError(f"server did not listen within {timeout} s; see {self.log_path}")

    def kill(self):
        """SIGKILL: no shutdown code of the server runs."""
        self.process.kill()
        self.process.wait()
        self.log.close()

    def stop(self):
        """SIGTERM, the operator's stop; the exit status."""
        self.process.terminate()
        status = self.process.wait(timeout=30)
        self.log.close()
        return status

    def alive(self):
        return self.process.poll() is None

    def cpu_seconds(self):
        """User and system time the process has used so far."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            # The name in parentheses may hold spaces; the fields after it are fixed.
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_bytes(self):
        """The most resident memory the process has held (VmHWM)."""
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmHWM in /proc")

    def log_lines(self):
        """The lines written so far (by this start and those before it on the same log)."""
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace").splitlines()


def suppressed_in(line):
    """The `suppressed=N` count of a log line, 0 without one."""
    found = re.search(r"\bsuppressed=(\d+)", line)
    return int(found.group(1)) if found else 0


class Session:
    """One Socket.IO session: emit events, wait for named ones, answer the server's pings."""

    def __init__(self, port, timeout=30, receive_buffer=None):
        self.timeout = timeout
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer is not None:
            # Before the connect, so that the window the server sees is this small.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(timeout)
        try:
            self.sock.connect(("127.0.0.1", port))
        except OSError:
            self.sock.close()
            raise
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.queued = []
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((
            "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\n"
            f"Host: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise Closed("upgrade refused: " + head.split(b"\r\n", 1)[0].decode(errors="replace"))
        if not self._message().startswith("0"):
            raise Closed("no open packet")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def emit(self, name, data=None):
        self._send_text(event_text(name, data))

    def wait_for(self, name, timeout=None):
        """The data of the next event `name`; other events received meanwhile are kept."""
        return self._wait(lambda n: n == name, f"no {name}", timeout)[1]

    def wait_for_any(self, names, timeout=None):
        """(name, data) of the next event with one of `names`; others received are kept."""
        return self._wait(lambda n: n in names, f"none of {sorted(names)}", timeout)

    def _wait(self, matches, missing, timeout):
        for i, (queued_name, data) in enumerate(self.queued):
            if matches(queued_name):
                del self.queued[i]
                return queued_name, data
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{missing} in time")
            text = self._message()
            if not text.startswith("42"):
                continue
            event = json.loads(text[2:])
            data = event[1] if len(event) > 1 else {}
            if matches(event[0]):
                return event[0], data
            self.queued.append((event[0], data))

    # WebSocket framing -------------------------------------------------------------------

    def _fill(self):
        try:
            chunk = self.sock.recv(65536)
        except OSError as e:
            raise Closed(str(e)) from e
        if not chunk:
            raise Closed("connection closed")
        self.buffer += chunk

    def _take(self, n):
        while len(self.buffer) < n:
            self._fill()
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def _send_frame(self, opcode, payload):
        self.send_raw(frame(opcode, payload))

    def _send_text(self, text):
        self._send_frame(0x1, text.encode())

    def send_raw(self, data):
        """Bytes as they are, for frames built in advance (see frame())."""
        try:
            self.sock.sendall(data)
        except OSError as e:
            raise Closed(str(e)) from e

    def _message(self):
        """The next Engine.IO packet text; answers pings on the way."""
        parts = []
        while True:
            first, second = self._take(2)
            opcode, n = first & 0x0F, second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._take(8))[0]
            payload = self._take(n)
            if opcode == 0x8:
                raise Closed("close frame")
            if opcode == 0x9:
                self._send_frame(0xA, payload)
                continue
            if opcode in (0x1, 0x0):
                parts.append(payload)
            if first & 0x80 and parts:
                text = b"".join(parts).decode()
                if text == "2":
                    self._send_text("3")
                    parts = []
                    continue
                return text


def frame(opcode, payload):
    """One masked client WebSocket frame."""
    mask = os.urandom(4)
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
    elif n < 65536:
        head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def event_text(name, data=None):
    """The Socket.IO text of one event."""
    return "42" + json.dumps([name, {} if data is None else data])


def free_port():
    """A loopback port that nothing listens on now, for a server that must come back on it."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def login_payload(device):
    return {"deviceID": device, "applicationVersion": "1.2.0", "id": "",
            "google_or_apple": "GOOGLE", "username": "", "underage": "", "nativeLanguage": "0",
            "targetLanguage": "1", "country_code": "None", "state": "None", "ip": "None"}
