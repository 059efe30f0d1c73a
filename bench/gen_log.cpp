// Writes a realistic conference-room log of about the given size (see log_generator.h). The
// output depends only on the size and the seed.
//
// usage: velk-gen-log OUTPUT MEGABYTES [SEED]
#include <cstdio>
#include <cstdlib>

#include "bench/log_generator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velk-gen-log OUTPUT MEGABYTES [SEED]\n");
        return 2;
    }
    bench::TLogShape shape;
    shape.Bytes = std::strtoull(argv[2], nullptr, 10) * 1000000ULL;
    if (argc > 3) shape.Seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    bool written = true;
    bench::GenerateLog(shape, [&](const std::string& block) {
        written = written && std::fwrite(block.data(), 1, block.size(), out) == block.size();
    });
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
