"""The simulated front's day change as a strategy sees it: SIGUSR1 settles the
day, the adapter is cut off, logs in again to the next trading day and finds
its position carried over as yesterday's at the settled balance."""
import signal

import tesmora

N = tesmora.NotifyType


def test_sigusr1_settles_and_the_adapter_follows_into_the_next_day(trade, front):
    rec = trade.recorder
    day = trade.get_open_params().Configs["TradingDay"]
    # At the upper limit the buy fills at the best offer.
    order = tesmora.Order(InstrumentID="rb2105", ExchangeID="SHFE", Direction=tesmora.DirectionType.Buy,
                          Price=3745.0, Volume=1)
    trade.order_action(order)
    assert rec.wait_for(lambda r: [u for u in r.of("on_order_update")
                                   if u.OrderRef == order.OrderRef and u.OrderStatus == tesmora.OrderStatus.AllTraded])

    front.process.send_signal(signal.SIGUSR1)
    assert rec.wait_notified(N.Disconnect)
    rec.clear()
    assert rec.wait_notified(N.Open)
    assert trade.get_open_params().Configs["TradingDay"] > day

    trade.query_position()
    trade.query_account()
    assert rec.wait_for(lambda r: r.of("on_query_position") and r.of("on_query_account"))
    (position,) = [p for p in rec.of("on_query_position")[-1] if p.InstrumentID == "rb2105"]
    assert (position.YesterdayVolume, position.TodayVolume, position.InitialYesterdayVolume) == (1, 0, 1)
    account = rec.of("on_query_account")[-1]
    # Settled: the fill's fee and its mark to the settlement price are in the balance brought forward.
    assert account.PreBalance != 1000000.0
    assert account.Commission == 0
    assert front.process.poll() is None, "the front carries on into the new day"
