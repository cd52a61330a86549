#!/usr/bin/env python3
"""scripts/bench-check on figures written as the benchmark programs write them:
which cases it lets pass, which it names out of bounds, and its exit status."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench-check")


def run(name, ms, error=None):
    """One run as Google Benchmark writes it for a case of monthbenchmain.h."""
    full = f"{name}/iterations:1/real_time"
    r = {"name": full, "run_name": full, "run_type": "iteration", "iterations": 1, "real_time": ms,
         "cpu_time": ms, "time_unit": "ms"}
    if error:
        r.update({"error_occurred": True, "error_message": error, "real_time": 0})
    return r


def check(program, runs):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, program + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"context": {"executable": "/b/bench/" + program, "load_avg": [2.5, 2.0, 1.5]},
                       "benchmarks": runs}, f)
        done = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True)
    return done.returncode, [l.split() for l in done.stdout.splitlines()]


def verdict(lines, case, *rest):
    """ok or OUT of the line that names the case (and the form or size after it)."""
    for words in lines:
        if len(words) > 2 + len(rest) and words[2] == case and tuple(words[3:3 + len(rest)]) == rest:
            return words[0]
    return None


class BenchCheckTest(unittest.TestCase):
    def test_each_bound_is_checked_where_the_review_sets_it(self):
        cases = [
            # program, runs, (case, *form or size), verdict, exit
            ("sum_bench", [run("postgres/summing/bare/100000", 140), run("postgres/summing/analysed/100000", 100)],
             ("postgres/summing", "100000"), "ok", 0),
            ("sum_bench", [run("postgres/summing/bare/100000", 160), run("postgres/summing/analysed/100000", 100)],
             ("postgres/summing", "100000"), "OUT", 1),
            # Only the largest size is compared: a bare month far slower at 10,000 is not judged there.
            ("sum_bench", [run("sqlite/summing/bare/10000", 50), run("sqlite/summing/analysed/10000", 10),
                           run("sqlite/summing/bare/100000", 100), run("sqlite/summing/analysed/100000", 100)],
             ("sqlite/summing", "10000"), None, 0),
            # The copy at 100,000 on PostgreSQL within a quarter, not a half.
            ("psncopy_bench", [run("postgres/copyNew/bare/100000", 130), run("postgres/copyNew/analysed/100000", 100)],
             ("postgres/copyNew", "100000"), "OUT", 1),
            ("psncopy_bench", [run("postgres/copyOver/bare/100000", 130),
                               run("postgres/copyOver/analysed/100000", 100)],
             ("postgres/copyOver", "100000"), "ok", 0),
            # The voucher's quarter at 10,000, though it also ran at 100,000.
            ("voucher_bench", [run("postgres/roundTrip/bare/10000", 1300), run("postgres/roundTrip/analysed/10000", 1000),
                               run("postgres/roundTrip/bare/100000", 10000),
                               run("postgres/roundTrip/analysed/100000", 10000)],
             ("postgres/roundTrip", "10000"), "OUT", 1),
            # From a tenth of the size to the full size: at most twelve times, in each form.
            ("cashlist_bench", [run("sqlite/compute_and_lists/bare/10000", 10),
                                run("sqlite/compute_and_lists/bare/100000", 130),
                                run("sqlite/compute_and_lists/analysed/10000", 100),
                                run("sqlite/compute_and_lists/analysed/100000", 130)],
             ("sqlite/compute_and_lists", "bare"), "OUT", 1),
            ("cashlist_bench", [run("sqlite/compute_and_lists/bare/10000", 100),
                                run("sqlite/compute_and_lists/bare/100000", 1100),
                                run("sqlite/compute_and_lists/analysed/10000", 100),
                                run("sqlite/compute_and_lists/analysed/100000", 1000)],
             ("sqlite/compute_and_lists", "bare"), "ok", 0),
            # A case without a form is judged by its growth alone.
            ("cashlist_bench", [run("postgres/tree/10000", 1), run("postgres/tree/100000", 13)],
             ("postgres/tree", "-"), "OUT", 1),
        ]
        for program, runs, named, expected, status in cases:
            with self.subTest(program=program, named=named, expected=expected):
                code, lines = check(program, runs)
                self.assertEqual(verdict(lines, *named), expected, lines)
                self.assertEqual(code, status, lines)

    def test_a_case_without_a_figure_fails_the_check_and_is_named(self):
        code, lines = check("psncopy_bench", [run("postgres/copyNew/bare/10000", 10),
                                              run("postgres/copyNew/analysed/10000", 10),
                                              run("postgres/copyOver/bare/10000", 0, "the copy refused")])
        self.assertEqual(code, 1)
        self.assertIn(["ok", "psncopy_bench", "postgres/copyNew"], [l[:3] for l in lines])
        self.assertTrue(any("refused" in l for l in lines) and any(w.startswith("postgres/copyOver/bare/10000")
                                                                     for l in lines for w in l), lines)

    def test_the_load_average_of_each_program_is_told(self):
        _, lines = check("sum_bench", [run("postgres/summing/bare/100", 1), run("postgres/summing/analysed/100", 1)])
        self.assertIn(["sum_bench:", "load", "average", "2.50", "2.00", "1.50"], lines)


if __name__ == "__main__":
    unittest.main()
