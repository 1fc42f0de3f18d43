"""What the Python suite shares: the simulated front as a program of its own,
adapter parameters for it, and a listener that records every callback."""
import os
import re
import subprocess
import threading
import time

import pytest

# Short stand-in timings; the stand-in CTP API reads them when an adapter
# creates it.
os.environ.setdefault("TESMORA_CTP_RECONNECT_MS", "200")
os.environ.setdefault("TESMORA_CTP_QUERY_INTERVAL_MS", "200")

import tesmora  # noqa: E402

SIMFRONT = os.environ.get("TESMORA_SIMFRONT", "tesmora-simfront")
WAIT_SECONDS = 20.0


class Front:
    """tesmora-simfront on loopback; restarts on the ports it first took."""

    def __init__(self, folder, *options):
        self.folder = folder
        self.options = list(options) or ["--tick-ms", "50", "--seed", "7"]
        self.trade_port = 0
        self.market_port = 0
        self.process = None
        self.starts = 0
        self.start()

    def start(self):
        self.starts += 1
        log_path = os.path.join(self.folder, "front%d.log" % self.starts)
        with open(log_path, "w") as log:
            self.process = subprocess.Popen(
                [SIMFRONT, "--trade-port", str(self.trade_port), "--market-port", str(self.market_port)]
                + self.options,
                stdout=log, stderr=subprocess.STDOUT)
        text = ""
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            with open(log_path) as log:
                text = log.read()
            started = re.search(r"trade port [^ ]*:(\d+), market port [^ ]*:(\d+),", text)
            if started:
                self.trade_port, self.market_port = int(started[1]), int(started[2])
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("the simulated front did not start:\n" + text)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(WAIT_SECONDS)


@pytest.fixture
def front(tmp_path):
    running = Front(str(tmp_path))
    yield running
    running.stop()


def open_params(port, **members):
    """The front's default account, the flow files in a folder per port."""
    params = tesmora.OpenParams(HostAddress="tcp://127.0.0.1:%d" % port, BrokerID="9999", UserID="1001",
                                Password="123456", **members)
    params.Configs["CacheFolder"] = "front%d" % port
    return params


CALLBACKS = ["on_notify", "on_order_update", "on_trade_order_update", "on_query_order", "on_query_trade",
             "on_query_instrument", "on_query_position", "on_query_account", "on_tick", "on_subscribed",
             "on_unsubscribed"]


class Recorder(tesmora.TradeListener, tesmora.MarketListener):
    """Keeps every callback as (name, argument) and lets a test wait for one."""

    def __init__(self):
        self.events = []
        self.threads = set()
        self.changed = threading.Condition()

    def record(self, name, argument):
        with self.changed:
            self.events.append((name, argument))
            self.threads.add(threading.get_ident())
            self.changed.notify_all()

    def of(self, name):
        with self.changed:
            return [argument for kind, argument in self.events if kind == name]

    def wait_for(self, predicate, timeout=WAIT_SECONDS):
        with self.changed:
            return self.changed.wait_for(lambda: predicate(self), timeout)

    def notified(self, notify_type, result=tesmora.NotifyResult.Success):
        return [n for n in self.of("on_notify") if n.Type == notify_type and n.Result == result]

    def wait_notified(self, notify_type, result=tesmora.NotifyResult.Success):
        return self.wait_for(lambda rec: rec.notified(notify_type, result))

    def clear(self):
        with self.changed:
            self.events.clear()


def _recording(name):
    return lambda self, argument: self.record(name, argument)


for _name in CALLBACKS:
    setattr(Recorder, _name, _recording(_name))


@pytest.fixture
def flow(tmp_path):
    """Base folder of the adapters' flow files."""
    return str(tmp_path) + "/"


class RecordedTrade(tesmora.Trade):
    """A subclass has an instance dictionary, which the adapter classes do not:
    the fixtures keep the recorder on it."""


class RecordedMarket(tesmora.Market):
    """See RecordedTrade."""


def opened(adapter, port):
    """The adapter opened on the front's port, its Recorder as adapter.recorder."""
    adapter.recorder = Recorder()
    adapter.set_listener(adapter.recorder)
    adapter.open(open_params(port))
    assert adapter.recorder.wait_notified(tesmora.NotifyType.Open)
    return adapter


@pytest.fixture
def trade(front, flow):
    adapter = opened(RecordedTrade(flow), front.trade_port)
    yield adapter
    adapter.close()


@pytest.fixture
def market(front, flow):
    adapter = opened(RecordedMarket(flow), front.market_port)
    yield adapter
    adapter.close()
