"""What the tests that drive the engine through python-chess share: finding
python-chess, a deadline that turns a hang into a failure, the log of what
python-chess sent and warned about, the failures found, a whole game on a
clock and a clean quit."""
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


def take_python_chess():
    """Puts python-chess where the test imports it from; False, having said
    so, when there is none, and the test is skipped."""
    library = find_python_chess()
    if library is None:
        print("python-chess not found (set PYTHON_CHESS): skipped")
        return False
    sys.path.insert(0, str(library))
    return True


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
        self.received = []
        self.warnings = []

    def emit(self, record):
        text = record.getMessage()
        if record.levelno >= logging.WARNING:
            self.warnings.append(text)
        elif ": << " in text:
            self.sent.append(text.split(": << ", 1)[1])
        elif ": >> " in text:
            self.received.append(text.split(": >> ", 1)[1])


# What python-chess notes about the engine's xboard output and goes on from:
# the features reuse=0 and sigterm=0, which it rejects, the answer to "." (a
# status request it sends as it ends an analysis), the empty line before a
# move, and the line of a pondering search that has reached its last depth (in
# a perpetual check, say) and waits for the opponent's move. Any other warning
# is a fault.
XBOARD_EXPECTED_WARNINGS = ("Rejecting feature reuse=0", "Rejecting feature sigterm=0",
                            "'update command not implemented'", "Unexpected engine output: ''",
                            "'<max search depth reached ... waiting for command>'")

failures = []


def watch_python_chess():
    """Starts keeping what python-chess logs about the engines it drives."""
    lines = Lines()
    log = logging.getLogger("chess.engine")
    log.setLevel(logging.DEBUG)
    log.addHandler(lines)
    return lines


def verdict(started):
    """Prints how long the test took and how it ended; its exit status."""
    print(f"took {time.monotonic() - started:.1f} s")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


running = []  # engines to close if the test stops early


def check_legal_line(board, pv, where):
    """python-chess logs an error and drops a pv holding an illegal move (a
    failure, through the log handler); the pv it kept is walked here."""
    line = board.copy()
    for move in pv:
        if not check(line.is_legal(move), f"{where} illegal pv move {move}"):
            return
        line.push(move)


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


def check_analysis(chess, engine, depth, deeper=False):
    """Analysis of each position to the depth: a score, a line of legal
    moves, and the mates found. deeper: the front end stops the analysis only
    once a line of that depth has come, so a deeper one may end it."""
    for fen, mate in ANALYSIS_POSITIONS:
        board = chess.Board(fen)
        where = f"analyse {fen}:"
        with deadline(where):
            info = engine.analyse(board, chess.engine.Limit(depth=depth))
        reached = info.get("depth", 0)
        check(reached >= depth if deeper else reached == depth, f"{where} depth {reached}")
        score = info.get("score")
        pv = info.get("pv") or []
        if not check(score is not None, f"{where} no score") or not check(pv, f"{where} no pv"):
            continue
        check_legal_line(board, pv, where)
        relative = score.relative
        if mate is None:
            check(not relative.is_mate(), f"{where} unexpected mate score {relative}")
        else:
            check(relative == chess.engine.Mate(mate), f"{where} score {relative}, expected mate in {mate}")
            after = board.copy()
            after.push(pv[0])
            check(after.is_checkmate(), f"{where} first pv move {pv[0]} does not mate")
        print(f"{where} depth {reached} score {relative} pv {' '.join(m.uci() for m in pv)}")


def play_game(chess, engines, max_plies=MAX_PLIES, board=None):
    """One game, one engine per side, each pondering during the other's turn,
    from the board given (a Chess960 one too) or the start."""
    board = board if board is not None else chess.Board()
    clocks = {chess.WHITE: START_CLOCK, chess.BLACK: START_CLOCK}
    late = 0
    while not board.is_game_over(claim_draw=True) and board.ply() < max_plies:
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
