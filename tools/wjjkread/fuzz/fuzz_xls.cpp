// Fuzz target of the xls reader (libFuzzer).

#include "tools/wjjkread/fuzz/fuzzsupport.h"

// Feeds the input to readSheet, which picks the parser by leading bytes, so the .xls suffix
// decides nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = wj::jkread::fuzz::scratch(data, size, ".xls");
    wj::jkread::fuzz::TouchingSink sink;
    try {
        wj::jkread::readSheet(path, true, sink);
    } catch (const wj::jkread::Refused&) {
    }
    return 0;
}
