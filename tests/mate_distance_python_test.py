#!/usr/bin/env python3
"""The mates the engine announces exist: never shorter than the Gaviota
tables' distance, and played out as long as announced or shorter.

KRvK and KQvK positions, with the distance to mate in plies that the
Gaviota tables give (checked against python-chess's own Gaviota prober when
the tables are there, so a changed table or prober shows up here). The
engine searches without tablebases, which would hide a fault of the search:
each position to a fixed depth from an empty transposition table, and every
mate it announces on the way, at every depth, exact or as a bound that
claims the mate (a lower bound for the side to move's mate, an upper bound
for its being mated), must take at least the tables' moves. Then each won
ending is played out, the engine on the winning side against the tables'
best defence (the move after which the mate is furthest off, ties to the
first in UCI order), every search to the same depth, the table kept between
the moves as in a game: every mate announced on the way is checked the same
way, and the mate must come within the moves first announced. One position
is searched with the Syzygy tables of ../shared/syzygy too, where they are.
Every search has a fixed depth, so nothing here depends on the machine's
speed.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository; the Gaviota tables are those of Debian's gaviotatb package
(scripts/setup --tests). Without python-chess the test exits with SKIP_CODE;
without the Gaviota tables it checks the announced mates against the
distances below and skips the games.
Usage: mate_distance_python_test.py --engine <program> --run-dir <dir>
           --gaviota <folder> [--syzygy <folder>]
"""
import argparse
import sys
import time
from pathlib import Path

from python_chess_support import (SKIP_CODE, Hang, check, deadline, take_python_chess, quit_engine, running, verdict,
                                  watch_python_chess)

SEARCH_DEPTH = 18  # per search, the first and every move of the games

# (name, position, plies to mate by the Gaviota tables, positive when the side
# to move mates, negative when it is mated). The first two were seen in
# analysis with mates announced too short (at this depth the first announces
# no mate, and so plays no game here);
# from the second to the seventh, the table's old rule for bounds announced at
# this depth a mate shorter than the tables' or one that took longer to play;
# the last one announces being mated.
POSITIONS = [
    ("KRvK mate in 15", "8/8/8/2k5/5R2/8/K7/8 w - - 0 1", 29),
    ("KRvK mate in 9", "6k1/8/8/8/2K5/8/4R3/8 w - - 0 1", 17),
    ("KRvK mate in 9, h7", "8/1K5k/8/8/8/8/8/R7 w - - 0 1", 17),
    ("KRvK mate in 11", "7K/2k5/8/8/8/8/8/4R3 w - - 0 1", 21),
    ("KRvK mate in 8", "8/8/8/8/7k/8/5K2/1R6 w - - 0 1", 15),
    ("KQvK mate in 6", "6Q1/8/8/2k5/8/8/8/2K5 w - - 0 1", 11),
    ("KRvK mate in 9, engine Black", "8/8/5r2/4k3/8/1K6/8/8 b - - 0 1", 17),
    ("KRvK mated in 8", "6k1/8/8/3K4/8/8/4R3/8 b - - 1 1", -16),
]
SYZYGY_POSITION = POSITIONS[1]


def mate_moves(plies):
    """The moves to mate of a distance in plies, negative when mated."""
    return (plies + 1) // 2 if plies > 0 else -((-plies) // 2)


def claimed_mate(info):
    """The mate an info line claims for the side to move, in moves (negative
    when mated), else None: an exact mate score, or a bound on the side of
    the mate (at least this mate, or at most this being mated)."""
    score = info.get("score")
    if score is None or not score.relative.is_mate():
        return None
    mate = score.relative.mate()
    if mate > 0 and info.get("upperbound"):
        return None
    if mate < 0 and info.get("lowerbound"):
        return None
    return mate


def too_short(claimed, plies):
    """A claimed mate shorter than the tables' distance, either way: a mate
    in fewer moves than there are, or being mated sooner than one can be."""
    moves = mate_moves(plies)
    if (claimed > 0) != (moves > 0):
        return True
    return abs(claimed) < abs(moves)


def search(chess, engine, board, game, where):
    """One search to SEARCH_DEPTH, in the game given (a new one starts
    with ucinewgame: an empty table, no history): the best move, every mate
    claimed with the depth it was claimed at, and the mate of the last score
    (None when that is no exact mate)."""
    claims = []
    last = None
    with deadline(where):
        with engine.analysis(board, chess.engine.Limit(depth=SEARCH_DEPTH), game=game) as analysis:
            for info in analysis:
                mate = claimed_mate(info)
                if mate is not None:
                    claims.append((info.get("depth"), mate))
                if "score" in info:
                    last = info
            best = analysis.wait()
    final = None
    if last is not None and not last.get("lowerbound") and not last.get("upperbound"):
        final = claimed_mate(last)
    return best.move, claims, final


def check_claims(claims, plies, where):
    wrong = [(depth, mate) for depth, mate in claims if too_short(mate, plies)]
    return check(not wrong, f"{where} mates announced (depth, moves) {wrong[:4]} shorter than the tables' "
                            f"{mate_moves(plies)} moves ({plies} plies)")


