"""What the match scripts share: the engine's place and python-chess, the openings,
a game played on wall clocks, the tally with its Elo difference and margin, and the
PGN file.

A game starts from the start position and plays its opening's moves, so it needs
no setboard. It ends by the rules alone (checkmate, stalemate, threefold
repetition, fifty moves, insufficient material, the draws claimed at once) or as
a draw at 300 plies. A side that crashes, resigns, sends an illegal move or none,
or oversteps its clock loses (a flag against a side that cannot mate is a draw).
The clocks are kept on wall time, base plus increment a move, and passed to the
engine with every move.

scripts/match-threads and scripts/calibrate-levels import it from this folder.
The engine is build/linux64/run/vardeno64 (or $VARDENO_BUILD_DIR/run), run in that
folder; python-chess comes from $PYTHON_CHESS or ../shared/python-chess beside
the repository.
"""
import asyncio
import logging
import math
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_DIR = os.environ.get("VARDENO_BUILD_DIR", os.path.join(ROOT, "build", "linux64"))
RUN = os.path.join(BUILD_DIR, "run")
ENGINE = os.path.join(RUN, "vardeno64")
sys.path.insert(0, os.environ.get("PYTHON_CHESS", os.path.join(os.path.dirname(ROOT), "shared", "python-chess")))
import chess  # noqa: E402
import chess.engine  # noqa: E402
import chess.pgn  # noqa: E402

MAX_PLIES = 300
HANG_GRACE = 10.0  # seconds past its clock before a silent engine is given up
FAULTS = ("crashed", "illegal", "time", "silent", "did not start")  # words of a reason that is no chess

# Short lines of well-known openings, three or four moves a side.
OPENINGS = [
    "e4 e5 Nf3 Nc6 Bb5 a6", "e4 e5 Nf3 Nc6 Bb5 Nf6", "e4 e5 Nf3 Nc6 Bc4 Bc5", "e4 e5 Nf3 Nc6 d4 exd4",
    "e4 e5 Nf3 Nc6 Nc3 Nf6", "e4 e5 Nf3 Nf6 Nxe5 d6", "e4 e5 Nf3 d6 d4 Nf6", "e4 e5 Nc3 Nf6 f4 d5",
    "e4 e5 f4 exf4 Nf3 g5", "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6", "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 g6",
    "e4 c5 Nf3 e6 d4 cxd4 Nxd4 a6", "e4 c5 Nf3 d6 Bb5+ Bd7", "e4 c5 Nc3 Nc6 g3 g6", "e4 c5 c3 Nf6 e5 Nd5",
    "e4 e6 d4 d5 Nc3 Bb4", "e4 e6 d4 d5 Nd2 c5", "e4 e6 d4 d5 e5 c5", "e4 c6 d4 d5 Nc3 dxe4 Nxe4 Bf5",
    "e4 c6 d4 d5 e5 Bf5", "e4 d5 exd5 Qxd5 Nc3 Qa5", "e4 d6 d4 Nf6 Nc3 g6", "e4 g6 d4 Bg7 Nc3 d6",
    "e4 Nf6 e5 Nd5 d4 d6", "d4 d5 c4 e6 Nc3 Nf6", "d4 d5 c4 dxc4 Nf3 Nf6", "d4 d5 c4 c6 Nf3 Nf6",
    "d4 d5 c4 c6 Nc3 Nf6 e3 e6", "d4 Nf6 c4 g6 Nc3 Bg7 e4 d6", "d4 Nf6 c4 g6 Nc3 d5", "d4 Nf6 c4 e6 Nc3 Bb4",
    "d4 Nf6 c4 e6 Nf3 b6", "d4 Nf6 c4 e6 Nf3 Bb4+ Bd2 Qe7", "d4 Nf6 c4 c5 d5 e6", "d4 Nf6 c4 c5 d5 b5",
    "d4 Nf6 c4 d6 Nc3 e5", "d4 f5 g3 Nf6 Bg2 g6", "d4 Nf6 Bg5 e6 e4 h6", "d4 d5 Nf3 Nf6 Bf4 c5",
    "d4 d5 Bf4 Nf6 e3 e6", "d4 Nf6 Nf3 e6 e3 c5", "c4 e5 Nc3 Nf6 g3 d5", "c4 c5 Nc3 Nc6 g3 g6",
    "c4 Nf6 Nc3 e6 e4 d5", "c4 e6 Nf3 d5 g3 Nf6", "Nf3 d5 g3 Nf6 Bg2 c6", "Nf3 Nf6 c4 b6 g3 Bb7",
    "g3 d5 Bg2 e5 d3 Nf6", "b3 e5 Bb2 Nc6 e3 d5", "f4 d5 Nf3 g6 e3 Bg7",
]


