#!/usr/bin/env python3
"""The batch analyser as a user runs it, its outputs read by python-chess:
annotated games that replay to the input's moves with evaluations GUIs
read, the same bytes whatever the number of workers and from three shards
joined, an EPD suite's results, bad input told and skipped with the rest
kept, an interrupted run and a dying engine losing nothing."""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from python_chess_support import SKIP_CODE, check, failures, take_python_chess, verdict  # noqa: E402

NODES = "2000"          # a budget that keeps every run of the test short
HANG_SECONDS = 300      # a run that takes longer has hung

DATA = Path(__file__).resolve().parent / "data"


def run(analyser, args, expect=None, **kwargs):
    """Runs the analyser; its exit status, standard output and error."""
    result = subprocess.run([analyser, *args], capture_output=True, timeout=HANG_SECONDS, **kwargs)
    if expect is not None:
        check(result.returncode == expect,
              f"{' '.join(args)}: exit status {result.returncode}, not {expect}; stderr: {result.stderr.decode()[-2000:]}")
    return result.returncode, result.stdout, result.stderr.decode()


def chess960_game(chess, seed):
    """A Chess960 game from a random start with both castlings played where
    they come up: the moves are python-chess's own choice."""
    rng = random.Random(seed)
    board = chess.Board.from_chess960_pos(rng.randrange(960))
    game = chess.pgn.Game.from_board(board)
    game.headers["Event"] = f"Chess960 {seed}"
    node = game
    for _ in range(70):
        moves = list(board.legal_moves)
        if not moves:
            break
        castlings = [m for m in moves if board.is_castling(m)]
        move = castlings[0] if castlings else rng.choice(moves)
        node = node.add_variation(move)
        board.push(move)
    game.headers["Result"] = board.result(claim_draw=False) if board.is_game_over() else "*"
    return str(game) + "\n\n"


def read_games(chess, text):
    import io
    stream = io.StringIO(text)
    games = []
    while True:
        game = chess.pgn.read_game(stream)
        if game is None:
            return games
        games.append(game)


