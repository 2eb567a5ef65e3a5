"""The stream fuzzer's UCI cases: what the engine owes a UCI front end,
worked out from the lines sent to it (UciChecker), and the streams that a
front end, a careless one at times, sends it (run_uci).

The checker reads every line sent as the engine reads it: position and go
word by word, setoption's name and value, the moves a position or
searchmoves takes. Each go is owed exactly one bestmove, in the order of the
gos: a go with limits within its time, go infinite and go ponder only after
stop (go ponder: or ponderhit), and every go that a new go, position or
ucinewgame cuts short at once. The bestmove, its ponder move and the lines
of the infos before it are legal in the position of their go, the first
move within its searchmoves, and the bestmove is the first move of the last
line reported (where only one line is shown); every isready has its readyok
in time.
UCI_Chess960 chooses how castling is written (the king taking its own rook)
and how a FEN is read; a setoption sent while a search runs is taken once
that search has ended, before the next command that ends it."""

import collections
import re
import time

from stream_fuzz_base import (CHESS960_FENS, ENDGAME_FENS, GOOD_FENS, NO_MOVE_FENS, START_FEN, Failure,
                              accepted_move, any_fen, chess, chess960_fen, chess960_start, choose_move, game_over,
                              legal_moves_by_text, option_value, table_path)

BESTMOVE = re.compile(r"^bestmove\s+(\S+)(?:\s+ponder\s+(\S+))?\s*$")
INVALID_FEN = re.compile(r"^info string invalid FEN (.*), position unchanged$")
LIMIT_WORDS = ("wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes", "movetime", "mate")
TRUTH_WORDS = {"true": True, "on": True, "1": True, "false": False, "off": False, "0": False}
DEEPEST_TIMED = 10          # deeper searches (go depth) have no time limit here
MOST_NODES_TIMED = 1000000  # nor do larger node counts


def c_number(word):
    """A word's number as atoll reads it: blanks, a sign, digits, the rest
    left; 0 without digits, the largest number past the largest."""
    m = re.match(r"[ \t\n\v\f\r]*([+-]?\d+)", word or "")
    if not m:
        return 0
    return max(-(1 << 63), min(int(m.group(1)), (1 << 63) - 1))


def next_word(rest):
    """The word the engine's word reader takes next, and the text after it
    (blanks are spaces, tabs and line ends)."""
    m = re.match(r"[ \t\r\n]*([^ \t\r\n]+)[ \t\r\n]?", rest)
    return (m.group(1), rest[m.end():]) if m else (None, "")


def words_of(text):
    out = []
    word, text = next_word(text)
    while word is not None:
        out.append(word)
        word, text = next_word(text)
    return out


def after_word(line, word):
    """The text after the first place the command word stands in the line."""
    return line[line.find(word) + len(word):]


def fen_as_read(fen, chess960):
    """The board the engine sets up from a FEN, or None where it cannot be
    told for sure (the engine may refuse what python-chess takes, and take
    what python-chess refuses)."""
    try:
        board = chess.Board(fen, chess960=chess960)
    except ValueError:
        return None
    if not board.is_valid() or len(fen.split()) != 6:
        return None
    field = fen.split()[2].split("-")[0]
    # every right in the field as python-chess keeps it: no right cleaned away
    if bin(board.clean_castling_rights()).count("1") != len(field) or len(set(field)) != len(field):
        return None
    if not chess960 and any(c not in "KQkq" for c in field):
        return None
    return board


def with_chess960(board, chess960):
    """The position under the other way of castling: the same where its
    rights are standard chess's, else unknown."""
    if board is None or board.chess960 == chess960:
        return board
    if board.has_chess960_castling_rights():
        return None
    return chess.Board(board.fen(), chess960=chess960)


class Search:
    """One go: its position under each value UCI_Chess960 may have, the
    moves searchmoves leaves (none: all), and when a bestmove may and must
    come."""

    def __init__(self, line, boards, allowed, now):
        self.line, self.boards, self.allowed = line, boards, allowed
        self.earliest = now     # a bestmove before this is too early; None: not yet allowed
        self.deadline = None    # the bestmove must have come by then; None: no limit
        self.after_hit = None   # a go ponder's limit in seconds once the move is played; None: stop only
        self.pondering = False
        self.infinite = False
        self.reported = None    # the first move of the last line an info reported
        self.lines = False      # the infos showed several lines (multipv, or a level's choice)

    def where(self):
        known = [b for b in self.boards.values() if b is not None]
        return f"'{self.line}' in {known[0].fen() if known else 'a position not known here'}"


