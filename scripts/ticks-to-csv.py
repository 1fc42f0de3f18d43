#!/usr/bin/env python3
"""Turns recorded ticks, as tesmora-nats-tail prints them ('<subject> <tick
JSON>' lines), into the CSV file that tesmora-simfront --replay reads.

    tesmora-nats-tail --stream TICKS --since all 'tesmora.tick.>' > ticks.txt
    scripts/ticks-to-csv.py ticks.txt > ticks.csv      (or from standard input)
    tesmora-simfront --replay ticks.csv --tick-ms 10

Lines of other subjects are skipped; unset values become empty cells. The
subject ends where the JSON begins: tesmora-nats-tail shows the instrument ID
in it as it is, spaces included. A gateway run with --nats-prefix names its
prefix here too (--prefix).
"""
import argparse
import csv
import json
import sys

# The members of a tick the simulated front's depth record carries.
SCALARS = ["InstrumentID", "UpdateTime", "ExchangeID", "ExchangeInstID", "TradingDay", "ActionDay",
           "PreClosePrice", "PreSettlementPrice", "PreOpenInterest", "UpperLimitPrice", "LowerLimitPrice",
           "PreDelta", "CurrDelta", "LastPrice", "AveragePrice", "OpenPrice", "HighestPrice", "LowestPrice",
           "Turnover", "Volume", "OpenInterest", "ClosePrice", "SettlementPrice"]
DEPTH = ["BidPrice", "BidVolume", "AskPrice", "AskVolume"]
LEVELS = 5


def cell(value):
    return "" if value is None else value


def level(tick, name, index):
    values = tick.get(name) or []
    return cell(values[index]) if index < len(values) else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("ticks", nargs="?", help="the recorded lines; default: standard input")
    parser.add_argument("--prefix", default="tesmora", help="the gateway's --nats-prefix (default: tesmora)")
    arguments = parser.parse_args()
    source = open(arguments.ticks, encoding="utf-8") if arguments.ticks else sys.stdin
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(SCALARS + ["%s%d" % (name, level + 1) for name in DEPTH for level in range(LEVELS)])
    for number, line in enumerate(source, 1):
        subject, _, payload = line.strip().partition(" {")
        if not subject.startswith(arguments.prefix + ".tick."):
            continue
        payload = "{" + payload
        try:
            tick = json.loads(payload)
        except ValueError as error:
            sys.exit("line %d: no tick JSON (%s)" % (number, error))
        depth = [level(tick, name, index) for name in DEPTH for index in range(LEVELS)]
        out.writerow([cell(tick.get(name)) for name in SCALARS] + depth)


if __name__ == "__main__":
    main()
