#!/usr/bin/python3
"""Walks an application's focused window through pyatspi the way Linux automation tools do,
reading the same attributes of the same nodes as the agent's "elements" or "find", and the same
search through dogtail's tree; times both against the agent's own "elements" (unlimited) or
"find" (a text nothing holds, so the whole window is searched). The three alternate, one walk
each per round, so that whatever else the machine or the application is busy with weighs on all
alike. With --count-file, one more request goes to an agent that counts its D-Bus calls
(bench/dbus_count.c). Also gives the processor time that the agent's requests cost the agent and
the application. Prints one JSON line.

dogtail needs GTK_MODULES=gail:atk-bridge in this process's environment."""
import argparse
import json
import os
import subprocess
import tempfile
import time
from collections import deque

import pyatspi
from gi.repository import GLib

R = pyatspi
# The AT-SPI roles that the agent translates to the roles "elements" lists.
ACTIONABLE = {
    R.ROLE_PUSH_BUTTON, R.ROLE_TOGGLE_BUTTON, R.ROLE_CHECK_BOX, R.ROLE_RADIO_BUTTON,
    R.ROLE_COMBO_BOX, R.ROLE_TEXT, R.ROLE_ENTRY, R.ROLE_PASSWORD_TEXT, R.ROLE_MENU_ITEM,
    R.ROLE_CHECK_MENU_ITEM, R.ROLE_RADIO_MENU_ITEM, R.ROLE_MENU, R.ROLE_LINK, R.ROLE_PAGE_TAB,
    R.ROLE_SLIDER, R.ROLE_SPIN_BUTTON, R.ROLE_TABLE_CELL, R.ROLE_TABLE_ROW, R.ROLE_TREE_ITEM,
    R.ROLE_LIST_ITEM, R.ROLE_DATE_EDITOR, R.ROLE_COLOR_CHOOSER,
}
STATIC = {R.ROLE_LABEL, R.ROLE_STATIC}
MAX_NODES = {"elements": 4000, "find": 8000}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    raise SystemExit(f"no accessible application with pid {pid}")


def focused_window(app):
    windows = [w for w in app if w is not None]
    for window in windows:
        if window.getState().contains(R.STATE_ACTIVE):
            return window
    return windows[0]


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def label_of(acc):
    label = acc.name or acc.description
    if label:
        return label
    for relation in acc.getRelationSet():
        if relation.getRelationType() == R.RELATION_LABELLED_BY and relation.getNTargets():
            return text_of(relation.getTarget(0))
    return ""


def read_elements_node(acc, role, depth):
    if role not in ACTIONABLE and not (role in STATIC and depth <= 12):
        return
    try:
        extents = acc.queryComponent().getExtents(R.DESKTOP_COORDS)
    except NotImplementedError:  # no position on screen (some Qt objects): never listed
        return
    if extents.width < 2 or extents.height < 2:
        return
    label_of(acc)
    if role != R.ROLE_PASSWORD_TEXT:
        text_of(acc)
    acc.getAttributes()
    acc.getState()


def read_find_node(acc, role, depth):
    label_of(acc)
    if role != R.ROLE_PASSWORD_TEXT:
        text_of(acc)
    acc.getAttributes()


def walk(window, mode):
    read = read_elements_node if mode == "elements" else read_find_node
    queue = deque([(window, 0)])
    taken = 0
    while queue and taken < MAX_NODES[mode]:
        acc, depth = queue.popleft()
        role = acc.getRole()
        read(acc, role, depth)
        if depth <= 29 and role != R.ROLE_PASSWORD_TEXT:
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    queue.append((child, depth + 1))
        taken += 1
    return taken


def dogtail_walk(window, mode):
    """The same search through dogtail: its recursive findChildren with a predicate that reads
    what the walk reads, then the records of what it found."""
    def listed(node):
        role = node.getRole()
        return role in ACTIONABLE or role in STATIC

    def found(node):
        role = node.getRole()
        haystack = label_of(node) + " "
        if role != R.ROLE_PASSWORD_TEXT:
            haystack += text_of(node)
        haystack += " " + node.getAttributes().get("placeholder-text", "")
        return "no such text anywhere" in haystack.lower()

    matches = window.findChildren(listed if mode == "elements" else found)
    for node in matches:
        try:
            read_elements_node(node, node.getRole(), 0)
        except GLib.GError:  # gone since the search saw it (Qt makes some objects on demand)
            pass
    return len(matches)


class Agent:
    def __init__(self, path, pid, mode, env=None):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env=env)
        self.request = {"cmd": mode, "pid": pid, "limit": 100000, "id": 0}
        if mode == "find":
            self.request["text"] = "no such text anywhere"

    def ask(self):
        self.request["id"] += 1
        self.process.stdin.write(json.dumps(self.request) + "\n")
        self.process.stdin.flush()
        reply = json.loads(self.process.stdout.readline())
        if not reply.get("ok"):
            raise SystemExit(f"agent answered {reply}")
        return reply

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def cpu_ms(pid):
    """The processor time the process has used so far, user and system, in milliseconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def timed(work):
    start = time.perf_counter()
    result = work()
    return result, (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--mode", choices=["elements", "find"], required=True)
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--count-shim", help="bench/dbus_count.c built as a shared object")
    args = parser.parse_args()
    import dogtail.tree  # noqa: F401  (its mixins make every accessible a dogtail node)
    window = focused_window(application(args.pid))
    agent = Agent(args.agent, args.pid, args.mode)
    # One round of each first: connecting to the application is not what is measured.
    listed = len(agent.ask()["els"])
    walk(window, args.mode)
    dogtail_walk(window, args.mode)
    ours, pyatspi_ms, dogtail_ms = [], [], []
    # What the agent's requests cost the agent and the application in processor time: where the
    # time of a request goes when two sessions differ.
    agent_cpu = app_cpu = 0.0
    nodes = 0
    for _ in range(args.repeat):
        before = cpu_ms(agent.process.pid), cpu_ms(args.pid)
        _, ms = timed(agent.ask)
        agent_cpu += cpu_ms(agent.process.pid) - before[0]
        app_cpu += cpu_ms(args.pid) - before[1]
        ours.append(ms)
        nodes, ms = timed(lambda: walk(window, args.mode))
        pyatspi_ms.append(ms)
        _, ms = timed(lambda: dogtail_walk(window, args.mode))
        dogtail_ms.append(ms)
    agent.close()
    result = {"mode": args.mode, "nodes": nodes, "listed": listed, "agent_ms": ours,
              "pyatspi_ms": pyatspi_ms, "dogtail_ms": dogtail_ms,
              "agent_cpu_ms": agent_cpu / args.repeat, "app_cpu_ms": app_cpu / args.repeat}
    if args.count_shim:
        result["calls"], result["waits"] = counted(args)
    print(json.dumps(result))


def counted(args):
    """The D-Bus calls and waits of one request, after a first one that connects."""
    with tempfile.TemporaryDirectory() as folder:
        counts = os.path.join(folder, "counts")
        env = dict(os.environ, LD_PRELOAD=args.count_shim, DESKHAND_DBUS_COUNT=counts)
        agent = Agent(args.agent, args.pid, args.mode, env)
        agent.ask()
        with open(counts) as f:
            before = [int(n) for n in f.read().split()]
        agent.ask()
        with open(counts) as f:
            after = [int(n) for n in f.read().split()]
        agent.close()
    return after[0] - before[0], after[1] - before[1]


if __name__ == "__main__":
    main()