class UciChecker:
    def __init__(self, stats, margin, ready_limit, search_limit, timed):
        self.stats, self.margin, self.ready_limit, self.search_limit = stats, margin, ready_limit, search_limit
        self.timed = timed                        # input from a file: the engine starts once all is sent
        self.positions = {False: chess.Board() if chess else None}  # by UCI_Chess960's possible values
        self.searches = collections.deque()       # gos not answered yet, oldest first
        self.readies = collections.deque()        # the times by which each isready not answered is due
        self.last_best = None                     # the text of the last bestmove and its ponder move
        self.quit = False

    # the lines sent

    def sent(self, word, line, now, allowance):
        """A line the engine reads as a command, and its command word;
        allowance: seconds for the lines it may still have to read before it."""
        if self.quit:
            return
        if word == "isready":
            self.readies.append(now + self.ready_limit + allowance)
        elif word == "setoption":
            self._setoption(line)
        elif word in ("ucinewgame", "position", "go"):
            self._cut_short(now, allowance)
            if word == "ucinewgame":
                self.positions = {v: chess.Board(chess960=v) if chess else None for v in self.positions}
            elif word == "position":
                self._position(line)
            else:
                self._go(line, now, allowance)
        elif word == "stop":
            self._cut_short(now, allowance)
        elif word == "ponderhit":
            search = self.running()
            if search and search.pondering and search.earliest is None:
                search.pondering = False
                if not search.infinite:
                    search.earliest = now
                    if search.after_hit is not None:
                        search.deadline = now + search.after_hit + self.margin + allowance
        elif word == "quit":
            self.quit = True

    def input_ended(self, now, allowance):
        """The end of input ends a running search as stop does: its bestmove
        comes before the engine ends."""
        if not self.quit:
            self._cut_short(now, allowance)

    def running(self):
        return self.searches[-1] if self.searches else None

    def _cut_short(self, now, allowance):
        """stop, or a command that ends a running search first: its bestmove comes now."""
        search = self.running()
        if search is None:
            return
        if search.earliest is None:
            search.earliest = now
        limit = now + self.margin + allowance
        search.deadline = limit if search.deadline is None else min(search.deadline, limit)

    def _setoption(self, line):
        name_at = line.find(" name ")
        if name_at < 0:
            return
        name, said, value = line[name_at + 6:].partition(" value ")
        if not said:
            name = name.split("\r")[0]
        if name.strip(" ").lower() != "uci_chess960":
            return
        # a truth word with nothing before it; any other value changes nothing
        word = value.split("\r")[0].split("\n")[0].rstrip(" \t").lower()
        if word not in TRUTH_WORDS:
            return
        # while a search runs the value waits for its end, which comes before
        # the engine reads a position or a go again
        values = {TRUTH_WORDS[word]}
        some = next(iter(self.positions.values()))
        self.positions = {v: self.positions[v] if v in self.positions else with_chess960(some, v) for v in values}

    def _position(self, line):
        rest = after_word(line, "position")
        moves_at = rest.find(" moves")
        setup, moves = (rest, None) if moves_at < 0 else (rest[:moves_at], rest[moves_at + 6:])
        word, setup = next_word(setup)
        if word not in ("startpos", "fen"):
            return
        fen = setup.lstrip(" ").split("\r")[0].split("\n")[0] if word == "fen" else START_FEN
        for chess960 in self.positions:
            board = fen_as_read(fen, chess960) if chess else None
            for text in words_of(moves) if moves is not None and board is not None else []:
                move = accepted_move(board, text)
                if move is None:
                    break
                board.push(move)
            self.positions[chess960] = board

    def _go(self, line, now, allowance):
        boards = {v: b.copy() if b is not None else None for v, b in self.positions.items()}
        allowed = {v: set() for v in boards}
        numbers = dict.fromkeys(LIMIT_WORDS, 0)
        numbers["wtime"] = numbers["btime"] = -1
        flags = set()
        listing = False
        rest = after_word(line, "go")
        word, rest = next_word(rest)
        while word is not None:
            # searchmoves takes the words after it that are moves of the position
            taken = {v: accepted_move(b, word) if listing and b is not None else None for v, b in boards.items()}
            if any(move is not None for move in taken.values()):
                for v, move in taken.items():
                    if move is None:
                        boards[v] = None  # read as a move under one way of castling only: unknown under the other
                    else:
                        allowed[v].add(move)
            else:
                listing = word == "searchmoves"
                if word in LIMIT_WORDS:
                    value, rest = next_word(rest)
                    if value is not None:
                        numbers[word] = c_number(value)
                elif word in ("infinite", "ponder"):
                    flags.add(word)
            word, rest = next_word(rest)
        search = Search(line.strip(), boards, allowed, now)
        self.searches.append(search)
        known = [b for b in boards.values() if b is not None]
        if not known:
            return  # neither the side to move nor the clock that counts is known: no timing
        side = "wtime" if known[0].turn else "btime"
        depth = numbers["depth"]
        # a mate search ends once it has proven the mate, else on stop: as an analysis, whose bestmove may come at any time
        mate = numbers["mate"] > 0
        clock = numbers[side] >= 0
        limits = []
        if numbers["movetime"] > 0:
            limits.append(numbers["movetime"] / 1000)
        if clock:
            limits.append((numbers[side] + max(numbers["winc" if side == "wtime" else "binc"], 0)) / 1000)
        if 0 < depth <= DEEPEST_TIMED or 0 < numbers["nodes"] <= MOST_NODES_TIMED:
            limits.append(self.search_limit)
        limited = clock or depth > 0 or numbers["nodes"] > 0 or numbers["movetime"] > 0
        search.infinite = "infinite" in flags and not mate
        seconds = None if mate else min(limits) if limits else None
        if "ponder" in flags:
            # a bestmove only after ponderhit or stop, then as the go's limits say
            search.pondering, search.earliest, search.after_hit = True, None, seconds
        elif search.infinite or not limited or mate:
            # an analysis: search.infinite wants stop; a go without limits, or for a mate, may end either way
            search.earliest = None if search.infinite else now
        elif seconds is not None:
            search.deadline = now + seconds + self.margin + allowance

    # the lines printed

    def output(self, line, when):
        m = BESTMOVE.match(line)
        if m:
            self._bestmove(m.group(1), m.group(2), when)
        elif line.startswith("bestmove"):
            raise Failure("bad-bestmove", f"'{line}'")
        elif line == "readyok":
            if not self.readies:
                raise Failure("extra-readyok", "readyok without an isready")
            due = self.readies.popleft()
            if self.timed and when > due:
                raise Failure("no-readyok", f"readyok {when - due + self.ready_limit:.1f} s after isready")
            self.stats.readies += 1
        elif INVALID_FEN.match(line):
            # a position python-chess takes but the engine does not: unknown from here
            self.positions = {v: None for v in self.positions}
            for search in self.searches:
                search.boards = {v: None for v in search.boards}
        elif line.startswith("info ") and not line.startswith("info string") and self.searches:
            self._info(line.split())

    def _bestmove(self, text, ponder, when):
        if not self.searches:
            raise Failure("extra-bestmove", f"bestmove {text} for no go")
        search = self.searches.popleft()
        if search.earliest is None or when < search.earliest:
            wanted = "ponderhit or stop" if search.pondering else "stop"
            raise Failure("early-bestmove", f"bestmove {text} before {wanted} after {search.where()}")
        self.last_best = (text, ponder)
        self.stats.searches += 1
        # legal under one of the ways of castling it may have, unless the position is not known under one
        known = [b for b in search.boards.values() if b is not None]
        if known and len(known) == len(search.boards):
            problems = [self._judge(b, search.allowed[v], text, ponder) for v, b in search.boards.items()]
            if all(problems):
                kind, what = problems[0]
                raise Failure(kind, f"bestmove {text}{' ponder ' + ponder if ponder else ''}: {what} "
                              f"after {search.where()}")
            self.stats.moves += 1
        if search.reported and not search.lines and text != search.reported:
            raise Failure("bestmove-off-line", f"bestmove {text}, the last line reported starts with "
                          f"{search.reported}, after {search.where()}")

    @staticmethod
    def _judge(board, allowed, text, ponder):
        """What is wrong with a bestmove in this position, or None."""
        moves = legal_moves_by_text(board)
        if text == "0000":
            return None if not moves else ("illegal-bestmove", "no move, where there are legal moves")
        if text not in moves:
            return "illegal-bestmove", "not a legal move"
        if allowed and moves[text] not in allowed:
            return "searchmoves", "not among " + " ".join(sorted(m.uci() for m in allowed))
        if ponder is not None:
            board = board.copy(stack=False)
            board.push(moves[text])
            if ponder not in legal_moves_by_text(board):
                return "illegal-ponder", "the ponder move is not legal after it"
        return None

    def _info(self, words):
        """The line of an info, and its current move, belong to the oldest search still owed."""
        search = self.searches[0]
        pv = words[words.index("pv") + 1:] if "pv" in words else []
        if pv and "multipv" in words and words[words.index("multipv") + 1:][:1] != ["1"]:
            search.lines = True
        elif pv:
            search.reported = pv[0]
        if any(b is None for b in search.boards.values()):
            return
        current = words[words.index("currmove") + 1:][:1] if "currmove" in words else []
        for line in (pv, current):
            if not line:
                continue
            problems = [self._judge_line(b, search.allowed[v], line) for v, b in search.boards.items()]
            if all(problems):
                raise Failure("bad-info", f"'{' '.join(words)}': {problems[0]} after {search.where()}")

    @staticmethod
    def _judge_line(board, allowed, line):
        board = board.copy(stack=False)
        for n, text in enumerate(line):
            moves = legal_moves_by_text(board)
            if text not in moves:
                return f"{text} is not legal there"
            if n == 0 and allowed and moves[text] not in allowed:
                return f"{text} is not among the searchmoves"
            board.push(moves[text])
        return None

    # the clock

    def overdue(self, now):
        """A Failure when a readyok or a bestmove is overdue at now, all output up to now read."""
        if not self.timed or self.quit:
            return None
        if self.readies and now > self.readies[0]:
            return Failure("no-readyok", f"no readyok within {self.ready_limit:g} s of isready")
        for search in self.searches:
            if search.deadline is not None and now > search.deadline:
                return Failure("no-bestmove", f"no bestmove in time for {search.where()}")
        return None

    def unanswered(self):
        return f"{len(self.searches)} go without bestmove, the first {self.searches[0].where()}"

    def finish(self):
        """After the engine has ended: every isready before quit was answered."""
        if self.readies:
            raise Failure("no-readyok", f"{len(self.readies)} isready without readyok at the end")

    # what the stream generator asks

    def board(self):
        """The position as it stands, where UCI_Chess960 is known and the position too."""
        return next(iter(self.positions.values())) if len(self.positions) == 1 else None

    def chess960(self):
        return next(iter(self.positions)) if len(self.positions) == 1 else None


