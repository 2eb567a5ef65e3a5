#!/usr/bin/env python3
"""Drives the engine program through pipes with random input for a while.

Three kinds of cases, each in a fresh engine process, sharing the time:
  stream  random xboard command lines, junk and pauses, checked for crashes,
          sanitizer reports and hangs at exit; often followed by a probe
          (setboard, a clock, maybe excluded moves, go) that the engine must
          answer with a legal move in time. Now and then the whole stream
          comes from a file.
  game    whole xboard games as a front end plays them, standard chess and
          Chess960, with noise; every move the engine prints must be legal in
          the game as tracked here.
  uci     UCI streams: random commands, or a game played as a front end plays
          it, pondering at times (stream_fuzz_uci.py says what is checked).
Both protocols get the options the engine announces (read from its answer to
protover 2 and to uci) with good and bad values, tablebase folders good and
odd (each engine process has them in its folder, under tables/), ping in
xboard (every pong in the order of its ping), exclude and include, Chess960.

A failing case is saved as a replay file, one action a line, with the seed
and the failure as comment lines (#):
  send LINE      a line to the engine         raw HEX       bytes as they are
  sleep MS       wait, reading the output     close         end the input
  board FEN      track the game from here on  move UCI      our move ("expected": the
  bad WORD       a move it must refuse                      reply the engine expects)
  engine S       it must move within S s      undo, remove  take back a move, a pair
  allow MOVE...  its next move is one of them sync          eval must show the game
  expect S TEXT  a line with TEXT within S s  answered S    every go has its bestmove within S s
  input file     (first) all input from a file, the engine started at close
As the engine does, a replay takes its first command to choose the protocol:
a stream that starts with uci is checked as UCI.

  stream_fuzz.py --engine PROGRAM --run-dir RUN_DIR --seconds N [--seed S] [--save-dir DIR]
  stream_fuzz.py --replay FILE_OR_DIR... --engine PROGRAM --run-dir RUN_DIR

Exit status 0 when clean, 1 on any failure (with --replay: when a failure shows again).
"""

import argparse
import collections
import os
import queue
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import types

from stream_fuzz_base import (CHESS960_FENS, ENDGAME_FENS, GOOD_FENS, START_FEN, Ended, Failure, accepted_as_move,
                              accepted_move, any_fen, chess, chess960_fen, chess960_start, choose_move, game_over,
                              make_table_folders, option_value, parse_move, read_uci_option, read_xboard_option,
                              table_path)
from stream_fuzz_uci import UciChecker, run_uci

RUN_FILES = ["Vardeno.ini", "mainbook.bin", "tourbook.bin", "random1.bin", "random2.bin"]
MOVE_LINE = re.compile(r"^move\s+(\S+)\s*$")
THINKING_LINE = re.compile(r"^\s*\d+\s+-?\d+\s+\d+\s+\d+\s+(.*)$")  # depth score time nodes line
EVAL_LINE = re.compile(r"static evaluation of (.+?) = -?\d+")
EVAL_REFUSED = re.compile(r"^eval command not handled")  # the trace's lines hold "eval" too ("after pawn eval")
SANITIZER = re.compile(r"AddressSanitizer|runtime error:|LeakSanitizer")
# The engine takes a longer line in pieces of this many bytes, each a line of its own.
XBOARD_LONGEST_LINE = 255
UCI_LONGEST_LINE = 16383


