#!/usr/bin/python3
"""Local SMTP server for tests and the demonstration run.

STARTTLS is required before anything but EHLO/NOOP/QUIT (with --implicit-tls the whole
connection is TLS from the first byte instead, port-465 style, and STARTTLS is not offered),
AUTH is required before MAIL, and only the given user and password are accepted (PLAIN,
LOGIN, CRAM-MD5; --mechanisms chooses which are offered). XOAUTH2 and OAUTHBEARER, when
offered, accept only the given user with --oauth-token (or $VQ_TEST_OAUTH_TOKEN); another
token gets the base64 JSON error challenge and, after the client's answer to it, "535 5.7.8
Authentication credentials invalid". --oauth-tokens-file FILE accepts, besides, every token
that is a line of FILE, read anew at each AUTH (the OAuth test server appends each access
token it issues there). Each message goes to OUTPUT/message-NNNNNN.eml
as received (dot-unstuffing undone, CRLF line ends) with its envelope in
OUTPUT/message-NNNNNN.json, written after the .eml. Binds 127.0.0.1 only.

Options for per-recipient runs: --pipelining announces PIPELINING (aiosmtpd reads
grouped commands in order anyway), --refuse ADDRESS answers RCPT for that address with
550, --mails-per-connection N answers the MAIL after the N-th mail of a connection with
421 and closes it, --size-limit BYTES announces and enforces SIZE. The number of TCP
connections so far is kept in OUTPUT/.connections (hidden, beside the mails).

When ready it prints the port on stdout and, with --ready-file, writes it there too.
SIGTERM or SIGINT stops it.

    /usr/bin/python3 smtp_server.py --cert server.crt --key server.key \
        --output DIR --user tester --password secret [--port 0] [--ready-file FILE]
        [--implicit-tls] [--mechanisms PLAIN,XOAUTH2,OAUTHBEARER --oauth-token TOKEN]
        [--oauth-tokens-file FILE]
"""

import argparse
import asyncio
import base64
import binascii
import hashlib
import hmac
import json
import logging
import os
import secrets
import signal
import socket
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

MECHANISMS = ("PLAIN", "LOGIN", "CRAM-MD5", "XOAUTH2", "OAUTHBEARER")
DEFAULT_MECHANISMS = ("PLAIN", "LOGIN", "CRAM-MD5")

# What the providers send as the error challenge for a refused token.
TOKEN_ERRORS = {
    "XOAUTH2": {"status": "401", "schemes": "bearer", "scope": "https://mail.example.org/"},
    "OAUTHBEARER": {"status": "invalid_token", "scope": "smtp",
                    "openid-configuration": "https://auth.example.org/.well-known/openid-configuration"},
}
# The client's answer to the error challenge: an empty line for XOAUTH2, a single ^A for
# OAUTHBEARER (RFC 7628, 3.2.3).
TOKEN_ERROR_ACKNOWLEDGEMENTS = {"XOAUTH2": b"", "OAUTHBEARER": b"\x01"}


def parse_xoauth2(message):
    fields = dict(f.split(b"=", 1) for f in message.split(b"\x01") if b"=" in f)
    return fields.get(b"user"), fields.get(b"auth")


def parse_oauthbearer(message):
    gs2, _, rest = message.partition(b"\x01")
    parts = gs2.split(b",")
    if len(parts) < 3 or parts[0] != b"n" or not parts[1].startswith(b"a="):
        return None, None
    user = parts[1][2:].replace(b"=2C", b",").replace(b"=3D", b"=")
    fields = dict(f.split(b"=", 1) for f in rest.split(b"\x01") if b"=" in f)
    return user, fields.get(b"auth")


def issued_tokens(path):
    """The tokens listed in the file, one a line; none while it is missing."""
    if not path:
        return []
    try:
        with open(path, "rb") as listed:
            return [line.strip() for line in listed if line.strip()]
    except FileNotFoundError:
        return []


