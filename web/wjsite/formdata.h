#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wjweb::host {

// One part of a multipart/form-data body.
struct FormPart
{
    std::string name;
    std::string content;
    bool isFile = false; // it came with a filename: an upload, which no page takes
};

// The parts of a multipart/form-data body under its Content-Type; false when the body does not
// follow the boundary the type names.
bool parseMultipart(std::string_view contentType, std::string_view body, std::vector<FormPart>& parts);

// A request path with its %XX escapes decoded ("+" stays: it is no blank in a path).
std::string decodePath(std::string_view path);

// Whether a header value begins with a media type, any letter case (parameters may follow).
bool isMediaType(std::string_view headerValue, std::string_view type);

} // namespace wjweb::host
