#!/usr/bin/python3
"""How often the first "find" after a page load in Firefox finds the page's controls.

Starts firefox-esr on a private profile, then loads bench/fresh_page.html LOADS times, each
time with a new query that names its button ("Load N"): the agent types the address and
presses Return, then at once asks "find" for the button, and counts the loads whose first
answer holds it. Before the next load it waits until the button is there, so that each load
starts from a page that has settled. Run inside scripts/headless-desktop:

    scripts/headless-desktop bench/fresh_page_find.py [path/to/deskhand] [LOADS]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGENT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/app/deskhand"))
LOADS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
PAGE = "file://" + os.path.join(ROOT, "bench/fresh_page.html")


class Agent:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, **request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def found(agent, pid, text):
    return any(text.lower() in el.get("label", "").lower()
               for el in agent.ask(cmd="find", pid=pid, text=text).get("els", []))


def wait_for(agent, pid, text, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if found(agent, pid, text):
            return True
        time.sleep(0.2)
    return False


def main():
    profile = tempfile.mkdtemp(prefix="deskhand-fresh-page.")
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        for key, value in [("browser.shell.checkDefaultBrowser", "false"),
                           ("browser.startup.homepage_override.mstone", '"ignore"'),
                           ("browser.aboutwelcome.enabled", "false"),
                           ("datareporting.policy.dataSubmissionEnabled", "false"),
                           ("toolkit.telemetry.reportingpolicy.firstRun", "false")]:
            prefs.write(f'user_pref("{key}", {value});\n')
    firefox = subprocess.Popen(["/usr/bin/firefox-esr", "--no-remote", "--profile", profile, PAGE + "?n=0"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    agent = Agent(AGENT)
    try:
        if not wait_for(agent, firefox.pid, "Load 0", 90):
            sys.exit("Firefox never showed the page")
        first_hits = 0
        for n in range(1, LOADS + 1):
            agent.ask(cmd="key", keys="ctrl+l", pid=firefox.pid)
            agent.ask(cmd="type", text=f"{PAGE}?n={n}")
            agent.ask(cmd="key", keys="return", pid=firefox.pid)
            hit = found(agent, firefox.pid, f"Load {n}")
            first_hits += hit
            if not hit and not wait_for(agent, firefox.pid, f"Load {n}", 30):
                sys.exit(f"load {n} never showed its button")
        print(f"{os.path.relpath(AGENT, ROOT)}: the first find found the page's button in "
              f"{first_hits} of {LOADS} fresh loads")
    finally:
        agent.close()
        firefox.terminate()
        firefox.wait()
        shutil.rmtree(profile, ignore_errors=True)


main()