# The streams.

def position_text(start, moves, junk=None):
    """A position command: start is "startpos" or a FEN."""
    text = "position startpos" if start == "startpos" else f"position fen {start}"
    words = [m.uci() for m in moves] + ([junk] if junk else [])
    return text + (" moves " + " ".join(words) if words else "")


def random_position(rng, model):
    """A position line, mostly one the engine takes, with moves played from it."""
    chess960 = model.chess960()
    r = rng.random()
    if r < 0.05:
        return rng.choice(["position", "position startpos moves", "position fen", "position moves e2e4",
                           "position startpos e2e4", "position fen " + rng.choice(["x", "8/8/8/8 w"]),
                           "position startpos moves e2e4 e7e5 xyz d2d4", "position  startpos  moves  e2e4"])
    if r < 0.12:
        return f"position fen {any_fen(rng)}"
    if chess960 and r < 0.45:
        start = chess960_fen(rng)
    elif chess960 is False and r < 0.18:
        start = rng.choice(CHESS960_FENS)  # read as standard chess: mostly refused
    else:
        start = rng.choice(["startpos"] * 6 + GOOD_FENS + ENDGAME_FENS + NO_MOVE_FENS)
    moves, board = [], None
    if chess:
        try:
            board = chess.Board(START_FEN if start == "startpos" else start, chess960=bool(chess960))
        except ValueError:
            pass
    if board is not None and board.is_valid():
        for _ in range(rng.choice([0, 0, 1, 2, 5, 10, 30])):
            if game_over(board):
                break
            board.push(choose_move(rng, board))
        moves = board.move_stack
    junk = rng.choice(["e2e5", "a1a1", "0000", "h9h9", "O-O", "e1g1", "e7e8q"]) if rng.random() < 0.1 else None
    return position_text(start, moves, junk)


