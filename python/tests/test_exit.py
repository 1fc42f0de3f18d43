"""The interpreter exits with adapters still open, even while a callback runs
or a listener asks again for what failed."""
import os
import subprocess
import sys

import pytest

PROGRAM = r"""
import sys, threading, time
import tesmora

front_trade, front_market, flow, slow = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4] == "slow"
ticking = threading.Event()
opened = threading.Semaphore(0)

class Listener(tesmora.TradeListener, tesmora.MarketListener):
    def on_notify(self, notify):
        if notify.Type == tesmora.NotifyType.Open:
            opened.release()

    def on_tick(self, tick):
        ticking.set()
        if slow:
            time.sleep(0.5)  # the interpreter starts to exit while this runs

def params(port):
    return tesmora.OpenParams(HostAddress="tcp://127.0.0.1:%d" % port, BrokerID="9999", UserID="1001",
                              Password="123456", Configs={"CacheFolder": "exit%d" % port})

listener = Listener()
trade, market = tesmora.Trade(flow), tesmora.Market(flow)
trade.set_listener(listener)
market.set_listener(listener)
trade.open(params(front_trade))
market.open(params(front_market))
assert opened.acquire(timeout=20) and opened.acquire(timeout=20)
market.subscribe(tesmora.QueryParams(InstrumentID="rb2105"))
assert ticking.wait(20)
print("leaving with both adapters open", flush=True)
"""


@pytest.mark.parametrize("callback", ["quick", "slow"])
def test_interpreter_exits_with_adapters_open(front, flow, callback):
    done = subprocess.run([sys.executable, "-c", PROGRAM, str(front.trade_port), str(front.market_port), flow,
                           callback], capture_output=True, text=True, timeout=60, env=os.environ.copy())
    assert "leaving with both adapters open" in done.stdout, done.stdout + done.stderr
    assert done.returncode == 0, done.stdout + done.stderr


RETRYING = r"""
import sys, threading
import tesmora

port, flow = int(sys.argv[1]), sys.argv[2]
opened = threading.Event()

class Retrying(tesmora.TradeListener):
    # Asks for the account whenever something closes or fails, as a strategy
    # that retries would: at exit each answer would feed the next.
    def __init__(self, trade):
        self.trade = trade

    def on_notify(self, notify):
        if notify.Type == tesmora.NotifyType.Open:
            opened.set()
        elif notify.Type == tesmora.NotifyType.Close or notify.Result == tesmora.NotifyResult.Failed:
            try:
                self.trade.query_account()
            except RuntimeError as refused:
                print("refused:", refused, flush=True)

trade = tesmora.Trade(flow)
trade.set_listener(Retrying(trade))
trade.open(tesmora.OpenParams(HostAddress="tcp://127.0.0.1:%d" % port, BrokerID="9999", UserID="1001",
                              Password="123456", Configs={"CacheFolder": "retrying"}))
assert opened.wait(20)
for _ in range(4):
    trade.query_account()
print("leaving with queries under way", flush=True)
"""


def test_exit_ends_while_a_listener_retries_what_failed(front, flow):
    done = subprocess.run([sys.executable, "-c", RETRYING, str(front.trade_port), flow], capture_output=True,
                          text=True, timeout=60, env=os.environ.copy())
    assert "leaving with queries under way" in done.stdout, done.stdout + done.stderr
    assert "refused: ErrNotOpened: the interpreter is exiting" in done.stdout, done.stdout + done.stderr
    assert done.returncode == 0, done.stdout + done.stderr
