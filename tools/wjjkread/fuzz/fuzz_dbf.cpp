// Fuzz target of the dbf reader (libFuzzer).

#include "tools/wjjkread/fuzz/fuzzsupport.h"

// Writes the input to a scratch .dbf and reads it with rows; a Refused is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = wj::jkread::fuzz::scratch(data, size, ".dbf");
    wj::jkread::fuzz::TouchingSink sink;
    try {
        wj::jkread::readDbf(path, true, sink);
    } catch (const wj::jkread::Refused&) {
    }
    return 0;
}