def searchmoves(rng, board):
    if board is None:
        return "searchmoves " + " ".join(rng.sample(["e2e4", "d2d4", "g1f3", "a2a3", "e7e5"], 2))
    moves = [m.uci() for m in board.legal_moves]
    if not moves:
        return "searchmoves e2e4"
    chosen = rng.sample(moves, min(len(moves), rng.choice([1, 1, 2, 3, 5])))
    if rng.random() < 0.2:
        chosen.insert(rng.randrange(len(chosen) + 1), rng.choice(["a1a1", "zz", "e2e5", "searchmoves"]))
    return "searchmoves " + " ".join(chosen)


def clock_words(rng):
    base = rng.choice([50, 300, 1000, 3000, 10000, 30000])
    other = rng.choice([50, 1000, 10000])
    words = [f"wtime {base}", f"btime {other}"] if rng.random() < 0.5 else [f"btime {base}", f"wtime {other}"]
    if rng.random() < 0.5:
        inc = rng.choice([0, 10, 100, 1000])
        words += [f"winc {inc}", f"binc {inc}"]
    if rng.random() < 0.3:
        words.append(f"movestogo {rng.choice([1, 2, 10, 40])}")
    return words


def random_go(rng, model):
    """A go: a game's clock, a time, a depth or node count, infinite, ponder, mate; now and then odd."""
    kind = rng.choices(["clock", "movetime", "depth", "nodes", "infinite", "ponder", "mate", "bare", "odd"],
                       [20, 15, 15, 10, 12, 15, 4, 3, 6])[0]
    words = []
    if kind in ("clock", "ponder") and rng.random() < 0.8:
        words += clock_words(rng)
    if kind == "movetime" or (kind == "ponder" and rng.random() < 0.2):
        words.append(f"movetime {rng.choice([1, 10, 100, 300, 1000, 2000])}")
    if kind == "depth" or rng.random() < 0.1:
        words.append(f"depth {rng.randint(1, 7)}")
    if kind == "nodes":
        words.append(f"nodes {rng.choice([1, 10, 1000, 20000, 100000])}")
    if kind == "mate":
        words.append(f"mate {rng.randint(1, 3)}")
    if kind == "infinite" or (kind == "ponder" and rng.random() < 0.15):
        words.append("infinite")
    if kind == "odd":
        words += rng.sample(["depth x", "depth -1", "depth 0", "movetime 0", "movetime -5", "wtime", "btime -100",
                             "nodes 0", "wtime 0", "winc -100", "movestogo 0", "depth 1 depth 3", "infinite infinite",
                             "depth infinite", "ponder ponder", "mate 0", "mate -3", "searchmoves",
                             "nodes 99999999999999999999", "wtime 99999999999999999999 btime 1"], 2)
    if rng.random() < 0.25:
        words.insert(rng.randrange(len(words) + 1) if rng.random() < 0.3 else len(words),
                     searchmoves(rng, model.board()))
    if kind == "ponder":
        words.insert(rng.randrange(len(words) + 1), "ponder")
    return " ".join(["go"] + words)


