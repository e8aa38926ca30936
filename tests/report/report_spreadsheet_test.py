#!/usr/bin/python3
"""--xlsx: the report as a spreadsheet, read back by openpyxl (and its XML looked at for formulas); in a build
without it, that --help and the command line do not offer it.

Usage: report_spreadsheet_test.py PROGRAM built|not-built"""

import csv
import datetime
import io
import os
import stat
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The same results lines and checks as the CSV's test.
from report_exports_test import HEADER, check, failures, line  # noqa: E402


def main():
    program, built = sys.argv[1], sys.argv[2] == "built"
    work = tempfile.mkdtemp(prefix="report-spreadsheet-")
    path = lambda name: os.path.join(work, name)
    scratch = path("tmp")  # the program's own temporary files, for "-"
    os.mkdir(scratch)

    def run(*arguments):
        done = subprocess.run([program, *arguments], capture_output=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8", TMPDIR=scratch))
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    # Finished: ivanov twice (operations 1 2, then 1), "=HYPERLINK(1)" (3; the drill writes the login with an
    # apostrophe before it), петров (none); sidorov quit. Operation 1 is missed by 2 of 4, 2 and 3 by 1 of 4.
    results = path("results.csv")
    with open(results, "w", encoding="utf-8", newline="") as f:
        f.write(HEADER + line("09:00:00", "ivanov", "lab-1", [1, 2]) + line("09:30:00", "ivanov", "lab-1", [1])
                + line("09:10:00", "'=HYPERLINK(1)", "lab-2", [3]) + line("09:20:00", "петров", "каб-5", [])
                + line("09:40:00", "sidorov", "lab-2", [], ending="quit", asked=2))

    status, out, err = run("--help")
    check(status == 0 and ("--xlsx" in out.decode("utf-8")) == built, "--help offers --xlsx only where built")
    if not built:
        status, out, err = run("--report", results, "--xlsx", path("out.xlsx"))
        check(status == 2 and "неизвестный аргумент" in err and not os.path.exists(path("out.xlsx")),
              "--xlsx is unknown where not built: %r %r" % (status, err))
        return finish(work)

    import openpyxl

    # To a file whose name holds a symbolic link (to a file that must stay as it was) and that keeps its mode.
    victim, target = path("victim.txt"), path("отчёт.xlsx")
    with open(victim, "w") as f:
        f.write("not to be overwritten")
    os.symlink(victim, target)
    status, out, err = run("--report", results, "--xlsx", target)
    check(status == 0 and out == b"" and err == "", "written to a file, nothing printed: %r" % ((status, out, err),))
    check(not os.path.islink(target) and open(victim, "rb").read() == b"not to be overwritten", "the link replaced, not followed")
    check(sorted(os.listdir(work)) == ["results.csv", "tmp", "victim.txt", "отчёт.xlsx"], "no temporary file left: %r"
          % os.listdir(work))
    os.chmod(target, 0o640)
    status, out, err = run("--report", results, "--xlsx", target)
    check(status == 0 and stat.S_IMODE(os.stat(target).st_mode) == 0o640, "the mode of the file replaced kept")

    book = openpyxl.load_workbook(target)
    check(book.sheetnames == ["Группа", "Студенты", "Операции"], "the three sheets: %r" % book.sheetnames)
    headers = {"Группа": ["Показатель", "Значение"],
               "Студенты": ["Логин", "Проходов", "Закончено", "Лучший, %", "Последний, %", "Когда", "Время, с",
                            "Неверно в последнем"],
               "Операции": ["№", "Сторона", "Операция", "Неверно", "Решаемость, %", "Различающая способность"]}
    for name, header in headers.items():
        sheet = book[name]
        check([c.value for c in sheet[1]] == header, "%s: its header row %r" % (name, [c.value for c in sheet[1]]))
        check(sheet.freeze_panes == "A2", "%s: the header row frozen (%r)" % (name, sheet.freeze_panes))
        letters = [c.column_letter for c in sheet[1]]
        check(all(sheet.column_dimensions[letter].width and sheet.column_dimensions[letter].width > 4 for letter in letters),
              "%s: every column's width set" % name)
    with zipfile.ZipFile(target) as z:
        sheets_xml = [z.read(n) for n in z.namelist() if n.startswith("xl/worksheets/")]
    check(sheets_xml and all(b"<f>" not in x and b"<f " not in x for x in sheets_xml), "no formula in any sheet")

    # The group: numbers as numbers, times as dates, and the figures the text report shows.
    group = {row[0].value: row[1].value for row in book["Группа"].iter_rows(min_row=2)}
    for name, wanted in (("Студентов", 4), ("Проходов", 5), ("Закончено", 4), ("Выход по Esc", 1), ("Прервано", 0),
                         ("Медиана, %", 98.15), ("Законченных проходов с процентом 90–100 %", 4),
                         ("Начало периода", datetime.datetime(2026, 12, 22, 9, 0)),
                         ("Конец периода", datetime.datetime(2026, 12, 22, 9, 40))):
        check(group.get(name) == wanted and type(group.get(name)) is type(wanted),
              "the group's %s: %r, not %r" % (name, group.get(name), wanted))
    status, out, err = run("--report", results)
    text = out.decode("utf-8")
    for name, words in (("Среднее, %", "Среднее: %.2f,"), ("Стандартное отклонение, %", "стандартное отклонение: %.2f\n"),
                        ("Надёжность теста (KR-20)", "Надёжность теста (KR-20): %.2f, N = 4\n")):
        value = group.get(name)
        check(isinstance(value, float) and words % value in text, "the group's %s %r as the text report: %s"
              % (name, value, text[:800]))

    # The students: the CSV table's rows, cell for cell, the login as text however it begins.
    status, out, err = run("--report", results, "--csv", "-")
    table = list(csv.reader(io.StringIO(out[3:].decode("utf-8"), newline="")))[1:]

    def as_csv(cell):
        if cell.value is None:
            return ""
        if isinstance(cell.value, datetime.datetime):
            return cell.value.strftime("%Y-%m-%d %H:%M")
        if cell.number_format == "0.00":  # a percentage: 100 reads back as an int
            return "%.2f" % cell.value
        return str(cell.value)
    rows = list(book["Студенты"].iter_rows(min_row=2))
    sheet_table = [[as_csv(c) for c in row] for row in rows]
    # The CSV puts an apostrophe before a leading =; the sheet needs none, its cell being text.
    check(sheet_table == [[r[0][1:] if r[0].startswith("'=") else r[0]] + r[1:] for r in table],
          "the students as the CSV has them: %r %r" % (sheet_table, table))
    by_login = {row[0].value: row for row in rows}
    check(set(by_login) == {"=HYPERLINK(1)", "ivanov", "петров", "sidorov"}, "the logins, Cyrillic intact: %r" % by_login)
    formula_like = by_login.get("=HYPERLINK(1)")
    check(formula_like is not None and formula_like[0].data_type == "s", "a login with a leading = is text")
    ivanov = by_login.get("ivanov")
    check(ivanov is not None and [c.data_type for c in ivanov] == ["s", "n", "n", "n", "n", "d", "n", "s"]
          and ivanov[3].value == 98.15, "ivanov's row as numbers: %r" % ([c.value for c in ivanov] if ivanov else None))

    # The operations: all 54, the hardest first, with their texts.
    operations = [[c.value for c in row] for row in book["Операции"].iter_rows(min_row=2)]
    check(sorted(row[0] for row in operations) == list(range(1, 55)), "the 54 operations")
    check(operations[0][0] == 1 and operations[0][3:5] == [2, 50], "the hardest first: %r" % operations[0])
    check(all(row[1] in ("Дебет", "Кредит") and isinstance(row[4], int) for row in operations), "sides and facilities")
    check(any(row[2] == "Начислена пенсия за счет пенсионного фонда (счет 69)" for row in operations),
          "an operation's whole text, Cyrillic intact")

    # To standard output: the same workbook, and nothing left in the temporary folder.
    status, out, err = run("--report", results, "--xlsx", "-")
    check(status == 0 and err == "" and out.startswith(b"PK"), "to standard output: %r %r" % (status, err))
    try:
        piped = openpyxl.load_workbook(io.BytesIO(out))
        check([[c.value for c in r] for r in piped["Студенты"].iter_rows()]
              == [[c.value for c in r] for r in book["Студенты"].iter_rows()], "standard output's students as the file's")
    except Exception as error:  # noqa: BLE001  what does not read is the fault reported
        check(False, "standard output is no workbook: %s" % error)
    check(os.listdir(scratch) == [], "the temporary file for standard output removed: %r" % os.listdir(scratch))

    # What is refused.
    os.mkdir(path("folder.xlsx"))
    for arguments, status_wanted, words in (
            (["--xlsx", path("folder.xlsx")], 1, "электронная таблица «%s»: " % path("folder.xlsx")),
            (["--xlsx", path("no/such/out.xlsx")], 1, "электронная таблица"),
            (["--xlsx", "-", "--csv", "-"], 2, "на стандартный вывод (-) можно направить только --html, --csv или --xlsx"),
            (["--xlsx", results], 2, "это сам файл результатов")):
        status, out, err = run("--report", results, *arguments)
        check(status == status_wanted and words in err and err.count("\n") == 1, "%s: %r %r" % (arguments, status, err))
    status, out, err = run("--xlsx", path("out.xlsx"))
    check(status == 2 and "--xlsx задаются только вместе с --report" in err, "--xlsx without --report: %r" % err)
    return finish(work)


def finish(work):
    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), work))
        return 1
    subprocess.run(["rm", "-rf", work])
    print("the report's spreadsheet: as asked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
