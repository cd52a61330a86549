#!/usr/bin/python3
"""A throw-away SMTP server for the web component's tests, on 127.0.0.1 only.

smtp_listener.py FOLDER USER PASSWORD: listens on a free port of 127.0.0.1, prints the port on its
first line, accepts AUTH LOGIN/PLAIN with USER and PASSWORD only (no TLS: the server is loopback),
refuses recipients at refused.example.com, and writes each message it takes into FOLDER as NNN.mail: envelope, raw headers, the decoded
subject and the decoded body. Every connection adds a line to FOLDER/connections. It stops when its
standard input closes.
"""
import asyncio
import email
import email.header
import email.policy
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
count = 0


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
    return AuthResult(success=ok, handled=False)


class Handler:
    # Mailboxes of refused.example.com do not exist: the server refuses them at RCPT.
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@refused.example.com"):
            return "550 5.1.1 No such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        message = email.message_from_bytes(envelope.content, policy=email.policy.compat32)
        subject = str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))
        payload = message.get_payload(decode=True) or b""
        charset = message.get_content_charset() or "ascii"
        lines = ["mail_from " + envelope.mail_from]
        lines += ["rcpt " + r for r in envelope.rcpt_tos]
        lines += ["header %s: %s" % (k, v) for k, v in message.items()]
        lines += ["subject " + subject, "body"]
        text = "\n".join(lines) + "\n" + payload.decode(charset)
        path = os.path.join(folder, "%03d.mail" % count)
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(text)
        os.rename(path + ".part", path)
        return "250 OK"


class CountingSMTP(SMTP):
    def connection_made(self, transport):
        with open(os.path.join(folder, "connections"), "a") as f:
            f.write("connection\n")
        super().connection_made(transport)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: CountingSMTP(Handler(), authenticator=authenticator, auth_required=True,
                             auth_require_tls=False),
        host="127.0.0.1", port=0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stdin_closed = loop.create_future()
    loop.add_reader(sys.stdin.fileno(), lambda: stdin_closed.done() or (
        sys.stdin.buffer.read1(4096) or stdin_closed.set_result(None)))
    await stdin_closed
    server.close()


asyncio.run(main())