def random_setoption(rng, options):
    r = rng.random()
    if r < 0.1 or not options:
        return rng.choice(["setoption", "setoption name", "setoption name Foo value 1", "setoption name  value 3",
                           "setoption value 5 name Hash", "setoption name hash value 16", "setoption name Hash",
                           "setoption name Hash value 16 value 32", "setoption name Clear Hash value",
                           "setoption name UCI_Chess960 value  true", "setoption name Ponder value True"])
    option = rng.choice(options)
    if option.name.lower() in ("syzygypath", "egtb folder"):
        value = table_path(rng, "syzygy" if option.name.lower() == "syzygypath" else "gaviota")
    else:
        value = option_value(rng, option, ("false", "true"))
    return f"setoption name {option.name}" + ("" if value is None else f" value {value}")


NOISE = ["debug on", "debug off", "register later", "foo", "xboard", "new", "force", "exit", "",
         " ", "\t", "isready now", "stop stop", "ponderhit x", "uci", "e2e4", "go", "GO depth 1", "Stop", "eval"]


def uci_stream(s, rng, options):
    """Random commands, among them some that a front end should not send."""
    model = s.uci
    for _ in range(rng.randint(5, 50)):
        pick = rng.choices(["position", "go", "stop", "ponderhit", "isready", "setoption", "ucinewgame",
                            "sleep", "noise", "play"], [16, 18, 9, 6, 8, 10, 3, 20, 4, 6])[0]
        if pick == "position":
            s.send(random_position(rng, model))
        elif pick == "go":
            s.send(random_go(rng, model))
        elif pick in ("stop", "ponderhit", "ucinewgame", "isready"):
            s.send(pick)
        elif pick == "setoption":
            s.send(random_setoption(rng, options))
        elif pick == "noise":
            s.send(rng.choice(NOISE))
        elif pick == "play" and s.engine:
            play_on(s, rng, model)
        r = rng.random()
        if pick == "sleep" or r < 0.3:
            s.sleep(rng.randint(1, 50) if r < 0.6 else rng.randint(50, 600) if r < 0.95 else rng.randint(600, 2000))


