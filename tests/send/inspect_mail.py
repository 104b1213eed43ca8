"""Checks a received mail with Python's standard e-mail parser.

Usage: inspect_mail.py <mail.eml> <expect.json>. Prints one line per difference and exits 1
when there is any. expect.json holds: subject, from ([name, address]), to, cc (lists of
[name, address]), subtype ("plain" or "html"), body, attachments ([{name, path}]).
"""
import email
import email.policy
import json
import pathlib
import sys


def addresses(header):
    return [] if header is None else [[a.display_name, a.addr_spec] for a in header.addresses]


def main():
    data = pathlib.Path(sys.argv[1]).read_bytes()
    expect = json.loads(pathlib.Path(sys.argv[2]).read_text(encoding="utf-8"))
    msg = email.message_from_bytes(data, policy=email.policy.default)
    problems = []

    def compare(what, got, want):
        if got != want:
            problems.append(f"{what}: got {got!r}, want {want!r}")

    compare("8-bit bytes", any(b > 127 for b in data), False)
    compare("subject", str(msg["subject"] or "").lstrip(" "), expect["subject"])
    compare("from", addresses(msg["from"]), [expect["from"]])
    compare("to", addresses(msg["to"]), expect["to"])
    compare("cc", addresses(msg["cc"]), expect["cc"])
    compare("bcc header", msg["bcc"], None)
    texts = [p for p in msg.walk() if p.get_content_maintype() == "text" and not p.is_attachment()]
    compare("text parts", [p.get_content_subtype() for p in texts], [expect["subtype"]])
    if texts:
        compare("body", texts[0].get_content().replace("\r\n", "\n"), expect["body"])
    got = [(p.get_filename(), p.get_payload(decode=True) or b"") for p in msg.iter_attachments()]
    want = [(a["name"], pathlib.Path(a["path"]).read_bytes()) for a in expect["attachments"]]
    compare("attachment names", [n for n, _ in got], [n for n, _ in want])
    for (name, content), (_, wanted) in zip(got, want):
        compare(f"attachment {name} bytes", content == wanted, True)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
