#!/usr/bin/python3
"""The report's page printed by headless Chromium: a class of 40 fills several A4 sheets, and every
sheet that holds rows of a table holds that table's header row too.

Usage: report_print_test.py PROGRAM CHROMIUM PDFTOTEXT"""

import os
import subprocess
import sys
import tempfile

HEADER = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n"
STUDENTS_HEAD = "Логин"      # the students table's first column
OPERATIONS_HEAD = "Сторона"  # the operations table's second column


def main():
    program, chromium, pdftotext = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="report-print-")
    results, page, pdf = (os.path.join(work, name) for name in ("results.csv", "report.html", "report.pdf"))
    lines = [HEADER]
    for i in range(40):
        wrong = [n for n in range(1, 55) if (n * 7 + i) % 11 == 0][: i % 9]
        right = 54 - len(wrong)
        lines.append("2026-12-22T09:%02d:00+03:00,student%02d,lab-1,finished,54,%d,%.2f,300,%s\r\n"
                     % (i, i, right, right * 100 / 54, " ".join(map(str, wrong))))
    with open(results, "w", encoding="utf-8", newline="") as f:
        f.write("".join(lines))
    subprocess.run([program, "--report", results, "--html", page], check=True)
    command = [chromium, "--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile"),
               "--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    subprocess.run(command, capture_output=True, timeout=120)
    if not os.path.exists(pdf):
        print("FAILED: no PDF printed")
        return 1
    text = subprocess.run([pdftotext, "-layout", pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")
    sheets = [sheet for sheet in text.split("\f") if sheet.strip()]
    failures = []
    if len(sheets) < 3:
        failures.append("a class of 40 and 54 operations on %d sheets" % len(sheets))
    for number, sheet in enumerate(sheets, 1):
        # A student's row starts with the login; an operation's row with its number and side.
        has_students = any(line.strip().startswith("student") for line in sheet.splitlines())
        has_operations = any(line.split()[1:2] in (["Дебет"], ["Кредит"]) for line in sheet.splitlines() if line.split())
        if has_students and STUDENTS_HEAD not in sheet:
            failures.append("sheet %d: students' rows without their header" % number)
        if has_operations and OPERATIONS_HEAD not in sheet:
            failures.append("sheet %d: operations' rows without their header" % number)
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        print("the page and its PDF are in", work)
        return 1
    subprocess.run(["rm", "-rf", work])
    print("printed on %d sheets, each table's header on every sheet it runs over" % len(sheets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
