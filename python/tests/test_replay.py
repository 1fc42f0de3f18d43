"""Recorded ticks, as the NATS reader prints them, replayed by the simulated
front: a subscriber gets exactly those ticks."""
import json
import os
import subprocess
import sys

import tesmora
from conftest import Front, Recorder, open_params

CONVERTER = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "ticks-to-csv.py")


def recorded_tick(update_time, last, bid, ask):
    levels = [None] * 20
    return "tesmora.tick.rb2105 " + json.dumps({
        "InstrumentID": "rb2105", "ExchangeID": "SHFE", "UpdateTime": update_time, "LastPrice": last,
        "Volume": 7, "LastVolume": 2, "Status": 14,
        "BidPrice": [bid] + levels[1:], "BidVolume": [3] + levels[1:],
        "AskPrice": [ask] + levels[1:], "AskVolume": [4] + levels[1:]})


def test_nats_tail_output_replays_tick_for_tick(tmp_path, flow):
    lines = [recorded_tick("09:30:00.25", 3500.0, 3499.0, 3501.0),
             'tesmora.order.1001 {"OrderRef":"1"}',
             recorded_tick("09:30:00.50", 3502.0, 3501.0, 3503.0)]
    (tmp_path / "tail.txt").write_text("\n".join(lines) + "\n")
    csv = subprocess.run([sys.executable, CONVERTER, str(tmp_path / "tail.txt")], capture_output=True, text=True,
                         check=True).stdout
    (tmp_path / "ticks.csv").write_text(csv)

    front = Front(str(tmp_path), "--tick-ms", "10", "--replay", str(tmp_path / "ticks.csv"))
    try:
        market = tesmora.Market(flow)
        rec = Recorder()
        market.set_listener(rec)
        market.open(open_params(front.market_port))
        assert rec.wait_notified(tesmora.NotifyType.Open)
        # The replay waits for its first subscriber; before it, the snapshot holds no price.
        market.subscribe(tesmora.QueryParams(InstrumentID="rb2105"))
        assert rec.wait_for(lambda r: len(r.of("on_tick")) >= 3)
        snapshot, *replayed = rec.of("on_tick")
        assert snapshot.LastPrice is None  # the front sends the largest double for no price
        assert [(t.UpdateTime, t.LastPrice, t.BidPrice[0], t.AskPrice[0], t.AskVolume[0]) for t in replayed] == [
            ("09:30:00.25", 3500.0, 3499.0, 3501.0, 4), ("09:30:00.50", 3502.0, 3501.0, 3503.0, 4)]
        market.close()
    finally:
        front.stop()
