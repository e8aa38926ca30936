// The results file on Windows: the same promises as on POSIX (see
// hosts/results_file.h), kept with the Win32 file calls. The descriptor in
// ResultsFile is a C runtime one wrapping the file's handle.

#include "hosts/results_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "hosts/lock_wait.h"
#include "hosts/windows/file_errors.h"

namespace debit_credit {

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Returns 0, an errno value, or lock_busy while another program holds the
// file without sharing it for writing; fd is -1 on failure.
int open_regular(const std::string& path, int& fd)
{
    fd = -1;
    const std::wstring name = wide_path(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    }
    // Others may read, append and rename meanwhile; the lock orders the appends.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? lock_busy : errno_of(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    if (!disk_file || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return disk_file && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : EINVAL;
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_APPEND);
    if (fd < 0) {
        CloseHandle(file);
        return EIO;
    }
    return 0;
}

bool same_file_index(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the process's user may write the file, by its access list; true
// when that cannot be told (the append at the end says what failed).
bool may_write(const std::wstring& name)
{
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION
                                     | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(name.c_str(), parts, nullptr, 0, &size);
    if (size == 0) return true;
    std::vector<char> descriptor(size);
    if (!GetFileSecurityW(name.c_str(), parts, descriptor.data(), size, &size)) return true;
    HANDLE process_token = nullptr, token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process_token)) return true;
    const bool duplicated = DuplicateToken(process_token, SecurityImpersonation, &token);
    CloseHandle(process_token);
    if (!duplicated) return true;
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = FILE_GENERIC_WRITE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const bool checked = AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privileges_size,
                                     &granted, &allowed);
    CloseHandle(token);
    return !checked || allowed;
}

// A file another program holds without sharing it for writing (a spreadsheet
// keeps an open CSV so): 0 when it is a regular file this user may write, to
// be opened when the line is appended; otherwise why not. Asking only for its
// attributes is never refused for sharing.
int check_held_file(const std::string& path)
{
    const std::wstring name = wide_path(path);
    HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!disk_file || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return EINVAL;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || !may_write(name)) return EACCES;
    return 0;
}

// Follows the path to the file it names now, if that is no longer ours.
// lock_busy while the file there is held.
int reopen_if_moved(ResultsFile& file)
{
    BY_HANDLE_FILE_INFORMATION ours{}, named{};
    HANDLE now = CreateFileW(wide_path(file.path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool same = false;
    if (now != INVALID_HANDLE_VALUE) {
        same = file.fd >= 0 && GetFileInformationByHandle(handle_of(file.fd), &ours)
            && GetFileInformationByHandle(now, &named) && same_file_index(ours, named);
        CloseHandle(now);
    }
    if (same) return 0;
    int fd = -1;
    if (int error = open_regular(file.path, fd)) return error;
    if (file.fd >= 0) _close(file.fd);
    file.fd = fd;
    return 0;
}

// The whole file, however long it grows.
OVERLAPPED from_the_start() { return OVERLAPPED{}; }

int try_lock(HANDLE file)
{
    OVERLAPPED at = from_the_start();
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? lock_busy : errno_of(error);
}

void unlock_whole_file(HANDLE file)
{
    OVERLAPPED at = from_the_start();
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &at);
}

// Writes at the end of the file; false with `error` set when not all went in.
bool write_at_end(HANDLE file, const char* bytes, DWORD size, DWORD& written)
{
    OVERLAPPED at_end{};
    at_end.Offset = at_end.OffsetHigh = 0xFFFFFFFF;
    written = 0;
    return WriteFile(file, bytes, size, &written, &at_end) && written == size;
}

int write_locked(HANDLE file, const std::string& header, const std::string& line)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return errno_of(GetLastError());
    const std::string text = size.QuadPart == 0 ? header + line : line;
    DWORD sent = 0;
    if (write_at_end(file, text.data(), DWORD(text.size()), sent))
        return FlushFileBuffers(file) ? 0 : errno_of(GetLastError());
    int error = errno_of(GetLastError());
    if (sent > 0) {
        // The rest once more, for the reason it does not fit.
        DWORD rest = 0;
        if (write_at_end(file, text.data() + sent, DWORD(text.size() - sent), rest))
            return FlushFileBuffers(file) ? 0 : errno_of(GetLastError());
        error = errno_of(GetLastError());
        // Under the lock nobody appended meanwhile: cut back to whole lines.
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile = size;
        SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    }
    return error;
}

} // namespace

int open_results_file(ResultsFile& file, const std::string& path)
{
    file.path = path;
    if (path.empty()) return ENOENT;
    int error = open_regular(path, file.fd);
    if (error == lock_busy) {
        // Not fatal: the drill goes on, and the end waits for the file as for its lock.
        error = check_held_file(path);
        file.open_at_end = error == 0;
    }
    return error;
}

int append_results(ResultsFile& file, const std::string& header, const std::string& line)
{
    if (file.fd < 0 && !file.open_at_end) return EBADF;
    // One wait for all of it: the file held by another program, then its lock.
    LockWait wait = start_lock_wait(lock_clock_ms(), lock_wait_ms, lock_wait_cut_off());
    if (int error = retry_while_busy(wait, [&file] { return reopen_if_moved(file); })) return error;
    HANDLE handle = handle_of(file.fd);
    if (int error = retry_while_busy(wait, [handle] { return try_lock(handle); })) return error;
    int error = write_locked(handle, header, line);
    unlock_whole_file(handle);
    return error;
}

} // namespace debit_credit
