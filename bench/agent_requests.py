#!/usr/bin/python3
"""Times the agent's "elements" (unlimited) and "find" (a text nothing holds, so the whole
window is searched) for one pid: one JSON line with the time of each request."""
import argparse
import json
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--mode", choices=["elements", "find"], required=True)
    parser.add_argument("--repeat", type=int, default=10)
    args = parser.parse_args()
    request = {"cmd": args.mode, "pid": args.pid, "limit": 100000}
    if args.mode == "find":
        request["text"] = "no such text anywhere"
    agent = subprocess.Popen([args.agent], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True)
    times = []
    found = 0
    for i in range(args.repeat + 1):
        request["id"] = i
        start = time.perf_counter()
        agent.stdin.write(json.dumps(request) + "\n")
        agent.stdin.flush()
        reply = json.loads(agent.stdout.readline())
        elapsed = (time.perf_counter() - start) * 1000
        if not reply.get("ok"):
            raise SystemExit(f"agent answered {reply}")
        found = len(reply.get("els", []))
        if i > 0:  # the first request also pays for connecting to the application
            times.append(elapsed)
    agent.stdin.close()
    agent.wait()
    print(json.dumps({"walker": "agent", "mode": args.mode, "records": found, "ms": times}))


if __name__ == "__main__":
    main()
