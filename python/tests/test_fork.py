"""A program that forks (multiprocessing does) keeps its session: the child
leaves the inherited adapters alone and opens adapters of its own."""
import os
import subprocess
import sys

import pytest

PROGRAM = r"""
import os, sys, threading
import tesmora

trade_port, market_port, flow = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

class Listener(tesmora.TradeListener, tesmora.MarketListener):
    def __init__(self):
        self.opened = threading.Semaphore(0)
        self.changed = threading.Condition()
        self.ticks = 0
        self.ends = []

    def on_notify(self, notify):
        if notify.Type == tesmora.NotifyType.Open and notify.Result == tesmora.NotifyResult.Success:
            self.opened.release()
        if notify.Type in (tesmora.NotifyType.Logout, tesmora.NotifyType.Disconnect, tesmora.NotifyType.Close):
            self.ends.append(notify.Type.name)

    def on_tick(self, tick):
        with self.changed:
            self.ticks += 1
            self.changed.notify_all()

    def wait_ticks(self, count):
        with self.changed:
            return self.changed.wait_for(lambda: self.ticks >= count, 20)

def params(port, cache):
    return tesmora.OpenParams(HostAddress="tcp://127.0.0.1:%d" % port, BrokerID="9999", UserID="1001",
                              Password="123456", Configs={"CacheFolder": cache})

listener = Listener()
market = tesmora.Market(flow)
market.set_listener(listener)
market.open(params(market_port, "parent"))
assert listener.opened.acquire(timeout=20)
market.subscribe(tesmora.QueryParams(InstrumentID="rb2105"))
assert listener.wait_ticks(1)

child = os.fork()
if child == 0:
    try:
        market.subscribe(tesmora.QueryParams(InstrumentID="cu2106"))
        print("child: the inherited adapter took a call", flush=True)
    except RuntimeError as refused:
        print("child: refused:", refused, flush=True)
    mine = Listener()
    own = tesmora.Trade(flow)
    own.set_listener(mine)
    own.open(params(trade_port, "child"))
    print("child: its own adapter opened" if mine.opened.acquire(timeout=20) else "child: no callback", flush=True)
    own.close()
    sys.exit(0)  # a normal end: the exit hook runs in the child too

_, status = os.waitpid(child, 0)
print("parent: the child exited with", os.waitstatus_to_exitcode(status), flush=True)
seen = listener.ticks
print("parent: ticks go on" if listener.wait_ticks(seen + 5) else "parent: no ticks", flush=True)
print("parent: ended", listener.ends, flush=True)
"""


@pytest.mark.skipif("libtsan" in os.environ.get("LD_PRELOAD", ""),
                    reason="ThreadSanitizer does not support threads started after a fork of a process with "
                    "threads: glibc gives them the ids of the parent's, which it still counts")
def test_a_forked_child_leaves_the_parents_session_alone(front, flow):
    env = os.environ.copy()
    if "ASAN_OPTIONS" in env:
        # The child inherits heap blocks that only the stacks of its parent's
        # threads held; those threads do not exist in it, and LeakSanitizer
        # would report the blocks as the child's leaks. The rest of
        # AddressSanitizer watches on.
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
    done = subprocess.run([sys.executable, "-c", PROGRAM, str(front.trade_port), str(front.market_port), flow],
                          capture_output=True, text=True, timeout=90, env=env)
    out = done.stdout + done.stderr
    assert done.returncode == 0, out
    assert "child: refused: this adapter belongs to process" in done.stdout, out
    assert "child: its own adapter opened" in done.stdout, out
    assert "parent: the child exited with 0" in done.stdout, out
    assert "parent: ticks go on" in done.stdout, out
    assert "parent: ended []" in done.stdout, out
