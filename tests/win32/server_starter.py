#!/usr/bin/env python3
"""Starts the Linux-side test servers for the test programs that run under Wine.

A Windows program under Wine starts a Linux program without getting a handle to wait for or
to end it, so the test servers (tests/servers/*.py) are started here instead. One connection
on 127.0.0.1 per server, kept open as long as the server should run:

  request   "<graceful 0|1>\\0<log file>\\0<count>\\0<argument>\\0..."  (the command, then its arguments)
  answer    "started\\n", or "failed <reason>\\n"
  later     "ended\\n" when the server ended on its own;
            "stopped\\n" after the client sent "stop\\n" or closed its side: the server is stopped
            (graceful: SIGTERM and 5 s to finish, then SIGKILL).

Paths on drive Z: (the Linux root under Wine) and C: (drive_c of $WINEPREFIX, where the user's
temporary folder is) are turned into Linux paths.
Usage: server_starter.py --ready-file FILE   (writes the port there once listening)
"""
import argparse
import os
import re
import selectors
import signal
import socket
import subprocess
import threading

WINE_DRIVE = re.compile(r"^([CcZz]):[\\/]")
DRIVES = {"z": "", "c": os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c")}


def linux_path(text):
    drive = WINE_DRIVE.match(text)
    if drive:
        return DRIVES[drive.group(1).lower()] + text[2:].replace("\\", "/")
    return text


def read_request(connection):
    data = b""
    while True:
        fields = data.split(b"\0")
        if len(fields) >= 4:
            count = int(fields[2])
            if len(fields) >= 4 + count:
                return fields[0] == b"1", fields[1].decode(), [f.decode() for f in fields[3 : 3 + count]]
        chunk = connection.recv(65536)
        if not chunk:
            raise ConnectionError("the request ended early")
        data += chunk


def stop(process, graceful):
    if process.poll() is not None:
        return
    if graceful:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
            return
        except subprocess.TimeoutExpired:
            pass
    process.kill()
    process.wait()


def serve(connection):
    with connection:
        try:
            graceful, log, command = read_request(connection)
            with open(linux_path(log), "wb") as output:
                process = subprocess.Popen([linux_path(a) for a in command], stdin=subprocess.DEVNULL,
                                           stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
        except (OSError, ValueError, ConnectionError) as error:
            try:
                connection.sendall(f"failed {error}\n".encode())
            except OSError:
                pass
            return
        try:
            connection.sendall(b"started\n")
            watch = selectors.DefaultSelector()
            watch.register(connection, selectors.EVENT_READ)
            while True:
                if watch.select(0.1):
                    break  # "stop", or the client is gone
                if process.poll() is not None:
                    connection.sendall(b"ended\n")
                    process = None
                    connection.recv(1)
                    break
        except OSError:
            pass
        finally:
            if process is not None:
                stop(process, graceful)
            try:
                connection.sendall(b"stopped\n")
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    options = parser.parse_args()
    listener = socket.create_server(("127.0.0.1", 0), backlog=64)
    with open(options.ready_file, "w") as ready:
        ready.write(str(listener.getsockname()[1]))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
