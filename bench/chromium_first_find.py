#!/usr/bin/python3
"""How often the first "find" in a Chromium started as users start it (without
--force-renderer-accessibility) finds the page's button.

Starts chromium STARTS times, each time on a fresh profile and tests/live/chromium_page.html;
waits until the session's window list shows the page's title (which reads nothing of the page's
accessibility), then asks a new agent "find" for the button "Greet" once, and counts the starts
whose first answer holds it. Run inside scripts/headless-desktop:

    scripts/headless-desktop bench/chromium_first_find.py [path/to/deskhand] [STARTS]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from agent_process import Agent

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGENT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/app/deskhand"))
STARTS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
PAGE = "file://" + os.path.join(ROOT, "tests/live/chromium_page.html")


def chromium(profile):
    # Chromium refuses to run as root inside its sandbox; users are not root.
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    return subprocess.Popen(["/usr/bin/chromium", *sandbox, "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync", "--disable-gpu",
                             f"--user-data-dir={profile}", PAGE],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def shown(agent, pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        win = agent.ask(cmd="win", pid=pid)
        if win.get("ok") and win["win"]["title"].startswith("Chromium Page"):
            return True
        time.sleep(0.2)
    return False


def main():
    hits = 0
    longest = 0.0
    for n in range(STARTS):
        profile = tempfile.mkdtemp(prefix="deskhand-chromium.")
        browser = chromium(profile)
        agent = Agent(AGENT)
        try:
            if not shown(agent, browser.pid, 60):
                sys.exit(f"start {n}: Chromium never showed the page")
            start = time.monotonic()
            reply = agent.ask(cmd="find", pid=browser.pid, text="greet")
            longest = max(longest, time.monotonic() - start)
            hits += any(el["role"] == "AXButton" and el["label"] == "Greet" for el in reply["els"])
        finally:
            agent.close()
            browser.terminate()
            browser.wait()
            shutil.rmtree(profile, ignore_errors=True)
    print(f"{os.path.relpath(AGENT, ROOT)}: the first find found the button in {hits} of {STARTS} "
          f"starts; the longest first find took {longest:.2f} s")


main()
