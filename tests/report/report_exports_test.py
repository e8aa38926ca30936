#!/usr/bin/python3
"""The report's options end to end: several files, --attempts, --logins, --host, and the students table
as CSV read back by Python's csv module.

Usage: report_exports_test.py PROGRAM"""

import csv
import io
import os
import subprocess
import sys
import tempfile

HEADER = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def line(clock, login, host, wrong, ending="finished", asked=54, duration=300):
    right = asked - len(wrong)
    return "2026-12-22T%s+03:00,%s,%s,%s,%d,%d,%.2f,%d,%s\r\n" % (
        clock, login, host, ending, asked, right, right * 100 / 54, duration, " ".join(map(str, wrong)))


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="report-exports-")
    path = lambda name: os.path.join(work, name)

    def run(*arguments):
        done = subprocess.run([program, *arguments], capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    # The lab server's file, and a student's download from the page holding one of its lines again (LF ends).
    shared = line("09:00:00", "ivanov", "lab-1", [1, 2]) + line("09:30:00", "ivanov", "lab-1", [1])
    server = (HEADER + shared + line("09:10:00", '"a,""b"""', "lab-2", [])
              + line("09:20:00", "'=HYPERLINK(1)", "room-5", [3, 4, 5])
              + line("09:40:00", "sidorov", "lab-2", [], ending="quit", asked=2))
    download = HEADER.replace("\r\n", "\n") + line("09:30:00", "ivanov", "lab-1", [1]).replace("\r\n", "\n")
    for name, text in (("server.csv", server), ("download.csv", download)):
        with open(path(name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    with open(path("group.txt"), "w", encoding="utf-8") as f:
        f.write("# group 101\n\n  ivanov  \n=HYPERLINK(1)\n")

    # The gradebook table to standard output: a byte-order mark, CR LF, one row a student, read back as CSV.
    status, out, err = run("--report", path("server.csv"), path("download.csv"), "--csv", "-")
    check(status == 0 and err == "", "the table written: %r %r" % (status, err))
    check(out.startswith(b"\xef\xbb\xbf"), "a byte-order mark")
    body = out[3:]
    check(body.count(b"\r\n") == body.count(b"\n") and body.endswith(b"\r\n"), "CR LF line ends only")
    rows = list(csv.reader(io.StringIO(body.decode("utf-8"), newline="")))
    check(rows[0] == ["Логин", "Проходов", "Закончено", "Лучший, %", "Последний, %", "Когда", "Время, с",
                      "Неверно в последнем"], "the header row: %r" % rows[0])
    by_login = {row[0]: row for row in rows[1:]}
    check(sorted(by_login) == sorted(['a,"b"', "'=HYPERLINK(1)", "ivanov", "sidorov"]), "one row a student: %r" % rows)
    # The download's copy of 09:30 counts once: ivanov has two drills, not three.
    check(by_login.get("ivanov") == ["ivanov", "2", "2", "98.15", "98.15", "2026-12-22 09:30", "300", "1"],
          "ivanov's row: %r" % by_login.get("ivanov"))
    check(by_login.get("'=HYPERLINK(1)", [""] * 8)[7] == "3 4 5", "the operations missed in the last drill")
    check(by_login.get("sidorov") == ["sidorov", "1", "0", "", "", "", "", ""], "no finished drill: empty cells")
    check(all(not row[0].startswith(("=", "+", "-", "@")) for row in rows), "no cell starts a formula")

    # The same to a file; the text report then is not printed.
    status, out, err = run("--report", path("server.csv"), "--csv", path("table.csv"))
    check(status == 0 and out == b"", "the table to a file, nothing on standard output: %r" % ((status, out, err),))
    check(open(path("table.csv"), "rb").read().startswith(b"\xef\xbb\xbf"), "the file written")

    # The text report of both files, each choice of drills named in the heading.
    for attempts, words in (("all", "все законченные проходы (--attempts all), 4"),
                            ("first", "первый законченный проход студента (--attempts first), 3"),
                            ("best", "лучший законченный проход студента (--attempts best), 3"),
                            ("last", "последний законченный проход студента (--attempts last), 3")):
        status, out, err = run("--report", path("server.csv"), path("download.csv"), "--attempts", attempts)
        text = out.decode("utf-8")
        check(status == 0, "--attempts %s: %r" % (attempts, err))
        check("Для итогов: " + words + "\n" in text, "--attempts %s named: %s" % (attempts, text[:600]))
        check("Повторяющихся строк в файлах (каждая учтена один раз): 1." in text, "the repeated line said")

    # A group from a list, a room by a pattern: who is in the students table.
    def students(*options):
        status, out, err = run("--report", path("server.csv"), "--csv", "-", *options)
        check(status == 0, "%s: %r" % (options, err))
        return sorted(row[0] for row in list(csv.reader(io.StringIO(out[3:].decode("utf-8"), newline="")))[1:])
    check(students("--logins", path("group.txt")) == ["'=HYPERLINK(1)", "ivanov"], "--logins")
    check(students("--host", "lab-*") == ['a,"b"', "ivanov", "sidorov"], "--host lab-*")
    check(students("--host", "lab-[!1]", "--logins", path("group.txt")) == [], "--host and --logins together")

    # What is refused, and how.
    with open(path("bad.txt"), "wb") as f:
        f.write(b"ivanov\n\xff\xfe\n")
    for arguments, status_wanted, words in (
            (["--attempts", "most"], 2, "после --attempts нужно all, first, best или last, а не «most»"),
            (["--logins", path("none.txt")], 1, "нет такого файла"),
            (["--logins", path("bad.txt")], 2, "строка 2: не UTF-8"),
            (["--csv", "-", "--html", "-"], 2, "на стандартный вывод (-) можно направить только --html"),
            (["--csv", path("server.csv")], 2, "это сам файл результатов"),
            ([path("none.csv")], 1, "нет такого файла")):
        status, out, err = run("--report", path("server.csv"), *arguments)
        check(status == status_wanted and words in err, "%s: %r %r" % (arguments, status, err))
        # Every usage error points to --help, as the program's others do.
        check(status != 2 or err.endswith("; см. debit-credit --help\n"), "%s: no pointer to --help: %r" % (arguments, err))
    status, out, err = run("--attempts", "all")
    check(status == 2 and "только вместе с --report" in err, "--attempts without --report: %r" % err)
    status, out, err = run(path("server.csv"))
    check(status == 2 and "лишний аргумент" in err, "a file without --report is no operand: %r" % err)

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), work))
        return 1
    subprocess.run(["rm", "-rf", work])
    print("the report's options and its CSV: as asked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
