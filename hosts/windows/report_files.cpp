// The report's files on Windows: the same promises as on POSIX (see
// hosts/report_files.h), kept with the Win32 file calls and wide names.

#include "hosts/report_files.h"

#include <cerrno>
#include <cstdio>
#include <windows.h>

#include "hosts/windows/file_errors.h"

namespace debit_credit {

namespace {

// What stands at `name`: 0 for a regular disk file (`exists` tells whether
// there is one), EISDIR for a folder, EINVAL for a device or a pipe. With
// `its_link`, a link (a reparse point) is looked at itself, not followed.
int what_is_there(const std::wstring& name, bool its_link, bool& exists)
{
    exists = false;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (its_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // Asking for attributes alone opens nothing for reading: a pipe or a device is not waited on.
    HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : errno_of(error);
    }
    exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!disk_file) return EINVAL;
    if (its_link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EISDIR : 0;
}

int write_all(HANDLE out, std::string_view text)
{
    while (!text.empty()) {
        DWORD sent = 0;
        if (!WriteFile(out, text.data(), DWORD(text.size() > 1u << 30 ? 1u << 30 : text.size()), &sent, nullptr))
            return errno_of(GetLastError());
        if (sent == 0) return EIO;
        text.remove_prefix(sent);
    }
    return 0;
}

// Checks what stands at `name` and makes the new file for it beside it, under a name nobody else uses.
int start_new_file(const std::wstring& name, std::wstring& temporary, HANDLE& file)
{
    bool exists = false;
    if (int error = what_is_there(name, true, exists)) return error;
    if (exists) {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return EACCES;
    }
    temporary = name + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? errno_of(GetLastError()) : 0;
}

// The new file renamed over `name`, unless `error` says it was not written: then removed.
int finish_new_file(const std::wstring& name, const std::wstring& temporary, int error)
{
    // MoveFileEx replaces the name itself: a link there is replaced, not followed.
    if (!error && !MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = errno_of(GetLastError());
    if (error) DeleteFileW(temporary.c_str());
    return error;
}

// A wide name in UTF-8, as the rest of the program takes names.
std::string utf8_name(const std::wstring& name)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), out.data(), size, nullptr, nullptr);
    return out;
}

HANDLE standard_output_handle()
{
    std::fflush(stdout);  // what was printed before goes first
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

} // namespace

int read_regular_file(const std::string& path, const std::function<void(std::string_view)>& take)
{
    const std::wstring name = wide_path(path);
    bool exists = false;
    if (int error = what_is_there(name, false, exists)) return error;
    if (!exists) return ENOENT;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    int error = GetFileType(file) == FILE_TYPE_DISK ? 0 : EINVAL;  // swapped in meanwhile
    static char chunk[1 << 16];
    while (!error) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) error = errno_of(GetLastError());
        if (error || got == 0) break;
        take(std::string_view(chunk, got));
    }
    CloseHandle(file);
    return error;
}

int write_output_file(const std::string& path, std::string_view text)
{
    if (path == standard_output_name) {
        HANDLE out = standard_output_handle();
        if (out == nullptr || out == INVALID_HANDLE_VALUE) return EBADF;
        return write_all(out, text);
    }
    if (path.empty()) return ENOENT;
    const std::wstring name = wide_path(path);
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (int error = start_new_file(name, temporary, file)) return error;
    const int error = write_all(file, text);  // not flushed to the disk: see the POSIX host
    CloseHandle(file);
    return finish_new_file(name, temporary, error);
}

int write_output_file_by_name(const std::string& path, const std::function<int(const std::string& name)>& write)
{
    if (path.empty()) return ENOENT;
    if (path != standard_output_name) {
        const std::wstring name = wide_path(path);
        std::wstring temporary;
        HANDLE file = INVALID_HANDLE_VALUE;
        if (int error = start_new_file(name, temporary, file)) return error;
        CloseHandle(file);
        return finish_new_file(name, temporary, write(utf8_name(temporary)));
    }
    wchar_t folder[MAX_PATH + 1], temporary[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"dcr", 0, temporary))
        return errno_of(GetLastError());
    int error = write(utf8_name(temporary));
    HANDLE out = standard_output_handle();
    if (!error && (out == nullptr || out == INVALID_HANDLE_VALUE)) error = EBADF;
    int sent = 0;
    if (!error)
        error = read_regular_file(utf8_name(temporary), [&](std::string_view piece) {
            if (!sent) sent = write_all(out, piece);
        });
    DeleteFileW(temporary);
    return error ? error : sent;
}

bool names_one_file(const std::string& one, const std::string& other)
{
    BY_HANDLE_FILE_INFORMATION info[2]{};
    const std::string* names[] = {&one, &other};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileW(wide_path(*names[i]).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool got = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!got) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber && info[0].nFileIndexHigh == info[1].nFileIndexHigh
        && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

} // namespace debit_credit
