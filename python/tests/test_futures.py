"""Requests that return futures: matched to their answers without a listener."""
import asyncio
import concurrent.futures

import pytest

import tesmora
from conftest import WAIT_SECONDS, open_params

N = tesmora.NotifyType
RB = tesmora.QueryParams(InstrumentID="rb2105")


def test_open_and_queries_complete_with_their_answers(front, flow):
    trade = tesmora.Trade(flow)  # no listener: the futures need none
    opened = trade.open(open_params(front.trade_port))
    assert isinstance(opened, concurrent.futures.Future)
    assert opened.result(WAIT_SECONDS).Type == N.Open
    # Back to back, each future gets its own query's records.
    account, instruments, positions = trade.query_account(), trade.query_instrument(RB), trade.query_position()
    assert account.result(WAIT_SECONDS).Balance > 0
    assert [i.InstrumentID for i in instruments.result(WAIT_SECONDS)] == ["rb2105"]
    assert positions.result(WAIT_SECONDS) == []
    # From asyncio, through asyncio.wrap_future.
    async def query():
        return await asyncio.wrap_future(trade.query_account())
    assert asyncio.run(query()).Balance == account.result().Balance
    trade.close()


def test_a_refusal_at_once_fails_its_own_future_and_an_order_completes_with_its_update(front, flow):
    trade = tesmora.Trade(flow)
    trade.open(open_params(front.trade_port)).result(WAIT_SECONDS)
    resting = tesmora.Order(InstrumentID="rb2105", ExchangeID="SHFE", Direction=tesmora.DirectionType.Buy,
                            Price=1000.0, Volume=1)
    placed = trade.order_action(resting)
    refused = trade.order_action(tesmora.Order(InstrumentID="rb2105", OrderType=1, Volume=1))
    with pytest.raises(tesmora.RequestFailed) as failure:
        refused.result(WAIT_SECONDS)
    assert failure.value.notification.Type == N.OrderAction
    assert failure.value.notification.Errors[0].Code == "ErrOrderType"
    update = placed.result(WAIT_SECONDS)  # its first return: the front has it
    assert (update.OrderRef, update.InstrumentID, update.Price) == (resting.OrderRef, "rb2105", 1000.0)
    assert update.OrderStatus in (tesmora.OrderStatus.Unknown, tesmora.OrderStatus.NoTradeQueueing)
    # A second open is refused at once; the adapter stays open.
    with pytest.raises(tesmora.RequestFailed):
        trade.open(open_params(front.trade_port)).result(WAIT_SECONDS)
    assert trade.is_opened()
    trade.close()


def test_close_fails_what_still_waits(front, flow):
    trade = tesmora.Trade(flow)
    trade.open(open_params(front.trade_port)).result(WAIT_SECONDS)
    # Paced one by one by the query queue: the last ones are still waiting at the close.
    waiting = [trade.query_account() for _ in range(5)]
    trade.close()
    done, pending = concurrent.futures.wait(waiting, WAIT_SECONDS)
    assert not pending, "a future that no answer will reach must not wait for ever"
    failed = [f.exception() for f in done if f.exception() is not None]
    assert failed and all(isinstance(e, tesmora.RequestFailed) for e in failed)
