#!/usr/bin/env python3
"""A small strategy against the simulated front: it subscribes to one
instrument, buys when the last price rises above its moving average and sells
when it falls below, and every few seconds queries its positions and prints a
running account.

    tesmora-simfront --tick-ms 100 &
    python3 strategy.py --seconds 30
"""
import argparse
import collections
import threading
import time

import tesmora

T = tesmora.NotifyType


class Strategy(tesmora.TradeListener, tesmora.MarketListener):
    """Listener of both adapters; every callback runs on the module's one
    callback thread, so the state below needs no lock of its own."""

    def __init__(self, trade, market, instrument, exchange, window):
        self.trade, self.market = trade, market
        self.instrument, self.exchange = instrument, exchange
        self.prices = collections.deque(maxlen=window)
        self.long = 0  # lots held, as the position query last said, plus fills since
        self.pending = False  # an order of ours is still working
        self.opened = threading.Semaphore(0)

    # Market data and the rule.
    def on_tick(self, tick):
        if tick.LastPrice is None or tick.AskPrice[0] is None or tick.BidPrice[0] is None:
            return  # no trade yet, or a side of the book empty
        self.prices.append(tick.LastPrice)
        if self.pending or len(self.prices) < self.prices.maxlen:
            return
        average = sum(self.prices) / len(self.prices)
        if tick.LastPrice > average and self.long == 0:
            self.send(tesmora.DirectionType.Buy, tesmora.OpenCloseType.Open, tick.AskPrice[0])
        elif tick.LastPrice < average and self.long > 0:
            self.send(tesmora.DirectionType.Sell, tesmora.OpenCloseType.CloseToday, tick.BidPrice[0])

    def send(self, direction, offset, price):
        order = tesmora.Order(InstrumentID=self.instrument, ExchangeID=self.exchange, Direction=direction,
                              OpenCloseType=offset, Price=price, Volume=1)
        self.trade.order_action(order)
        self.pending = True
        print("order %s %s %s at %.1f" % (order.OrderRef, direction.name, offset.name, price))

    # Order and trade returns.
    def on_order_update(self, order):
        if order.OrderStatus in (tesmora.OrderStatus.AllTraded, tesmora.OrderStatus.Canceled,
                                 tesmora.OrderStatus.Rejected):
            self.pending = False
            if order.OrderStatus == tesmora.OrderStatus.Rejected:
                print("refused:", order.StatusMsg)

    def on_trade_order_update(self, trade):
        self.long += trade.Volume if trade.Direction == tesmora.DirectionType.Buy else -trade.Volume
        print("filled %s %d at %.1f" % (trade.Direction.name, trade.Volume, trade.Price))

    # Queries.
    def on_query_position(self, positions):
        self.long = sum(p.TodayVolume + p.YesterdayVolume for p in positions
                        if p.InstrumentID == self.instrument and p.Direction == tesmora.DirectionType.Buy)
        print("position: %d long" % self.long)

    def on_query_account(self, account):
        print("account: balance %.2f, available %.2f, margin %.2f, commission %.2f, close profit %.2f" % (
            account.Balance, account.Available, account.CurrMargin, account.Commission, account.CloseProfit))

    def on_notify(self, notify):
        if notify.Type == T.Open and notify.Result == tesmora.NotifyResult.Success:
            self.opened.release()
        elif notify.Result == tesmora.NotifyResult.Failed:
            print("failed:", notify)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--trade-front", default="tcp://127.0.0.1:41205")
    parser.add_argument("--market-front", default="tcp://127.0.0.1:41213")
    parser.add_argument("--broker", default="9999")
    parser.add_argument("--user", default="1001")
    parser.add_argument("--password", default="123456")
    parser.add_argument("--instrument", default="rb2105")
    parser.add_argument("--exchange", default="SHFE")
    parser.add_argument("--window", type=int, default=10, help="ticks in the moving average")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--flow", default="/tmp/", help="base folder of the flow files")
    args = parser.parse_args()

    with tesmora.Trade(args.flow) as trade, tesmora.Market(args.flow) as market:
        strategy = Strategy(trade, market, args.instrument, args.exchange, args.window)
        trade.set_listener(strategy)
        market.set_listener(strategy)
        for adapter, front in ((trade, args.trade_front), (market, args.market_front)):
            adapter.open(tesmora.OpenParams(HostAddress=front, BrokerID=args.broker, UserID=args.user,
                                            Password=args.password))
        if not (strategy.opened.acquire(timeout=10) and strategy.opened.acquire(timeout=10)):
            raise SystemExit("the adapters did not open")
        market.subscribe(tesmora.QueryParams(InstrumentID=args.instrument))
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            trade.query_position()  # paced by the query queue; no sleeping between them
            trade.query_account()
            time.sleep(min(3.0, max(0.0, end - time.monotonic())))
        time.sleep(2)  # the last answers, at the front's pace of one query a second


if __name__ == "__main__":
    main()
