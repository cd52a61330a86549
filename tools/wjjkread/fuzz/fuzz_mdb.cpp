// Fuzz target of the Access reader (libFuzzer): every user table of the file.

#include "tools/wjjkread/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = wj::jkread::fuzz::scratch(data, size, ".mdb");
    QStringList tables;
    try {
        tables = wj::jkread::mdbTables(path);
    } catch (const wj::jkread::Refused&) {
        return 0;
    }
    for (const QString& table : tables) {
        wj::jkread::fuzz::TouchingSink sink;
        try {
            wj::jkread::readMdb(path, table, true, sink);
        } catch (const wj::jkread::Refused&) {
        }
    }
    return 0;
}
