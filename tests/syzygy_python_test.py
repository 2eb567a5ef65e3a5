#!/usr/bin/env python3
"""Plays the engine with Syzygy tables against python-chess's own Syzygy
prober, which judges every move.

Over UCI: the message on setting SyzygyPath (the folder, a folder that does
not exist, a list of folders); the score and move at the root of won, drawn
and lost positions, en passant and an underpromotion the tables decide,
mates, and the 50-move rule on and off in a cursed win; then won endings
played out against a perfect defender, to mate. Over xboard (egtpath
syzygy): the message, the only drawing move, and one ending played out.

The defender plays the move with the best outcome for itself, then the
longest distance to the next capture or pawn move (DTZ), both as the prober
gives them for the position after the move. The engine must keep the win
with every move, choose among the moves with the shortest DTZ, and mate
before the 50-move rule, a repetition or a stalemate. Every search has a
fixed depth, so nothing here depends on the machine's speed.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it or the tables the test exits with SKIP_CODE.
Usage: syzygy_python_test.py --engine <program> --run-dir <dir> --tables <folder>
"""
import argparse
import sys
import time
from pathlib import Path

from python_chess_support import (SKIP_CODE, XBOARD_EXPECTED_WARNINGS, Hang, check, check_legal_line, deadline,
                                  take_python_chess, quit_engine, running, verdict, watch_python_chess)

TABLES_FOUND = "found 35 Syzygy tables, up to 4 men"  # what the 3- and 4-men set gives
MISSING_FOLDER = "/nonexistent/syzygy"
SEARCH_DEPTH = 8  # per move; the tables pick the moves, the search orders the ties
MOVED_DEPTH = 4  # a move after setting the path

# A tablebase result is shown as a score in this band, a mate as a mate.
TB_WIN_LOW, TB_WIN_HIGH = 15000, 16383

# Won endings for the engine, with the side it plays and the DTZ the prober
# gives at the start (checked, so a changed table or prober shows up here).
CONVERSIONS = [
    ("KBNvK", "4kN2/8/K7/8/8/7B/8/8 w - - 0 1", 54),
    ("KQvKR", "8/8/8/8/2kr4/K7/8/Q7 w - - 0 1", 55),
    ("KRvK", "8/8/8/2k5/5R2/8/K7/8 w - - 0 1", 29),
    ("KQvKN, engine Black", "q6k/8/3K4/3N4/8/8/8/8 b - - 0 1", 33),
]
XBOARD_CONVERSION = CONVERSIONS[2]

