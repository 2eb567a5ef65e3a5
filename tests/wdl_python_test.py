#!/usr/bin/env python3
"""The chances of a win, a draw and a loss (UCI_ShowWDL) as python-chess reads them.

The engine is started with chess.engine.SimpleEngine.popen_uci in its run
folder. Checks: without the option no analysis carries "wdl"; with it every
analysis does, one line or several, the three adding up to 1000; over
positions of rising advantage for the side to move the score and the win
chance rise, the loss chance falls; a mate is a certain win, a mate against a
certain loss.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it the test prints why and exits with SKIP_CODE.
Usage: wdl_python_test.py --engine <program> --run-dir <dir>
"""
import argparse
import sys
import time
from pathlib import Path

from python_chess_support import SKIP_CODE, Hang, check, deadline, take_python_chess, quit_engine, running, verdict

DEPTH = 6

# White to move, from level to a queen up.
RISING = [
    ("level", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("a pawn up", "rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("a knight up", "r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("a rook up", "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1"),
    ("a queen up", "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
]

MATES = [
    ("mates in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", (1000, 0, 0)),
    ("mated in one", "k7/8/1K6/8/8/8/8/7R b - - 0 1", (0, 0, 1000)),
]


def analyse(chess, engine, fen, multipv=None):
    with deadline(f"analyse {fen}"):
        return engine.analyse(chess.Board(fen), chess.engine.Limit(depth=DEPTH), multipv=multipv)


def chances(info, where):
    """The side to move's win, draw and loss per mille, or None."""
    wdl = info.get("wdl")
    if not check(wdl is not None, f"{where}: no wdl in {info}"):
        return None
    relative = wdl.relative
    check(relative.total() == 1000, f"{where}: wdl {relative} adds up to {relative.total()}")
    return relative.wins, relative.draws, relative.losses


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    args = parser.parse_args()

    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.engine

    started = time.monotonic()
    try:
        with deadline("uci"):
            engine = chess.engine.SimpleEngine.popen_uci([str(args.engine.resolve())], cwd=str(args.run_dir.resolve()))
        running.append(engine)
        check("UCI_ShowWDL" in engine.options, "option UCI_ShowWDL not declared")
        with deadline("configure Hash"):
            engine.configure({"Hash": 16})

        info = analyse(chess, engine, RISING[0][1])
        check("wdl" not in info, f"wdl without UCI_ShowWDL: {info.get('wdl')}")

        with deadline("configure UCI_ShowWDL"):
            engine.configure({"UCI_ShowWDL": True})
        last = None
        for name, fen in RISING:
            info = analyse(chess, engine, fen)
            wdl = chances(info, name)
            score = info["score"].relative.score(mate_score=100000)
            print(f"{name}: score {score} wdl {wdl}")
            if wdl is None:
                continue
            if last is not None:
                check(score > last[0], f"{name}: score {score} not above {last[0]}: the positions do not rise")
                check(wdl[0] >= last[1][0], f"{name}: win {wdl[0]} below {last[1][0]} at a lower score")
                check(wdl[2] <= last[1][2], f"{name}: loss {wdl[2]} above {last[1][2]} at a lower score")
            last = (score, wdl)
        first = chances(analyse(chess, engine, RISING[0][1]), "level")
        if first and last:
            check(last[1][0] > first[0], f"win chance {first[0]} level, {last[1][0]} a queen up")

        for name, fen, expected in MATES:
            wdl = chances(analyse(chess, engine, fen), name)
            print(f"{name}: wdl {wdl}")
            check(wdl is None or wdl == expected, f"{name}: wdl {wdl}, expected {expected}")

        lines = analyse(chess, engine, RISING[2][1], multipv=3)
        check(len(lines) == 3, f"multipv=3: {len(lines)} lines")
        for k, line in enumerate(lines):
            wdl = chances(line, f"multipv line {k + 1}")
            print(f"multipv line {k + 1}: score {line['score'].relative} wdl {wdl}")

        quit_engine(engine, "engine")
    except (Hang, TimeoutError, chess.engine.EngineError, chess.engine.EngineTerminatedError) as error:
        check(False, f"{type(error).__name__}: {error}")
    finally:
        for engine in running:
            engine.close()
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
