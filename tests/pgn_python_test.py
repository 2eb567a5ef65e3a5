#!/usr/bin/env python3
"""Our PGN reader and writer against python-chess's, an implementation of
its own.

Random legal games made with python-chess from a fixed seed, standard chess
and Chess960, some from a position reached first (a FEN tag), biased toward
the moves that notation gets wrong: promotions (under-promotions too),
castling, en passant, checks and mates. Each game carries a few variations,
comments and annotation glyphs. python-chess writes them all in one file;
pgn_roundtrip (tests/pgn_roundtrip_main.cpp) reads it with our reader and
writes our export form. Checks: every game read, none refused; python-chess
reads our text back to the same games (moves of every line, comments,
glyphs), without an error; and the moves of our text, in order, are word
for word python-chess's SAN of the same moves (board.san).

python-chess is taken from PYTHON_CHESS or from ../shared/python-chess beside
the repository. Without it the test prints why and exits with SKIP_CODE.
Usage: pgn_python_test.py --roundtrip <pgn_roundtrip program>
"""
import argparse
import io
import random
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from python_chess_support import SKIP_CODE, check, take_python_chess, verdict

SEED = 20250960
GAMES = 300
MAX_PLIES = 180
WORDS = ["good", "bad", "sharp", "only move", "time trouble", "zugzwang", "(x)", "%d", "[x]", "1-0", "e4"]


def choose_move(chess, board, rng):
    """A legal move, mates first, then the kinds notation must get right."""
    moves = list(board.legal_moves)
    checks = [m for m in moves if board.gives_check(m)]
    for move in checks:
        board.push(move)
        mate = board.is_checkmate()
        board.pop()
        if mate and rng.random() < 0.9:
            return move
    kinds = [
        ([m for m in moves if m.promotion], 0.9),
        ([m for m in moves if board.is_castling(m)], 0.7),
        ([m for m in moves if board.is_en_passant(m)], 0.9),
        (checks, 0.3),
        ([m for m in moves if board.is_capture(m)], 0.5),
        ([m for m in moves if board.piece_type_at(m.from_square) == chess.PAWN], 0.3),
    ]
    for candidates, chance in kinds:
        if candidates and rng.random() < chance:
            return rng.choice(candidates)
    return rng.choice(moves)


