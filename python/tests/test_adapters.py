"""The adapters from Python against the simulated front."""
import gc
import threading
import weakref

import tesmora
from conftest import Recorder, open_params

N = tesmora.NotifyType
RB = tesmora.QueryParams(InstrumentID="rb2105")


def first_tick(market):
    market.subscribe(RB)
    assert market.recorder.wait_for(lambda rec: rec.of("on_tick"))
    return market.recorder.of("on_tick")[0]


def updates_of(recorder, order, status):
    return [u for u in recorder.of("on_order_update") if u.OrderRef == order.OrderRef and u.OrderStatus == status]


def test_open_writes_the_login_entries(trade):
    assert trade.is_opened()
    configs = trade.get_open_params().Configs
    assert len(configs["TradingDay"]) == 8
    assert isinstance(configs["UserName"], str) and configs["UserName"]
    assert configs["QueryQueue"] == "1"
    # Callbacks run on one thread of the module's, never the caller's.
    assert trade.recorder.threads and threading.get_ident() not in trade.recorder.threads


def test_subscribed_instrument_ticks(market):
    tick = first_tick(market)
    subscribed = market.recorder.of("on_subscribed")
    assert [p.InstrumentID for p in subscribed] == ["rb2105"]
    assert tick.InstrumentID == "rb2105"
    assert len(tick.BidPrice) == len(tick.AskVolume) == 20
    assert tick.BidPrice[0] < tick.AskPrice[0]
    assert repr(tick).startswith("Tick(InstrumentID='rb2105'")
    market.unsubscribe(RB)
    assert market.recorder.wait_for(lambda rec: rec.of("on_unsubscribed"))


def test_filled_order_and_every_query(trade, market):
    tick = first_tick(market)
    order = tesmora.Order(InstrumentID="rb2105", ExchangeID="SHFE", Direction=tesmora.DirectionType.Buy,
                          Price=tick.AskPrice[0], Volume=1)
    trade.order_action(order)
    assert order.OrderRef, "the insertion writes its reference into the order"
    rec = trade.recorder
    assert rec.wait_for(lambda r: updates_of(r, order, tesmora.OrderStatus.AllTraded))
    assert rec.wait_for(lambda r: r.of("on_trade_order_update"))
    fill = rec.of("on_trade_order_update")[0]
    assert (fill.InstrumentID, fill.Volume, fill.Direction) == ("rb2105", 1, tesmora.DirectionType.Buy)

    # Back to back: the query queue paces them, nothing is refused.
    trade.query_order()
    trade.query_trade()
    trade.query_instrument(RB)
    trade.query_position()
    trade.query_account()
    queries = [N.QueryOrder, N.QueryTrade, N.QueryInstrument, N.QueryPosition, N.QueryAccount]
    results = ["on_query_order", "on_query_trade", "on_query_instrument", "on_query_position", "on_query_account"]
    # Each outcome is notified just before its result arrives.
    assert rec.wait_for(lambda r: all(r.notified(q) for q in queries) and all(r.of(name) for name in results))
    # Instrument status comes as notifications too, with the instrument and its status as the entry.
    failed = [n for n in rec.of("on_notify") if n.Result == tesmora.NotifyResult.Failed]
    assert failed and all(n.Type == N.InstrumentStatus for n in failed)

    orders = rec.of("on_query_order")[-1]
    assert order.OrderRef in [o.OrderRef for o in orders]
    assert [t.TradeID for t in rec.of("on_query_trade")[-1]] == [fill.TradeID]
    (instrument,) = rec.of("on_query_instrument")[-1]
    assert instrument.InstrumentID == "rb2105" and isinstance(instrument.InstrumentName, str)
    assert instrument.SpeculationMargin.LongRatioByMoney > 0
    longs = [p for p in rec.of("on_query_position")[-1]
             if p.InstrumentID == "rb2105" and p.Direction == tesmora.DirectionType.Buy]
    assert sum(p.TodayVolume for p in longs) == 1
    account = rec.of("on_query_account")[-1]
    assert account.Commission > 0 and account.CurrMargin > 0 and 0 < account.Available < account.Balance


def test_query_queue_can_be_turned_off(front, flow):
    trade = tesmora.Trade(flow)
    rec = Recorder()
    trade.set_listener(rec)
    params = open_params(front.trade_port)
    params.Configs["QueryQueue"] = "0"
    trade.open(params)
    assert rec.wait_notified(N.Open)
    trade.query_account()
    trade.query_account()
    assert rec.wait_notified(N.QueryAccount, tesmora.NotifyResult.Failed)
    refused = rec.notified(N.QueryAccount, tesmora.NotifyResult.Failed)[0]
    assert [e.Code for e in refused.Errors] == ["ErrTooManyRequests"]
    trade.close()


