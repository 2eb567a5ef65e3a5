"""What the stream fuzzer's xboard and UCI cases share: python-chess, the
failure, positions and moves as the engine reads and writes them, the
options the engine announces with values for them, and the tablebase
folders, good and odd, that each engine process finds in its own folder."""

import os
import re
import sys

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UCI_MOVE = re.compile(r"[a-h][1-8][a-h][1-8][qrbn]?$")
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def import_chess():
    try:
        import chess
        return chess
    except ImportError:
        pass
    # the shared copy beside the repository, and before it the folder PYTHON_CHESS names
    for folder in [os.path.join(REPO_ROOT, "..", "shared", "python-chess"), os.environ.get("PYTHON_CHESS")]:
        if folder and os.path.isdir(folder):
            sys.path.insert(0, folder)
    try:
        import chess
        return chess
    except ImportError:
        return None


chess = import_chess()


class Failure(Exception):
    def __init__(self, kind, text):
        super().__init__(f"[{kind}] {text}")
        self.kind = kind


class Ended(Exception):
    """The engine went away after we told it to: quit, exit or the end of its input."""


# Positions.

GOOD_FENS = [
    START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/P7/8/8/8/8/7p/K6k w - - 0 1", "8/P7/8/8/8/8/7p/K6k b - - 0 1", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "7k/8/8/8/8/8/8/K7 w - - 0 1", "8/8/4k3/8/8/3K4/8/7Q w - - 98 80",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
]
NO_MOVE_FENS = ["k7/8/1Q6/8/8/8/8/7K b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",
                "4k3/4P3/4K3/8/8/8/8/8 b - - 0 1"]
BAD_FENS = [
    "", "x", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "k7/8/8/8/8/8/8/KK6 w - - 0 1",
    "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K2r b - - 0 1", "4k3/8/8/8/8/8/8/R3K3 z Q - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w KQkq e3 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -5 abc",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8 w - - 0 1", "k/8/8/8/8/8/8/K w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra words here", "Q" * 120,
]
# Games from here run into the draw rules; the smaller ones lie in the 3- to 5-man tables.
ENDGAME_FENS = [
    "8/3r4/3k4/8/8/3K4/3R4/8 w - - 0 1", "8/8/3k4/8/8/3K4/3P4/8 w - - 0 1", "8/5k2/8/8/8/8/2K5/3R4 w - - 0 1",
    "4k3/8/8/8/8/8/8/3QK3 b - - 0 1", "8/pp3k2/8/8/8/8/PP3K2/8 w - - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1",
    "8/8/3k4/1p1p1p2/1P1P1P2/3K4/8/8 w - - 0 1", "3bk3/8/8/8/8/8/8/3BK3 w - - 0 1",
]
# Chess960 positions a few moves in, in X-FEN and in Shredder-FEN: rooks
# inside the king's, castling that leaves the king or the rook where it
# stands, a right whose rook is not the outermost one.
CHESS960_FENS = [
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
    "1r1k2r1/8/8/8/8/8/8/1R1K2R1 w BGbg - 0 1", "r3k1r1/8/8/8/8/8/8/RK4R1 w AGag - 0 1",
    "2r1k3/8/8/8/8/8/8/1R1K1R2 w BF - 0 1", "qr1bbknr/pp3ppp/6n1/2Npp3/6P1/6K1/PPPPPP1P/QR1BB1NR w hb - 2 6",
    "rkbr2qb/1p1pppp1/p1p2nnp/8/1P6/2PN1PN1/P2PP1PP/RKBR2QB w KQkq - 0 6",
    "rb1k1rnn/p1p1pppp/1p1p4/5q2/P3b3/1P4P1/2PP1P1P/RBQKBRNN w FAfa - 0 6",
    "rqknbnrb/pppp2p1/8/4p2p/8/PP1P1p2/1NPBPPPP/RQK2NRB w KQkq - 0 6",
    "4k3/8/8/8/8/8/8/R3K1R1 w AG - 0 1", "r1k4r/8/8/8/8/8/8/R1K4R b KQkq - 0 1",
]


def chess960_start(rng):
    """One of the 960 start positions, in either dialect."""
    board = chess.Board.from_chess960_pos(rng.randrange(960))
    return board.fen() if rng.random() < 0.5 else board.shredder_fen()


def chess960_fen(rng):
    if chess and rng.random() < 0.5:
        return chess960_start(rng)
    return rng.choice(CHESS960_FENS)


