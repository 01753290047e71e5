// Entry point of the corvel DQBF solver. The solver core arrives with its own
// change; until then the program only states that it cannot decide anything.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: corvel [options] <input file>\n");
        return 0;
    }
    std::printf("UNKNOWN\n");
    return 0;
}