def check_annotated(chess, inputs, output):
    """Every game again, its moves the input's, each move with an [%eval]
    python-chess reads, legal lines, judgements as NAGs, the comments and
    tags kept."""
    originals = read_games(chess, inputs)
    annotated = read_games(chess, output)
    check(len(annotated) == len(originals), f"{len(annotated)} games written of {len(originals)}")
    evals = nags = lines = 0
    for original, game in zip(originals, annotated):
        name = game.headers.get("Event", "?")
        check(not game.errors, f"{name}: python-chess found errors {game.errors}")
        check(list(game.mainline_moves()) == list(original.mainline_moves()), f"{name}: other moves")
        for key, value in original.headers.items():
            check(game.headers.get(key) == value, f"{name}: tag {key} {value!r} became {game.headers.get(key)!r}")
        summary = " ".join(" ".join(game.comments).split())
        check("average centipawn loss" in summary, f"{name}: no summary in the game's comment")
        for node in game.mainline():
            board_after = node.board()
            score = node.eval()
            if board_after.is_checkmate():
                continue
            if check(score is not None, f"{name}: no [%eval] after {node.move}"):
                evals += 1
            for nag in node.nags:
                nags += nag in (2, 4, 6)
            for variation in node.parent.variations[1:]:
                lines += 1
        original_comments = [c for n in original.mainline() for c in n.comments]
        written = " ".join(c for n in game.mainline() for c in n.comments)
        for comment in original_comments:
            check(comment.split()[0] in written, f"{name}: the comment {comment!r} is lost")
    return evals, nags, lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyser", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs carry AddressSanitizer, whose memory says nothing of theirs")
    args = parser.parse_args()
    if not take_python_chess():
        return SKIP_CODE
    import chess
    import chess.pgn
    started = time.monotonic()
    analyser = str(Path(args.analyser).resolve())
    work = Path(tempfile.mkdtemp(prefix="vardeno-analyse-"))
    try:
        return run_cases(chess, analyser, str(Path(args.engine).resolve()), work, started, args.sanitized)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_cases(chess, analyser, engine, work, started, sanitized):
    # a collection: a famous game with comments, a variation and NAGs,
    # the book's test games, and Chess960 games with their castlings
    games = work / "games.pgn"
    text = (DATA / "analyse" / "opera.pgn").read_text() + "\n" + (DATA / "book_games.pgn").read_text() + "\n"
    text += "".join(chess960_game(chess, seed) for seed in (1, 2))
    games.write_text(text)

    # 1. annotated games, JSON lines and the report
    out1, json1, html1 = work / "w1.pgn", work / "w1.jsonl", work / "w1-html"
    run(analyser, ["--nodes", NODES, "--workers", "1", "--quiet", "--out", str(out1), "--json", str(json1),
                   "--html", str(html1), str(games)], expect=0)
    evals, nags, lines = check_annotated(chess, text, out1.read_text())
    check(evals > 100 and lines > 0 and nags > 0, f"{evals} evaluations, {lines} lines, {nags} judgements")
    records = [json.loads(line) for line in json1.read_text().splitlines()]
    check(all(r["game"] >= 1 and "fen" in r for r in records), "JSON lines without game or fen")
    opera = [r for r in records if r["game"] == 1]
    check(len(opera) == 34 and opera[-1]["score"] == {"mate": 0}, "the opera game: 34 positions, mated at the end")
    check(all(sum(r["wdl"]) == 1000 for r in records if "wdl" in r), "wdl not summing to 1000")
    check((html1 / "index.html").is_file() and (html1 / "game-000001.html").is_file(), "no report pages")

    # 2. the same bytes with 4 workers
    out4, json4, html4 = work / "w4.pgn", work / "w4.jsonl", work / "w4-html"
    run(analyser, ["--nodes", NODES, "--workers", "4", "--quiet", "--out", str(out4), "--json", str(json4),
                   "--html", str(html4), str(games)], expect=0)
    check(out4.read_bytes() == out1.read_bytes(), "the games differ between 1 and 4 workers")
    check(json4.read_bytes() == json1.read_bytes(), "the JSON lines differ between 1 and 4 workers")
    check(same_folders(html1, html4), "the report differs between 1 and 4 workers")
    # and on standard output when no --out is given
    _, stdout, _ = run(analyser, ["--nodes", NODES, "--workers", "3", "--quiet", str(games)], expect=0)
    check(stdout == out1.read_bytes(), "standard output differs from --out")

    # 3. three shards joined are the whole run
    shards = []
    for k in (1, 2, 3):
        names = [work / f"s{k}.pgn", work / f"s{k}.jsonl", work / f"s{k}-html"]
        run(analyser, ["--nodes", NODES, "--workers", "2", "--quiet", "--shard", f"{k}/3", "--out", str(names[0]),
                       "--json", str(names[1]), "--html", str(names[2]), str(games)], expect=0)
        shards.append(names)
    merged = [work / "m.pgn", work / "m.jsonl", work / "m-html"]
    run(analyser, ["--merge", "--out", str(merged[0]), "--json", str(merged[1]), "--html", str(merged[2]),
                   *[str(name) for names in shards for name in names]], expect=0)
    check(merged[0].read_bytes() == out1.read_bytes(), "the joined shards' games differ from one run's")
    check(merged[1].read_bytes() == json1.read_bytes(), "the joined shards' JSON differs from one run's")
    check(same_folders(merged[2], html1), "the joined shards' report differs from one run's")
    # a shard missing, or one of another run, is refused
    status, _, err = run(analyser, ["--merge", "--out", str(work / "bad.pgn"), str(shards[0][0]), str(shards[1][0])])
    check(status == 2 and "shard 3/3 is missing" in err, f"a missing shard: {status} {err}")

    # 4. an EPD suite
    suite = DATA / "analyse" / "suite.epd"
    results = work / "suite.out"
    suite_json = work / "suite.jsonl"
    status, _, err = run(analyser, ["--nodes", "20000", "--workers", "2", "--out", str(results), "--json",
                                    str(suite_json), str(suite)], expect=0)
    lines_out = results.read_text().splitlines()
    check(len(lines_out) == 6 and lines_out[-1].startswith("# solved 4 of 4"), f"suite results: {lines_out}")
    check(all(" pm " in line and " acd " in line for line in lines_out[:5]), "records without pm or acd")
    check("solved 4 of 4" in err, f"the total is not told: {err}")
    suite_records = [json.loads(line) for line in suite_json.read_text().splitlines()]
    check([r["solved"] for r in suite_records] == [True, True, True, True, None], f"solved: {suite_records}")

    check_bad_input(analyser, work)
    if sanitized:
        print("sanitized programs: their memory is the sanitizer's, not measured")
    else:
        check_bounded_memory(analyser, work)
    check_resume(analyser, work, games)
    check_dying_engines(analyser, engine, work, games)
    return verdict(started)


def same_folders(a, b):
    names = sorted(p.name for p in a.iterdir())
    return names == sorted(p.name for p in b.iterdir()) and all(
        (a / n).read_bytes() == (b / n).read_bytes() for n in names)


