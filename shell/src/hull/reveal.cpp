#include "hull/reveal.hpp"

#include "hull/base/file_uri.hpp"

namespace hull {

Status reveal_in_file_manager(Backend& backend, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return Ok{};
    std::vector<std::string> uris;
    uris.reserve(paths.size());
    for (const std::string& path : paths) {
        auto uri = file_uri(path);
        if (!uri)
            return Error{"Failed to reveal " + path + ": not an absolute path"};
        uris.push_back(std::move(*uri));
    }
    // Why the file manager did not take them (none runs, none speaks the interface) is of no use to
    // the page: the folder below still shows the user where the files are.
    if (backend.show_in_file_manager(uris))
        return Ok{};

    const auto folder = file_uri(containing_folder(paths.front()));
    if (!folder)
        return Error{"Failed to reveal " + paths.front()};
    return backend.open_url(*folder);
}

} // namespace hull