def opening_board(line):
    board = chess.Board()
    for san in line.split():
        board.push_san(san)
    return board


def opening(number):
    """The opening of game number (from 0): each line twice, colours swapped, then the list comes round again."""
    return OPENINGS[(number // 2) % len(OPENINGS)]


def check_ready():
    """Stops before the first game if the engine is not built or an opening does not parse."""
    if not os.access(ENGINE, os.X_OK):
        sys.exit(f"{ENGINE} not built")
    for line in OPENINGS:
        opening_board(line)
    logging.getLogger("chess.engine").setLevel(logging.CRITICAL)  # the engines' banners are not UCI


def pgn_file(script):
    return os.environ.get("MATCH_PGN", time.strftime(f"/tmp/{script}-%Y%m%d-%H%M%S.pgn"))


def stamp():
    return f"{time.strftime('%Y-%m-%d %H:%M:%S')}, load average {'%.2f %.2f %.2f' % os.getloadavg()}"


async def start_uci(command, options, cwd=None):
    """A UCI engine with its options set, ready once it has answered. An option the
    engine does not declare is sent all the same: one it does not know, it says so
    and goes on."""
    transport, engine = await chess.engine.popen_uci(command, cwd=cwd)
    try:
        await engine.configure({name: value for name, value in options.items() if name in engine.options})
        for name, value in options.items():
            if name not in engine.options:
                text = str(value).lower() if isinstance(value, bool) else value
                engine.send_line(f"setoption name {name} value {text}")
        await engine.ping()  # the table is allocated before the clock starts
    except BaseException:
        transport.close()
        raise
    return transport, engine


async def stop_engine(transport, engine):
    try:
        await asyncio.wait_for(engine.quit(), 5)
    except (asyncio.TimeoutError, chess.engine.EngineError):
        pass
    transport.close()


def loss(side, why):
    """Result and reason when the side to move loses by a fault of its own."""
    return ("0-1" if side == chess.WHITE else "1-0"), why


async def play_game(line, names, starts, base, increment):
    """Plays one game from an opening line, each side named by names[side] and its
    engine started by starts[side](); returns its board, result, reason, the least
    clock of each side and the depths each side reported."""
    board = opening_board(line)
    engines = {}
    clocks = {chess.WHITE: base, chess.BLACK: base}
    least = dict(clocks)
    depths = {chess.WHITE: [], chess.BLACK: []}
    game = object()  # also the clock's id: an xboard engine is given the time control once, then time and otim
    result = None
    try:
        for side in (chess.WHITE, chess.BLACK):
            try:
                engines[side] = await starts[side]()
            except (chess.engine.EngineError, OSError) as error:
                result = loss(side, f"{names[side]} did not start: {error}")
                break
        while result is None:
            outcome = board.outcome(claim_draw=True)
            if outcome:
                result = board.result(claim_draw=True), outcome.termination.name.lower().replace("_", " ")
                break
            if board.ply() >= MAX_PLIES:
                result = "1/2-1/2", f"{MAX_PLIES} plies"
                break
            side = board.turn
            limit = chess.engine.Limit(white_clock=clocks[chess.WHITE], black_clock=clocks[chess.BLACK],
                                       white_inc=increment, black_inc=increment, clock_id=game)
            start = time.perf_counter()
            try:
                played = await asyncio.wait_for(engines[side][1].play(board, limit, game=game, info=chess.engine.INFO_BASIC),
                                                clocks[side] + HANG_GRACE)
            except asyncio.TimeoutError:
                result = loss(side, f"{names[side]} silent past its clock")
                break
            except chess.engine.EngineTerminatedError as error:
                result = loss(side, f"{names[side]} crashed: {error}")
                break
            except chess.engine.EngineError as error:
                result = loss(side, f"{names[side]} illegal move: {error}")
                break
            clocks[side] -= time.perf_counter() - start
            least[side] = min(least[side], clocks[side])
            if played.resigned:
                result = loss(side, f"{names[side]} resigned")
                break
            if played.move is None or played.move not in board.legal_moves:
                result = loss(side, f"{names[side]} illegal move: {played.move}")
                break
            if clocks[side] < 0:
                if board.has_insufficient_material(not side):
                    result = "1/2-1/2", f"{names[side]} lost on time against a side that cannot mate"
                else:
                    result = loss(side, f"{names[side]} lost on time ({clocks[side]:.3f} s)")
                break
            if "depth" in played.info:
                depths[side].append(played.info["depth"])
            clocks[side] += increment
            board.push(played.move)
    finally:
        for transport, engine in engines.values():
            await stop_engine(transport, engine)
    return board, result[0], result[1], least, depths


async def play_games(games, concurrency, play, report, first=0):
    """Plays games first to games - 1 by play(number), at most concurrency of them
    at once; report(number, game) as each ends."""
    numbers = iter(range(first, games))

    async def player():
        for number in numbers:
            report(number, await play(number))

    await asyncio.gather(*(player() for _ in range(max(1, min(concurrency, games)))))


def elo(score):
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_with_margin(wins, draws, losses):
    """Elo difference and its 95% margin; None where the score is 0 or 1."""
    n = wins + draws + losses
    score = (wins + draws / 2) / n if n else 0.5
    if n == 0 or score <= 0 or score >= 1:
        return score, None, None
    deviation = math.sqrt((wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n)
    low = score - 1.96 * deviation / math.sqrt(n)
    high = score + 1.96 * deviation / math.sqrt(n)
    margin = (elo(min(high, 0.9999)) - elo(max(low, 0.0001))) / 2
    return score, elo(score), margin


def score_text(wins, draws, losses):
    score, difference, margin = elo_with_margin(wins, draws, losses)
    text = f"+{wins} ={draws} -{losses}  score {100 * score:.1f}%"
    if difference is not None:
        text += f"  Elo {difference + 0.0:+.0f} +/- {margin:.0f}"
    return text


class Match:
    """The games of one side (ours) against another: the tally, the running line of
    each game and the PGN file."""

    def __init__(self, games, base, increment, labels, event, pgn_path):
        self.games, self.base, self.increment = games, base, increment
        self.labels = labels  # short names of ours and theirs for the running line, e.g. ("2T", "1T")
        self.event, self.pgn_path = event, pgn_path
        self.wins = self.draws = self.losses = 0
        self.faults = []
        self.start = time.time()

    def score_text(self):
        return score_text(self.wins, self.draws, self.losses)

    def record(self, number, line, ours_white, players, game):
        """Counts a game that ended, adds it to the PGN file and prints its line;
        players are the names of white and black for the PGN."""
        board, result, reason, least, depths = game
        if result == "1/2-1/2":
            self.draws += 1
        elif (result == "1-0") == ours_white:
            self.wins += 1
        else:
            self.losses += 1
        if any(word in reason for word in FAULTS):
            self.faults.append(f"game {number + 1}: {reason}")

        pgn = chess.pgn.Game.from_board(board)
        timecontrol = f"{self.base:g}+{self.increment:g}"
        pgn.headers.update({"Event": self.event, "Site": os.uname().nodename, "Date": time.strftime("%Y.%m.%d"),
                            "Round": str(number + 1), "White": players[0], "Black": players[1], "Result": result,
                            "TimeControl": timecontrol, "Opening": line, "Termination": reason})
        with open(self.pgn_path, "a") as out:
            print(pgn, file=out, end="\n\n")

        average = {side: (sum(d) / len(d) if d else 0.0) for side, d in depths.items()}
        ours = chess.WHITE if ours_white else chess.BLACK
        a, b = self.labels
        print(f"{number + 1:3d}/{self.games}  {a} {'white' if ours_white else 'black'}  {result:7s}"
              f" {reason} after {board.ply()} plies;  depth {a} {average[ours]:.1f} {b} {average[not ours]:.1f},"
              f" least clock {a} {least[ours]:.2f} {b} {least[not ours]:.2f} s;"
              f"  {a} {self.score_text()}", flush=True)

    def finish(self):
        print(f"done in {(time.time() - self.start) / 60:.1f} min, {stamp()}")
        print("faults: " + ("; ".join(self.faults) if self.faults else "none (no crash, illegal move or loss on time)"))
