#!/usr/bin/env python3
"""Drives the engine over UCI with python-chess, as people who script engines do.

The engine is started with chess.engine.SimpleEngine.popen_uci in its run
folder. Checks: the name it gives; analysis of a few positions to depth 6
(depth, score and a principal variation of legal moves); a whole game between
two copies of the engine on a clock with increment, pondering on, to its end,
every move legal; an option set through configure; and a clean quit.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it the test prints why and exits with SKIP_CODE.
Usage: uci_python_test.py --engine <program> --run-dir <dir>
"""
import argparse
import contextlib
import logging
import os
import signal
import sys
import time
from pathlib import Path

SKIP_CODE = 77

# A search or a command that takes this long has hung: the game's clocks are
# a few seconds, a depth-6 search a fraction of one.
HANG_SECONDS = 120
MAX_PLIES = 400  # a game still going after this many plies ends as a draw here
START_CLOCK = 10.0  # seconds per side
INCREMENT = 0.1  # seconds per move
CLOCK_FLOOR = 0.05  # the least we pass as a clock, so a late engine still moves


def find_python_chess():
    candidates = []
    if os.environ.get("PYTHON_CHESS"):
        candidates.append(Path(os.environ["PYTHON_CHESS"]))
    candidates.append(Path(__file__).resolve().parent.parent.parent / "shared" / "python-chess")
    for path in candidates:
        if (path / "chess" / "engine.py").is_file():
            return path
    return None


class Hang(Exception):
    pass


@contextlib.contextmanager
def deadline(what):
    """Turns a command that never returns into a failure that names it."""
    def expire(signum, frame):
        raise Hang(f"no answer after {HANG_SECONDS} s: {what}")
    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(HANG_SECONDS)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


class Lines(logging.Handler):
    """Keeps what python-chess logs: the lines sent ("<<"), received (">>")
    and its warnings about output it did not expect."""
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.sent = []
        self.warnings = []

    def emit(self, record):
        text = record.getMessage()
        if record.levelno >= logging.WARNING:
            self.warnings.append(text)
        elif ": << " in text:
            self.sent.append(text.split(": << ", 1)[1])


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


running = []  # engines to close if the test stops early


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


# Positions for analysis: the side to move, castling, en passant, a promotion
# in the line, and mates for either side (the expected mate distance, else None).
ANALYSIS_POSITIONS = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", None),
    ("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", None),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", None),
    ("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", None),
    ("8/P7/8/8/8/8/k6K/8 w - - 0 1", None),
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1),
    ("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1),
]


def check_analysis(chess, engine):
    for fen, mate in ANALYSIS_POSITIONS:
        board = chess.Board(fen)
        with deadline(f"analyse {fen}"):
            info = engine.analyse(board, chess.engine.Limit(depth=6))
        where = f"analyse {fen}:"
        check(info.get("depth") == 6, f"{where} depth {info.get('depth')}")
        score = info.get("score")
        pv = info.get("pv") or []
        if not check(score is not None, f"{where} no score") or not check(pv, f"{where} no pv"):
            continue
        # python-chess logs an error and drops a pv holding an illegal move
        # (a failure, through the log handler); the pv it kept is walked here.
        line = board.copy()
        for move in pv:
            if not check(line.is_legal(move), f"{where} illegal pv move {move}"):
                break
            line.push(move)
        relative = score.relative
        if mate is None:
            check(not relative.is_mate(), f"{where} unexpected mate score {relative}")
        else:
            check(relative == chess.engine.Mate(mate), f"{where} score {relative}, expected mate in {mate}")
            after = board.copy()
            after.push(pv[0])
            check(after.is_checkmate(), f"{where} first pv move {pv[0]} does not mate")
        print(f"{where} depth {info.get('depth')} score {relative} pv {' '.join(m.uci() for m in pv)}")


def play_game(chess, engines):
    """One game, one engine per side, each pondering during the other's turn."""
    board = chess.Board()
    clocks = {chess.WHITE: START_CLOCK, chess.BLACK: START_CLOCK}
    late = 0
    while not board.is_game_over(claim_draw=True) and board.ply() < MAX_PLIES:
        side = board.turn
        limit = chess.engine.Limit(white_clock=max(clocks[chess.WHITE], CLOCK_FLOOR),
                                   black_clock=max(clocks[chess.BLACK], CLOCK_FLOOR),
                                   white_inc=INCREMENT, black_inc=INCREMENT)
        started = time.monotonic()
        with deadline(f"play at ply {board.ply()}: {board.fen()}"):
            result = engines[side].play(board, limit, ponder=True)
        clocks[side] += INCREMENT - (time.monotonic() - started)
        if clocks[side] < 0:
            late += 1
        move = result.move
        if not check(move is not None and board.is_legal(move),
                     f"illegal or no move {move} at {board.fen()}"):
            return board, late
        board.push(move)
    return board, late


def describe_end(board):
    outcome = board.outcome(claim_draw=True)
    if outcome is None:
        return f"move cap ({board.ply()} plies)"
    return f"{outcome.termination.name.lower()} {outcome.result()} after {board.ply()} plies"


def quit_engine(engine, what):
    with deadline(f"quit {what}"):
        engine.quit()
        code = engine.returncode.result(timeout=HANG_SECONDS)
    check(code == 0, f"{what} exited with code {code}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    args = parser.parse_args()
    args.engine = args.engine.resolve()
    args.run_dir = args.run_dir.resolve()

    library = find_python_chess()
    if library is None:
        print("python-chess not found (set PYTHON_CHESS): skipped")
        return SKIP_CODE
    sys.path.insert(0, str(library))
    import chess
    import chess.engine

    lines = Lines()
    chess_log = logging.getLogger("chess.engine")
    chess_log.setLevel(logging.DEBUG)
    chess_log.addHandler(lines)

    started = time.monotonic()
    try:
        engine = start_engine(chess, args)
        check_identity(engine)
        with deadline("configure Hash"):
            engine.configure({"Hash": 16})
        check_analysis(chess, engine)

        opponent = start_engine(chess, args)
        with deadline("configure Hash"):
            opponent.configure({"Hash": 16})
        board, late = play_game(chess, {chess.WHITE: engine, chess.BLACK: opponent})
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

    ponders = sum(1 for line in lines.sent if line.startswith("go ponder"))
    hits = lines.sent.count("ponderhit")
    stops = lines.sent.count("stop")
    print(f"sent go ponder {ponders} times, ponderhit {hits} times, stop {stops} times")
    check(ponders > 0, "the engines never pondered: no bestmove carried a ponder move")
    check(hits + stops > 0, "no ponder search was ended by ponderhit or stop")
    for warning in lines.warnings:
        check(False, f"python-chess warned: {warning}")
    print(f"took {time.monotonic() - started:.1f} s")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
