/*
 * Checks parseMultipart and decodePath against tables of inputs and expected results, with no
 * state shared between the two tests. For multipart bodies the returned flag is compared first,
 * and the parts follow, in order, only where parsing should succeed. The path test compares whole
 * strings, so what must stay undecoded is checked along with what must change.
 */
#include "wjsite/formdata.h"

#include <gtest/gtest.h>

namespace wjweb::host {
namespace {

TEST(FormDataTest, MultipartBodiesGiveTheirFieldsAndTellUploadsApart)
{
    struct Case
    {
        const char* name;
        std::string type;
        std::string body;
        bool ok;
        std::vector<FormPart> parts;
    };
    // The middle line of FileInfo starts with a line break and two dashes, just as a delimiter
    // does, but XyZ does not follow. It must therefore stay in the value.
    const std::string simple = "--XyZ\r\nContent-Disposition: form-data; name=\"FileName\"\r\n\r\nnews.html\r\n"
                               "--XyZ\r\nContent-Disposition: form-data; name=\"FileInfo\"\r\n\r\n"
                               "line one\r\n--not the boundary\r\nline two\r\n--XyZ--\r\n";
    // The boundary "a b;c" holds a semicolon, so splitting the type at each semicolon without
    // minding the quotes would cut it short. A filename is what sets isFile, and an empty value
    // still yields a part.
    const Case cases[] = {
        {"two fields, a line break and a false boundary in a value", "multipart/form-data; boundary=XyZ", simple, true,
         {{"FileName", "news.html", false}, {"FileInfo", "line one\r\n--not the boundary\r\nline two", false}}},
        {"a quoted boundary, any letter case, a preamble",
         "Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a b;c\"",
         "ignored\r\n--a b;c\r\ncontent-disposition: form-data; name=\"k\"\r\n\r\n工资\r\n--a b;c--", true,
         {{"k", "工资", false}}},
        {"an empty value and a file part",
         "multipart/form-data; boundary=B",
         "--B\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n\r\n--B\r\nContent-Disposition: form-data; "
         "name=\"FileInfo\"; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\nbytes\r\n--B--\r\n",
         true,
         {{"token", "", false}, {"FileInfo", "bytes", true}}},
        {"no closing delimiter", "multipart/form-data; boundary=B",
         "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue", false, {}},
        {"a part without its blank line", "multipart/form-data; boundary=B",
         "--B\r\nContent-Disposition: form-data; name=\"a\"\r\nvalue\r\n--B--", false, {}},
        {"a part that is no form field", "multipart/form-data; boundary=B",
         "--B\r\nContent-Type: text/plain\r\n\r\nvalue\r\n--B--", false, {}},
        {"no boundary", "multipart/form-data", simple, false, {}},
        {"another type", "multipart/mixed; boundary=XyZ", simple, false, {}},
        {"a body of another boundary", "multipart/form-data; boundary=Other", simple, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FormPart> parts;
        EXPECT_EQ(parseMultipart(c.type, c.body, parts), c.ok);
        // For a refused body only the flag counts; what parts then holds is left unchecked.
        if (!c.ok)
            continue;
        // Must stop the test on a mismatch, since the loop below indexes both vectors by one
        // count.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t n = 0; n < parts.size(); ++n) {
            EXPECT_EQ(parts[n].name, c.parts[n].name) << n;
            EXPECT_EQ(parts[n].content, c.parts[n].content) << n;
            EXPECT_EQ(parts[n].isFile, c.parts[n].isFile) << n;
        }
    }
}

TEST(FormDataTest, PathsAreDecodedWithoutTakingPlusForABlank)
{
    // Broken escapes such as %zz and the cut-off %4 stay as written. The expected /x%00.html needs
    // its explicit length of 8, or the string would end at the zero byte after "/x".
    const std::pair<std::string, std::string> cases[] = {
        {"/%73ub/inner.txt", "/sub/inner.txt"}, {"/a+b.html", "/a+b.html"},     {"/%E5%B7%A5.html", "/工.html"},
        {"/%2e%2E/x", "/../x"},                 {"/bad%zz%4", "/bad%zz%4"},     {"/x%00.html", std::string("/x\0.html", 8)},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decodePath(in), out) << in;
}

} // namespace
} // namespace wjweb::host
