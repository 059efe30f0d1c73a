// A program with one known fault per argument, run by the sanitizer build's tests to show that a
// sanitizer report ends the program with a failure (and so fails the test that meets it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // volatile keeps the compiler from proving the faults away.
    volatile int index = 8;
    volatile size_t size = 8;
    if (std::strcmp(argv[1], "heap-overflow") == 0) {
        char* p = static_cast<char*>(std::malloc(size));
        std::memset(p, 0, size);
        std::printf("%d\n", p[index]);
        std::free(p);
    } else if (std::strcmp(argv[1], "use-after-free") == 0) {
        char* p = static_cast<char*>(std::malloc(size));
        char* volatile stale = p;
        std::free(p);
        std::printf("%d\n", stale[index - 8]);
    } else if (std::strcmp(argv[1], "signed-overflow") == 0) {
        volatile int big = std::numeric_limits<int>::max();
        std::printf("%d\n", big + index);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        char* volatile p = static_cast<char*>(std::malloc(64));
        p = nullptr;
        (void)p;
    } else {
        return 2;
    }
    // Reached only when the fault went unreported or the sanitizer recovered from it.
    std::puts("no report");
    return 0;
}
