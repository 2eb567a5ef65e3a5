#!/usr/bin/env python3
"""Drives the engine in xboard mode with python-chess's own xboard driver, as
scripts and bots that speak xboard do.

The engine is started with chess.engine.SimpleEngine.popen_xboard in its run
folder. Checks: the handshake (python-chess requires ping and setboard) and
the options the features announce; analysis to a depth, with legal lines;
the options that make the thinking lines read as python-chess reads them
(the mover's view, mates as 100000 + moves); analysis of the root moves
allowed (root_moves, sent as exclude all and include); part of a game
between two copies on a clock, pondering on, with every ping answered; and a
clean quit.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it the test prints why and exits with SKIP_CODE.
Usage: xboard_python_test.py --engine <program> --run-dir <dir>
"""
import argparse
import sys
import time
from pathlib import Path

from python_chess_support import (SKIP_CODE, XBOARD_EXPECTED_WARNINGS, Hang, check, check_analysis, deadline,
                                  describe_end, take_python_chess, play_game, quit_engine, running, verdict,
                                  watch_python_chess)

GAME_PLIES = 60  # enough of a game for pondering, ping and the clock


def start_engine(chess, args):
    with deadline("xboard handshake"):
        engine = chess.engine.SimpleEngine.popen_xboard([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    return engine


def check_identity(engine):
    name = engine.id.get("name", "")
    check(name.startswith("Vardeno"), f"myname is {name!r}")
    for option in ("MultiPV", "Threads", "Hash", "Clear_Hash", "Book", "EGTB_Folder", "EGTB_Compression",
                   "Side_To_Move_Scores", "Mates_As_100000_Plus_Moves"):
        check(option in engine.options, f"option {option!r} not announced")
    print(f"engine: {name}, options {', '.join(engine.options)}")


def check_root_moves(chess, engine):
    board = chess.Board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")
    for allowed in (["d2d4", "b1c3"], ["a2a3"]):
        moves = [chess.Move.from_uci(m) for m in allowed]
        where = f"root_moves {' '.join(allowed)}:"
        with deadline(where):
            info = engine.analyse(board, chess.engine.Limit(depth=5), root_moves=moves)
        pv = info.get("pv") or []
        check(pv and pv[0] in moves, f"{where} pv {' '.join(m.uci() for m in pv)}")
        print(f"{where} pv {' '.join(m.uci() for m in pv)}")
    # A new game sets the position up again (new, setboard): every move again.
    with deadline("analyse after root_moves"):
        info = engine.analyse(board, chess.engine.Limit(depth=5), game=object())
    check(info.get("pv") and info["pv"][0] != chess.Move.from_uci("a2a3"), f"after root_moves: {info.get('pv')}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    args = parser.parse_args()
    args.engine = args.engine.resolve()
    args.run_dir = args.run_dir.resolve()

    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.engine

    lines = watch_python_chess()

    # python-chess reads a thinking line's score as the side to move's and a
    # mate as 100000 + moves: the two options say so to the engine.
    reading = {"Side_To_Move_Scores": True, "Mates_As_100000_Plus_Moves": True, "Hash": 16}
    started = time.monotonic()
    try:
        engine = start_engine(chess, args)
        check_identity(engine)
        with deadline("configure"):
            engine.configure(reading)
        check_analysis(chess, engine, 5, deeper=True)
        check_root_moves(chess, engine)

        opponent = start_engine(chess, args)
        with deadline("configure"):
            opponent.configure(reading)
        board, late = play_game(chess, {chess.WHITE: engine, chess.BLACK: opponent}, GAME_PLIES)
        print(f"game: {describe_end(board)}")
        print("moves:", " ".join(move.uci() for move in board.move_stack))
        if late:
            print(f"note: a clock went below zero {late} times (not judged: timing depends on the machine)")

        quit_engine(engine, "first engine")
        quit_engine(opponent, "second engine")
    except (Hang, TimeoutError, chess.engine.EngineError, chess.engine.EngineTerminatedError) as error:
        check(False, f"{type(error).__name__}: {error}")
    finally:
        for engine in running:
            engine.close()

    pings = [line.split()[1] for line in lines.sent if line.startswith("ping ")]
    pongs = [line.split()[1] for line in lines.received if line.startswith("pong ")]
    hard = lines.sent.count("hard")
    print(f"sent ping {len(pings)} times, hard {hard} times; received pong {len(pongs)} times")
    check(pings and sorted(pings) == sorted(pongs), f"pings {pings} answered by pongs {pongs}")
    check(hard > 0, "the game never asked for pondering")
    # What python-chess notes and goes on from is expected; anything else is a fault.
    for warning in lines.warnings:
        if not warning.endswith(XBOARD_EXPECTED_WARNINGS):
            check(False, f"python-chess warned: {warning}")
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
