#!/usr/bin/python3
"""Runs a program under an X server of its own (Xvfb) and returns its status.

    tools/gui_xvfb.py [--screen WxHxD] PROGRAM [ARGS...]

Xvfb picks a free display number itself (-displayfd) and locks it before it
reports it, so programs started side by side, or beside other X servers,
never share or race for a display (xvfb-run -a chooses a number before the
server takes it). The server does not reset when its last client leaves,
so a test that starts a program after another never meets it resetting.
The server is stopped when the program ends; a server
that does not start within the time below ends the run with status 125.
GTK's own files (recently used files, settings) go to folders of the run's
own, removed at its end, so a run leaves nothing behind even where a test
moves HOME after GLib has read it.
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

START_SECONDS = 120  # Xvfb's start-up on a busy machine


def main(argv):
    screen = "1280x1024x24"
    if len(argv) >= 2 and argv[0] == "--screen":
        screen, argv = argv[1], argv[2:]
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    rfd, wfd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = b""
    end = time.monotonic() + START_SECONDS
    while not number.endswith(b"\n"):
        left = end - time.monotonic()
        ready = select.select([rfd], [], [], max(left, 0))[0] if left > 0 else []
        chunk = os.read(rfd, 16) if ready else b""
        if not chunk:
            server.kill()
            server.wait()
            print("gui_xvfb: Xvfb did not start", file=sys.stderr)
            return 125
        number += chunk
    os.close(rfd)
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
    env.pop("XAUTHORITY", None)
    own = tempfile.mkdtemp(prefix="xal-gui-")
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env[key] = os.path.join(own, key.lower())
    try:
        prog = subprocess.Popen(argv, env=env)
        # CTest and the whole-program pass end a run that is over its time
        # with SIGTERM or SIGKILL to the wrapper: pass SIGTERM on.
        signal.signal(signal.SIGTERM, lambda *_: prog.terminate())
        status = prog.wait()
    finally:
        server.terminate()
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        shutil.rmtree(own, ignore_errors=True)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
