// Stands in for an outside tax program: reports what it was given to the file
// named by WJ_PROBE_OUT and ends with the code WJ_PROBE_EXIT (0 when unset).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    const char* out = std::getenv("WJ_PROBE_OUT");
    if (out) {
        std::ofstream report(out);
        report << "args=" << (argc - 1) << '\n';
        if (argc > 1) {
            struct stat st{};
            report << "mode=" << std::oct << (stat(argv[1], &st) == 0 ? (st.st_mode & 0777) : 0) << std::dec
                   << '\n';
            report << "path=" << argv[1] << '\n';
            std::ifstream in(argv[1]);
            std::stringstream body;
            body << in.rdbuf();
            report << body.str();
        }
    }
    const char* code = std::getenv("WJ_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
