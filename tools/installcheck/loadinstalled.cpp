// Loads an expert the way the host finds it, through its registry file below
// the multi-arch library directory, and prints its name and the file its
// library was mapped from.
//   loadinstalled EXPERT-NAME
// Exits 0 when all of that was found, 1 when a step failed (a failed call
// of the expert and a library not mapped are named on standard error), 2
// for a wrong command line.
#include <qvhost/host.h>
#include <vudeviaccessor/expertloader.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: loadinstalled EXPERT-NAME\n"
                     "  Exit status: 0 when every step worked; 1 when a step failed; 2 for a wrong\n"
                     "  command line.\n");
        return 2;
    }
    VudEVIAccessor::ExpertPtr expert;
    try {
        const HRESULT loaded = VudEVIAccessor::loadExpert(expert, argv[1]);
        std::printf("loadExpert: %s\n", qvhost::hresultText(loaded).c_str());
        if (FAILED(loaded)) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loadinstalled: %s\n", e.what());
        return 1;
    }
    if (!expert) {
        std::printf("no registry file for %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    wchar_t* name = nullptr;
    const HRESULT named = expert->GetName(&name);
    const std::string text = qvhost::utf8(qvhost::takeText(name));
    if (SUCCEEDED(named)) {
        std::printf("name: %s\n", text.c_str());
    } else {
        std::fprintf(stderr, "loadinstalled: GetName: %s\n", qvhost::hresultText(named).c_str());
        status = 1;
    }
    std::ifstream maps("/proc/self/maps");
    bool mapped = false;
    for (std::string line; !mapped && std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        mapped = path != std::string::npos && line.find("libqvOrvelVudEVIExpert.so") != std::string::npos;
        if (mapped) std::printf("mapped from: %s\n", line.c_str() + path);
    }
    if (!mapped) {
        std::fprintf(stderr, "loadinstalled: libqvOrvelVudEVIExpert.so is not among the mapped files\n");
        status = 1;
    }
    expert.unload();
    return status;
}