# Root positions: the outcome for the side to move ("win", "draw", "loss",
# or a mate in moves, negative when mated) and the only move that keeps it
# (None where several do; the prober judges those).
ROOT_CASES = [
    ("KRvK won", "8/8/8/2k5/5R2/8/K7/8 w - - 0 1", "win", None),
    ("KQvKN won for Black", "q6k/8/3K4/3N4/8/8/8/8 b - - 0 1", "win", None),
    ("KRvK lost", "8/8/8/2k5/5R2/8/K7/8 b - - 0 1", "loss", None),
    ("KRvKB only h8g8 holds", "7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1", "draw", "h8g8"),
    ("KPvKP en passant wins, else lost", "8/2K3k1/8/4pP2/8/8/8/8 w - e6 0 1", "win", "f5e6"),
    ("KPvK g8=Q stalemates, g8=R wins", "8/6P1/7k/8/6K1/8/8/8 w - - 0 1", "win", "g7g8r"),
    ("KRvK mate in 1", "6k1/8/6K1/8/8/8/8/R7 w - - 0 1", 1, "a1a8"),
    ("KRvK mated in 1", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", -1, "h8g8"),
]

# A win that needs more moves than the 50-move rule leaves: a draw with the
# rule, a win without it.
CURSED_WIN = "8/8/8/2k5/5R2/8/K7/8 w - - 80 1"
CURSED_CASES = [(False, "win"), (True, "draw")]  # the rule back on last, as it starts


def move_value(tables, board, move):
    """What a move keeps for the side playing it, as the engine's root ranks
    moves: (WDL, -DTZ) after the move, the DTZ counting the move itself, a
    capture or pawn move that keeps a win counting 1. Greater is better."""
    after = board.copy(stack=False)
    after.push(move)
    if after.is_checkmate():
        return (2, -1)
    if after.is_stalemate():
        return (0, 0)
    wdl = -tables.probe_wdl(after)
    if wdl == 0:
        return (0, 0)
    if board.is_zeroing(move):
        dtz = 1 if wdl > 0 else -1
    else:
        dtz = -tables.probe_dtz(after)
        dtz += 1 if dtz > 0 else -1
    return (wdl, -dtz)


def best_moves(tables, board):
    """The moves the engine may play: for a win those with the shortest DTZ,
    else those that keep the best outcome."""
    values = {move: move_value(tables, board, move) for move in board.legal_moves}
    best = max(values.values())
    if best[0] > 0:
        return {move for move, value in values.items() if value == best}, values
    return {move for move, value in values.items() if value[0] == best[0]}, values


def defender_move(tables, board):
    """The perfect defender: the best outcome for itself, then the longest
    DTZ for the opponent, both as the prober gives them after the move (a
    capture counts by the DTZ of the new ending). Ties go to the first move
    in UCI order, so every run plays the same game."""
    def value(move):
        after = board.copy(stack=False)
        after.push(move)
        if after.is_checkmate():
            return (3, 0)
        if after.is_stalemate():
            return (0, 0)
        return (-tables.probe_wdl(after), tables.probe_dtz(after))
    moves = sorted(board.legal_moves, key=lambda move: move.uci())
    return max(moves, key=value)


def is_tb_win(score):
    if score.is_mate():
        return score.mate() > 0
    return TB_WIN_LOW <= score.score() < TB_WIN_HIGH


def outcome_of(score):
    """The outcome a score shows for the side to move, else what it is."""
    if score.is_mate():
        return score.mate()
    if TB_WIN_LOW <= score.score() < TB_WIN_HIGH:
        return "win"
    if -TB_WIN_HIGH < score.score() <= -TB_WIN_LOW:
        return "loss"
    if score.score() == 0:
        return "draw"
    return f"score {score}"


def convert(chess, tables, engine, name, fen, limit, uci_scores):
    """One won ending, the engine against the perfect defender, to its end.
    uci_scores: check the score of each move too. Returns the line to report."""
    board = chess.Board(fen)
    winner = board.turn
    game = object()
    slower = 0  # engine moves that kept the win but not the shortest DTZ
    while True:
        if board.is_checkmate():
            result = "mate" if board.turn != winner else "engine mated"
            check(board.turn != winner, f"{name}: the engine was mated: {board.fen()}")
            break
        if board.is_stalemate():
            check(False, f"{name}: stalemate at {board.fen()}")
            result = "stalemate"
            break
        if board.halfmove_clock >= 100:
            check(False, f"{name}: the 50-move rule at {board.fen()}")
            result = "50-move rule"
            break
        if board.is_repetition(2):
            # Each move shortens the DTZ, so no position can come back.
            check(False, f"{name}: a repetition at {board.fen()}")
            result = "repetition"
            break
        if board.turn != winner:
            board.push(defender_move(tables, board))
            continue
        where = f"{name} at {board.fen()}:"
        with deadline(where):
            played = engine.play(board, limit, game=game, info=chess.engine.INFO_SCORE)
        move = played.move
        if not check(move is not None and board.is_legal(move), f"{where} illegal or no move {move}"):
            result = "illegal move"
            break
        allowed, values = best_moves(tables, board)
        value = values[move]
        if not check(value[0] == 2, f"{where} {move.uci()} gives up the win (WDL {value[0]} after it)"):
            board.push(move)
            result = "win lost"
            break
        if not check(move in allowed, f"{where} {move.uci()} has DTZ {-value[1]}, the shortest is "
                     f"{-values[next(iter(allowed))][1]} ({' '.join(sorted(m.uci() for m in allowed))})"):
            slower += 1
        score = played.info.get("score")
        if uci_scores and check(score is not None, f"{where} {move.uci()} played without a score"):
            check(is_tb_win(score.relative), f"{where} {move.uci()} played with score {score.relative}")
        board.push(move)
    line = f"{name}: {result} after {len(board.move_stack)} plies"
    if slower:
        line += f", {slower} moves slower than the shortest DTZ"
    print(line)
    print("  moves:", " ".join(move.uci() for move in board.move_stack))
    return line


def check_start_dtz(chess, tables):
    for name, fen, dtz in CONVERSIONS:
        board = chess.Board(fen)
        wdl, found = tables.probe_wdl(board), tables.probe_dtz(board)
        check(wdl == 2 and found == dtz, f"prober on {name} {fen}: WDL {wdl}, DTZ {found}, listed {dtz}")


def check_paths(chess, engine, lines, folder):
    """The engine's word on each path, and a move after it: the only drawing
    move where the tables were found, a legal one where none were. Ends with
    a list of a missing folder and the real one, so the tables that the later
    checks probe came through the list. The words are read from the lines a
    search brings in: python-chess warns of any line that answers isready."""
    found = f"info string {TABLES_FOUND}"
    missing = f"info string Syzygy folder {MISSING_FOLDER} does not exist"
    what, fen, _, only = ROOT_CASES[3]
    for path, expected, move in ((str(folder), [found], only),
                                 (MISSING_FOLDER, [missing], None),
                                 (f"{MISSING_FOLDER}:{folder}", [missing, found], only)):
        where = f"SyzygyPath {path}:"
        start = len(lines.received)
        board = chess.Board(fen)
        with deadline(where):
            engine.configure({"SyzygyPath": path})
            played = engine.play(board, chess.engine.Limit(depth=MOVED_DEPTH), game=object())
        said = [line for line in lines.received[start:] if line.startswith("info string")]
        for line in expected:
            check(line in said, f"{where} no {line!r} among {said}")
        if check(played.move is not None and board.is_legal(played.move),
                 f"{where} illegal or no move {played.move} at {fen}"):
            check(move is None or played.move.uci() == move,
                  f"{where} played {played.move} in {what}, only {move} holds")
        print(f"{where} {' | '.join(said)}; played {played.move}")


def analyse_root(chess, tables, engine, what, fen, expected, only):
    board = chess.Board(fen)
    where = f"{what} ({fen}):"
    with deadline(where):
        info = engine.analyse(board, chess.engine.Limit(depth=SEARCH_DEPTH))
    score, pv = info.get("score"), info.get("pv") or []
    if not check(score is not None and pv, f"{where} no score or no pv"):
        return
    check_legal_line(board, pv, where)
    shown = outcome_of(score.relative)
    check(shown == expected, f"{where} score {score.relative}, expected {expected}")
    allowed, values = best_moves(tables, board)
    if only is not None:
        check(pv[0].uci() == only, f"{where} best move {pv[0].uci()}, only {only} keeps the result")
    check(pv[0] in allowed, f"{where} best move {pv[0].uci()} has {values.get(pv[0])}, "
          f"the best {' '.join(sorted(m.uci() for m in allowed))}")
    print(f"{where} {pv[0].uci()} score {score.relative}")


def check_roots(chess, tables, engine):
    for what, fen, expected, only in ROOT_CASES:
        analyse_root(chess, tables, engine, what, fen, expected, only)
    board = chess.Board(CURSED_WIN)
    for rule, expected in CURSED_CASES:
        where = f"cursed win {CURSED_WIN}, Syzygy50MoveRule {rule}:"
        with deadline(where):
            engine.configure({"Syzygy50MoveRule": rule})
            info = engine.analyse(board, chess.engine.Limit(depth=SEARCH_DEPTH))
        score = info.get("score")
        if check(score is not None, f"{where} no score"):
            shown = outcome_of(score.relative)
            check(shown == expected, f"{where} score {score.relative}, expected {expected}")
            print(f"{where} score {score.relative}")


def check_uci(chess, tables, args, lines):
    with deadline("uci"):
        engine = chess.engine.SimpleEngine.popen_uci([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    for option in ("SyzygyPath", "SyzygyProbeDepth", "Syzygy50MoveRule", "SyzygyProbeLimit"):
        check(option in engine.options, f"option {option!r} not declared")
    with deadline("configure Hash"):
        engine.configure({"Hash": 16})
    check_paths(chess, engine, lines, args.tables)
    check_roots(chess, tables, engine)
    limit = chess.engine.Limit(depth=SEARCH_DEPTH)
    games = [convert(chess, tables, engine, f"{name}, DTZ {dtz}", fen, limit, True)
             for name, fen, dtz in CONVERSIONS]
    quit_engine(engine, "UCI engine")
    return games


def check_xboard(chess, tables, args, lines):
    with deadline("xboard handshake"):
        engine = chess.engine.SimpleEngine.popen_xboard([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    if not check("egtpath syzygy" in engine.options, f"xboard: no egtpath syzygy among {list(engine.options)}"):
        quit_engine(engine, "xboard engine")
        return []
    start = len(lines.received)
    with deadline("egtpath syzygy"):
        engine.configure({"egtpath syzygy": str(args.tables), "Hash": 16})
        engine.ping()
    said = lines.received[start:]
    check(f"# {TABLES_FOUND}" in said, f"xboard egtpath syzygy: no '# {TABLES_FOUND}' among {said}")

    what, fen, _, only = ROOT_CASES[3]
    board = chess.Board(fen)
    with deadline(f"xboard {what}"):
        played = engine.play(board, chess.engine.Limit(depth=SEARCH_DEPTH), game=object())
    check(played.move is not None and played.move.uci() == only,
          f"xboard {what} ({fen}): played {played.move}, only {only} holds")
    print(f"xboard {what}: played {played.move}")

    name, fen, dtz = XBOARD_CONVERSION
    limit = chess.engine.Limit(depth=SEARCH_DEPTH)
    games = [convert(chess, tables, engine, f"xboard {name}, DTZ {dtz}", fen, limit, False)]
    quit_engine(engine, "xboard engine")
    return games


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    parser.add_argument("--tables", required=True, type=Path)
    args = parser.parse_args()
    args.engine = args.engine.resolve()
    args.run_dir = args.run_dir.resolve()
    args.tables = args.tables.resolve()

    if not take_python_chess():
        return SKIP_CODE
    if not (args.tables / "KRvK.rtbw").is_file():
        print(f"no Syzygy tables in {args.tables}: skipped")
        return SKIP_CODE
    import chess
    import chess.engine
    import chess.syzygy

    lines = watch_python_chess()

    started = time.monotonic()
    games = []
    tables = chess.syzygy.open_tablebase(str(args.tables))
    try:
        check_start_dtz(chess, tables)
        games += check_uci(chess, tables, args, lines)
        games += check_xboard(chess, tables, args, lines)
    except (Hang, TimeoutError, chess.engine.EngineError, chess.engine.EngineTerminatedError) as error:
        check(False, f"{type(error).__name__}: {error}")
    finally:
        for engine in running:
            engine.close()
        tables.close()

    for warning in lines.warnings:
        if not (warning.startswith("<XBoardProtocol") and warning.endswith(XBOARD_EXPECTED_WARNINGS)):
            check(False, f"python-chess warned: {warning}")
    print("games against the perfect defender:")
    for game in games:
        print(f"  {game}")
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
