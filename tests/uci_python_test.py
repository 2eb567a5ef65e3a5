#!/usr/bin/env python3
"""Drives the engine over UCI with python-chess, as people who script engines do.

The engine is started with chess.engine.SimpleEngine.popen_uci in its run
folder. Checks: the name it gives; analysis of a few positions to depth 6
(depth, score and a principal variation of legal moves); several lines
(multipv) and the root moves allowed (root_moves, sent as searchmoves); one
line after several searching as a fresh engine does; a book move's score and
line, a mated and a stalemated root; a whole game between
two copies of the engine on a clock with increment, pondering on, to its end,
every move legal; an option set through configure; a clean quit; and the
openings of genfens, asked for as testing frameworks do, each a valid board
to python-chess with a legal move, none twice.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it the test prints why and exits with SKIP_CODE.
Usage: uci_python_test.py --engine <program> --run-dir <dir>
"""
import argparse
import subprocess
import sys
import time
from pathlib import Path

from python_chess_support import (SKIP_CODE, Hang, check, check_analysis, check_legal_line, deadline, describe_end,
                                  take_python_chess, play_game, quit_engine, running, verdict,
                                  watch_python_chess)


def start_engine(chess, args):
    with deadline("uci"):
        engine = chess.engine.SimpleEngine.popen_uci([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    return engine


def check_identity(engine):
    name = engine.id.get("name", "")
    check(name.startswith("Vardeno"), f"id name is {name!r}")
    check(bool(engine.id.get("author")), "no id author")
    for option in ("Hash", "Clear Hash", "Ponder", "OwnBook", "EGTB Folder", "EGTB Compression", "Move Overhead"):
        check(option in engine.options, f"option {option!r} not declared")
    if "Hash" in engine.options:
        hash_option = engine.options["Hash"]
        check(hash_option.type == "spin" and hash_option.min is not None and hash_option.max is not None
              and hash_option.min <= 16 <= hash_option.max, f"Hash option is {hash_option}")
    print(f"engine: {name}, {len(engine.options)} options")


MULTI_PV_FEN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"


def check_several_lines(chess, engine, args):
    """multipv=4: four lines with four first moves, best first, each at the
    depth asked; root_moves keep every line to them; one line afterwards
    searches as a fresh engine does (same move, same nodes)."""
    board = chess.Board(MULTI_PV_FEN)
    with deadline("analyse multipv=4"):
        lines = engine.analyse(board, chess.engine.Limit(depth=6), multipv=4)
    where = "multipv=4:"
    if check(len(lines) == 4, f"{where} {len(lines)} lines"):
        firsts = [line["pv"][0] for line in lines if line.get("pv")]
        check(len(set(firsts)) == 4, f"{where} first moves {firsts}")
        scores = [line["score"].relative.score(mate_score=100000) for line in lines]
        check(scores == sorted(scores, reverse=True), f"{where} scores not best first: {scores}")
        for i, line in enumerate(lines):
            check(line.get("multipv") == i + 1, f"{where} line {i + 1} says multipv {line.get('multipv')}")
            check(line.get("depth") == 6, f"{where} line {i + 1} at depth {line.get('depth')}")
            check(line.get("seldepth", 0) >= 6, f"{where} line {i + 1} seldepth {line.get('seldepth')}")
            check_legal_line(board, line.get("pv") or [], f"{where} line {i + 1}")
        print(f"{where} " + ", ".join(f"{board.san(m)} {s}" for m, s in zip(firsts, scores)))

    allowed = [chess.Move.from_uci("d2d4"), chess.Move.from_uci("b1c3")]
    for multipv in (None, 2):
        where = f"root_moves d2d4 b1c3, multipv={multipv}:"
        with deadline(where):
            result = engine.analyse(board, chess.engine.Limit(depth=5), root_moves=allowed, multipv=multipv)
        for line in result if multipv else [result]:
            pv = line.get("pv") or []
            check(pv and pv[0] in allowed, f"{where} pv {pv}")
    with deadline("play with root_moves"):
        played = engine.play(board, chess.engine.Limit(depth=4), root_moves=allowed)
    check(played.move in allowed, f"play with root_moves: {played.move}")

    # One line again, on a new game, as a fresh engine searches it.
    searches = []
    for fresh in (False, True):
        searcher = start_engine(chess, args) if fresh else engine
        with deadline("configure Hash"):
            searcher.configure({"Hash": 16})
        with deadline("analyse one line"):
            searches.append(searcher.analyse(board, chess.engine.Limit(depth=6), game=object()))
        if fresh:
            quit_engine(searcher, "fresh engine")
    after, fresh = searches
    check(after["pv"][0] == fresh["pv"][0] and after["nodes"] == fresh["nodes"],
          f"one line after several: {after['pv'][0]} in {after['nodes']} nodes, "
          f"a fresh engine {fresh['pv'][0]} in {fresh['nodes']}")


# The openings genfens gives are boards python-chess takes, each with a
# legal move, none twice.
def check_genfens(chess, args, count=50):
    out = subprocess.run([str(args.engine), f"genfens {count} seed 12345 book None", "quit"], cwd=str(args.run_dir),
                         capture_output=True, text=True, timeout=120).stdout
    prefix = "info string genfens "
    fens = [line[len(prefix):] for line in out.splitlines() if line.startswith(prefix)]
    check(len(fens) == count, f"genfens gave {len(fens)} openings, not {count}")
    boards = set()
    for fen in fens:
        board = chess.Board(fen)
        check(board.is_valid(), f"genfens: {fen} is no valid board ({board.status()!r})")
        check(any(True for _ in board.legal_moves), f"genfens: {fen} has no legal move")
        boards.add(board.epd())
    check(len(boards) == len(fens), "genfens gave an opening twice")


BOOK_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
MATED_FEN = "7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1"
STALEMATED_FEN = "7k/8/8/8/8/8/5q2/7K w - - 0 1"


def check_answers_without_search(chess, engine):
    """A book move comes with a score and the move as its line; a mated root
    scores mate 0, a stalemated one 0, and neither has a move."""
    board = chess.Board(BOOK_FEN)
    with deadline("book move"):
        result = engine.play(board, chess.engine.Limit(white_clock=10, black_clock=0.1),
                             info=chess.engine.INFO_ALL)
    check(result.info.get("pv") == [result.move], f"book move {result.move}: line {result.info.get('pv')}")
    check("score" in result.info, f"book move {result.move}: no score in {result.info}")
    check(result.info.get("string") == "book move", f"book move {result.move}: string {result.info.get('string')!r}")
    for fen, expected in ((MATED_FEN, chess.engine.Mate(0)), (STALEMATED_FEN, chess.engine.Cp(0))):
        with deadline(f"analyse {fen}"):
            info = engine.analyse(chess.Board(fen), chess.engine.Limit(depth=3))
        check(info.get("score") is not None and info["score"].relative == expected,
              f"{fen}: score {info.get('score')}, expected {expected}")


# Chess960 start 217 (NQRBBKNR), where both sides often castle (a game on a
# clock need not: the castling rules are the unit tests'); the game is cut
# after this many plies.
CHESS960_START = 217
CHESS960_PLIES = 80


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

    started = time.monotonic()
    check_genfens(chess, args)
    try:
        engine = start_engine(chess, args)
        check_identity(engine)
        with deadline("configure Hash"):
            engine.configure({"Hash": 16})
        check_analysis(chess, engine, 6)
        check_several_lines(chess, engine, args)
        check_answers_without_search(chess, engine)

        opponent = start_engine(chess, args)
        with deadline("configure Hash"):
            opponent.configure({"Hash": 16})
        board, late = play_game(chess, {chess.WHITE: engine, chess.BLACK: opponent})
        print(f"game: {describe_end(board)}")
        print("moves:", " ".join(move.uci() for move in board.move_stack))
        if late:
            print(f"note: a clock went below zero {late} times (not judged: timing depends on the machine)")

        # Chess960: python-chess switches UCI_Chess960 on and writes castling
        # as the king taking its rook, both ways; its board checks every move.
        board, late = play_game(chess, {chess.WHITE: opponent, chess.BLACK: engine}, CHESS960_PLIES,
                                chess.Board.from_chess960_pos(CHESS960_START))
        replay = chess.Board.from_chess960_pos(CHESS960_START)
        castled = 0
        for move in board.move_stack:
            castled += replay.is_castling(move)
            replay.push(move)
        print(f"Chess960 game from position {CHESS960_START}: {describe_end(board)}, {castled} castlings")
        print("moves:", " ".join(move.uci() for move in board.move_stack))

        quit_engine(engine, "first engine")
        quit_engine(opponent, "second engine")
    except (Hang, TimeoutError, chess.engine.EngineError, chess.engine.EngineTerminatedError) as error:
        check(False, f"{type(error).__name__}: {error}")
    finally:
        for engine in running:
            engine.close()

    ponders = sum(1 for line in lines.sent if line.startswith("go ponder"))
    hits = lines.sent.count("ponderhit")
    stops = lines.sent.count("stop")
    print(f"sent go ponder {ponders} times, ponderhit {hits} times, stop {stops} times")
    check(ponders > 0, "the engines never pondered: no bestmove carried a ponder move")
    check(hits + stops > 0, "no ponder search was ended by ponderhit or stop")
    for warning in lines.warnings:
        check(False, f"python-chess warned: {warning}")
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
