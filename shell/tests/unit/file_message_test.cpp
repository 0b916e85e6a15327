// A memory file as it crosses with a message: the receiving side finds the file and size the sender
// named, and nothing when the parameters (which another process wrote) name no file of the list.

#include "hull/gtk/byte_channel/file_message.hpp"
#include "hull/gtk/byte_channel/memory_file.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using hull::gtk::GObjectPtr;

TEST(FileMessage, TheReceiverFindsTheFileAndSizeTheSenderNamed)
{
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    const GObjectPtr<GUnixFDList> list = hull::gtk::memory_file_list(bytes);
    ASSERT_TRUE(list);
    GVariant* parameters = g_variant_ref_sink(hull::gtk::memory_file_parameters(bytes.size()));
    auto received = hull::gtk::received_memory_file(parameters, list.get());
    g_variant_unref(parameters);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size, bytes.size());
    ASSERT_TRUE(hull::gtk::is_sealed_memory_file(received->file.get(), bytes.size()));
    std::vector<std::uint8_t> read(bytes.size());
    ASSERT_TRUE(hull::gtk::read_memory_file(received->file.get(), read));
    EXPECT_EQ(read, bytes);
}

TEST(FileMessage, ParametersThatNameNoFileOfTheListGiveNothing)
{
    const GObjectPtr<GUnixFDList> list = hull::gtk::memory_file_list(std::vector<std::uint8_t>{1});
    const GObjectPtr<GUnixFDList> empty(g_unix_fd_list_new());
    ASSERT_TRUE(list);
    struct Case {
        const char* parameters; // GVariant text
        GUnixFDList* descriptors;
    };
    const Case cases[] = {
        {"(handle 1, uint64 1)", list.get()},  // past the end
        {"(handle -1, uint64 1)", list.get()}, // before the start
        {"(handle 0, uint64 1)", empty.get()}, // a list without files
        {"(handle 0, uint64 1)", nullptr},     // no list at all
        {"(0, 1)", list.get()},                // numbers of another type
        {"'token'", list.get()},               // not the file's parameters at all
    };
    for (const Case& c : cases) {
        GVariant* parameters = g_variant_ref_sink(g_variant_new_parsed(c.parameters));
        EXPECT_FALSE(hull::gtk::received_memory_file(parameters, c.descriptors)) << c.parameters;
        g_variant_unref(parameters);
    }
    EXPECT_FALSE(hull::gtk::received_memory_file(nullptr, list.get()));
}

} // namespace
