// bddbench <ours|buddy> <queens|mult|adder> <size>: one package, one workload,
// one line of figures. Each run is its own process so that peak memory belongs
// to one package.
#include <cstdio>
#include <cstdlib>
#include <string>

int runOurs(const std::string& workload, int size);
int runBuddy(const std::string& workload, int size);

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ours|buddy queens|mult|adder size\n", argv[0]);
        return 2;
    }
    const std::string package = argv[1];
    const int size = std::atoi(argv[3]);
    if (package == "ours") {
        return runOurs(argv[2], size);
    }
    if (package == "buddy") {
        return runBuddy(argv[2], size);
    }
    std::fprintf(stderr, "unknown package %s\n", argv[1]);
    return 2;
}