def any_fen(rng):
    r = rng.random()
    if r < 0.8:
        return rng.choice(GOOD_FENS if r < 0.5 else NO_MOVE_FENS if r < 0.6 else BAD_FENS)
    chars = list(rng.choice(GOOD_FENS))
    for _ in range(rng.randint(1, 3)):
        chars[rng.randrange(len(chars))] = rng.choice("pnbrqkPNBRQK0123456789/ w-")
    return "".join(chars)


# Moves.

CASTLING_WORDS = {"o-o": "O-O", "0-0": "O-O", "o-o-o": "O-O-O", "0-0-0": "O-O-O"}


def legal_moves_by_text(board):
    """The legal moves under the texts the engine writes them in, lower case:
    coordinates, and a Chess960 castling as the king taking its own rook."""
    return {m.uci(): m for m in board.legal_moves}


def parse_move(board, text):
    """The legal move a text of the engine names; O-O and O-O-O too in
    Chess960. None when it names none."""
    low = text.lower()
    if board.chess960 and low in CASTLING_WORDS:
        try:
            return board.parse_san(CASTLING_WORDS[low])
        except ValueError:
            return None
    return legal_moves_by_text(board).get(low)


def accepted_move(board, word):
    """The move the engine takes a word for: the first legal move whose text
    starts the word, in any case; in Chess960 a castling also as O-O, 0-0 or
    O-O-O, not followed by another "-". None when it takes none."""
    low = word.lower()
    for m in board.legal_moves:
        if low.startswith(m.uci()):
            return m
        if board.chess960 and board.is_castling(m):
            wanted = "o-o" if board.is_kingside_castling(m) else "o-o-o"
            said = low.replace("0", "o")
            if said.startswith(wanted) and said[len(wanted):len(wanted) + 1] != "-":
                return m
    return None


def accepted_as_move(board, word):
    return accepted_move(board, word) is not None


PIECE_VALUES = {1: 1, 2: 3, 3: 3, 4: 5, 5: 9, 6: 0}


def choose_move(rng, board):
    """Random play with a little sense, so that games last: it mates when it
    sees a mate, takes material and mostly keeps its pieces out of harm."""
    moves = list(board.legal_moves)
    if rng.random() < 0.7:
        for m in moves:
            board.push(m)
            mate = board.is_checkmate()
            board.pop()
            if mate:
                return m
    # going back where we came from makes repetitions now and then
    if len(board.move_stack) >= 2 and rng.random() < 0.2:
        last = board.move_stack[-2]
        if chess.Move(last.to_square, last.from_square) in moves:
            return chess.Move(last.to_square, last.from_square)

    def gain(m):
        taken = board.piece_at(m.to_square)
        value = PIECE_VALUES[taken.piece_type] if taken and not board.is_castling(m) else 0
        if board.is_attacked_by(not board.turn, m.to_square):
            value -= PIECE_VALUES[board.piece_type_at(m.from_square)]
        return value
    if rng.random() < 0.7:
        best = max(gain(m) for m in moves)
        moves = [m for m in moves if gain(m) == best]
    return rng.choice(moves)


def game_over(board):
    return (board.is_checkmate() or board.is_stalemate() or board.is_insufficient_material()
            or board.halfmove_clock >= 100 or board.is_repetition(3))


# Options, as the engine announces them: xboard's feature option= lines and UCI's option lines.

class Option:
    def __init__(self, name, kind, default="", low=None, high=None, choices=()):
        self.name, self.kind, self.default = name, kind, default  # kind: spin check button string combo
        self.low, self.high, self.choices = low, high, list(choices)


XBOARD_OPTION = re.compile(r'^feature option="(\S+) -(\w+)\s*(.*)"\s*$')
UCI_OPTION = re.compile(r"^option name (.+?) type (\w+)(.*)$")


def read_xboard_option(line):
    m = XBOARD_OPTION.match(line)
    if not m:
        return None
    name, kind, rest = m.group(1), m.group(2), m.group(3).split()
    if kind in ("spin", "slider") and len(rest) == 3:
        return Option(name, "spin", rest[0], int(rest[1]), int(rest[2]))
    if kind == "combo":
        return Option(name, "combo", choices=[w.lstrip("*") for w in " ".join(rest).split(" /// ")])
    kinds = {"check": "check", "button": "button", "save": "button", "reset": "button",
             "string": "string", "path": "string", "file": "string"}
    return Option(name, kinds.get(kind, "string"), rest[0] if rest else "")


def read_uci_option(line):
    m = UCI_OPTION.match(line)
    if not m:
        return None
    name, kind, rest = m.group(1), m.group(2), m.group(3)
    fields = dict(re.findall(r"\b(default|min|max) (\S+)", rest))
    if kind == "spin":
        return Option(name, "spin", fields.get("default", ""), int(fields.get("min", 0)), int(fields.get("max", 0)))
    return Option(name, kind, fields.get("default", ""), choices=re.findall(r"\bvar (\S+)", rest))