def write_atomically(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def verdict(accepted):
    # handled=False lets aiosmtpd answer a refusal with "535 5.7.8 Authentication credentials invalid".
    return AuthResult(success=accepted, handled=False)


class MailStore:
    """Saves each accepted message with its envelope; checks the one account."""

    def __init__(self, output, user, password, token):
        self.output = output
        self.user = user.encode()
        self.password = password.encode()
        self.token = token.encode()
        self.tokens_file = None  # --oauth-tokens-file
        self.count = 0

    def credentials_match(self, user, password):
        return hmac.compare_digest(user, self.user) & hmac.compare_digest(password, self.password)

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        accepted = isinstance(auth_data, LoginPassword) and self.credentials_match(auth_data.login, auth_data.password)
        return verdict(accepted)

    async def auth_CRAM__MD5(self, server, args):
        if len(args) > 1:
            return AuthResult(success=False, handled=False, message="501 5.5.2 CRAM-MD5 takes no initial response")
        challenge = "<%d.%d@localhost>" % (secrets.randbelow(10 ** 9), int(time.time()))
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes):
            return AuthResult(success=False, handled=True)  # cancelled or not base64: answered already
        user, _, digest = response.rpartition(b" ")
        expected = hmac.new(self.password, challenge.encode(), hashlib.md5).hexdigest().encode()
        return verdict(hmac.compare_digest(user, self.user) & hmac.compare_digest(digest, expected))

    async def token_login(self, server, args, mechanism, parse):
        if len(args) > 1:
            message = args[1].encode()
            try:
                message = base64.b64decode(message, validate=True)
            except binascii.Error:
                return AuthResult(success=False, handled=False, message="501 5.5.2 Can't decode base64")
        else:
            message = await server.challenge_auth("")
            if not isinstance(message, bytes):
                return AuthResult(success=False, handled=True)
        user, auth = parse(message)
        if user is not None and auth is not None and \
                hmac.compare_digest(user, self.user) & self.token_accepted(auth):
            return AuthResult(success=True, handled=False, auth_data=mechanism)
        answer = await server.challenge_auth(json.dumps(TOKEN_ERRORS[mechanism]))
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=True)
        if answer != TOKEN_ERROR_ACKNOWLEDGEMENTS[mechanism]:
            return AuthResult(success=False, handled=False,
                              message="501 5.5.2 Unexpected answer to the error challenge")
        return verdict(False)

    def token_accepted(self, auth):
        tokens = [self.token] if self.token else []
        tokens += issued_tokens(self.tokens_file)
        return any(hmac.compare_digest(auth, b"Bearer " + token) for token in tokens)

    async def auth_XOAUTH2(self, server, args):
        return await self.token_login(server, args, "XOAUTH2", parse_xoauth2)

    async def auth_OAUTHBEARER(self, server, args):
        return await self.token_login(server, args, "OAUTHBEARER", parse_oauthbearer)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.output, "message-%06d" % self.count)
        write_atomically(base + ".eml", envelope.original_content)
        side = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "mail_options": envelope.mail_options,
            "rcpt_options": envelope.rcpt_options,
            "auth_mechanism": session.auth_data if isinstance(session.auth_data, str) else "",
        }
        write_atomically(base + ".json", json.dumps(side, indent=1).encode())
        return "250 2.0.0 Message accepted for delivery"


# ---- options for per-recipient runs ------------------------------------------------------


class DeliveryLimitsStore(MailStore):
    """MailStore with the per-recipient options: PIPELINING, refused addresses, and the
    count of mails on the connection that LimitedSMTP checks."""

    def __init__(self, output, user, password, token, pipelining, refused):
        super().__init__(output, user, password, token)
        self.pipelining = pipelining
        self.refused = {address.lower() for address in refused}

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.pipelining:
            responses.insert(len(responses) - 1, "250-PIPELINING")
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        reply = await super().handle_DATA(server, session, envelope)
        server.mails_on_connection += 1
        return reply


