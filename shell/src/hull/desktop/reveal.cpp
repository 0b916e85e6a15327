#include "hull/desktop/reveal.hpp"

#include "hull/base/file_uri.hpp"

#include <utility>

namespace hull {

void reveal_in_file_manager(Backend& backend, const std::vector<std::string>& paths, Backend::Done done)
{
    if (paths.empty())
        return done(Ok{});
    std::vector<std::string> uris;
    uris.reserve(paths.size());
    for (const std::string& path : paths) {
        auto uri = file_uri(path);
        if (!uri)
            return done(Error{"Failed to reveal " + path + ": not an absolute path"});
        uris.push_back(std::move(*uri));
    }
    backend.show_in_file_manager(uris, [&backend, first = paths.front(), done = std::move(done)](Status shown) mutable {
        // Why the file manager did not take them (none runs, none speaks the interface, it did not
        // answer in time) is of no use to the page: the folder below still shows the user where
        // the files are.
        if (shown)
            return done(Ok{});
        const auto folder = file_uri(containing_folder(first));
        if (!folder)
            return done(Error{"Failed to reveal " + first});
        backend.open_url(*folder, std::move(done));
    });
}

} // namespace hull