# Games no one can read, each between two good ones: the analyser tells
# each (file, line, game) and writes every good game.
BAD_GAMES = [
    ("illegal move", '[Event "bad 1"]\n\n1. e4 e5 2. Ke3 Nc6 *\n', "illegal move Ke3"),
    ("kingless FEN", '[Event "bad 2"]\n[SetUp "1"]\n[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n*\n', "game 4"),
    ("pawn on the last rank", '[Event "bad 3"]\n[SetUp "1"]\n[FEN "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"]\n\n1. Kd2 *\n',
     "game 6"),
    ("enormous comment", '[Event "bad 4"]\n\n1. e4 {' + "x" * (3 << 20) + '} e5 *\n', "game 8"),
    ("binary junk", '[Event "bad 5"]\n\n1. e4 \x00\x01\x02\xff\xfe junk *\n', "game 10"),
]


def check_bad_input(analyser, work):
    good = '[Event "good {n}"]\n\n1. d4 d5 2. c4 e6 *\n'
    parts, n = [], 1
    parts.append(good.format(n=n))
    for _, text, _ in BAD_GAMES:
        parts.append(text)
        n += 2
        parts.append(good.format(n=n))
    bad = work / "bad.pgn"
    bad.write_bytes(("\n".join(parts)).encode("latin-1"))
    (work / "empty.pgn").write_bytes(b"")
    junk = work / "junk.pgn"
    junk.write_bytes(bytes(random.Random(7).randrange(256) for _ in range(20000)))
    truncated = work / "truncated.pgn"
    truncated.write_text('[Event "cut"]\n\n1. e4 e5 2. Nf3 {a comment that never')
    out = work / "bad-out.pgn"
    status, _, err = run(analyser, ["--nodes", "500", "--workers", "2", "--out", str(out), str(bad),
                                    str(work / "empty.pgn"), str(work / "missing.pgn"), str(junk), str(truncated)])
    check(status == 1, f"bad input: exit status {status}, not 1")
    for what, _, message in BAD_GAMES:
        check(message in err, f"{what}: not told ({message!r} not in stderr)")
    check(f"{bad}:" in err, "the bad games are told without their file")
    check("empty.pgn: holds no games" in err, "the empty file is not told")
    check("missing.pgn: cannot be read" in err, "the missing file is not told")
    check("truncated.pgn" in err, "the truncated game is not told")
    written = out.read_text()
    for k in range(1, 2 * len(BAD_GAMES) + 2, 2):
        check(f'[Event "good {k}"]' in written, f"good game {k} is lost")
    check("bad " not in written and "cut" not in written, "a bad game is written")