class LimitedSMTP(SMTP):
    """Counts TCP connections and ends a connection that has carried its share of mails."""

    def __init__(self, *args, mails_per_connection=0, **kwargs):
        super().__init__(*args, **kwargs)
        self.mails_per_connection = mails_per_connection
        self.mails_on_connection = 0

    def connection_made(self, transport):
        if self._original_transport is None:  # not the TLS layer of a connection seen already
            store = self.event_handler
            store.connections = getattr(store, "connections", 0) + 1
            write_atomically(os.path.join(store.output, ".connections"), b"%d\n" % store.connections)
        super().connection_made(transport)

    async def smtp_MAIL(self, arg):
        if self.mails_per_connection and self.mails_on_connection >= self.mails_per_connection:
            await self.push("421 4.7.0 Too many mails on this connection, closing")
            self.transport.close()
            return
        await super().smtp_MAIL(arg)


def add_delivery_limit_arguments(parser):
    parser.add_argument("--pipelining", action="store_true", help="announce PIPELINING")
    parser.add_argument("--refuse", action="append", default=[], help="answer RCPT for this address with 550")
    parser.add_argument("--mails-per-connection", type=int, default=0, help="421 and close after N mails; 0: no limit")
    parser.add_argument("--size-limit", type=int, default=512 * 1024 * 1024, help="SIZE announced and enforced")


def parse_arguments():
    parser = argparse.ArgumentParser(description="Local STARTTLS + AUTH SMTP server for tests.")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--output", required=True, help="directory for received messages")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mechanisms", default=",".join(DEFAULT_MECHANISMS),
                        help="comma-separated subset of " + ", ".join(MECHANISMS))
    parser.add_argument("--implicit-tls", action="store_true",
                        help="TLS from the first byte (port-465 style) instead of STARTTLS")
    parser.add_argument("--oauth-token", default=os.environ.get("VQ_TEST_OAUTH_TOKEN", ""),
                        help="the one access token XOAUTH2 and OAUTHBEARER accept")
    parser.add_argument("--oauth-tokens-file",
                        help="also accept every token that is a line of this file (read at each AUTH)")
    parser.add_argument("--ready-file", help="gets the port once the server listens")
    parser.add_argument("--verbose", action="store_true", help="log the dialogue to stderr")
    add_delivery_limit_arguments(parser)
    arguments = parser.parse_args()
    offered = [m.strip().upper() for m in arguments.mechanisms.split(",") if m.strip()]
    unknown = set(offered) - set(MECHANISMS)
    if unknown:
        parser.error("unknown mechanisms: " + ", ".join(sorted(unknown)))
    arguments.offered = offered
    return arguments


async def serve(arguments):
    os.makedirs(arguments.output, exist_ok=True)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(arguments.cert, arguments.key)
    store = DeliveryLimitsStore(arguments.output, arguments.user, arguments.password,
                                arguments.oauth_token, arguments.pipelining, arguments.refuse)
    store.tokens_file = arguments.oauth_tokens_file
    loop = asyncio.get_running_loop()
    implicit = arguments.implicit_tls

    def session():
        # Under implicit TLS the transport is encrypted already: no STARTTLS to offer or require.
        return LimitedSMTP(store, hostname="localhost", tls_context=None if implicit else tls,
                    require_starttls=not implicit, auth_required=True, auth_require_tls=not implicit,
                    authenticator=store.authenticator,
                    auth_exclude_mechanism=[m for m in MECHANISMS if m not in arguments.offered],
                    data_size_limit=arguments.size_limit, loop=loop,
                    mails_per_connection=arguments.mails_per_connection)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", arguments.port))
    server = await loop.create_server(session, sock=listener, ssl=tls if implicit else None)
    port = listener.getsockname()[1]

    stopped = asyncio.Event()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, stopped.set)
    if arguments.ready_file:
        write_atomically(arguments.ready_file, b"%d\n" % port)
    print(port, flush=True)
    async with server:
        await stopped.wait()


def main():
    arguments = parse_arguments()
    # aiosmtpd logs every session at INFO and a deprecation warning per login.
    logging.basicConfig(level=logging.DEBUG if arguments.verbose else logging.ERROR, stream=sys.stderr)
    asyncio.run(serve(arguments))


if __name__ == "__main__":
    main()
