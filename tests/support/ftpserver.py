#!/usr/bin/env python3
"""A stand-in FTP server for the log upload tests: one account on 127.0.0.1 with a port of the
system's choice, printed as "PORT <n>" once it listens. With --refuse-first N the first N uploads
are answered "550" (refused). Ends when its standard input closes."""

import argparse
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--refuse-first", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
    refusals = {"left": args.refuse_first}

    class Handler(FTPHandler):
        def on_connect(self):
            print("CONNECTED", flush=True)

        def ftp_STOR(self, file, mode="w"):
            if refusals["left"] > 0:
                refusals["left"] -= 1
                self.respond("550 Refused for the test.")
                return
            return super().ftp_STOR(file, mode)

    logging.basicConfig(level=logging.ERROR)
    Handler.authorizer = authorizer
    Handler.banner = "stand-in ftp server"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        server.close_all()

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever(timeout=0.2, blocking=True, handle_exit=True)
    except Exception:
        pass


if __name__ == "__main__":
    main()
