// The results file on Windows: the same promises as on POSIX (see
// hosts/results_file.h), kept with the Win32 file calls. The descriptor in
// ResultsFile is a C runtime one wrapping the file's handle.

#include "hosts/results_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "terminal/utf8.h"

namespace {

// The errno value whose reason fits a Windows error best.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ETIMEDOUT;  // held by another program
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME: return ENOTDIR;
    }
    return EIO;
}

std::wstring wide_path(const std::string& path)
{
    const std::u16string wide = utf16_of(path);
    return std::wstring(wide.begin(), wide.end());
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Returns 0 or an errno value; fd is -1 on failure.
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
    if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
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

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
}

// Follows the path to the file it names now, if that is no longer ours.
int reopen_if_moved(ResultsFile& file)
{
    BY_HANDLE_FILE_INFORMATION ours{}, named{};
    HANDLE now = CreateFileW(wide_path(file.path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool same = false;
    if (now != INVALID_HANDLE_VALUE) {
        same = GetFileInformationByHandle(handle_of(file.fd), &ours) && GetFileInformationByHandle(now, &named)
            && same_file(ours, named);
        CloseHandle(now);
    }
    if (same) return 0;
    int fd = -1;
    if (int error = open_regular(file.path, fd)) return error;
    _close(file.fd);
    file.fd = fd;
    return 0;
}

// The whole file, however long it grows.
OVERLAPPED from_the_start() { return OVERLAPPED{}; }

int lock_whole_file(HANDLE file)
{
    DWORD pause_ms = 2;
    for (DWORD waited_ms = 0;;) {
        OVERLAPPED at = from_the_start();
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at))
            return 0;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return errno_of(GetLastError());
        // A bounded wait, a little longer each try, as behind a hung holder on a share.
        if (waited_ms >= DWORD(lock_wait_ms)) return ETIMEDOUT;
        Sleep(pause_ms);
        waited_ms += pause_ms;
        if (pause_ms < 20) pause_ms += 2;
    }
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

std::string open_results_file(ResultsFile& file, const std::string& path)
{
    file.path = path;
    if (path.empty()) return results_failure_reason(ENOENT);
    int error = open_regular(path, file.fd);
    return error ? results_failure_reason(error) : "";
}

int append_results(ResultsFile& file, const std::string& header, const std::string& line)
{
    if (file.fd < 0) return EBADF;
    if (int error = reopen_if_moved(file)) return error;
    HANDLE handle = handle_of(file.fd);
    if (int error = lock_whole_file(handle)) return error;
    int error = write_locked(handle, header, line);
    unlock_whole_file(handle);
    return error;
}
