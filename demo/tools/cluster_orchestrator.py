#!/usr/bin/env python3
"""Reports which cluster nodes are reachable.

    python3 tools/cluster_orchestrator.py status

The nodes are listed in cluster_nodes.conf beside this script (the file
explains its own format), or in the file named by the environment variable
JEX_NODES_FILE. Every node is probed at the same time with a TCP connect
that gives up after a short time, so the command ends within about a
second however many nodes are down.

Output, one line per node after a header:

    NODE     ADDRESS          STATE
    node-1   127.0.0.1:47101  ONLINE   (0.2 ms)
    node-2   127.0.0.1:47102  OFFLINE  (connection refused)

then a summary line. The word ONLINE appears on the line of each reachable
node and on no other line, which is what the studio's dashboard counts.
Exit codes: 0 after a report, 1 when the nodes file is missing or
malformed (the reason goes to standard error), 2 on a usage error.
"""

import argparse
import os
import re
import socket
import sys
import threading
import time

NODES_FILE_VARIABLE = "JEX_NODES_FILE"
DEFAULT_NODES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cluster_nodes.conf")

ONLINE = "ONLINE"
OFFLINE = "OFFLINE"

# One connect may take this long; the whole probe round ends by the deadline
# even when name lookups hang, since those cannot be given a timeout.
CONNECT_TIMEOUT_SECONDS = 0.6
PROBE_DEADLINE_SECONDS = 0.8

NAME_PATTERN = re.compile(r"[A-Za-z0-9._-]+")
HOST_PATTERN = re.compile(r"[A-Za-z0-9._-]+|\[[0-9A-Fa-f:.%A-Za-z]+\]")


class NodesFileError(Exception):
    pass


class Node:
    __slots__ = ("name", "host", "port", "state", "detail")

    def __init__(self, name, host, port):
        self.name = name
        self.host = host
        self.port = port
        self.state = OFFLINE
        self.detail = "no answer in time"

    @property
    def address(self):
        host = f"[{self.host}]" if ":" in self.host else self.host
        return f"{host}:{self.port}"


def parse_node_line(text, where):
    fields = text.split()
    if len(fields) != 2:
        raise NodesFileError(f"{where}: expected 'NAME HOST:PORT', found '{text}'")
    name, address = fields
    if not NAME_PATTERN.fullmatch(name):
        raise NodesFileError(
            f"{where}: node name '{name}' may hold only letters, digits, '.', '_' and '-'"
        )
    host, colon, port_text = address.rpartition(":")
    if not colon or not HOST_PATTERN.fullmatch(host):
        raise NodesFileError(f"{where}: address '{address}' is not HOST:PORT")
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        raise NodesFileError(f"{where}: port '{port_text}' is not a number from 1 to 65535")
    if "online" in text.lower():
        raise NodesFileError(f"{where}: names and hosts may not contain the word 'online'")
    return Node(name, host.strip("[]"), int(port_text))


def read_nodes(path):
    """The nodes listed in the file at `path`, in file order."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        raise NodesFileError(
            f"nodes file not found: {path} "
            f"(create it, or set {NODES_FILE_VARIABLE} to another file)"
        ) from None
    except (OSError, UnicodeDecodeError) as err:
        raise NodesFileError(f"cannot read nodes file {path}: {err}") from None

    nodes, seen = [], set()
    for number, line in enumerate(lines, start=1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        node = parse_node_line(text, f"{path}:{number}")
        if node.name in seen:
            raise NodesFileError(f"{path}:{number}: node '{node.name}' is listed twice")
        seen.add(node.name)
        nodes.append(node)
    if not nodes:
        raise NodesFileError(f"nodes file {path} lists no nodes")
    return nodes


def probe(node):
    """Tries one TCP connection to the node and records what happened."""
    started = time.monotonic()
    try:
        with socket.create_connection((node.host, node.port), timeout=CONNECT_TIMEOUT_SECONDS):
            pass
    except socket.timeout:
        node.detail = "timed out"
    except ConnectionRefusedError:
        node.detail = "connection refused"
    except socket.gaierror:
        node.detail = "unknown host"
    except OSError as err:
        node.detail = (err.strerror or "unreachable").lower()
    else:
        node.detail = f"{(time.monotonic() - started) * 1000:.1f} ms"
        node.state = ONLINE


def probe_all(nodes):
    """Probes every node concurrently and returns by the deadline.

    Probes still running then are left behind in daemon threads and their
    nodes reported offline; they end with the process.
    """
    threads = [threading.Thread(target=probe, args=(node,), daemon=True) for node in nodes]
    for thread in threads:
        thread.start()
    deadline = time.monotonic() + PROBE_DEADLINE_SECONDS
    for thread in threads:
        thread.join(max(0.0, deadline - time.monotonic()))
    finished = [not thread.is_alive() for thread in threads]
    return [
        (node.state, node.detail) if done else (OFFLINE, "no answer in time")
        for node, done in zip(nodes, finished)
    ]


def status(nodes_path):
    try:
        nodes = read_nodes(nodes_path)
    except NodesFileError as err:
        print(f"cluster_orchestrator: {err}", file=sys.stderr)
        return 1

    results = probe_all(nodes)
    name_width = max(len("NODE"), *(len(n.name) for n in nodes))
    address_width = max(len("ADDRESS"), *(len(n.address) for n in nodes))
    lines = [f"{'NODE':<{name_width}}  {'ADDRESS':<{address_width}}  STATE"]
    for node, (state, detail) in zip(nodes, results):
        lines.append(
            f"{node.name:<{name_width}}  {node.address:<{address_width}}  {state:<7}  ({detail})"
        )
    reachable = sum(state == ONLINE for state, _ in results)
    lines.append(f"{reachable} of {len(nodes)} nodes reachable")
    print("\n".join(lines), flush=True)
    return 0


def main(argv):
    parser = argparse.ArgumentParser(
        prog="cluster_orchestrator.py",
        description="Reports which cluster nodes answer a TCP connect.",
    )
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    commands.required = True
    commands.add_parser("status", help="probe every node and print one line per node")
    parser.parse_args(argv)  # exits with 2 on usage errors
    return status(os.environ.get(NODES_FILE_VARIABLE) or DEFAULT_NODES_FILE)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
