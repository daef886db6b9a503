#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the online-library tests.

    tls_test_server.py CERT KEY DIR

It binds a free port, writes the port number to DIR/port and answers:
  any path P with a file DIR/route-KEY (KEY: P with every character other
                                 than letters, digits, '.', '_' and '-' made
                                 '_'): that file sent raw, markers below
  GET /orgs/KiCad/repos?...      DIR/repos.response, sent raw as a route file
  GET /KiCad/NAME/zip/master     DIR/NAME.zip as a 200 response, with three
                                 special names: Truncated.pretty (the first
                                 half of DIR/Truncated.source), Stall.pretty
                                 (a header and a few bytes, then silence) and
                                 Slow.pretty (DIR/Slow.source in slow pieces),
                                 Exact.pretty and Huge.pretty (a response of
                                 exactly the download limit and one byte more);
                                 anything else a 404 page
Every request line is appended to DIR/requests.log.

Markers in a raw response: <<CUT>> sends what came before and pauses a
little; <<PORT>> is the server's port; <<STALL>> sends what came before and
then nothing for 30 s; <<TRICKLE>> sends the rest one byte every 0.4 s;
<<ENDLESS>> sends the rest over and over until the client hangs up.
"""
import functools
import os
import re
import socket
import ssl
import struct
import sys
import threading
import time
import zlib

CUT = b"<<CUT>>"


def send_pieces(conn, data, pause=0.02):
    for piece in data.split(CUT):
        if piece:
            conn.sendall(piece)
            time.sleep(pause)


def send_raw(conn, data, port):
    data = data.replace(b"<<PORT>>", str(port).encode())
    if b"<<STALL>>" in data:
        send_pieces(conn, data.split(b"<<STALL>>", 1)[0])
        time.sleep(30)
        return
    if b"<<TRICKLE>>" in data:
        head, rest = data.split(b"<<TRICKLE>>", 1)
        send_pieces(conn, head)
        for at in range(len(rest)):
            conn.sendall(rest[at:at + 1])
            time.sleep(0.4)
        return
    if b"<<ENDLESS>>" in data:
        head, rest = data.split(b"<<ENDLESS>>", 1)
        send_pieces(conn, head)
        block = rest * max(1, 65536 // max(1, len(rest)))
        while True:
            conn.sendall(block)
    send_pieces(conn, data)


@functools.lru_cache(maxsize=2)
def padded_archive(size):
    """A zip archive of exactly size bytes: one stored file of zeros."""
    name = b"pad.bin"
    data = b"\0" * (size - (30 + len(name)) - (46 + len(name)) - 22)
    crc = zlib.crc32(data)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, crc, len(data), len(data),
                        len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 10, 10, 0, 0, 0, 0x21, crc, len(data),
                          len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
    return local + data + central + end


def route_file(folder, path):
    return os.path.join(folder, "route-" + re.sub(r"[^A-Za-z0-9._-]", "_", path))


def answer(conn, folder, path, port):
    route = route_file(folder, path)
    if os.path.isfile(route):
        with open(route, "rb") as f:
            send_raw(conn, f.read(), port)
        return
    if path.startswith("/orgs/KiCad/repos"):
        with open(os.path.join(folder, "repos.response"), "rb") as f:
            send_raw(conn, f.read(), port)
        return
    parts = path.split("/")
    name = parts[2] if len(parts) == 5 and parts[1] == "KiCad" and parts[3:] == ["zip", "master"] else ""
    header = b"HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n"
    if name == "Stall.pretty":
        conn.sendall(header + b"PK\x03\x04" + b"\0" * 60)
        time.sleep(30)
        return
    if name in ("Exact.pretty", "Huge.pretty"):
        # A response of exactly the download limit (16776704 bytes, header
        # included) and one byte more: a whole archive of one stored file.
        total = 16776704 + (1 if name == "Huge.pretty" else 0)
        body = padded_archive(total - len(header))
        for at in range(0, len(body), 1 << 20):
            conn.sendall((header if at == 0 else b"") + body[at:at + (1 << 20)])
        return
    if name in ("Truncated.pretty", "Slow.pretty"):
        with open(os.path.join(folder, name.split(".")[0] + ".source"), "rb") as f:
            data = f.read()
        if name == "Truncated.pretty":
            conn.sendall(header + data[: len(data) // 2])
        else:
            conn.sendall(header)
            for at in range(0, len(data), 1024):
                conn.sendall(data[at:at + 1024])
                time.sleep(0.2)
        return
    archive = os.path.join(folder, name + ".zip")
    if name and "/" not in name and os.path.isfile(archive):
        with open(archive, "rb") as f:
            conn.sendall(header + f.read())
        return
    conn.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
                 b"<html><body>404: Not Found</body></html>\n")


def serve(raw, context, folder, lock, port):
    try:
        raw.settimeout(10)
        conn = context.wrap_socket(raw, server_side=True)
    except (OSError, ssl.SSLError):
        raw.close()
        return
    try:
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 8192:
            chunk = conn.recv(4096)
            if not chunk:
                return
            request += chunk
        line = request.split(b"\r\n", 1)[0].decode("latin-1")
        with lock:
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write(line + "\n")
        fields = line.split(" ")
        if len(fields) == 3 and fields[0] == "GET":
            answer(conn, folder, fields[1], port)
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    cert, key, folder = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    lock = threading.Lock()
    port = listener.getsockname()[1]
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=serve, args=(raw, context, folder, lock, port), daemon=True).start()


if __name__ == "__main__":
    main()