# Where large values cost the machine: a table of gigabytes, dozens of threads
# or lines. They come now and then, not as often as the rest.
COSTLY = {"hash": 64, "threads": 4, "multipv": 8}


def option_value(rng, option, check_words):
    """A value for an option, good or bad, as text; None for none at all.
    check_words: the protocol's off and on."""
    if option.kind == "button":
        return None if rng.random() < 0.8 else rng.choice(["1", "x", ""])
    if option.kind == "check":
        return rng.choice(list(check_words) * 3 + ["2", "-1", "x", "", "TRUE", "yes", check_words[1].upper()])
    if option.kind == "spin":
        low, high = option.low, option.high
        cap = COSTLY.get(option.name.lower())
        if cap is not None and rng.random() < 0.95:
            high = min(high, cap)
        good = [str(low), str(high), option.default, str(rng.randint(low, high))]
        bad = [str(low - 1), str(high + 1), "x", "", "-2147483649", "99999999999", "1.5", "+3", "0x10", " 7"]
        if cap is not None and rng.random() < 0.95:
            bad = [b for b in bad if not b.strip().lstrip("+").isdigit() or int(b) <= cap]
        return rng.choice(good * 2 + bad)
    if option.kind == "combo":
        return rng.choice(option.choices * 2 + ["", "x"]) if option.choices else "x"
    return table_path(rng, "any")


# Tablebase folders, each engine process's own: real tables where this
# machine has them, and folders a user might name by mistake.

TABLES = "tables"
SYZYGY_TABLES = os.path.join(REPO_ROOT, "..", "shared", "syzygy")
GAVIOTA_TABLES = "/usr/share/gaviotatb"  # as Debian's package installs them, in gtb1 to gtb4


def make_table_folders(folder):
    """tables/ in the engine's folder: syzygy and gaviota lead to the real
    tables where there are any, and the rest are odd."""
    root = os.path.join(folder, TABLES)
    os.makedirs(os.path.join(root, "empty"))
    for source, name in ((SYZYGY_TABLES, "syzygy"), (GAVIOTA_TABLES, "gaviota")):
        if os.path.isdir(source):
            os.symlink(os.path.abspath(source), os.path.join(root, name))
    with open(os.path.join(root, "a-file"), "wb") as f:
        f.write(b"not a folder\n")
    # files named like tables that hold no table: empty, short, junk
    os.makedirs(os.path.join(root, "junk"))
    for name, data in (("KQvK.rtbw", b""), ("KQvK.rtbz", b"\xd7\x66\x0c\xa5"), ("KRvK.rtbw", bytes(range(256)) * 8),
                       ("kqk.gtb.cp4", b"junk"), ("krk.gtb.cp4", b"")):
        with open(os.path.join(root, "junk", name), "wb") as f:
            f.write(data)
    # a table file that is a pipe, which no one writes to
    os.makedirs(os.path.join(root, "fifo"))
    os.mkfifo(os.path.join(root, "fifo", "KQvK.rtbw"))
    # a few real tables, and a folder name with a blank in it
    if os.path.isdir(SYZYGY_TABLES):
        os.makedirs(os.path.join(root, "some"))
        for name in ("KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw"):
            if os.path.exists(os.path.join(SYZYGY_TABLES, name)):
                os.symlink(os.path.abspath(os.path.join(SYZYGY_TABLES, name)), os.path.join(root, "some", name))
        os.symlink(os.path.abspath(SYZYGY_TABLES), os.path.join(root, "with blank"))


def table_path(rng, kind):
    """A tablebase path for kind syzygy, gaviota or any: mostly a good one,
    else a missing folder, an empty one, a file, a trailing separator, a
    list of folders, a pipe named like a table, or junk."""
    good = {"syzygy": ["tables/syzygy", "tables/some", "tables/with blank"],
            "gaviota": [f"tables/gaviota/gtb{n}" for n in (1, 2, 3, 4, 4, 4)]}
    good["any"] = good["syzygy"] + good["gaviota"]
    r = rng.random()
    if r < 0.5:
        return rng.choice(good[kind])
    folder = rng.choice(good[kind])
    return rng.choice([
        "tables/missing", "tables/empty", "tables/a-file", "tables/junk", "tables/fifo", "", "<empty>",
        folder + "/", folder + ":", folder + ";", ":" + folder, folder + ":tables/empty", "tables/empty:" + folder,
        folder + ";tables/junk", folder + "::" + folder, "tables/" + "x" * rng.choice([100, 300, 1000]),
        "/", "tables/a-file/", folder + " ", " " + folder])
