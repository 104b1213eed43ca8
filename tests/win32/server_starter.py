#!/usr/bin/env python3
"""Starts the Linux-side test servers for the test programs that run under Wine.

A Windows program under Wine starts a Linux program without getting a handle to wait for or
to end it, so the test servers (tests/servers/*.py) are started here instead, and so are the
checking scripts whose exit status and output a test needs. One connection on 127.0.0.1 per
request. A server runs as long as its connection stays open:

  request   "<graceful 0|1>\\0<log file>\\0<count>\\0<argument>\\0..."  (the command, then its arguments)
  answer    "started\\n", or "failed <reason>\\n"
  later     "ended\\n" when the server ended on its own;
            "stopped\\n" after the client sent "stop\\n" or closed its side: the server is stopped
            (graceful: SIGTERM and 5 s to finish, then SIGKILL).

A program is run to its end, within a time limit (then it is killed):

  request   "run\\0<working folder>\\0<time limit ms>\\0<count>\\0<argument>\\0..."
  answer    "ran <exit status> <stdout size> <stderr size>\\n" and the bytes of stdout and stderr;
            the exit status is "timeout" when the limit passed, "signal" when a signal ended it;
            or "failed <reason>\\n"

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
    """The fields before the command (two for a server, three for "run"), and the command."""
    data = b""
    while True:
        fields = data.split(b"\0")
        fixed = 3 if fields[0] == b"run" else 2
        if len(fields) >= fixed + 2:
            count = int(fields[fixed])
            if len(fields) >= fixed + 2 + count:
                decoded = [f.decode() for f in fields[: fixed + 1 + count]]
                return decoded[:fixed], decoded[fixed + 1 :]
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


def answer_failed(connection, error):
    try:
        connection.sendall(f"failed {error}\n".encode())
    except OSError:
        pass


def run(connection, folder, limit_ms, command):
    """Runs the command to its end and sends its exit status and output."""
    try:
        limit = int(limit_ms) / 1000
        process = subprocess.Popen([linux_path(a) for a in command], cwd=linux_path(folder) or None,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
    except (OSError, ValueError) as error:
        answer_failed(connection, error)
        return
    try:
        out, err = process.communicate(timeout=limit)
        status = str(process.returncode) if process.returncode >= 0 else "signal"
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        status = "timeout"
    try:
        connection.sendall(f"ran {status} {len(out)} {len(err)}\n".encode() + out + err)
    except OSError:
        pass


def serve(connection):
    with connection:
        try:
            head, command = read_request(connection)
        except (ValueError, ConnectionError) as error:
            answer_failed(connection, error)
            return
        if head[0] == "run":
            run(connection, head[1], head[2], command)
        else:
            start_server(connection, head[0] == "1", head[1], command)


def start_server(connection, graceful, log, command):
    """Starts the server and stops it when the connection says so or closes."""
    try:
        with open(linux_path(log), "wb") as output:
            process = subprocess.Popen([linux_path(a) for a in command], stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
    except (OSError, ValueError) as error:
        answer_failed(connection, error)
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
