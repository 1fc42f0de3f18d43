"""The example strategy runs against the simulated front."""
import os
import subprocess
import sys

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "examples", "strategy.py")


def test_example_strategy_trades_and_prints_its_account(front, flow):
    done = subprocess.run([sys.executable, EXAMPLE, "--trade-front", "tcp://127.0.0.1:%d" % front.trade_port,
                           "--market-front", "tcp://127.0.0.1:%d" % front.market_port, "--window", "3",
                           "--seconds", "4", "--flow", flow], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert any(line.startswith("filled ") for line in lines), done.stdout
    assert any(line.startswith("position: ") for line in lines), done.stdout
    assert any(line.startswith("account: balance ") for line in lines), done.stdout
