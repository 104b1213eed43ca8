#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 that holds back every byte for a fixed time in each direction,
so that a loopback server looks like one across a network with that round trip.

    latency_proxy.py --target PORT --delay-ms 20 --ready-file FILE

FILE gets the proxy's own port once it listens. Each chunk read is forwarded DELAY after
it arrived, in order; a close is forwarded after the data before it. Bandwidth is not
limited: only latency is what the per-recipient benchmark is about.
"""

import argparse
import asyncio
import os
import signal
import socket


async def pump(reader, writer, delay):
    """Copies reader to writer, each chunk `delay` seconds after it was read."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def read():
        while True:
            chunk = await reader.read(65536)
            await queue.put((loop.time() + delay, chunk))
            if not chunk:
                return

    async def write():
        while True:
            due, chunk = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not chunk:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(chunk)
            await writer.drain()

    try:
        await asyncio.gather(read(), write())
    except (ConnectionError, OSError):
        pass


async def serve(arguments):
    delay = arguments.delay_ms / 1000.0

    async def connection(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", arguments.target)
        except OSError:
            client_writer.close()
            return
        for writer in (client_writer, server_writer):
            writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, delay))
        for writer in (client_writer, server_writer):
            writer.close()

    server = await asyncio.start_server(connection, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    stopped = asyncio.Event()
    loop = asyncio.get_running_loop()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, stopped.set)
    partial = arguments.ready_file + ".part"
    with open(partial, "w") as out:
        out.write("%d\n" % port)
    os.replace(partial, arguments.ready_file)
    async with server:
        await stopped.wait()


def main():
    parser = argparse.ArgumentParser(description="Loopback TCP proxy with a fixed delay each way.")
    parser.add_argument("--target", type=int, required=True, help="port on 127.0.0.1 to forward to")
    parser.add_argument("--delay-ms", type=float, default=20.0, help="delay of each direction")
    parser.add_argument("--ready-file", required=True, help="gets the proxy's port once it listens")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
