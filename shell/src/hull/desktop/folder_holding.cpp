#include "hull/desktop/folder_holding.hpp"

#include "hull/base/file_uri.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace hull {
namespace {

struct ErrnoReason {
    int error;
    std::string_view reason;
};

// What the page is told for the reasons a path is not there. A path through a file (ENOTDIR) cannot
// name anything, so it is not there either; the rest are the system's own words.
constexpr std::array<ErrnoReason, 3> reasons{{
    {ENOENT, "no such file or folder"},
    {ENOTDIR, "no such file or folder"},
    {ELOOP, "too many levels of symbolic links"},
}};

Error failed(const std::string& item, int error)
{
    for (const ErrnoReason& known : reasons) {
        if (known.error == error)
            return Error{"Failed to reveal " + item + ": " + std::string(known.reason)};
    }
    return Error{"Failed to reveal " + item + ": " + std::generic_category().message(error)};
}

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

} // namespace

Result<std::string> folder_holding(const std::string& item)
{
    // A path is text without a zero byte; one with it would name a shorter path to the system.
    if (item.find('\0') != std::string::npos)
        return failed(item, ENOENT);
    struct stat status {};
    if (::lstat(item.c_str(), &status) != 0)
        return failed(item, errno);
    // Resolved, the folder's path names no link that could later be pointed at a file; it is still
    // checked to be a folder itself, not a link, as the last step.
    const std::unique_ptr<char, FreeDeleter> folder(::realpath(containing_folder(item).c_str(), nullptr));
    if (!folder)
        return failed(item, errno);
    if (::lstat(folder.get(), &status) != 0)
        return failed(item, errno);
    if (!S_ISDIR(status.st_mode))
        return Error{"Failed to reveal " + item + ": " + folder.get() + " is not a folder"};
    return std::string(folder.get());
}

} // namespace hull
