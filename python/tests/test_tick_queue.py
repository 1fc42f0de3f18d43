"""A listener slower than the ticks: the module's queue of them stays within
its bound, each instrument keeps its newest tick, and nothing but ticks is ever
dropped or merged."""
import os
import subprocess
import threading
import time

import tesmora
from conftest import WAIT_SECONDS, open_params

BURST_FRONT = os.environ.get("TESMORA_TICK_BURST_FRONT", "tick_burst_front")
INSTRUMENTS = 10
TICKS = 50_000
BOUND = 2_000
ORDERS = 20


class SlowListener(tesmora.MarketListener):
    def __init__(self):
        self.seen = {}  # instrument -> [(LastPrice, Volume, LastVolume)]
        self.count = 0
        self.done = threading.Event()

    def on_tick(self, tick):
        time.sleep(0.001)
        self.seen.setdefault(tick.InstrumentID, []).append((tick.LastPrice, tick.Volume, tick.LastVolume))
        self.count += 1
        finals = [ticks[-1][1] for ticks in self.seen.values()]
        if len(finals) == INSTRUMENTS and all(volume == TICKS // INSTRUMENTS for volume in finals):
            self.done.set()


def test_a_slow_listener_gets_each_instruments_last_tick_and_every_order_return(trade, flow):
    burst = subprocess.Popen([BURST_FRONT, str(INSTRUMENTS), str(TICKS)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
    try:
        port = int(burst.stdout.readline().split()[1])
        market = tesmora.Market(flow, tick_queue=BOUND)
        listener = SlowListener()
        market.set_listener(listener)
        market.open(open_params(port)).result(WAIT_SECONDS)
        market.subscribe(["burst%02d" % i for i in range(INSTRUMENTS)])
        # Orders go in while the ticks flood the callback queue they share;
        # inside the day's price limits and below the market, they rest.
        placed = [tesmora.Order(InstrumentID="rb2105", ExchangeID="SHFE", Direction=tesmora.DirectionType.Buy,
                                Price=3300.0, Volume=1) for _ in range(ORDERS)]
        futures = [trade.order_action(order) for order in placed]
        assert burst.stdout.readline().strip() == "sent %d" % TICKS

        assert listener.done.wait(120), "an instrument's last tick never reached the listener"
        for future in futures:
            future.result(WAIT_SECONDS)
        rec = trade.recorder
        assert rec.wait_for(lambda r: {o.OrderRef for o in r.of("on_order_update")
                                       if o.OrderStatus == tesmora.OrderStatus.NoTradeQueueing}
                            >= {order.OrderRef for order in placed})

        assert market.waiting_ticks_peak <= BOUND
        assert market.conflated_ticks == TICKS - listener.count > 0
        for index in range(INSTRUMENTS):
            ticks = listener.seen["burst%02d" % index]
            # The last tick of each instrument is the front's last for it.
            assert ticks[-1][0] == TICKS - INSTRUMENTS + index
            # LastVolume sums what a tick replaced: the instrument's volume
            # since its first tick (whose LastVolume is 0) is all accounted for.
            assert sum(last_volume for _, _, last_volume in ticks) == TICKS // INSTRUMENTS - 1
            assert [volume for _, volume, _ in ticks] == sorted(volume for _, volume, _ in ticks)
        market.close()
    finally:
        burst.stdin.close()
        burst.wait(WAIT_SECONDS)