def defence(tables, board):
    """The tables' best defence: the move after which the mate is furthest
    off, a draw (the attacker's piece taken) above all; ties to the first
    move in UCI order."""
    def value(move):
        after = board.copy(stack=False)
        after.push(move)
        plies = tables.probe_dtm(after)
        return float("inf") if plies == 0 else plies
    return max(sorted(board.legal_moves, key=lambda move: move.uci()), key=value)


def play_out(chess, tables, engine, name, fen, announced):
    """The engine on the winning side against the tables' best defence, from
    the position, until mate or one move past the mate announced. Returns
    the line to report."""
    board = chess.Board(fen)
    winner = board.turn if tables.probe_dtm(board) > 0 else not board.turn
    where = f"{name}, game:"
    moves = 0
    while not board.is_game_over() and moves <= announced:
        if board.turn != winner:
            board.push(defence(tables, board))
            continue
        plies = tables.probe_dtm(board)
        move, claims, _ = search(chess, engine, board, (name, "game"), f"{where} {board.fen()}")
        check_claims(claims, plies, f"{where} {board.fen()}:")
        if not check(move is not None and board.is_legal(move), f"{where} illegal or no move {move} at {board.fen()}"):
            return f"{name}: stopped"
        board.push(move)
        moves += 1
    mated = board.is_checkmate() and board.turn != winner
    check(mated and moves <= announced, f"{where} announced mate in {announced}, "
          f"{'mated' if mated else 'not mated'} after {moves} moves: {board.fen()}")
    return f"{name}: announced mate in {announced}, mated in {moves}" if mated else f"{name}: no mate in {moves}"


def start_engine(chess, args, options):
    with deadline("uci"):
        engine = chess.engine.SimpleEngine.popen_uci([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    # No tablebases, whatever the settings file names.
    engine.configure({"EGTB Folder": "<empty>", "SyzygyPath": "<empty>", **options})
    return engine


def check_positions(chess, tables, engine):
    """Each position from an empty table: the mates claimed on the way, and
    the mate finally announced for the side to move (None if none)."""
    announced = {}
    for name, fen, plies in POSITIONS:
        board = chess.Board(fen)
        if tables is not None:
            check(tables.probe_dtm(board) == plies,
                  f"{name}: the tables give {tables.probe_dtm(board)} plies, not {plies}")
        move, claims, final = search(chess, engine, board, name, f"{name}: {fen}")
        check_claims(claims, plies, f"{name}:")
        announced[name] = final
        print(f"{name}: tables {mate_moves(plies)} moves, announced at depths 1 to {SEARCH_DEPTH} "
              f"{sorted(set(mate for _, mate in claims))}, finally {final}, plays {move}")
    return announced


def check_syzygy(chess, args):
    """One position with the Syzygy tables: they give wins, not mates, and
    a mate the search announces still takes the tables' moves at least."""
    name, fen, plies = SYZYGY_POSITION
    engine = start_engine(chess, args, {"SyzygyPath": str(args.syzygy)})
    move, claims, _ = search(chess, engine, chess.Board(fen), name, f"{name} with Syzygy: {fen}")
    check_claims(claims, plies, f"{name} with Syzygy:")
    print(f"{name} with Syzygy: announced {[mate for _, mate in claims][-6:]}, plays {move}")
    quit_engine(engine, "engine with Syzygy")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    parser.add_argument("--gaviota", required=True, type=Path)
    parser.add_argument("--syzygy", type=Path)
    args = parser.parse_args()
    args.engine = args.engine.resolve()
    args.run_dir = args.run_dir.resolve()

    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.engine
    import chess.gaviota

    lines = watch_python_chess()
    started = time.monotonic()
    games = []
    tables = None
    if all((args.gaviota / f"{name}.gtb.cp4").is_file() for name in ("krk", "kqk")):
        tables = chess.gaviota.open_tablebase(str(args.gaviota))
    else:
        print(f"no Gaviota tables krk and kqk in {args.gaviota}: the games are skipped")
    try:
        engine = start_engine(chess, args, {})
        announced = check_positions(chess, tables, engine)
        if tables is not None:
            for name, fen, plies in POSITIONS:
                if announced[name] is None or announced[name] < 0:
                    continue
                games.append(play_out(chess, tables, engine, name, fen, announced[name]))
        quit_engine(engine, "engine")
        if args.syzygy is not None and (args.syzygy / "KRvK.rtbw").is_file():
            check_syzygy(chess, args)
        else:
            print(f"no Syzygy tables in {args.syzygy}: the search with them is skipped")
    except (Hang, TimeoutError, chess.engine.EngineError, chess.engine.EngineTerminatedError) as error:
        check(False, f"{type(error).__name__}: {error}")
    finally:
        for engine in running:
            engine.close()
        if tables is not None:
            tables.close()

    for warning in lines.warnings:
        check(False, f"python-chess warned: {warning}")
    print("games against the tables' best defence:")
    for game in games:
        print(f"  {game}")
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
