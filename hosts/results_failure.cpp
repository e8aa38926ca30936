/*
 * Turns errno values into short Russian phrases for failed writes and reads. Reading words only
 * the permission and missing-file cases itself and hands the rest to the writing table, whose
 * fallback gives the number with the system's text.
 */
#include "hosts/results_file.h"

#include <cerrno>

#include "hosts/report_files.h"
#include "hosts/system_reason.h"

namespace debit_credit {

std::string results_failure_reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return "нет права на запись";
    // Appending creates a missing file, so ENOENT here points to the folder;
    // reading_failure_reason blames the file instead.
    case ENOENT: return "нет такого каталога";
    case ENOTDIR: return "часть пути не каталог";
    case EISDIR: return "это каталог";
    case ELOOP: return "это символическая ссылка";
    case EINVAL:
    case ENXIO: return "это не обычный файл";
    case EROFS: return "файловая система только для чтения";
    case ENOSPC: return "нет места на диске";
#ifdef EDQUOT  // not in every C library
    case EDQUOT: return "превышена квота";
#endif
    case EFBIG: return "файл слишком велик";
    case EIO: return "ошибка ввода-вывода";
    case ETIMEDOUT: return "файл занят другой программой";
    case ENAMETOOLONG: return "слишком длинное имя";
    }
    return std::string("ошибка ") + std::to_string(error) + " (" + system_reason(error) + ")";
}

std::string reading_failure_reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return "нет права на чтение";
    case ENOENT: return "нет такого файла";
    }
    // EISDIR, for one, gets its phrase here, so rewording the shared table changes reading
    // messages too.
    return results_failure_reason(error);
}

} // namespace debit_credit