def annotate(chess, node, rng):
    while rng.random() < 0.1:
        node.comments.append(" ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 4))))
    if rng.random() < 0.08:
        node.nags.add(rng.choice([1, 2, 3, 4, 5, 6, 10, 14, 18, 132]))


def add_line(chess, node, board, rng, plies, depth):
    """Plays plies random moves after node, with variations (each a few
    moves long) beside some of them."""
    for _ in range(plies):
        if board.is_game_over():
            return
        move = choose_move(chess, board, rng)
        child = node.add_variation(move)
        annotate(chess, child, rng)
        if depth < 2 and rng.random() < 0.06:
            others = [m for m in board.legal_moves if m != move]
            if others:
                other = node.add_variation(rng.choice(others))
                annotate(chess, other, rng)
                side = board.copy()
                side.push(other.move)
                add_line(chess, other, side, rng, rng.randrange(0, 6), depth + 1)
        board.push(move)
        node = child


def make_game(chess, rng, number):
    chess960 = number % 3 == 0
    if chess960:
        board = chess.Board.from_chess960_pos(rng.randrange(960))
    else:
        board = chess.Board()
    if number % 5 == 1:
        # from a position some moves in, White or Black to move
        for _ in range(rng.randrange(4, 30)):
            if board.is_game_over():
                break
            board.push(choose_move(chess, board, rng))
        board = chess.Board(board.fen(), chess960=chess960)
    game = chess.pgn.Game()
    game.headers["Event"] = f"random {number}"
    game.headers["Round"] = str(number)
    game.setup(board)
    if rng.random() < 0.2:
        game.comments.append(rng.choice(WORDS))
    add_line(chess, game, board.copy(), rng, rng.randrange(1, MAX_PLIES), 0)
    end = game.end().board()
    game.headers["Result"] = end.result() if end.is_game_over() else "*"
    return game


def san_in_order(game):
    """python-chess's SAN of every move, in the order the export form writes
    them: a move, then the lines that replace it, then the next move."""
    sans = []

    def walk(node, board):
        while node.variations:
            main = node.variations[0]
            sans.append(board.san(main.move))
            for other in node.variations[1:]:
                side = board.copy()
                sans.append(side.san(other.move))
                side.push(other.move)
                walk(other, side)
            board.push(main.move)
            node = main

    walk(game, game.board())
    return sans


def san_of_our_text(text):
    """The move words of each game of our export text: its tags, a blank
    line, its movetext, a blank line."""
    blocks = text.split("\n\n")
    games = []
    for movetext in blocks[1::2]:
        movetext = re.sub(r"\{[^}]*\}", " ", movetext)
        movetext = re.sub(r";[^\n]*", " ", movetext)
        words = movetext.replace("(", " ").replace(")", " ").split()
        games.append([w for w in words[:-1] if not re.fullmatch(r"\d+\.+|\$\d+", w)])
    return games


def same_tree(a, b, where):
    """Moves, glyphs and comments of every line alike; the first difference."""
    if [" ".join(c.split()) for c in a.comments] != [" ".join(c.split()) for c in b.comments]:
        return f"{where}: comments {a.comments!r} against {b.comments!r}"
    if set(a.nags) != set(b.nags):
        return f"{where}: glyphs {sorted(a.nags)} against {sorted(b.nags)}"
    if [v.move for v in a.variations] != [v.move for v in b.variations]:
        return f"{where}: moves {[v.move.uci() for v in a.variations]} against {[v.move.uci() for v in b.variations]}"
    for x, y in zip(a.variations, b.variations):
        difference = same_tree(x, y, f"{where} {x.move.uci()}")
        if difference:
            return difference
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--roundtrip", required=True, type=Path)
    args = parser.parse_args()

    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.pgn

    started = time.monotonic()
    rng = random.Random(SEED)
    games = [make_game(chess, rng, number) for number in range(1, GAMES + 1)]
    kinds = {"promotions": 0, "under-promotions": 0, "castlings": 0, "en passant": 0, "checks": 0, "mates": 0,
             "variations": 0, "Chess960": sum(1 for g in games if g.board().chess960)}
    for game in games:
        board = game.board()
        for node in game.mainline():
            move = node.move
            kinds["promotions"] += bool(move.promotion)
            kinds["under-promotions"] += bool(move.promotion and move.promotion != chess.QUEEN)
            kinds["castlings"] += board.is_castling(move)
            kinds["en passant"] += board.is_en_passant(move)
            kinds["checks"] += board.gives_check(move)
            kinds["variations"] += len(node.parent.variations) - 1
            board.push(move)
            kinds["mates"] += board.is_checkmate()
    print("games:", ", ".join(f"{count} {kind}" for kind, count in kinds.items()))
    for kind, count in kinds.items():
        check(count > 0, f"the random games hold no {kind}")

    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "games.pgn"
        with open(path, "w", encoding="utf-8") as out:
            for game in games:
                print(game, file=out, end="\n\n")
        ran = subprocess.run([str(args.roundtrip), str(path)], capture_output=True, timeout=120)
        # the games as python-chess reads its own text: what ours must read as
        with open(path, encoding="utf-8") as written:
            games = [chess.pgn.read_game(written) for _ in games]
    check(ran.returncode == 0, f"pgn_roundtrip exited with {ran.returncode}")
    check(not ran.stderr, f"pgn_roundtrip refused games: {ran.stderr.decode(errors='replace')[:2000]}")
    ours = ran.stdout.decode("utf-8")

    ours_san = san_of_our_text(ours)
    check(len(ours_san) == len(games), f"{len(ours_san)} games in our text, {len(games)} written")
    text = io.StringIO(ours)
    for number, game in enumerate(games, 1):
        expected = san_in_order(game)
        got = ours_san[number - 1] if number <= len(ours_san) else []
        if got != expected:
            first = next((i for i, (x, y) in enumerate(zip(got, expected)) if x != y), min(len(got), len(expected)))
            check(False, f"game {number}: our move {first} is {got[first:first + 1]}, python-chess's "
                         f"{expected[first:first + 1]}")
        again = chess.pgn.read_game(text)
        if not check(again is not None, f"game {number}: python-chess finds no game in our text"):
            break
        check(not again.errors, f"game {number}: python-chess: {again.errors[:3]}")
        check(again.board().fen() == game.board().fen() and again.board().chess960 == game.board().chess960,
              f"game {number}: start {again.board().fen()} against {game.board().fen()}")
        difference = same_tree(game, again, f"game {number}")
        check(difference is None, f"{difference}")
        check(again.headers == game.headers, f"game {number}: tags {dict(again.headers)} against {dict(game.headers)}")
    check(chess.pgn.read_game(text) is None, "python-chess finds more games in our text than were written")
    return verdict(started)


if __name__ == "__main__":
    sys.exit(main())
