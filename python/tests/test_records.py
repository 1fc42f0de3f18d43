"""Records, parameters and enumerations as Python sees them, without a front."""
import copy
import pickle

import pytest

import tesmora


def test_open_params_default_to_query_queue_and_utf8_and_hide_the_password():
    params = tesmora.OpenParams(UserID="1001", Password="secret")
    assert params.IsUTF8 is True
    assert params.Configs["QueryQueue"] == "1"
    params.Configs["QueryQueue"] = "0"  # a change through the mapping sticks
    assert params.Configs["QueryQueue"] == "0"
    assert "secret" not in repr(params) and "UserID='1001'" in repr(params)


@pytest.mark.parametrize("given, expected", [
    ({"CacheFolder": "a"}, {"QueryQueue": "1", "CacheFolder": "a"}),
    ({"QueryQueue": "0"}, {"QueryQueue": "0"}),
    ({}, {"QueryQueue": "1"}),
])
def test_configs_given_are_laid_over_the_defaults(given, expected):
    assert dict(tesmora.OpenParams(Configs=given).Configs) == expected
    assigned = tesmora.OpenParams()
    assigned.Configs = given
    assert dict(assigned.Configs) == expected


def test_adapters_refuse_attributes_they_lack(tmp_path):
    trade = tesmora.Trade(str(tmp_path) + "/")
    with pytest.raises(AttributeError):
        trade.Listener = tesmora.TradeListener()  # the listener is trade.listener
    assert trade.listener is None
    assert repr(trade) == "<tesmora.Trade closed>"


def test_order_members_enums_and_copies():
    order = tesmora.Order(InstrumentID="rb2105", Direction=tesmora.DirectionType.Buy, Price=3500.0, Volume=2)
    assert order.Direction is tesmora.DirectionType.Buy and order.Direction == 0
    order.OpenCloseType = 3  # a number is taken too
    assert order.OpenCloseType is tesmora.OpenCloseType.CloseToday
    assert order.FrontID is None  # not set
    text = repr(order)
    assert text.startswith("Order(") and "InstrumentID='rb2105'" in text and "Price=3500.0" in text
    assert "FrontID" not in text and "Reserved" not in text
    kept = copy.copy(order)
    order.Volume = 5
    assert kept.Volume == 2
    with pytest.raises(AttributeError):
        tesmora.Order(Instrument="rb2105")


def test_depth_lists_and_nested_records():
    tick = tesmora.Tick()
    assert len(tick.BidPrice) == 20 and all(price is None for price in tick.BidPrice)
    tick.BidPrice = [float(level) for level in range(20)]
    assert tick.BidPrice[19] == 19.0
    with pytest.raises(TypeError):
        tick.BidPrice[0] = 1.0  # a copy: the write would be lost, so it raises
    with pytest.raises(ValueError):
        tick.AskVolume = [1, 2]
    instrument = tesmora.Instrument()
    instrument.SpeculationMargin.LongRatioByMoney = 0.1  # nested records change in place
    assert instrument.SpeculationMargin.LongRatioByMoney == 0.1
    assert instrument.OptionsType is None


@pytest.mark.parametrize("value", ["1", 1.0])
def test_enum_members_take_only_ints(value):
    order = tesmora.Order()
    with pytest.raises(TypeError):
        order.Direction = value
    order.Direction = 1
    assert order.Direction is tesmora.DirectionType.Sell


def test_enums_are_python_enums():
    assert tesmora.NotifyType.Open == 5 and tesmora.NotifyType(5) is tesmora.NotifyType.Open
    assert set(tesmora.OrderStatus.__members__) >= {"AllTraded", "Canceled", "Rejected"}


def test_listener_subclass_needs_no_base_init():
    class Mine(tesmora.MarketListener):
        def __init__(self):
            self.ticks = 0

    Mine().on_tick(tesmora.Tick())  # the base's methods do nothing


@pytest.mark.parametrize("record, member, value", [
    (tesmora.Tick(), "LastPrice", 3500.0),  # NaN, the largest or the smallest double
    (tesmora.Tick(), "Volume", 7),
    (tesmora.Order(), "FrontID", 1),  # the smallest integer
    (tesmora.Instrument(), "OptionsType", tesmora.OptionsType.Call),
])
def test_unset_numbers_read_as_none_and_none_unsets_them(record, member, value):
    assert getattr(record, member) is None
    setattr(record, member, value)
    assert getattr(record, member) == value
    setattr(record, member, None)
    assert getattr(record, member) is None
    assert member not in repr(record)


def test_depth_levels_take_none_for_a_level_not_set():
    tick = tesmora.Tick()
    tick.AskPrice = [3501.0, None] + [None] * 18
    assert tick.AskPrice[:3] == (3501.0, None, None)


def test_records_compare_by_value_and_pickle():
    order = tesmora.Order(InstrumentID="rb2105", Direction=tesmora.DirectionType.Sell, Price=3500.0, Volume=2)
    assert order == copy.copy(order) and order != tesmora.Order()
    assert order != "rb2105" and order != tesmora.Tick()
    with pytest.raises(TypeError):
        hash(order)  # mutable
    tick = tesmora.Tick(InstrumentID="rb2105", LastPrice=3500.0)
    tick.BidPrice = [3499.0] + [None] * 19
    params = tesmora.OpenParams(UserID="1001", Password="secret", Configs={"CacheFolder": "x"})
    instrument = tesmora.Instrument(InstrumentID="rb2105")
    instrument.SpeculationMargin.LongRatioByMoney = 0.1
    for record in [order, tick, params, instrument, tesmora.NotifyParams()]:
        restored = pickle.loads(pickle.dumps(record))
        assert type(restored) is type(record) and restored == record
    assert pickle.loads(pickle.dumps(order)).Direction is tesmora.DirectionType.Sell
    assert pickle.loads(pickle.dumps(params)).Configs["QueryQueue"] == "1"
    changed = pickle.loads(pickle.dumps(tick))
    changed.BidPrice = [3498.0] + [None] * 19
    assert changed != tick
