"""Parses written messages with Python's standard e-mail package and checks that
every header, body and attachment decodes to what was put in.

Usage: roundtrip.py <directory>; the directory holds cases/<name>/{expect.json,file.eml,wire.eml}.
"""
import email
import email.errors
import email.policy
import json
import pathlib
import sys


def unstuff(data, copy):
    lines = data.split(b"\r\n")
    if copy == "file":
        assert lines[-2:] == [b".", b""], "file copy must end with the line '.'"
        lines = lines[:-2] + [b""]
    return b"\r\n".join(l[1:] if l.startswith(b"..") else l for l in lines)


def addresses(header):
    if header is None:
        return []
    return [[a.display_name, a.addr_spec] for a in header.addresses]


def check(case, copy, expect, failures):
    data = (case / f"{copy}.eml").read_bytes()
    assert all(b < 128 for b in data), "8-bit byte in the message"
    msg = email.message_from_bytes(unstuff(data, copy), policy=email.policy.default)

    def fail(what, got, want):
        failures.append(f"{case.name}/{copy}: {what}: got {got!r}, want {want!r}")

    for part in msg.walk():
        for defect in part.defects:
            # The empty nested multipart/alternative level has a closing boundary only.
            empty_level = part.get_content_maintype() == "multipart" and not part.get_payload()
            if not (empty_level and isinstance(defect, email.errors.StartBoundaryNotFoundDefect)):
                fail("defect", type(defect).__name__, None)
    # A subject folded right after its colon unfolds to "Subject: text"; Python keeps
    # that folding blank in the value.
    subject = str(msg["subject"] or "").lstrip(" ")
    if subject != expect["subject"]:
        fail("subject", subject, expect["subject"])
    for name in ("from", "to", "cc"):
        if addresses(msg[name]) != expect[name]:
            fail(name, addresses(msg[name]), expect[name])
    want_bcc = expect["bcc"] if copy == "file" else []
    if addresses(msg["bcc"]) != want_bcc:
        fail("bcc", addresses(msg["bcc"]), want_bcc)
    if msg["message-id"] is None:
        fail("message-id", None, "present")
    if (msg["in-reply-to"] is not None) != (copy == "file"):
        fail("in-reply-to", msg["in-reply-to"], "file copy only")

    body = msg.get_body(preferencelist=(expect["subtype"],))
    text = body.get_content().replace("\r\n", "\n") if body is not None else None
    if text != expect["body"]:
        fail("body", text, expect["body"])

    attachments = [(p.get_filename(), p.get_payload(decode=True) or b"") for p in msg.iter_attachments()]
    want = [(a["name"], pathlib.Path(a["path"]).read_bytes()) for a in expect["attachments"]]
    if [n for n, _ in attachments] != [n for n, _ in want]:
        fail("attachment names", [n for n, _ in attachments], [n for n, _ in want])
    for (name, got), (_, content) in zip(attachments, want):
        if got != content:
            fail(f"attachment {name}", f"{len(got)} bytes", f"{len(content)} bytes")


def main():
    failures = []
    cases = sorted(p for p in (pathlib.Path(sys.argv[1]) / "cases").iterdir() if p.is_dir())
    for case in cases:
        expect = json.loads((case / "expect.json").read_text(encoding="utf-8"))
        for copy in ("file", "wire"):
            try:
                check(case, copy, expect, failures)
            except Exception as error:  # a parser crash is a failure of the case
                failures.append(f"{case.name}/{copy}: {type(error).__name__}: {error}")
    print("\n".join(failures) if failures else f"{len(cases)} cases decoded exactly")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