def test_refused_order_message_is_one_str_whatever_is_utf8_even_after_a_refused_open(front, flow):
    messages = []
    for utf8 in (True, False):
        trade = tesmora.Trade(flow)
        rec = Recorder()
        trade.set_listener(rec)
        trade.open(open_params(front.trade_port, IsUTF8=utf8))
        assert rec.wait_notified(N.Open)
        trade.open(open_params(front.trade_port, IsUTF8=not utf8))  # refused: the adapter is open
        assert rec.wait_notified(N.Open, tesmora.NotifyResult.Failed)
        refused = rec.notified(N.Open, tesmora.NotifyResult.Failed)[0]
        assert [e.Code for e in refused.Errors] == ["ErrAlreadyOpened"]
        order = tesmora.Order(InstrumentID="zz9999", ExchangeID="SHFE", Price=100.0, Volume=1)
        trade.order_action(order)
        assert rec.wait_for(lambda r: updates_of(r, order, tesmora.OrderStatus.Rejected))
        messages.append(updates_of(rec, order, tesmora.OrderStatus.Rejected)[0].StatusMsg)
        trade.close()
        assert rec.wait_notified(N.Close)
    assert messages[0] == messages[1]
    assert not messages[0].isascii() and "\ufffd" not in messages[0]


def test_ticks_resume_after_the_front_restarts(front, market):
    first_tick(market)
    front.stop()
    assert market.recorder.wait_notified(N.Disconnect)
    assert not market.is_opened()
    market.recorder.clear()
    front.start()
    assert market.recorder.wait_notified(N.Open)
    assert market.recorder.wait_for(lambda rec: rec.of("on_tick"))
    assert market.recorder.of("on_tick")[-1].InstrumentID == "rb2105"


class ClosesInside(Recorder):
    """Closes its adapter from inside a callback, and drops a second one there."""

    def __init__(self):
        super().__init__()
        self.market = None
        self.spare = None
        self.closed_inside = threading.Event()

    def on_tick(self, tick):
        super().on_tick(tick)
        if self.market is not None:
            self.market.close()
            self.market = None
            self.spare = None  # its last reference: destroyed on this thread
            self.closed_inside.set()


def test_close_and_destruction_from_inside_a_callback(front, flow, trade):
    listener = ClosesInside()
    market = tesmora.Market(flow)
    spare = tesmora.Market(flow)
    listener.market, listener.spare = market, spare
    del spare
    market.set_listener(listener)
    market.open(open_params(front.market_port))
    assert listener.wait_notified(N.Open)
    market.subscribe(RB)
    assert listener.closed_inside.wait(20)
    assert listener.wait_notified(N.Close)
    assert not market.is_opened()
    # The callback thread goes on serving the other adapters.
    trade.query_account()
    assert trade.recorder.wait_for(lambda rec: rec.of("on_query_account"))


def test_exception_in_a_callback_is_printed_and_later_callbacks_run(market, monkeypatch):
    printed = []
    monkeypatch.setattr("sys.unraisablehook", printed.append)

    class Raises(Recorder):
        def on_tick(self, tick):
            super().on_tick(tick)
            if len(self.of("on_tick")) == 1:
                raise ValueError("strategy fault")

    listener = Raises()
    market.set_listener(listener)
    market.subscribe(RB)
    assert listener.wait_for(lambda rec: len(rec.of("on_tick")) >= 3)
    assert len(printed) == 1
    assert isinstance(printed[0].exc_value, ValueError)
    assert "on_tick" in repr(printed[0].object)


def test_a_listener_holding_its_adapter_is_collected_with_it(front, flow):
    trade = tesmora.Trade(flow)
    listener = Recorder()
    listener.trade = trade  # the cycle a strategy object makes
    trade.set_listener(listener)
    trade.open(open_params(front.trade_port))
    assert listener.wait_notified(N.Open)
    adapter_gone, listener_gone = weakref.ref(trade), weakref.ref(listener)
    del trade, listener
    gc.collect()
    assert adapter_gone() is None and listener_gone() is None


def test_subscribe_by_id_or_list_and_a_repr_that_says_where(front, market):
    market.subscribe("rb2105")
    assert market.recorder.wait_for(lambda rec: rec.of("on_tick"))
    market.subscribe(["cu2106", "IF2106"])
    assert market.recorder.wait_for(
        lambda rec: {p.InstrumentID for p in rec.of("on_subscribed")} >= {"rb2105", "cu2106", "IF2106"})
    market.unsubscribe(["cu2106"])
    assert market.recorder.wait_for(lambda rec: [p.InstrumentID for p in rec.of("on_unsubscribed")] == ["cu2106"])
    assert repr(market) == "<tesmora.Market open front=tcp://127.0.0.1:%d user=1001>" % front.market_port
