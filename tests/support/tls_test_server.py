#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the online-library tests.

    tls_test_server.py CERT KEY DIR

It binds a free port, writes the port number to DIR/port and answers:
  GET /orgs/KiCad/repos?...      DIR/repos.response, sent raw in the pieces
                                 separated by the marker <<CUT>>
  GET /KiCad/NAME/zip/master     DIR/NAME.zip as a 200 response, with three
                                 special names: Truncated.pretty (the first
                                 half of DIR/Truncated.source), Stall.pretty
                                 (a header and a few bytes, then silence) and
                                 Slow.pretty (DIR/Slow.source in slow pieces),
                                 Exact.pretty and Huge.pretty (a response of
                                 exactly the download limit and one byte more);
                                 anything else a 404 page
Every request line is appended to DIR/requests.log.
"""
import os
import socket
import ssl
import sys
import threading
import time

CUT = b"<<CUT>>"


def send_pieces(conn, data, pause=0.02):
    for piece in data.split(CUT):
        if piece:
            conn.sendall(piece)
            time.sleep(pause)


def answer(conn, folder, path):
    if path.startswith("/orgs/KiCad/repos"):
        with open(os.path.join(folder, "repos.response"), "rb") as f:
            send_pieces(conn, f.read())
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
        # included) and one byte more.
        total = 16776704 + (1 if name == "Huge.pretty" else 0)
        body = b"PK\x03\x04" + b"\0" * (total - len(header) - 4)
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


def serve(raw, context, folder, lock):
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
            answer(conn, folder, fields[1])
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
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=serve, args=(raw, context, folder, lock), daemon=True).start()


if __name__ == "__main__":
    main()
