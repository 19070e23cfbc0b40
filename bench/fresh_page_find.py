#!/usr/bin/python3
"""How often the first "find" after a navigation in Firefox finds the new page's controls.

Starts firefox-esr on a private profile and a local web server that answers bench/fresh_page.html
after DELAY milliseconds (a web server's round trip and work), then navigates LOADS times, each
time to a new query that names the page's button ("Load N"). Each navigation is what an assistant
does: "key" ctrl+l, "type" the address, "key" Return, and as soon as that answers, "find" for the
button, the request it sends next. Firefox still shows the old page then; a first answer that holds
the new button counts. Before the next navigation the bench waits until the button is there, so
that each one starts from a page that has settled. It prints the count and the first finds' times.
Run inside scripts/headless-desktop:

    scripts/headless-desktop bench/fresh_page_find.py [path/to/deskhand] [LOADS] [DELAY]

A second measure, with "loaded" as a fourth argument, times "find" on a page that has long loaded
(LOADS reads of the same page): what the look at the page costs when there is nothing to wait for.
"""
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from agent_process import Agent

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGENT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/app/deskhand"))
LOADS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
DELAY_MS = int(sys.argv[3]) if len(sys.argv) > 3 else 300
LOADED_ONLY = len(sys.argv) > 4 and sys.argv[4] == "loaded"
with open(os.path.join(ROOT, "bench/fresh_page.html"), "rb") as page_file:
    PAGE_BYTES = page_file.read()


class SlowPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # The first page is the one Firefox starts on: no need to make it wait.
        if not self.path.endswith("?n=0"):
            time.sleep(DELAY_MS / 1000)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE_BYTES)))
        self.end_headers()
        self.wfile.write(PAGE_BYTES)

    def log_message(self, *args):
        pass


def holds(reply, text):
    return any(text.lower() in el.get("label", "").lower() for el in reply.get("els", []))


def timed_find(agent, pid, text):
    start = time.monotonic()
    reply = agent.ask(cmd="find", pid=pid, text=text)
    return holds(reply, text), (time.monotonic() - start) * 1000


def wait_for(agent, pid, text, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if holds(agent.ask(cmd="find", pid=pid, text=text), text):
            return True
        time.sleep(0.2)
    return False


def navigations(agent, pid, address):
    first_hits = 0
    times = []
    for n in range(1, LOADS + 1):
        agent.ask(cmd="key", keys="ctrl+l", pid=pid)
        agent.ask(cmd="type", text=f"{address}?n={n}")
        agent.ask(cmd="key", keys="return", pid=pid)
        hit, ms = timed_find(agent, pid, f"Load {n}")
        first_hits += hit
        times.append(ms)
        if not hit and not wait_for(agent, pid, f"Load {n}", 30):
            sys.exit(f"load {n} never showed its button")
    print(f"{os.path.relpath(AGENT, ROOT)}, page answered after {DELAY_MS} ms: the first find found "
          f"the new page's button in {first_hits} of {LOADS} navigations; first find "
          f"median {statistics.median(times):.0f} ms, longest {max(times):.0f} ms")


def loaded_reads(agent, pid):
    times = [timed_find(agent, pid, "Load 0")[1] for _ in range(LOADS)]
    print(f"{os.path.relpath(AGENT, ROOT)}: find on a loaded page, {LOADS} reads: median "
          f"{statistics.median(times):.1f} ms, longest {max(times):.1f} ms")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowPage)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}/fresh_page.html"
    profile = tempfile.mkdtemp(prefix="deskhand-fresh-page.")
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        for key, value in [("browser.shell.checkDefaultBrowser", "false"),
                           ("browser.startup.homepage_override.mstone", '"ignore"'),
                           ("browser.aboutwelcome.enabled", "false"),
                           ("datareporting.policy.dataSubmissionEnabled", "false"),
                           ("toolkit.telemetry.reportingpolicy.firstRun", "false")]:
            prefs.write(f'user_pref("{key}", {value});\n')
    firefox = subprocess.Popen(["/usr/bin/firefox-esr", "--no-remote", "--profile", profile, address + "?n=0"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    agent = Agent(AGENT)
    try:
        if not wait_for(agent, firefox.pid, "Load 0", 90):
            sys.exit("Firefox never showed the page")
        # Firefox keeps building its window for a moment after the page shows; keys sent then
        # can miss the address bar.
        time.sleep(2)
        if LOADED_ONLY:
            loaded_reads(agent, firefox.pid)
        else:
            navigations(agent, firefox.pid, address)
    finally:
        agent.close()
        firefox.terminate()
        firefox.wait()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


main()
