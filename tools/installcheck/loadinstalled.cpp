// Loads an expert the way the host finds it, through its registry file below
// the multi-arch library directory, and prints its name and the file its
// library was mapped from.
//   loadinstalled EXPERT-NAME
#include <qvhost/host.h>
#include <vudeviaccessor/expertloader.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadinstalled EXPERT-NAME\n");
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
    wchar_t* name = nullptr;
    const HRESULT named = expert->GetName(&name);
    std::printf("name: %s\n", SUCCEEDED(named) ? qvhost::utf8(qvhost::takeText(name)).c_str()
                                               : qvhost::hresultText(named).c_str());
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find("libqvOrvelVudEVIExpert.so") != std::string::npos) {
            std::printf("mapped from: %s\n", line.c_str() + path);
            break;
        }
    }
    expert.unload();
    return 0;
}