class EngineProcess:
    """The program in a temporary folder of its own, with tablebase folders
    (make_table_folders), its input a pipe or a file of the given bytes;
    two threads read its output."""

    def __init__(self, program, run_dir, input_bytes=None):
        self.dir = tempfile.mkdtemp(prefix="vardeno-fuzz-")
        for name in RUN_FILES:
            if os.path.exists(os.path.join(run_dir, name)):
                shutil.copy(os.path.join(run_dir, name), self.dir)
        make_table_folders(self.dir)
        env = dict(os.environ)
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        stdin = subprocess.PIPE
        if input_bytes is not None:
            with open(os.path.join(self.dir, "input.txt"), "wb") as f:
                f.write(input_bytes)
            stdin = open(os.path.join(self.dir, "input.txt"), "rb")
        self.proc = subprocess.Popen([program], cwd=self.dir, env=env, stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if input_bytes is None:
            os.set_blocking(self.proc.stdin.fileno(), False)
        else:
            stdin.close()
        self.lines = queue.Queue()  # (time it came, output line), None after the last
        self.stderr = []
        threading.Thread(target=self._read_stdout, daemon=True).start()
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()

    def _read_stdout(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n")))
        self.lines.put(None)

    def _read_stderr(self):
        for raw in self.proc.stderr:
            self.stderr.append(raw.decode("utf-8", "replace"))

    def write(self, data, timeout):
        """False when the engine has gone away."""
        fd, pos, deadline = self.proc.stdin.fileno(), 0, time.monotonic() + timeout
        while pos < len(data):
            try:
                pos += os.write(fd, data[pos:])
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise Failure("hang", f"engine has not read its input for {timeout:g} s")
                select.select([], [fd], [], 0.1)
            except OSError:
                return False
        return True

    def close_input(self):
        try:
            if self.proc.stdin:
                self.proc.stdin.close()
        except OSError:
            pass

    def sanitizer_report(self):
        self.stderr_reader.join(timeout=5)
        found = [line for line in "".join(self.stderr).splitlines() if SANITIZER.search(line)]
        return found[0].strip() if found else None

    def cleanup(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Session:
    """One engine process and the actions sent to it. Each action is recorded
    as a line of the replay file and runs the same way when replayed.

    Every line sent is read here as the engine reads it (_sent_line): the
    first command chooses the protocol, quit and exit end the run, under
    xboard ping wants its pong and variant and new switch Chess960 on and
    off, and under UCI the UciChecker learns what the engine owes."""

    def __init__(self, args, stats, from_file=False):
        self.args, self.stats = args, stats
        self.actions = ["input file"] if from_file else []
        self.input = bytearray()  # all input, for a start with input from a file
        self.board = None     # the game as tracked; None where it cannot be
        self.unclaimed = 0    # engine moves seen that no engine action has taken yet
        self.backlog = 0      # lines sent since the engine last showed it had read all before
        self.quit_sent = self.exit_sent = self.closed = False
        self.on_move = None   # told every engine move (the streams' loose guess of the game)
        self.line = []        # the moves of the last thinking line
        self.expected = None  # the reply the engine expects to its last move, when it said so
        self.allowed = None   # the moves the engine's next move must be one of, None: any
        self.protocol = None  # "xboard" or "uci" from the first command on
        self.chess960 = False  # xboard: variant fischerandom until the next new
        self.pings = collections.deque()  # xboard: the pings whose pong has not come yet, in order
        self.uci = None       # the UciChecker of a UCI run
        self.unsent = b""     # the start of a line sent in parts
        self.sent_at = 0.0    # when the last bytes were sent
        self.tail = collections.deque(maxlen=30)
        self.rng = random.Random(0)
        self.engine = None if from_file else EngineProcess(os.path.abspath(args.engine), args.run_dir)

    # reading and writing

    def _start_from_file(self):
        if self.engine is None:
            self.engine = EngineProcess(os.path.abspath(self.args.engine), self.args.run_dir, bytes(self.input))

    def _gone(self):
        """The output has ended: fine after quit, exit or the end of input."""
        try:
            status = self.engine.proc.wait(timeout=self.args.exit_timeout)
        except subprocess.TimeoutExpired:
            status = None
        if self.quit_sent or self.exit_sent or self.closed:
            raise Ended()
        self._judge_death(status)
        raise Failure("unexpected-exit", f"engine ended by itself with status {status}")

    def _judge_death(self, status):
        report = self.engine.sanitizer_report()
        if report:
            raise Failure("sanitizer", report)
        if status is not None and status < 0:
            raise Failure("signal", f"engine died by signal {-status}")

    def _check_line(self, line, when):
        self.tail.append(line)
        if self.uci:
            self.uci.output(line, when)
            return
        m, thinking = MOVE_LINE.match(line), THINKING_LINE.match(line)
        if thinking:
            self.line = [w.rstrip("?!").lower() for w in thinking.group(1).split() if not w.startswith("(")]
        if m:
            self._check_move(m.group(1))
        elif line == "pong" or line.startswith("pong "):
            self._check_pong(line[5:])
        elif self.board is not None and "{Checkmate}" in line and not self.board.is_checkmate():
            raise Failure("false-result", f"'{line}' in {self.board.fen()}")

    def _check_move(self, text):
        self.unclaimed += 1
        same = self.line[:1] == [text.lower()]
        self.expected = self.line[1] if same and len(self.line) > 1 else None
        if self.on_move:
            self.on_move(text)
        allowed, self.allowed = self.allowed, None
        if self.board is None:
            return
        b = self.board
        move = parse_move(b, text)
        if move is None:
            game = " ".join(x.uci() for x in b.move_stack) or "-"
            raise Failure("illegal-move", f"engine played {text} in {b.fen()} (game: {game})")
        if allowed and move.uci() not in allowed:
            raise Failure("excluded-move", f"engine played {text} in {b.fen()}, not one of {' '.join(sorted(allowed))}")
        b.push(move)
        self.stats.moves += 1

    def _check_pong(self, text):
        """A pong answers the oldest ping that has none yet; a ping passed over
        stays without (a thinking engine keeps only so many), but a pong
        never comes after a later ping's."""
        if text not in self.pings:
            waiting = " ".join(self.pings) or "-"
            raise Failure("pong-order", f"pong {text} for no ping still waiting (waiting: {waiting})")
        while self.pings.popleft() != text:
            pass
        self.stats.pongs += 1

    def _pump(self, seconds, want=None):
        """Reads output for up to seconds; returns the first line that want()
        accepts, None when the time is up. Under UCI an answer that is overdue
        fails the run."""
        deadline = time.monotonic() + seconds
        while True:
            before = time.monotonic()
            remaining = deadline - before
            try:
                item = self.engine.lines.get(timeout=max(0.0, min(remaining, 0.2)))
            except queue.Empty:
                late = self.uci and not self.closed and self.uci.overdue(before)
                if late:
                    raise late
                if remaining <= 0:
                    return None
                continue
            if item is None:
                self.engine.lines.put(None)
                self._gone()
            when, line = item
            self._check_line(line, when)
            if want and want(line):
                return line

    def _allow(self, seconds):
        """A time limit for an answer. The engine may take only one line per
        search it stops (an analysis restarts after each), slow in a
        sanitized build: each line that may still wait adds to the limit."""
        return seconds + self.args.line_time * self.backlog

    def _await(self, seconds, want, kind, what):
        """The engine has to print a line that want() accepts in time; it has
        then read everything sent before."""
        limit = self._allow(seconds)
        line = self._pump(limit, want)
        if line is None:
            raise Failure(kind, f"{what} within {limit:g} s")
        self.backlog = 0
        return line

    def _write(self, data):
        if self.closed:
            return
        self.stats.commands += 1
        self.backlog += data.count(b"\n")
        # before the write: an answer may come before the write returns
        self.sent_at = time.monotonic()
        if self.engine is None:
            self.input += data
        elif not self.engine.write(data, self.args.margin):
            self._pump(self.args.exit_timeout)  # runs into the end of the output
            self._gone()
        self.unsent += data
        while b"\n" in self.unsent:
            line, _, self.unsent = self.unsent.partition(b"\n")
            self._sent_line(line)

    def _sent_line(self, line):
        """A whole line has gone to the engine: what it does, as far as the checks go."""
        longest = UCI_LONGEST_LINE if self.protocol == "uci" else XBOARD_LONGEST_LINE
        while len(line) >= longest and not (len(line) == longest and line.endswith(b"\r")):
            # the engine takes it in pieces, each a line of its own
            self._read_line(line[:longest])
            line = line[longest:]
        self._read_line(line)

    def _read_line(self, line):
        line = line.split(b"\0")[0]  # the engine reads a line as a C string
        words = line.split()
        if not words:
            return
        word = words[0]
        if self.protocol is None:
            self.protocol = "uci" if word == b"uci" else "xboard"
            if self.protocol == "uci":
                self.uci = UciChecker(self.stats, self.args.margin, self.args.ready_time, self.args.search_time,
                                      timed=self.engine is not None)
        self.quit_sent |= word == b"quit"
        if self.uci:
            self.uci.sent(word.decode("latin-1"), line.decode("latin-1"), self.sent_at, self._allow(0))
            return
        self.exit_sent |= word == b"exit"
        if word == b"ping":
            self.pings.append((words[1][:15] if len(words) > 1 else b"").decode("utf-8", "replace"))
        elif word == b"new":
            self.chess960 = False
        elif word == b"variant" and len(words) > 1 and words[1][:63] == b"fischerandom":
            self.chess960 = True

    def _no_stray_move(self, action):
        self.actions.append(action)
        if self.board is not None and self.unclaimed:
            raise Failure("out-of-turn", f"engine moved before '{action}', when it was not to move")

    def _compare_position(self, pair=False):
        """When the engine answers eval, its position (placement, side to move,
        castling) must be the game's, or after remove the game less a move pair."""
        self._write(b"eval\n")
        line = self._await(self.args.margin, lambda l: EVAL_LINE.search(l) or EVAL_REFUSED.search(l),
                           "hang", "no answer to eval")
        m = EVAL_LINE.search(line)
        if not m or self.board is None:
            return
        candidates = [self.board.copy()]
        if pair and len(self.board.move_stack) >= 2:
            candidates.append(self.board.copy())
            candidates[1].pop()
            candidates[1].pop()
        for board in candidates:
            if m.group(1).split()[:3] == board.fen().split()[:3]:
                self.board = board
                return
        raise Failure("position-mismatch", f"engine has {m.group(1)}, the game {self.board.fen()}")

    # actions

    def send(self, line):
        self.actions.append(f"send {line}")
        self._write(line.encode("latin-1") + b"\n")

    def raw(self, data):
        self.actions.append(f"raw {data.hex()}")
        self._write(data)

    def sleep(self, ms):
        self.actions.append(f"sleep {ms}")
        if self.engine is not None:
            self._pump(ms / 1000)

    def close(self):
        self.actions.append("close")
        self._start_from_file()
        self._end_input()

    def _end_input(self):
        self.engine.close_input()
        self.closed = True
        if self.uci:
            self.uci.input_ended(time.monotonic(), self._allow(0))

    def set_board(self, fen):
        """The game is tracked from this position on."""
        self.actions.append(f"board {fen}")
        self.unclaimed = 0
        if chess:
            self.board = chess.Board(fen, chess960=self.chess960)

    def move(self, text):
        """Our move; "expected" plays the reply the engine expects, so that its
        pondering pays off. A replay whose game went another way plays some
        legal move instead."""
        word = (self.expected or "none") if text == "expected" else text
        move = None
        if self.board is not None:
            if self.board.is_game_over():
                print("replay: the game went another way and is over; the rest is left out")
                raise Ended()
            move = parse_move(self.board, word)
            if move is None:
                move = self.rng.choice(list(self.board.legal_moves))
                if text != "expected":
                    print(f"replay: {text} is not legal here, {move.uci()} instead")
                    text = move.uci()
                word = move.uci()
        self._no_stray_move(f"move {text}")
        if text == "expected":
            self.actions.append(f"# which was {word}")
        if move:
            self.board.push(move)
        self._write(word.encode() + b"\n")

    def bad(self, word):
        """A move the engine must refuse with a line that calls it illegal."""
        self._no_stray_move(f"bad {word}")
        if self.board is not None and accepted_as_move(self.board, word):
            print(f"replay: {word} is legal here, not sent")
            return

        def refused(line):
            if MOVE_LINE.match(line):
                raise Failure("out-of-turn", f"engine moved after the bad move {word}")
            low = line.lower()
            return ("illegal move" in low or "error (unknown command)" in low) and word.lower() in low
        self._write(word.encode() + b"\n")
        self._await(self.args.margin, refused, "no-refusal", f"no refusal line for {word}")

    def engine_move(self, seconds):
        """The engine is to move and has seconds for it."""
        self.actions.append(f"engine {seconds:g}")
        if not self.unclaimed:
            # The game as we see it goes with the failure, to tell a desynchronised board from a stall.
            where = f" (our board: {self.board.fen()})" if self.board is not None else ""
            self._await(seconds, lambda line: self.unclaimed > 0, "no-move", "engine did not move" + where)
        self.unclaimed -= 1
        self.backlog = 0

    def undo(self):
        self._no_stray_move("undo")
        self._write(b"undo\n")
        if self.board is not None and self.board.move_stack:
            self.board.pop()

    def remove(self):
        """Takes a move pair back where the engine knows remove, else nothing
        changes; the engine's FEN tells which."""
        self._no_stray_move("remove")
        self._write(b"remove\n")
        self._compare_position(pair=True)

    def sync(self):
        self._no_stray_move("sync")
        self._compare_position()

    def allow(self, moves):
        """The engine's next move must be one of these (in the texts python-chess gives them)."""
        self.actions.append("allow " + " ".join(moves))
        self.allowed = set(moves)

    def answered(self, seconds):
        """UCI: every go sent so far has its bestmove within seconds."""
        self.actions.append(f"answered {seconds:g}")
        if self.uci and self.engine and self.uci.searches:
            self._await(seconds, lambda line: not self.uci.searches, "no-bestmove", self.uci.unanswered())

    def expect(self, seconds, text):
        self.actions.append(f"expect {seconds:g} {text}")
        self._await(seconds, lambda line: text in line, "hang", f"the engine does not read its input: no '{text}'")

    def finish(self):
        """Ends the input; the engine must end in time, with the right status
        and without a sanitizer report."""
        why = "quit" if self.quit_sent else "the end of its input"
        self._start_from_file()
        self._end_input()
        limit = self._allow(self.args.exit_timeout)
        try:
            self.engine.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.engine.proc.kill()
            self.engine.proc.wait()
            raise Failure("hang-at-exit", f"engine still running {limit:g} s after {why}")
        try:
            self._pump(1.0)  # the last lines are checked too
        except Ended:
            pass
        status = self.engine.proc.returncode
        self._judge_death(status)
        if self.uci:
            self.uci.finish()
        # quit, exit and the end of input alike close the engine
        if status != 0:
            raise Failure("exit-status", f"engine ended with status {status} after {why}")

    def run_action(self, line):
        word, _, rest = line.partition(" ")
        actions = {"send": lambda: self.send(rest), "raw": lambda: self.raw(bytes.fromhex(rest)),
                   "sleep": lambda: self.sleep(int(rest)), "close": self.close, "undo": self.undo,
                   "remove": self.remove, "sync": self.sync, "board": lambda: self.set_board(rest),
                   "move": lambda: self.move(rest), "bad": lambda: self.bad(rest),
                   "engine": lambda: self.engine_move(float(rest)), "allow": lambda: self.allow(rest.split()),
                   "answered": lambda: self.answered(float(rest)),
                   "expect": lambda: self.expect(float(rest.split(" ", 1)[0]), rest.split(" ", 1)[1])}
        if word not in actions:
            raise ValueError(f"unknown action: {line}")
        actions[word]()


def catch_up(s, rng):
    """A word of our own, answered once the engine has read all before it."""
    mark = f"zzmark{rng.randrange(10000)}"
    s.send(mark)
    s.expect(s.args.margin, mark)


# What streams and games are made of.

COMMANDS = ["xboard", "protover", "new", "setboard", "loadfen", "perft", "divide", "eval", "quit", "exit", "go",
            "force", "white", "black", "playother", "?", "hint", "st", "sd", "level", "time", "otim", "undo",
            "remove", "post", "nopost", "result", "analyze", ".", "hard", "easy", "computer", "draw", "ping",
            "random", "accepted", "rejected", "variant", "usermove", "name", "ics", "pause", "resume",
            "rating", "edit", "exclude", "include", "option", "egtpath", "cores", "memory"]
NOISE_WORDS = ["draw", "foo", "xyzzy", "bk", "option", "memory 64", "cores 1", "egtpath x y", "accepted draw",
               "rejected draw", "ping 7", "random", "name Human", "rating 2000 1800", "ics -", "variant normal",
               "hint", "?", "post", "nopost", "computer", ".", "otim 1000", "pause", "resume", "usermove",
               "sigint", "draw draw"]
NUMBERS = ["0", "1", "2", "3", "5", "-1", "-7", "10", "100", "999", "2147483647", "-2147483648", "214748365",
           "4294967296", "99999999999", "x", "", "1.5", "0x10", "+3"]
RESULTS = ["1-0 {White mates}", "0-1 {Black mates}", "1/2-1/2 {Draw}", "*", "", "1-0", "garbage"]
SQUARES = [f + r for f in "abcdefgh" for r in "12345678"]


def typo(rng, word):
    """One slip of the fingers that makes neither a command nor a move."""
    for _ in range(10):
        i = rng.randrange(len(word))
        text = rng.choice([word[:i] + word[i + 1:], word[:i] + rng.choice("aeiouxz") + word[i:],
                           word[:i] + word[i + 1:i + 2] + word[i:i + 1] + word[i + 2:]])
        if text.strip() and text not in COMMANDS and not re.match(r"[a-hA-H][1-8][a-hA-H][1-8]", text):
            return text
    return "zzz"


def move_text(rng, board):
    """A move for a stream: often legal in our loose guess of the game, in
    many spellings, and sometimes plain wrong."""
    if board is not None and rng.random() < 0.6 and not board.is_game_over():
        move = rng.choice(list(board.legal_moves))
        text, form = move.uci(), rng.random()
        if board.chess960 and board.is_castling(move) and form < 0.5:
            return rng.choice(["O-O", "0-0", "o-o"] if board.is_kingside_castling(move) else ["O-O-O", "0-0-0"])
        if form < 0.2:
            return text.upper()
        if form < 0.3:
            return text + rng.choice(["+", "#", "!", "?", "xyz"])
        return text[:4] if form < 0.4 else text
    return rng.choice([rng.choice(SQUARES) + rng.choice(SQUARES), rng.choice(SQUARES) + rng.choice(SQUARES) + "q",
                       "e2e4", "e7e5", "e7e8k", "z9z9", "0-0", "O-O-O", "Nf3", "e4", "e2-e4", "a1a1"])


def option_line(rng, options):
    """xboard's option NAME=VALUE for an option the engine announced, or one it did not."""
    if rng.random() < 0.1 or not options:
        return rng.choice(["option", "option Foo=1", "option =3", "option Hash", "option hash=16", "option MultiPV",
                           "option MultiPV=", "option MultiPV=2=3", "option Clear_Hash=1", "option  Book=0"])
    option = rng.choice(options)
    value = table_path(rng, "gaviota") if option.kind == "string" else option_value(rng, option, ("0", "1"))
    return f"option {option.name}" + ("" if value is None else f"={value}")


def egtpath_line(rng):
    kind = rng.choice(["syzygy", "syzygy", "gaviota", "gaviota", "nalimov", ""])
    return f"egtpath {kind} {table_path(rng, kind if kind in ('syzygy', 'gaviota') else 'any')}".rstrip()


def stream_line(rng, guess, model):
    """One random line of a stream, without its line end."""
    pick = rng.choices(["word", "args", "fen", "move", "clock", "noise", "ping", "exclude", "option", "egtpath",
                        "variant"], [30, 10, 10, 25, 15, 10, 6, 6, 6, 3, 3])[0]
    if pick == "word":
        return rng.choice(["xboard", "new", "go", "go", "force", "white", "black", "playother", "?", "hint",
                           "undo", "undo", "remove", "post", "nopost", "analyze", "analyze", "exit", ".", "hard",
                           "easy", "computer", "draw", "eval", "quit"])
    if pick == "args":
        word = rng.choice(["protover", "result", "perft", "divide", "otim", "name", "rating", "level", "cores",
                           "memory"])
        if word == "protover":
            return "protover " + rng.choice(["2", "2", "3", "1", "x", ""])
        if word == "result":
            return "result " + rng.choice(RESULTS)
        if word in ("perft", "divide"):
            # Depths 4 to 64 are taken and would keep the engine from its input too long.
            return f"{word} " + rng.choice(["1", "2", "3", "0", "-1", "", "x", "65", "1000", "2147483647"])
        if word == "level":
            return f"level {rng.choice(NUMBERS)} {rng.choice(['0:30', '1', '5', 'x', '0:01', ''])} {rng.choice(NUMBERS)}"
        if word in ("cores", "memory"):
            return f"{word} " + rng.choice(["1", "2", "16", "0", "-1", "x", ""])
        return f"{word} {rng.choice(NUMBERS)}"
    if pick == "fen":
        fen = chess960_fen(rng) if model["chess960"] and rng.random() < 0.6 else any_fen(rng)
        return rng.choice(["setboard", "setboard", "loadfen"]) + " " + fen
    if pick == "move":
        return move_text(rng, guess)
    if pick == "clock":
        # mostly values a front end sends, now and then odd ones
        word, odd = rng.choice(["st", "st", "sd", "time", "time"]), rng.random() < 0.25
        usual = {"st": ["1", "1", "2", "3"], "sd": ["1", "3", "5", "8"], "time": ["0", "50", "300", "6000"]}
        return f"{word} " + rng.choice(NUMBERS if odd else usual[word])
    if pick == "ping":
        model["pings"] += 1
        return f"ping {model['pings']}" if rng.random() < 0.8 else "ping" + rng.choice(["", " x", " 1 2", " -3"])
    if pick == "exclude":
        what = move_text(rng, guess) if rng.random() < 0.7 else rng.choice(["all", "all", "", "none", "e2e4 d2d4"])
        return f"{rng.choice(['exclude', 'exclude', 'include'])} {what}".rstrip()
    if pick == "option":
        return option_line(rng, model["options"])
    if pick == "egtpath":
        return egtpath_line(rng)
    if pick == "variant":
        return "variant " + rng.choice(["fischerandom"] * 4 + ["normal", "crazyhouse", "", "fischerandom x"])
    return rng.choice([typo(rng, rng.choice(COMMANDS)), rng.choice(NOISE_WORDS), "  " + rng.choice(COMMANDS[:8]),
                       "", " ", "\t", "new\tnew", "go go go"])


def follow_line(line, model, guess):
    """What a line does to our model of the engine (analysis on or off, the
    fixed seconds per move, Chess960) and to our loose guess of the game."""
    words = line.split()
    word = words[0] if words else ""
    if word in ("analyze", "exit"):
        model["analyzing"] = word == "analyze"
    elif word == "st":
        model["st"] = int(words[1]) if len(words) == 2 and words[1] in ("1", "2", "3") else None
    elif word in ("sd", "level"):
        model["st"] = None
    elif word == "new":
        model["chess960"] = False
    elif word == "variant" and words[1:2] == ["fischerandom"]:
        model["chess960"] = True
    if guess is None:
        return
    try:
        if word in ("new", "variant") and (word == "new" or words[1:2] == ["fischerandom"]):
            guess.chess960 = model["chess960"]
            guess.reset()
        elif word in ("setboard", "loadfen"):
            guess.set_fen(line.split(" ", 1)[1])
        elif accepted_move(guess, word):
            guess.push(accepted_move(guess, word))
    except (ValueError, IndexError):
        pass


def send_stream_line(s, rng, line):
    """Sends a line plainly, with CR LF, or in two parts."""
    r, data = rng.random(), line.encode("latin-1") + b"\n"
    if r < 0.8 or len(data) < 2 or line.split()[:1] in (["quit"], ["exit"]):
        s.send(line)
    elif r < 0.9:
        s.raw(data[:-1] + b"\r\n")
    else:
        cut = rng.randrange(1, len(data))
        s.raw(data[:cut])
        s.sleep(rng.randint(0, 60))
        s.raw(data[cut:])


def send_junk(s, rng):
    """A line too long for the engine's buffer, or bytes of any value."""
    if rng.random() < 0.5:
        s.send(rng.choice(["x", "setboard ", "e2e4", "a b ", "st 1 "]) * rng.randint(60, 700))
    else:
        s.raw(bytes(rng.randrange(256) for _ in range(rng.randint(1, 300))) + b"\n")


def exclusions(s, rng, fen):
    """Now and then moves taken out of the engine's choice with exclude and
    include, as the engine keeps them: the first exclude leaves every other
    move, exclude all none, include all every one, and none left is all."""
    board = chess.Board(fen, chess960=s.chess960)
    moves = sorted(m.uci() for m in board.legal_moves)
    allowed = set(moves)
    if moves and rng.random() < 0.4:
        # a few moves only, as a front end asks to have them looked at
        s.send("exclude all")
        allowed = set(rng.sample(moves, min(len(moves), rng.randint(1, 3))))
        for move in sorted(allowed):
            s.send(f"include {move}")
    for _ in range(rng.randint(0 if len(allowed) < len(moves) else 1, 3)):
        r = rng.random()
        if r < 0.6 and allowed:
            move = rng.choice(sorted(allowed))
            s.send(f"exclude {move}")
            allowed.discard(move)
        elif r < 0.75:
            s.send("exclude all")
            allowed = set()
        elif r < 0.95 and moves:
            move = rng.choice(moves)
            s.send(f"include {move}")
            allowed.add(move)
        else:
            s.send("include all")
            allowed = set(moves)
    if allowed and allowed != set(moves):
        s.allow(sorted(allowed))


def probe(s, rng, model):
    """Leaves whatever the stream left, sets up a position and a clock, and
    the engine has to move, legally and in time, and within the moves that
    exclude left it."""
    if model["analyzing"]:
        s.send("exit")
    s.send("force")
    fen = chess960_fen(rng) if s.chess960 and rng.random() < 0.6 else rng.choice(GOOD_FENS)
    s.send(f"setboard {fen}")
    clock = rng.choice(["st", "sd", "time"] + (["keep", "keep"] if model["st"] else []))
    seconds = model["st"] if clock == "keep" else rng.choice([1, 2]) if clock == "st" else 0
    if clock == "st":
        s.send(f"st {seconds}")
    elif clock == "sd":
        s.send(f"sd {rng.randint(1, 4)}")
    elif clock == "time":
        seconds = rng.choice([1, 3, 10])
        s.send("level 0 1 0")
        s.send(f"time {seconds * 100}")
    catch_up(s, rng)
    s.set_board(fen)
    if chess and rng.random() < 0.3:
        exclusions(s, rng, fen)
    s.send("go")
    s.engine_move(seconds + s.args.margin)


def busy(s, rng, model, guess):
    """Lines that come at once while the engine has just started to think or analyse."""
    for _ in range(rng.randint(1, 4)):
        word = rng.choices(["ping", "analyze", "?", "force", "exit", "post", ".", "hint", "time 100", "otim 100",
                            "exclude", "option", "eval", "draw", "hard", "easy"],
                           [12, 5, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1])[0]
        if word == "ping":
            model["pings"] += 1
            line = f"ping {model['pings']}"
        elif word == "exclude":
            line = f"exclude {move_text(rng, guess)}"
        elif word == "option":
            line = option_line(rng, model["options"])
        else:
            line = word if word != "exit" or model["analyzing"] else "force"
        follow_line(line, model, guess)
        s.send(line)


def long_think(s, rng, model, guess):
    """A search that takes its time, with lines coming at once."""
    for line in rng.choice([["st 30"], ["sd 30"], ["level 0 5 0", "time 30000"]]) + ["go"]:
        follow_line(line, model, guess)
        s.send(line)
    busy(s, rng, model, guess)


def run_stream(s, rng, options):
    model = {"analyzing": False, "st": None, "chess960": False, "pings": 0, "options": options.xboard}
    guess = chess.Board() if chess else None
    if guess is not None:
        s.on_move = lambda text: follow_line(text, model, guess)
    if rng.random() < 0.85:
        s.send("xboard")
    if rng.random() < 0.7:
        s.send("protover 2")
    for _ in range(rng.randint(5, 60)):
        if rng.random() < 0.06:
            send_junk(s, rng)
        line = stream_line(rng, guess, model)
        if line == "exit" and not model["analyzing"]:
            line = "force"  # exit would quit here: the stream goes on
        if line == "quit" and rng.random() < 0.8:
            continue
        follow_line(line, model, guess)
        send_stream_line(s, rng, line)
        if line == "quit":
            return
        if rng.random() < 0.15:
            # as a front end pings after a command, to know when the engine has done it
            model["pings"] += 1
            s.send(f"ping {model['pings']}")
        if line.split()[:1] in (["go"], ["analyze"]) and rng.random() < 0.5:
            busy(s, rng, model, guess)
        elif rng.random() < 0.04:
            long_think(s, rng, model, guess)
        r = rng.random()
        if r >= 0.35:
            s.sleep(rng.randint(1, 40) if r < 0.7 else rng.randint(40, 400) if r < 0.95 else rng.randint(400, 1500))
    # The probe and the catching up need the engine running: not for input from a file.
    if rng.random() < 0.6 and s.engine:
        probe(s, rng, model)
        if rng.random() < 0.3:
            s.sleep(rng.randint(0, 500))
    if rng.random() < 0.5 and s.engine:
        catch_up(s, rng)
    end = rng.choice(["quit", "quit", "close", "close", "exit"])
    if end != "close":
        s.send(end)
    if end != "quit" or rng.random() < 0.3:
        s.close()


def format_move(rng, move, board):
    text, r = move.uci(), rng.random()
    if board.chess960 and board.is_castling(move) and r < 0.5:
        return "O-O" if board.is_kingside_castling(move) else "O-O-O"
    if r < 0.1:
        return text.upper()
    return text[:4] + text[4].upper() if r < 0.3 and move.promotion else text


def bad_move(rng, board):
    """A move text that the engine has to refuse here."""
    turned = board.copy(stack=False)
    turned.turn = not turned.turn
    candidates = ([m.uci() for m in board.pseudo_legal_moves if not board.is_legal(m)]
                  + [m.uci()[:4] for m in board.legal_moves if m.promotion]
                  + [m.uci() for m in turned.pseudo_legal_moves]
                  + [rng.choice(SQUARES) + rng.choice(SQUARES) for _ in range(3)] + ["e1g1", "e8c8", "a1a1"])
    rng.shuffle(candidates)
    for text in candidates:
        text = text.upper() if rng.random() < 0.2 else text
        if not accepted_as_move(board, text):
            return text
    return "h9h9"


def our_turn(s, rng, g):
    """Our side to move: now and then noise, then our move or a hand-over.
    True when the engine owes a move, False when the turn is ours again."""
    board, clock, r = s.board, f"time {max(g['clock'], 0)}", rng.random()
    if r < 0.04:
        s.send(rng.choice(NOISE_WORDS + [typo(rng, rng.choice(COMMANDS))]))
    elif r < 0.06:
        s.bad(bad_move(rng, board))
    elif r < 0.08 and len(board.move_stack) >= 2:
        if r < 0.07:
            s.undo()
            s.undo()
        else:
            s.remove()
        s.send("playother")
        return False
    elif r < 0.09:
        s.sync()
    elif r < 0.10:
        s.send(rng.choice(["easy", "hard"]))
    elif r < 0.11:
        s.sleep(rng.randint(50, 500))
    elif r < 0.12:
        s.send(option_line(rng, g["options"]))
    elif r < 0.13:
        ping(s, g)
    elif r < 0.15:
        # force, then go: the engine goes on with its side after our move, or takes over ours
        s.send("force")
        if r < 0.14:
            s.move(format_move(rng, choose_move(rng, board), board))
            if game_over(board):
                return False
        s.send(clock)
        s.send("go")
        g["t0"] = time.monotonic()
        return True
    s.send(clock)
    s.send(f"otim {g['base'] * 100}")
    s.move("expected" if s.expected and rng.random() < 0.4 else format_move(rng, choose_move(rng, board), board))
    g["t0"], owed = time.monotonic(), not game_over(board)
    r = rng.random()
    if r < 0.15:
        s.sleep(rng.randint(0, 100))  # the engine's answer may come meanwhile
        if r < 0.1:
            s.send(rng.choice(NOISE_WORDS))
        else:
            ping(s, g)  # answered after the engine's move
    return owed


def ping(s, g):
    g["pings"] += 1
    s.send(f"ping {g['pings']}")


def play_game(s, rng, end_time, first, options):
    """One game to its end or a move limit, standard chess or Chess960; True
    when the engine was still to move."""
    s.send("new")
    if not first:
        catch_up(s, rng)  # the last game's final move may still be on its way
    if rng.random() < 0.2:
        s.send("variant fischerandom")
        fen = chess960_start(rng) if rng.random() < 0.7 else rng.choice(CHESS960_FENS)
    else:
        fen = START_FEN if rng.random() < 0.6 else rng.choice(ENDGAME_FENS)
        if fen in ENDGAME_FENS and rng.random() < 0.5:
            s.send("egtpath syzygy tables/syzygy")
    if fen != START_FEN:
        s.send(f"setboard {fen}")
    s.set_board(fen)
    s.send(rng.choice(["hard", "easy"]))
    if rng.random() < 0.3:
        s.send(rng.choice(["post", "nopost", "computer"]))
    base, inc, per = rng.choice([1, 2, 3, 5, 10]), rng.choice([0, 0, 0, 1]), rng.choice([0, 0, 40, 10])
    s.send(f"level {per} 0:{base:02d} {inc}")
    g = {"clock": base * 100, "base": base, "t0": time.monotonic(), "pings": 0, "options": options.xboard}
    limit, owed = rng.randint(30, 250), False
    if fen != START_FEN:
        # after setboard the engine plays neither side until told
        owed = rng.random() < 0.5
        s.send("go" if owed else "playother")
    while not game_over(s.board) and len(s.board.move_stack) < limit and time.monotonic() < end_time:
        if owed:
            s.engine_move(max(g["clock"], 0) / 100 + inc + s.args.margin)
            g["clock"] += inc * 100 - int((time.monotonic() - g["t0"]) * 100)
            owed = False
        else:
            owed = our_turn(s, rng, g)
    result = "* {Adjourned}"
    if s.board.is_checkmate():
        result = "0-1 {Black mates}" if s.board.turn == chess.WHITE else "1-0 {White mates}"
    elif game_over(s.board):
        result = "1/2-1/2 {Draw}"
    s.send(f"result {result}")
    return owed


def run_game(s, rng, stats, end_time, options):
    s.send("xboard")
    s.send("protover 2")
    for n in range(rng.choice([1, 1, 1, 2])):
        stats.games += 1
        owed = play_game(s, rng, end_time, n == 0, options)
    if rng.random() < 0.3 and not owed:
        s.sync()
    if rng.random() < 0.6:
        s.send("quit")
    if rng.random() < 0.5:
        s.close()


# Running, saving, replaying.

def save_failure(args, s, failure, mode, seed, case):
    os.makedirs(args.save_dir, exist_ok=True)
    path = os.path.join(args.save_dir, f"{mode}-{failure.kind}-{seed}-{case}.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# seed {seed} case {case} ({mode})\n# failure: {failure}\n# last output:\n")
        f.writelines(f"#   {line}\n" for line in s.tail)
        stderr = "".join(s.engine.stderr) if s.engine else ""
        f.writelines(f"# stderr: {line}\n" for line in stderr.splitlines()[:40])
        f.writelines(action + "\n" for action in s.actions)
    return path


def run_session(s, body):
    """Runs the body of a case, then the checks at its end. The Failure, if any."""
    try:
        try:
            body()
        except Ended:
            pass
        s.finish()
    except Failure as failure:
        return failure
    finally:
        if s.engine:
            s.engine.cleanup()
    return None


def discover_options(args):
    """The options the engine announces: its feature option= lines after
    protover 2, its option lines after uci."""
    found = types.SimpleNamespace(xboard=[], uci=[])
    for commands, last, read, into in ((b"xboard\nprotover 2\n", "feature done=1", read_xboard_option, found.xboard),
                                       (b"uci\n", "uciok", read_uci_option, found.uci)):
        engine = EngineProcess(os.path.abspath(args.engine), args.run_dir)
        try:
            engine.write(commands, args.margin)
            deadline = time.monotonic() + 3 * args.margin
            while time.monotonic() < deadline:
                try:
                    item = engine.lines.get(timeout=0.2)
                except queue.Empty:
                    continue
                if item is None or item[1] == last:
                    break
                option = read(item[1])
                if option:
                    into.append(option)
            engine.write(b"quit\n", args.margin)
        finally:
            engine.cleanup()
    print(f"options announced: {len(found.xboard)} xboard, {len(found.uci)} UCI", flush=True)
    return found


def run_case(args, stats, options, mode, seed, case, end_time):
    rng = random.Random(f"{seed}:{case}")
    started, moves = time.monotonic(), stats.moves
    if mode == "game":
        s = Session(args, stats)
        failure = run_session(s, lambda: run_game(s, rng, stats, end_time, options))
    elif mode == "uci":
        stats.uci += 1
        s = Session(args, stats, from_file=rng.random() < 0.1)
        failure = run_session(s, lambda: run_uci(s, rng, options.uci, end_time))
    else:
        stats.streams += 1
        s = Session(args, stats, from_file=rng.random() < 0.15)
        failure = run_session(s, lambda: run_stream(s, rng, options))
    if failure:
        path = save_failure(args, s, failure, mode, seed, case)
        stats.failures.append((failure.kind, path))
        print(f"FAIL {mode} case {case}: {failure}\n  saved {path}", flush=True)
    if args.verbose:
        print(f"case {case} {mode}: {len(s.actions)} actions, {stats.moves - moves} moves checked, "
              f"{time.monotonic() - started:.1f} s", flush=True)


def replay(args, stats):
    files = []
    for path in args.replay:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, n) for n in os.listdir(path) if n.endswith(".txt"))
        else:
            files.append(path)
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
        from_file = lines[:1] == ["input file"]
        s = Session(args, stats, from_file)
        failure = run_session(s, lambda: [s.run_action(line) for line in lines[from_file:]])
        print(f"{path}: " + (f"failure shows again: {failure}" if failure else "no failure"), flush=True)
        if failure:
            stats.failures.append((failure.kind, path))
    return 1 if stats.failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True, help="the engine program")
    parser.add_argument("--run-dir", required=True, help="folder with Vardeno.ini and the book files")
    parser.add_argument("--seconds", type=float, default=60, help="how long to fuzz")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--save-dir", default=None, help="where failing cases go (default: a new temporary folder)")
    parser.add_argument("--replay", nargs="+", help="replay saved cases (files, or folders of them) and exit")
    parser.add_argument("--margin", type=float, default=10, help="seconds of grace for any answer")
    parser.add_argument("--exit-timeout", type=float, default=5, help="seconds to end after quit or end of input")
    parser.add_argument("--line-time", type=float, default=0.5,
                        help="seconds more for each line the engine may not have read yet")
    parser.add_argument("--ready-time", type=float, default=10, help="seconds for a readyok after isready")
    parser.add_argument("--search-time", type=float, default=30,
                        help="seconds for a UCI search to a depth or a node count")
    parser.add_argument("--verbose", action="store_true", help="one line per case")
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK):
        parser.error(f"no program at {args.engine}")
    stats = types.SimpleNamespace(streams=0, games=0, uci=0, commands=0, moves=0, searches=0, readies=0, pongs=0,
                                  failures=[])
    if chess is None:
        print("python-chess not found: no games and no legality checks, only crash and hang checks")
    if args.replay:
        return replay(args, stats)

    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    args.save_dir = args.save_dir or tempfile.mkdtemp(prefix="stream-fuzz-")
    print(f"seed {seed}, failures go to {args.save_dir}", flush=True)
    start = time.monotonic()
    options = discover_options(args)
    # the time shared between xboard streams, xboard games and UCI runs: the
    # next case is of the kind that has had the least so far (games need python-chess)
    spent = dict.fromkeys(["stream", "game", "uci"] if chess else ["stream", "uci"], 0.0)
    case = 0
    while time.monotonic() < start + args.seconds:
        mode = min(spent, key=spent.get)
        began = time.monotonic()
        run_case(args, stats, options, mode, seed, case, start + args.seconds)
        spent[mode] += time.monotonic() - began
        case += 1
    print(f"xboard streams {stats.streams}, xboard games {stats.games}, UCI runs {stats.uci}, "
          f"commands sent {stats.commands}, moves checked {stats.moves}, bestmoves {stats.searches}, "
          f"readyoks {stats.readies}, pongs {stats.pongs}, seconds {time.monotonic() - start:.0f}, "
          f"failures {len(stats.failures)}")
    for kind, count in collections.Counter(kind for kind, _ in stats.failures).items():
        print(f"  {kind}: {count}")
    return 1 if stats.failures else 0


if __name__ == "__main__":
    sys.exit(main())
