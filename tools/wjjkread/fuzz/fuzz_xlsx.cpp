// Fuzz target of the xlsx reader (libFuzzer).

#include "tools/wjjkread/fuzz/fuzzsupport.h"

// Runs readSheet with rows on; input without a known signature is refused early, and Refused ends
// the run normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = wj::jkread::fuzz::scratch(data, size, ".xlsx");
    wj::jkread::fuzz::TouchingSink sink;
    try {
        wj::jkread::readSheet(path, true, sink);
    } catch (const wj::jkread::Refused&) {
    }
    return 0;
}
