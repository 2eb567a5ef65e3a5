#!/usr/bin/env python3
"""Polyglot books played through both protocols, judged by python-chess's
own polyglot reader.

A book made by Debian's polyglot (make-book) from the games of
tests/data/book_games.pgn: games played by the engine from it over UCI and
xboard, every move it plays while the position is in the book one of the
book's moves, with BookBestMove the best-weighted one, and the moves the
front end allows (UCI's searchmoves, xboard's exclude) holding for the book
too. Books written here with python-chess's keys (chess.polyglot.zobrist_hash)
for positions with en passant that can and cannot be taken, castling rights
lost, castling and promotions: the engine plays the one move each holds, so
its keys and its reading of the moves agree with python-chess's. A damaged
copy (cut short, out of order, missing, a folder) is refused with a clear
line, and the engine plays on searching, without a book; so does a book
whose only move is not legal. In Chess960 and past BookDepth the book is not
asked. Searches have a fixed depth, so nothing here depends on the machine's
speed.

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository; polyglot is Debian's (scripts/setup --tests). Without
python-chess the test exits with SKIP_CODE; without polyglot it leaves out
the games from its book.
Usage: polyglot_python_test.py --engine <program> --run-dir <dir> --games <pgn>
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from python_chess_support import (SKIP_CODE, Hang, check, deadline, take_python_chess, quit_engine, running, verdict,
                                  watch_python_chess)

SEARCH = None  # the limit of every search, set once python-chess is in
GAMES = 6  # games from the tool's book per protocol, choosing at random
BOOK_PLIES = 16  # the book holds the games' first 16 half-moves
REFUSED = "refused ("


def find_polyglot():
    for candidate in (shutil.which("polyglot"), "/usr/games/polyglot"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def entry_bytes(key, move, weight, learn=0):
    return struct.pack(">QHHI", key, move, weight, learn)


def raw_move(chess, board, move):
    """A move as the book writes it: castling as the king taking its rook."""
    to_square = move.to_square
    if board.is_castling(move):
        to_square = chess.square(7 if chess.square_file(move.to_square) > 4 else 0, chess.square_rank(move.from_square))
    promotion = {None: 0, chess.KNIGHT: 1, chess.BISHOP: 2, chess.ROOK: 3, chess.QUEEN: 4}[move.promotion]
    return promotion << 12 | move.from_square << 6 | to_square


def write_book(path, entries):
    """entries: (key, raw move, weight); written sorted by key."""
    with open(path, "wb") as book:
        for key, move, weight in sorted(entries, key=lambda e: e[0]):
            book.write(entry_bytes(key, move, weight))


def start_uci(chess, args, options):
    with deadline("uci"):
        engine = chess.engine.SimpleEngine.popen_uci([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    with deadline("configure"):
        engine.configure(options)
    return engine


def start_xboard(chess, args, options):
    with deadline("xboard"):
        engine = chess.engine.SimpleEngine.popen_xboard([str(args.engine)], cwd=str(args.run_dir))
    running.append(engine)
    with deadline("configure"):
        engine.configure(options)
    return engine


def stop(engine, what):
    quit_engine(engine, what)
    running.remove(engine)


def play(engine, board, **more):
    with deadline(f"play {board.fen()}"):
        return engine.play(board, SEARCH, **more).move


def book_moves(reader, board):
    """The book's moves of the position with their weights, in the file's order."""
    return [(entry.move, entry.weight) for entry in reader.find_all(board)]


def check_game_from_book(chess, engine, reader, best, where):
    """One game from the start, the engine on both sides, until the book has
    nothing for the position: every move from the book, the best-weighted one
    when asked for; then one searched move, legal. Returns the moves played."""
    board = chess.Board()
    while True:
        moves = book_moves(reader, board)
        move = play(engine, board)
        if not check(move is not None and board.is_legal(move), f"{where}: illegal or no move {move} at {board.fen()}"):
            return board
        if not moves:
            board.push(move)
            return board
        if best:
            top = reader.find(board).move
            check(move == top, f"{where}: {move} is not the best-weighted book move {top} at {board.fen()}")
        else:
            check(move in [m for m, _ in moves], f"{where}: {move} is not in the book at {board.fen()}: {moves}")
        board.push(move)


def check_tool_book(chess, args, book):
    """Games from polyglot's own book, over both protocols."""
    import chess.polyglot
    with chess.polyglot.open_reader(book) as reader:
        for protocol, start in (("uci", start_uci), ("xboard", start_xboard)):
            engine = start(chess, args, {"BookFile": str(book)})
            for game in range(GAMES):
                board = check_game_from_book(chess, engine, reader, False, f"{protocol} game {game}")
                print(f"{protocol} game {game}: {' '.join(m.uci() for m in board.move_stack)}")
            with deadline("configure"):
                engine.configure({"BookBestMove": True})
            board = check_game_from_book(chess, engine, reader, True, f"{protocol} best")
            print(f"{protocol} best-weighted: {' '.join(m.uci() for m in board.move_stack)}")
            check(len(board.move_stack) > BOOK_PLIES // 2, f"{protocol}: the best line left the book early")
            stop(engine, protocol)

        # UCI's searchmoves: the best-weighted of the moves allowed, and a
        # move the book has not, searched.
        engine = start_uci(chess, args, {"BookFile": str(book), "BookBestMove": True})
        board = chess.Board()
        ranked = sorted(book_moves(reader, board), key=lambda e: -e[1])
        allowed = [m for m, _ in ranked[1:]] + [chess.Move.from_uci("a2a3")]
        move = play(engine, board, root_moves=allowed)
        top = max(ranked[1:], key=lambda e: e[1])[0]
        check(move == top, f"searchmoves: {move}, expected the best-weighted allowed {top}")
        move = play(engine, board, root_moves=[chess.Move.from_uci("h2h3")])
        check(move == chess.Move.from_uci("h2h3"), f"searchmoves h2h3 alone: {move}")
        stop(engine, "uci searchmoves")

        # xboard's exclude, in a game: python-chess allows no root moves in
        # play under xboard, so the lines are written here.
        excluded = ranked[0][0]
        lines = xboard_session(args, [f"option BookFile={book}", "option BookBestMove=1", "new", "force",
                                      f"exclude {excluded.uci()}", "sd 2", "go", "ping 1"])
        moves = [line.split()[1] for line in lines if line.startswith("move ")]
        top = max(ranked[1:], key=lambda e: e[1])[0]
        check(moves == [top.uci()], f"exclude {excluded}: moves {moves}, expected {top}")


def xboard_session(args, commands):
    """Lines the engine answers to the commands, under xboard; ends at the
    pong of the last ping."""
    text = "xboard\nprotover 2\n" + "\n".join(commands) + "\nquit\n"
    with deadline("xboard session"):
        done = subprocess.run([str(args.engine)], cwd=str(args.run_dir), input=text, capture_output=True, text=True,
                              timeout=120)
    return done.stdout.splitlines()


# Positions whose keys the book must agree on, each with the move its book
# holds: a move the search would not choose at a low depth, so that only the
# book plays it.
KEY_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a2a3"),
    ("after e2e4, no pawn to take", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "h7h6"),
    ("en passant for White", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "a2a3"),
    ("en passant for Black", "rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", "a7a6"),
    ("en passant of a pinned pawn", "8/8/8/KPp4r/8/8/8/7k w - c6 0 2", "a5a4"),
    ("castling rights lost", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qk - 0 1", "a2a3"),
    ("White castles short", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1"),
    ("White castles long", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1c1"),
    ("Black castles short", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8g8"),
    ("Black castles long", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8c8"),
    ("underpromotion", "1n6/P7/8/8/8/8/k6K/8 w - - 0 1", "a7a8n"),
    ("promotion taking", "1n6/P7/8/8/8/8/k6K/8 w - - 0 1", "a7b8r"),
]


def check_keys(chess, args, folder):
    """One book per position and move: the engine plays the book's move in
    the position named, over both protocols."""
    import chess.polyglot
    searcher = start_uci(chess, args, {"OwnBook": False})
    for name, fen, text in KEY_POSITIONS:
        board = chess.Board(fen)
        move = chess.Move.from_uci(text)
        # A move the search would play shows nothing of the key: another is
        # taken, but for castling and promotions, which are the point.
        searched = play(searcher, board)
        if searched == move and not board.is_castling(move) and not move.promotion:
            move = next(m for m in board.legal_moves if m != searched)
        if searched == move:
            print(f"note: {name}: the search plays {move} too")
        book = folder / "key.bin"
        write_book(book, [(chess.polyglot.zobrist_hash(board), raw_move(chess, board, move), 1)])
        with chess.polyglot.open_reader(book) as reader:
            check([e.move for e in reader.find_all(board)] == [move], f"{name}: python-chess reads its own book back")
        for protocol, start in (("uci", start_uci), ("xboard", start_xboard)):
            engine = start(chess, args, {"BookFile": str(book)})
            played = play(engine, board)
            check(played == move, f"{protocol} {name}: played {played}, the book holds {move}")
            stop(engine, f"{protocol} {name}")
    stop(searcher, "search without a book")


def check_damaged(chess, args, folder, lines):
    """Damaged books are refused with a clear line in the front end's words;
    the engine plays on, searching. The book of the start position holds a2a3,
    which no search plays."""
    import chess.polyglot
    start = chess.Board()
    sound = entry_bytes(chess.polyglot.zobrist_hash(start), raw_move(chess, start, chess.Move.from_uci("a2a3")), 1)
    low = entry_bytes(1, 0o1234, 1)
    high = entry_bytes(0xFFFFFFFFFFFFFFFF, 0o1234, 1)
    (folder / "short.bin").write_bytes((low + sound + high)[:-5])
    (folder / "unsorted.bin").write_bytes(high + sound + low)
    (folder / "empty.bin").write_bytes(b"")
    (folder / "folder.bin").mkdir()
    (folder / "sound.bin").write_bytes(low + sound + high)
    cases = [("short.bin", "its size is no whole number of 16-byte entries"), ("unsorted.bin", "entry 2 of 3 is out of order"),
             ("empty.bin", "empty"), ("missing.bin", "no such file"), ("folder.bin", "not a regular file")]
    for protocol, begin, prefix in (("uci", start_uci, "info string "), ("xboard", start_xboard, "# ")):
        engine = begin(chess, args, {"BookFile": str(folder / "sound.bin")})
        check(play(engine, start) == chess.Move.from_uci("a2a3"), f"{protocol}: the sound book is not played")
        for name, reason in cases:
            path = folder / name
            del lines.received[:]
            with deadline("configure"):
                engine.configure({"BookFile": str(path)})
            move = play(engine, start)
            expected = f"{prefix}book file {path} refused ({reason}), playing without a book"
            check(expected in lines.received, f"{protocol} {name}: no line {expected!r}; got "
                  f"{[line for line in lines.received if REFUSED in line]}")
            # Without a book: the engine's own is not asked either, and the
            # search finds a move.
            check(move is not None and start.is_legal(move) and move != chess.Move.from_uci("a2a3"),
                  f"{protocol} {name}: {move} after the book was refused")
        stop(engine, f"{protocol} damaged")

    # A book whose moves are not legal in the position: never played.
    key = chess.polyglot.zobrist_hash(start)
    e2e5 = chess.E2 << 6 | chess.E5
    write_book(folder / "illegal.bin", [(key, e2e5, 100), (key, raw_move(chess, start, chess.Move.from_uci("a2a3")), 1)])
    write_book(folder / "only-illegal.bin", [(key, e2e5, 100)])
    engine = start_uci(chess, args, {"BookFile": str(folder / "illegal.bin"), "BookBestMove": True})
    move = play(engine, start)
    check(move == chess.Move.from_uci("a2a3"), f"illegal book move: played {move}, expected the legal a2a3")
    with deadline("configure"):
        engine.configure({"BookFile": str(folder / "only-illegal.bin")})
    move = play(engine, start)
    check(move is not None and start.is_legal(move), f"only an illegal book move: played {move}")
    stop(engine, "illegal moves")


def check_when_asked(chess, args, folder):
    """The book is not asked in Chess960, nor from BookDepth half-moves on."""
    import chess.polyglot
    board = chess.Board()
    for text in ("e2e4", "e7e5"):
        board.push_uci(text)
    odd = chess.Move.from_uci("a2a3")
    write_book(folder / "depth.bin", [(chess.polyglot.zobrist_hash(board), raw_move(chess, board, odd), 1),
                                      (chess.polyglot.zobrist_hash(chess.Board()),
                                       raw_move(chess, chess.Board(), odd), 1)])
    engine = start_uci(chess, args, {"BookFile": str(folder / "depth.bin"), "BookDepth": 3})
    check(play(engine, board) == odd, "BookDepth 3: the book's move at half-move 2 is not played")
    with deadline("configure"):
        engine.configure({"BookDepth": 2})
    move = play(engine, board)
    check(move != odd and board.is_legal(move), f"BookDepth 2: {move} at half-move 2")
    # python-chess switches UCI_Chess960 on for a Chess960 board; the start
    # position is one of them.
    chess960 = chess.Board(chess960=True)
    move = play(engine, chess960)
    check(move != odd and chess960.is_legal(move), f"Chess960: {move} from the book")
    stop(engine, "depth")


def main():
    global SEARCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, type=Path)
    parser.add_argument("--run-dir", required=True, type=Path)
    parser.add_argument("--games", required=True, type=Path)
    args = parser.parse_args()
    args.engine = args.engine.resolve()
    args.run_dir = args.run_dir.resolve()

    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.engine
    # A clock makes UCI's go a game search, which the book answers; the depth
    # ends it.
    SEARCH = chess.engine.Limit(depth=3, white_clock=600, black_clock=600)

    lines = watch_python_chess()
    started = time.monotonic()
    folder = Path(tempfile.mkdtemp(prefix="vardeno-polyglot-"))
    try:
        polyglot = find_polyglot()
        if polyglot is None:
            print("polyglot not found (scripts/setup --tests): the games from its book are left out")
        else:
            book = folder / "games.bin"
            with deadline("make-book"):
                subprocess.run([polyglot, "make-book", "-pgn", str(args.games.resolve()), "-bin", str(book),
                                "-max-ply", str(BOOK_PLIES), "-min-game", "1"], cwd=str(folder), check=True,
                               capture_output=True, timeout=120)
            check_tool_book(chess, args, book)
        check_keys(chess, args, folder)
        check_damaged(chess, args, folder, lines)
        check_when_asked(chess, args, folder)
    except Hang as hang:
        check(False, str(hang))
    finally:
        for engine in running:
            engine.close()
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
