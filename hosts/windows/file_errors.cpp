/*
 * Translates at the Win32 boundary: UTF-8 paths go in as wide names, error codes come back as
 * errno values.
 */
#include "hosts/windows/file_errors.h"

#include <cerrno>

#include "terminal/utf8.h"

namespace debit_credit {

std::wstring wide_path(const std::string& path)
{
    const std::u16string wide = utf16_of(path);
    // wchar_t is 16 bits on Windows, so surrogate pairs copy across unit by unit.
    return std::wstring(wide.begin(), wide.end());
}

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
    // Unlisted codes, even ERROR_SUCCESS, give EIO, so a failure never comes back as 0.
    return EIO;
}

} // namespace debit_credit