def play_on(s, rng, model):
    """As a front end plays: the last bestmove and a reply of ours on the position, then a go."""
    board = model.board()
    if board is None or model.last_best is None or model.searches:
        return
    best = legal_moves_by_text(board).get(model.last_best[0])
    if best is None:
        return
    start = board.copy()
    while start.move_stack:
        start.pop()
    board = board.copy()
    board.push(best)
    if not game_over(board):
        board.push(choose_move(rng, board))
    s.send(position_text(start.fen() if start.fen() != START_FEN else "startpos", board.move_stack))
    s.send(random_go(rng, model))


def uci_game(s, rng, end_time):
    """A game as a front end plays it: ucinewgame, then for each move of the
    engine a position with every move so far and a go on the clock; with
    pondering on, a go ponder on the move it expects, then ponderhit when we
    play that move and stop when we do not."""
    chess960, ponder = rng.random() < 0.3, rng.random() < 0.6
    s.send(f"setoption name UCI_Chess960 value {'true' if chess960 else 'false'}")
    s.send(f"setoption name Ponder value {'true' if ponder else 'false'}")
    s.send("ucinewgame")
    s.send("isready")
    s.expect(s.args.margin, "readyok")
    start = chess960_start(rng) if chess960 else rng.choice([START_FEN] * 4 + ENDGAME_FENS)
    board = chess.Board(start, chess960=chess960)
    first = "startpos" if start == START_FEN else start
    engine_side = rng.choice([chess.WHITE, chess.BLACK])
    times, inc = (rng.choice([1000, 3000, 10000]), rng.choice([1000, 3000, 10000])), rng.choice([0, 0, 100])
    go = f"go wtime {times[0]} btime {times[1]} winc {inc} binc {inc}"
    wait = max(times) / 1000 + inc / 1000 + s.args.margin
    expected, hit = None, False  # the reply the engine ponders on; whether it was played
    limit = rng.randint(20, 150)
    while not game_over(board) and len(board.move_stack) < limit and time.monotonic() < end_time:
        if board.turn != engine_side:
            ours = choose_move(rng, board)
            if expected is not None and rng.random() < 0.5:
                ours = expected
            if expected is not None and ours == expected:
                s.send("ponderhit")
                hit = True
            elif expected is not None:
                s.send("stop")
                s.answered(s.args.margin)  # a bestmove that the game does not use
            board.push(ours)
            expected = None
            continue
        if not hit:
            s.send(position_text(first, board.move_stack))
            s.send(go)
        hit = False
        if rng.random() < 0.1:
            s.send(rng.choice(["isready", "setoption name Hash value 16", "stop", "ponderhit", "foo", "uci"]))
        s.answered(wait)
        best = last_move(s, board)
        if best is None:
            return
        board.push(best)
        reply = last_move(s, board, ponder=True) if ponder and not game_over(board) else None
        if reply is not None:
            board.push(reply)
            s.send(position_text(first, board.move_stack))
            s.send(go.replace("go", "go ponder", 1))
            board.pop()
            expected = reply
            s.sleep(rng.choice([0, 10, 100, 500]))
    if expected is not None:
        s.send("stop")


def last_move(s, board, ponder=False):
    """The move of the last bestmove, or its ponder move, in the game as it
    goes here; None where there is none."""
    text = s.uci.last_best[1 if ponder else 0] if s.uci.last_best else None
    return legal_moves_by_text(board).get(text) if text else None


def run_uci(s, rng, options, end_time):
    if rng.random() < 0.1:
        s.send("")
    s.send("uci")
    if s.engine:
        s.expect(s.args.margin, "uciok")
    for _ in range(rng.choice([0, 0, 1, 3])):
        s.send(random_setoption(rng, options))
    if rng.random() < 0.5:
        s.send("isready")
    if chess and s.engine and rng.random() < 0.4:
        uci_game(s, rng, end_time)
    else:
        uci_stream(s, rng, options)
    if not s.engine:
        s.close()
        return
    if rng.random() < 0.15:
        s.close()  # the input ends while it searches, maybe
        return
    s.send("stop")
    s.answered(s.args.margin)
    if rng.random() < 0.5:
        s.send("isready")
        s.expect(s.args.margin, "readyok")
    if rng.random() < 0.8:
        s.send("quit")
    if rng.random() < 0.3:
        s.close()
