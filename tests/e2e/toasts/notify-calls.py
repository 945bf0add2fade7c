#!/usr/bin/python3
"""Prints the Notify calls of a dbus-monitor log as JSON lines.

Usage: notify-calls.py MONITOR_LOG
Each line: app, replaces, icon, summary, body, actions (list), hints (name ->
value; image-data as [width, height]) and timeout.
"""
import json
import re
import sys

STRING = re.compile(r'^\s*(?:variant\s+)?string "(.*)"$')
NUMBER = re.compile(r'^\s*(?:variant\s+)?(?:u?int\d+|byte|boolean) (\S+)$')


def scalar(line):
    for pattern in (STRING, NUMBER):
        found = pattern.match(line)
        if found:
            return found.group(1)
    return line.strip()


def blocks(lines):
    block = None
    for line in lines:
        if not line.startswith(" "):
            if block is not None:
                yield block
            block = [] if "member=Notify" in line and line.startswith("method call") else None
        elif block is not None:
            block.append(line.rstrip("\n"))
    if block is not None:
        yield block


def top_level(block):
    """Groups the block's lines by argument: each starts at three spaces."""
    arguments = []
    for line in block:
        if re.match(r"^   \S", line):
            arguments.append([line])
        elif arguments:
            arguments[-1].append(line)
    return arguments


def parse_hints(lines):
    hints = {}
    key = None
    for index, line in enumerate(lines):
        stripped = line.strip()
        if stripped == "dict entry(":
            key = scalar(lines[index + 1])
        elif key and stripped.startswith("variant"):
            if "struct {" in stripped and key == "image-data":
                sizes = [scalar(l) for l in lines[index + 1:index + 3]]
                hints[key] = [int(sizes[0]), int(sizes[1])]
            else:
                hints[key] = scalar(line)
            key = None
    return hints


def parse(block):
    arguments = [group for group in top_level(block) if group[0].strip() != "]"]
    app, replaces, icon, summary, body = (scalar(group[0]) for group in arguments[:5])
    actions = [scalar(line) for line in arguments[5][1:] if STRING.match(line)]
    return {"app": app, "replaces": int(replaces), "icon": icon, "summary": summary,
            "body": body, "actions": actions, "hints": parse_hints(arguments[6]),
            "timeout": int(scalar(arguments[7][0]))}


with open(sys.argv[1], errors="replace") as log:
    for block in blocks(log):
        print(json.dumps(parse(block)))
