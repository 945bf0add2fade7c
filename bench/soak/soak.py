#!/usr/bin/env python3
"""Samples a running messenger soak and reports what grew.

Called by bench/soak/run once the host shows the messenger and the chat server
sends a message every 50 ms. Every 10 s it records the host's and its web
processes' memory (RSS and PSS), the host's open descriptors and threads, the
X windows and the notifications the notification server holds. Once a minute
it pops a conversation out into its own window and closes it again, and
compares descriptors and windows before and after. At the end it stops the
chat server's traffic and checks that every message is in the chat logs
exactly once and that the bridge never gave up waiting for the page.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

SAMPLE_S = 10
POPOUT_OPEN_MS = 8000  # the pop-out closes itself this long after it has loaded
POPOUT_SETTLE_S = 2


def read_kb(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def memory(pid):
    """RSS, PSS and anonymous KiB. PSS divides library pages among all the
    processes that map them, so it moves when other programs on the machine start
    or stop (other test runs load the same WebKit); anonymous memory (heaps,
    JavaScript) is the process's own and shows a leak."""
    rollup = "/proc/%d/smaps_rollup" % pid
    return read_kb(rollup, "Rss"), read_kb(rollup, "Pss"), read_kb(rollup, "Anonymous")


def command(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def x_windows():
    return sum(1 for line in command(["xwininfo", "-root", "-tree"]).splitlines()
               if line.strip().startswith("0x"))


def notifications_held():
    held = 0
    for kind in ("displayed", "waiting"):
        try:
            held += int(command(["dunstctl", "count", kind]).strip() or 0)
        except ValueError:
            pass
    return held


def sample(host_pid, started):
    rss, pss, anon = memory(host_pid)
    web_rss = web_pss = web_anon = 0
    for child in descendants(host_pid):
        r, p, u = memory(child)
        web_rss += r
        web_pss += p
        web_anon += u
    fd_targets = []
    try:
        for fd in os.listdir("/proc/%d/fd" % host_pid):
            try:
                fd_targets.append(os.readlink("/proc/%d/fd/%s" % (host_pid, fd)))
            except OSError:
                pass
    except OSError:
        pass
    fds = len(fd_targets)
    return {"t": time.monotonic() - started, "rss": rss, "pss": pss, "anon": anon,
            "web_rss": web_rss, "web_pss": web_pss, "web_anon": web_anon, "fds": fds,
            "threads": read_kb("/proc/%d/status" % host_pid, "Threads"),
            "windows": x_windows(), "held": notifications_held(), "fd_targets": fd_targets}


def wait_for(condition, timeout):
    """Seconds until condition() held, or None when it did not within timeout."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if condition():
            return time.monotonic() - start
        time.sleep(0.1)
    return None


def peer(url, path):
    with urllib.request.urlopen(url + path, timeout=10) as answer:
        return json.loads(answer.read())


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def growth(samples, key, from_s):
    later = [s for s in samples if s["t"] >= from_s]
    if len(later) < 2 or not later[0][key]:
        return None, None
    first, last = later[0][key], later[-1][key]
    # Least-squares slope per minute: a steady climb shows here.
    n = len(later)
    mean_t = sum(s["t"] for s in later) / n
    mean_v = sum(s[key] for s in later) / n
    var = sum((s["t"] - mean_t) ** 2 for s in later)
    slope = sum((s["t"] - mean_t) * (s[key] - mean_v) for s in later) / var * 60 if var else 0
    return 100.0 * (last - first) / first, slope


def chat_log_counts(log_root):
    counts = {}
    pattern = re.compile(r">Message (\d+)</td>")
    for name in os.listdir(log_root):
        if not name.endswith(".html"):
            continue
        with open(os.path.join(log_root, name), encoding="utf-8", errors="replace") as f:
            for match in pattern.finditer(f.read()):
                n = int(match.group(1))
                counts[n] = counts.get(n, 0) + 1
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-pid", type=int, required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--minutes", type=float, required=True)
    parser.add_argument("--log-root", required=True)
    parser.add_argument("--host-log", required=True)
    parser.add_argument("--samples", required=True, help="where the samples go (JSON lines)")
    options = parser.parse_args()

    # Traffic starts once the page listens (the chat server holds it until then).
    deadline = time.monotonic() + 60
    while peer(options.peer, "/control/stats")["streams"] < 1:
        if time.monotonic() > deadline:
            print("soak: the page did not open its event stream", file=sys.stderr)
            return 1
        time.sleep(0.2)
    peer(options.peer, "/control/start")
    started = time.monotonic()
    end = started + options.minutes * 60
    samples, cycles = [], []
    next_sample = started
    next_popout = started + 60
    out = open(options.samples, "w")
    while time.monotonic() < end:
        if not alive(options.host_pid):
            print("soak: the host exited after %.0f s" % (time.monotonic() - started), file=sys.stderr)
            return 1
        now = time.monotonic()
        if now >= next_popout and now + 30 < end:
            before = sample(options.host_pid, started)
            requested = time.monotonic() - started
            conversation = ["ben", "chloe", "dmitri", "bookclub"][len(cycles) % 4]
            urllib.request.urlopen("%s/control/popout?conversation=%s&close_after_ms=%d"
                                   % (options.peer, conversation, POPOUT_OPEN_MS), timeout=10).read()
            opened = wait_for(lambda: x_windows() > before["windows"], 30)
            during = sample(options.host_pid, started)
            closed = wait_for(lambda: x_windows() <= before["windows"], 40)
            time.sleep(POPOUT_SETTLE_S)
            # Descriptors of the closed page's last shared-memory buffers go a
            # moment later; what is still open after 10 s stays.
            wait_for(lambda: sample(options.host_pid, started)["fds"] <= before["fds"], 10)
            after = sample(options.host_pid, started)
            cycles.append({"before": before, "during": during, "after": after, "requested": requested,
                           "opened_s": opened, "closed_s": closed})
            next_popout += 60
            continue
        if now >= next_sample:
            s = sample(options.host_pid, started)
            samples.append(s)
            out.write(json.dumps({k: v for k, v in s.items() if k != "fd_targets"}) + "\n")
            out.flush()
            next_sample += SAMPLE_S
        time.sleep(0.2)

    # Drain: no more traffic, then count.
    peer(options.peer, "/control/stop")
    time.sleep(5)
    final = sample(options.host_pid, started)
    samples.append(final)
    stats = peer(options.peer, "/control/stats")
    sent = sum(stats["sent"].values())
    counts = chat_log_counts(options.log_root) if os.path.isdir(options.log_root) else {}
    missing = [n for n in range(1, sent + 1) if counts.get(n, 0) == 0]
    doubled = [n for n, c in counts.items() if c > 1]
    time_out_times = []
    with open(options.host_log, errors="replace") as f:
        for line in f:
            if "got no answer in time" in line:
                match = re.match(r"\[(\d+\.\d+)\]", line)
                time_out_times.append(float(match.group(1)) - started if match else -1)
    time_outs = len(time_out_times)

    minutes = (final["t"]) / 60
    print("soak: %.1f min, %d messages (%.1f/s), %d pop-out cycles"
          % (minutes, sent, sent / max(1.0, final["t"]), len(cycles)))
    print("%-44s %10s %10s %8s %12s" % ("", "start", "end", "growth", "slope/min"))
    first = samples[0]
    from_s = min(120, final["t"] / 2)
    for key, label in (("rss", "host RSS (KiB) from minute 2"), ("pss", "host PSS (KiB) from minute 2"),
                       ("anon", "host anonymous (KiB) from minute 2"),
                       ("web_rss", "web processes RSS (KiB) from minute 2"),
                       ("web_pss", "web processes PSS (KiB) from minute 2"),
                       ("web_anon", "web processes anonymous (KiB) from minute 2")):
        percent, slope = growth(samples, key, from_s)
        base = next((s[key] for s in samples if s["t"] >= from_s), first[key])
        if percent is None:
            print("%-44s %10d %10d %8s" % (label, base, final[key], "n/a"))
        else:
            print("%-44s %10d %10d %7.1f%% %+12.0f" % (label, base, final[key], percent, slope))
    print("%-44s %10d %10d" % ("host descriptors", first["fds"], final["fds"]))
    print("%-44s %10d %10d" % ("host threads", first["threads"], final["threads"]))
    print("%-44s %10d %10d" % ("X windows", first["windows"], final["windows"]))
    for i, c in enumerate(cycles):
        shown = "never" if c["opened_s"] is None else "%.1f s" % c["opened_s"]
        print("pop-out cycle %d: window after %s; descriptors %d -> %d (open) -> %d, "
              "X windows %d -> %d (open) -> %d"
              % (i + 1, shown, c["before"]["fds"], c["during"]["fds"], c["after"]["fds"],
                 c["before"]["windows"], c["during"]["windows"], c["after"]["windows"]))
    for i, c in enumerate(cycles):
        extra = list(c["after"]["fd_targets"])
        for target in c["before"]["fd_targets"]:
            if target in extra:
                extra.remove(target)
        if extra:
            print("pop-out cycle %d: descriptors left open: %s" % (i + 1, ", ".join(sorted(extra))))
    if missing:
        print("missing from the chat logs: %s%s" % (", ".join(map(str, missing[:10])),
                                                   " ..." if len(missing) > 10 else ""))
    for t in time_out_times:
        earlier = [c["requested"] for c in cycles if c["requested"] <= t]
        print("bridge time-out logged at +%.1f s%s" % (t, ", %.1f s after a pop-out was requested"
                                                        % (t - earlier[-1]) if earlier else ""))
    held = max(s["held"] for s in samples)
    conversations = len(stats["sent"])
    # Pop-outs give everything back when each cycle's windows are gone and the
    # descriptors end where they began. Single cycles may end one descriptor
    # up for a moment (WebKit drops a page's last shared-memory buffers a little
    # later, and the main page's come and go too), so a cycle is not judged alone.
    windows_kept = [i + 1 for i, c in enumerate(cycles) if c["after"]["windows"] > c["before"]["windows"]]
    fds_kept = bool(cycles) and final["fds"] > cycles[0]["before"]["fds"]
    back = not windows_kept and not fds_kept
    if windows_kept:
        print("pop-out cycles that left a window: %s" % ", ".join(map(str, windows_kept)))
    if fds_kept:
        print("descriptors: %d before the first pop-out, %d at the end"
              % (cycles[0]["before"]["fds"], final["fds"]))
    opened = all(c["opened_s"] is not None for c in cycles)
    # The goal is judged on RSS and anonymous memory: PSS follows other programs.
    for key, label in (("rss", "host RSS growth from minute 2 (goal <= 5 %)"),
                       ("anon", "host anonymous growth from minute 2 (<= 5 %)")):
        percent, _ = growth(samples, key, from_s)
        print("%-44s %s" % (label, "n/a" if percent is None else
                            "%.1f %% %s" % (percent, "ok" if percent <= 5 else "MISSED")))
    print("%-44s %s" % ("pop-outs opened a window and gave back all", "ok" if back and opened else "MISSED"))
    print("%-44s %d %s" % ("bridge time-outs (goal 0)", time_outs, "ok" if time_outs == 0 else "MISSED"))
    print("%-44s %d of %d, %d missing, %d doubled %s"
          % ("messages in the chat logs exactly once", sent - len(missing) - len(doubled), sent,
             len(missing), len(doubled), "ok" if not missing and not doubled else "MISSED"))
    print("%-44s %d (goal <= %d) %s" % ("most notifications held at once", held, conversations,
                                        "ok" if held <= conversations else "MISSED"))
    correct = not missing and not doubled and time_outs == 0 and held <= conversations
    return 0 if correct else 1


if __name__ == "__main__":
    sys.exit(main())