def peak_memory_kb(analyser, args):
    """The analyser's peak resident size, as its status says it shortly
    before it ends (the peak of its own run, without the test's fork)."""
    process = subprocess.Popen([analyser, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        try:
            for line in Path(f"/proc/{process.pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]))
        except (OSError, ValueError):
            pass
        time.sleep(0.02)
    check(process.returncode == 0, f"{args}: exit status {process.returncode}")
    return peak


# An engine of a few lines of shell that answers every position at once
# without a move: the analyser's own memory is what the runs measure.
TINY_ENGINE = """#!/bin/sh
while read -r line; do
    case "$line" in
        uci) echo "id name tiny"; echo uciok ;;
        isready) echo readyok ;;
        go*) echo "info depth 1 score cp 0 nodes 1"; echo "bestmove 0000" ;;
        quit) exit 0 ;;
    esac
done
"""


def check_bounded_memory(analyser, work):
    """A hundred thousand games are read in the memory of a thousand: the
    reader streams, and the games ahead of the writer are few."""
    engine = work / "tiny-engine"
    engine.write_text(TINY_ENGINE)
    engine.chmod(0o755)
    game = '[Event "g{n}"]\n[Result "*"]\n\n1. e4 {{a comment}} e5 (1... c5 2. Nf3) 2. Nf3 *\n\n'
    sizes = {}
    for count in (1000, 100000):
        path = work / f"many-{count}.pgn"
        with open(path, "w") as f:
            for n in range(count):
                f.write(game.format(n=n))
        sizes[count] = peak_memory_kb(analyser, ["--engine", str(engine), "--workers", "4", "--quiet", "--out",
                                                 str(work / "many.pgn"), "--json", str(work / "many.jsonl"),
                                                 str(path)])
        check(complete_games(work / "many.pgn") == count, f"{count} games: not all written")
        (work / "many.pgn").unlink()
    check(sizes[100000] < sizes[1000] + 4096, f"peak memory for 1000 and 100000 games: {sizes} KB")
    print(f"peak memory: {sizes[1000]} KB for a thousand games, {sizes[100000]} KB for a hundred thousand")


def complete_games(path):
    return path.read_text(errors="replace").count('[Event ') if path.exists() else 0


def check_resume(analyser, work, games):
    """Ctrl-C, then the same command: the bytes of a run never stopped. The
    same after a run killed in the middle of writing a game."""
    whole = work / "whole.pgn"
    command = ["--nodes", "20000", "--workers", "2", "--quiet", "--out"]
    run(analyser, command + [str(whole), str(games)], expect=0)
    stopped = work / "stopped.pgn"
    process = subprocess.Popen([analyser, *command, str(stopped), str(games)], stderr=subprocess.PIPE)
    deadline = time.monotonic() + HANG_SECONDS
    while complete_games(stopped) < 2 and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=HANG_SECONDS)
    if process.returncode == 0:
        print("the run ended before it could be interrupted; resuming is checked from a cut file only")
    else:
        check(process.returncode == 130, f"interrupted: exit status {process.returncode}, not 130")
        check(b"the same command goes on" in err, f"interrupted without saying how to go on: {err[-500:]}")
        check(whole.read_bytes().startswith(stopped.read_bytes()), "the interrupted run wrote other bytes")
    run(analyser, command + [str(stopped), str(games)], expect=0)
    check(stopped.read_bytes() == whole.read_bytes(), "the resumed run differs from the whole one")
    # cut in the middle of its fourth game, as a killed run may leave it
    data = whole.read_bytes()
    cut = data.index(b"[Event", data.index(b"[Event", data.index(b"[Event", data.index(b"[Event") + 1) + 1) + 1)
    stopped.write_bytes(data[:cut + 200])
    run(analyser, command + [str(stopped), str(games)], expect=0)
    check(stopped.read_bytes() == whole.read_bytes(), "the run after a cut differs from the whole one")
    # another collection with the same output is refused, and the file kept
    other = work / "other.pgn"
    other.write_text('[Event "other"]\n\n1. c4 c5 *\n')
    status, _, err = run(analyser, command + [str(stopped), str(other)])
    check(status == 2 and "remove it or name another --out" in err, f"another run's output: {status} {err}")
    check(stopped.read_bytes() == whole.read_bytes(), "another run's output was changed")


PROXY = r'''#!/usr/bin/env python3
# A UCI engine that is the real one, but ends itself on the position it is
# told to, once (a marker file remembers) or every time.
import os, subprocess, sys, threading
engine, marker, mode = sys.argv[1], sys.argv[2], sys.argv[3]
child = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                         cwd=os.path.dirname(engine))
def relay():
    for line in child.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
threading.Thread(target=relay, daemon=True).start()
for line in sys.stdin:
    if line.startswith("position") and marker in line and mode != "never":
        if mode == "always" or not os.path.exists(marker_file := os.environ["DIE_ONCE_FILE"]):
            if mode == "once":
                open(marker_file, "w").close()
            child.kill()
            os._exit(9)
    child.stdin.write(line)
    child.stdin.flush()
    if line.strip() == "quit":
        child.wait()
        break
'''


def check_dying_engines(analyser, engine, work, games):
    """An engine that dies on a position once: its position is given to
    another and the output is a clean run's. One that dies on it every
    time: the position is told and left without evaluation, the rest kept."""
    proxy = work / "proxy.py"
    proxy.write_text(PROXY)
    proxy.chmod(0o755)
    # the opera game's position after 8... c6 (a pawn move: the engine is told it as the
    # FEN itself), without its move counters
    import chess
    import chess.pgn
    with open(DATA / "analyse" / "opera.pgn") as f:
        opera = chess.pgn.read_game(f)
    board = opera.board()
    for move in list(opera.mainline_moves())[:16]:
        board.push(move)
    marker = " ".join(board.fen().split()[:4])
    wrapper = work / "engine-once"
    clean = work / "clean.pgn"
    for mode, target in (("never", clean), ("once", work / "once.pgn")):
        wrapper.write_text(f"#!/bin/sh\nexec {sys.executable} {proxy} {engine} '{marker}' {mode}\n")
        wrapper.chmod(0o755)
        env = dict(os.environ, DIE_ONCE_FILE=str(work / "died"))
        run(analyser, ["--nodes", NODES, "--workers", "2", "--quiet", "--engine", str(wrapper), "--out",
                       str(target), str(games)], expect=0, env=env)
    check((work / "died").exists(), "the engine never died")
    check((work / "once.pgn").read_bytes() == clean.read_bytes(), "a worker's death changed the output")
    wrapper.write_text(f"#!/bin/sh\nexec {sys.executable} {proxy} {engine} '{marker}' always\n")
    always = work / "always.pgn"
    status, _, err = run(analyser, ["--nodes", NODES, "--workers", "2", "--quiet", "--engine", str(wrapper),
                                    "--out", str(always), str(games)])
    check(status == 1 and "could not be analysed" in err, f"a position that kills every engine: {status} {err}")
    check(complete_games(always) == complete_games(clean), "games lost to a position that kills every engine")


if __name__ == "__main__":
    sys.exit(main())
