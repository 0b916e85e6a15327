#include "hull/desktop/reveal.hpp"

#include "hull/base/file_uri.hpp"
#include "hull/desktop/folder_holding.hpp"

#include <utility>

namespace hull {

void reveal_in_file_manager(Backend& backend, std::string_view webview, const std::vector<std::string>& paths,
                            Backend::Done done)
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
    backend.show_in_file_manager(
        uris,
        [&backend, webview = std::string(webview), first = paths.front(), done = std::move(done)](
            Status shown) mutable {
            // Why the file manager did not take them (none runs, none speaks the interface, it did not
            // answer in time) is of no use to the page: the folder below still shows the user where
            // the files are. That folder is looked up on the file system, off the main thread; the text
            // alone could name a file ("/notes.txt/x" is not held by a folder "/notes.txt"), and a file
            // opened with its handler is what the opener's scope refuses.
            if (shown)
                return done(Ok{});
            // Either the step or `failed` answers, never both.
            JobFailed failed = [done, first](const std::string& why) {
                done(Error{"Failed to reveal " + first + ": " + why});
            };
            backend.run_in_background(
                webview,
                [&backend, first = std::move(first), done = std::move(done)]() mutable -> MainThreadStep {
                    auto folder = folder_holding(first);
                    return [&backend, folder = std::move(folder), done = std::move(done)]() mutable {
                        if (!folder)
                            return done(Error{folder.error()});
                        const auto uri = file_uri(folder.value());
                        if (!uri)
                            return done(Error{"Failed to reveal " + folder.value() + ": not an absolute path"});
                        backend.open_folder(*uri, std::move(done));
                    };
                },
                std::move(failed));
        });
}

} // namespace hull
