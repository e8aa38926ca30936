@echo off
setlocal
rem The console's code page, given back at the end; then UTF-8, so that the
rem Russian letters of this file and of the path below are read right.
for /f "tokens=2 delims=:." %%p in ('chcp') do set "code_page=%%p"
chcp 65001 >nul

rem Тренажёр «Дебет или кредит» с разбором ошибок и файлом результатов группы.
rem Укажите в строке set "results=..." путь к файлу результатов: в него каждый
rem студент дописывает по строке. Сейчас это results.csv рядом с программой;
rem например, для общей папки группы:  set "results=\\сервер\группа\результаты.csv"
set "results=%~dp0results.csv"

"%~dp0debit-credit.exe" --review --results "%results%"
set "status=%errorlevel%"
chcp %code_page: =% >nul
rem Ошибка запуска или незаписанный результат: окно остаётся открытым.
if %status% neq 0 if %status% neq 255 pause
exit /b %status%
