#!/usr/bin/python3
"""A small HTTPS OAuth 2.0 provider for the tests (standard library only).

Endpoints:
  GET  /authorize      redirects at once to the loopback redirect_uri with code and state
  POST /token          grants authorization_code (PKCE S256 checked), refresh_token,
                       client_credentials and the device code
  POST /device         starts a device login
  POST /admin/revoke   revokes every refresh token issued so far
  POST /admin/mode     JSON object of switches (see MODES)
  POST /admin/stats    JSON counts of the grants served

Every access token issued is appended as one line to --tokens-file, so that an SMTP test
server can accept exactly these tokens. The port is written to --ready-file once listening.
"""
import argparse
import base64
import hashlib
import json
import os
import secrets
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODES = {
    "token": "ok",            # ok | malformed | slow | error400 | error500html | hostile | numeric
    "authorize": "ok",        # ok | wrongstate | denied
    "device": [],             # answers to the next device polls: pending, slow_down, expired, denied
    "device_text": "ok",      # ok | hostile: control and bidirectional characters in the texts shown
    "rotate_refresh": False,  # each refresh issues a new refresh token and revokes the old one
    "expires_in": 3600,
    "interval": 5,            # None: left out
}

HOSTILE = "\x1b[2J\u202e\u0085\x07"


class Provider:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.codes = {}       # code -> (challenge, redirect_uri)
        self.refresh = set()
        self.devices = {}     # device_code -> state
        self.stats = {}
        self.mode = dict(MODES)

    def count(self, name):
        self.stats[name] = self.stats.get(name, 0) + 1

    def issue(self, with_refresh):
        access = "at-" + secrets.token_urlsafe(24)
        with open(self.args.tokens_file, "a", encoding="ascii") as tokens:
            tokens.write(access + "\n")
        answer = {"access_token": access, "token_type": "Bearer", "expires_in": self.mode["expires_in"]}
        if with_refresh:
            refresh = "rt-" + secrets.token_urlsafe(24)
            self.refresh.add(refresh)
            answer["refresh_token"] = refresh
        return answer


def error(name, description):
    return 400, {"error": name, "error_description": description}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("oauth_server: " + (fmt % args) + "\n")

    @property
    def provider(self):
        return self.server.provider

    def send_json(self, status, body):
        data = json.dumps(body).encode()
        self.send_raw(status, "application/json", data)

    def send_raw(self, status, content_type, data):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def form(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        return {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        p = self.provider
        if url.path == "/authorize":
            redirect = query.get("redirect_uri", "")
            if not redirect.startswith("http://127.0.0.1:") or query.get("code_challenge_method") != "S256":
                return self.send_json(400, {"error": "invalid_request"})
            with p.lock:
                p.count("authorize")
                code = "code-" + secrets.token_urlsafe(16)
                p.codes[code] = (query.get("code_challenge", ""), redirect)
                mode = p.mode["authorize"]
            state = query.get("state", "")
            if mode == "wrongstate":
                state += "-forged"
            params = {"error": "access_denied", "state": state} if mode == "denied" else {"code": code, "state": state}
            self.send_response(302)
            self.send_header("Location", redirect + "?" + urllib.parse.urlencode(params))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        return self.send_json(404, {"error": "not_found"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        form = self.form()
        p = self.provider
        if url.path == "/admin/revoke":
            with p.lock:
                p.refresh.clear()
            return self.send_json(200, {})
        if url.path == "/admin/mode":
            with p.lock:
                p.mode.update(json.loads(form.get("json", "{}")))
            return self.send_json(200, {})
        if url.path == "/admin/stats":
            with p.lock:
                return self.send_json(200, dict(p.stats))
        if url.path == "/device":
            with p.lock:
                p.count("device")
                code = "dc-" + secrets.token_urlsafe(16)
                p.devices[code] = list(p.mode["device"])
                extra = HOSTILE if p.mode["device_text"] == "hostile" else ""
                answer = {"device_code": code, "user_code": "WDJB-MJHT" + extra,
                          "verification_uri": "https://127.0.0.1/device" + extra, "expires_in": 600}
                if p.mode["interval"] is not None:
                    answer["interval"] = p.mode["interval"]
                return self.send_json(200, answer)
        if url.path == "/token":
            with p.lock:
                mode = p.mode["token"]
            if mode == "slow":
                time.sleep(30)
            if mode == "malformed":
                return self.send_raw(200, "application/json", b'{"access_token": "at-broken", ')
            if mode == "error500html":
                return self.send_raw(500, "text/html", b"<html>Internal Server Error</html>")
            if mode == "error400":
                return self.send_json(*error("invalid_scope", "The scope is not valid here."))
            if mode == "hostile":
                return self.send_json(*error("invalid_scope" + HOSTILE, "Bad" + HOSTILE + "scope"))
            if mode == "numeric":
                return self.send_json(200, {"access_token": 12345, "token_type": "Bearer", "expires_in": 3600})
            with p.lock:
                return self.send_json(*self.grant(form))
        return self.send_json(404, {"error": "not_found"})

    def grant(self, form):
        p, args = self.provider, self.provider.args
        kind = form.get("grant_type", "")
        p.count(kind)
        if form.get("client_id") != args.client_id:
            return 401, {"error": "invalid_client", "error_description": "Unknown client."}
        if kind == "authorization_code":
            challenge, redirect = p.codes.pop(form.get("code", ""), (None, None))
            verifier = form.get("code_verifier", "")
            computed = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
            if challenge is None or redirect != form.get("redirect_uri") or computed != challenge:
                return error("invalid_grant", "The code or its verifier is not valid.")
            return 200, p.issue(True)
        if kind == "refresh_token":
            token = form.get("refresh_token", "")
            if token not in p.refresh:
                return error("invalid_grant", "The refresh token has expired or was revoked.")
            answer = p.issue(p.mode["rotate_refresh"])
            if p.mode["rotate_refresh"]:
                p.refresh.discard(token)
            return 200, answer
        if kind == "client_credentials":
            if form.get("client_secret") != args.client_secret:
                return 401, {"error": "invalid_client", "error_description": "Wrong client secret."}
            return 200, p.issue(False)
        if kind == "urn:ietf:params:oauth:grant-type:device_code":
            script = p.devices.get(form.get("device_code", ""))
            if script is None:
                return error("invalid_grant", "Unknown device code.")
            if script:
                step = script.pop(0)
                names = {"pending": "authorization_pending", "slow_down": "slow_down",
                         "expired": "expired_token", "denied": "access_denied"}
                return error(names[step], step)
            return 200, p.issue(True)
        return error("unsupported_grant_type", kind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--tokens-file", required=True)
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--client-id", default="velquint-test")
    parser.add_argument("--client-secret", default="client-s3cret")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.provider = Provider(args)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.tokens_file, "a").close()
    with open(args.ready_file + ".tmp", "w") as ready:
        ready.write(str(server.server_address[1]))
    os.replace(args.ready_file + ".tmp", args.ready_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
