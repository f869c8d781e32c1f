// Stands in for libFuzzer where it is not available: feeds every file of the
// corpus folders, then -runs=N inputs made by mutating them with a fixed
// seed, so a CI run is bounded and repeatable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    long runs = 0;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::strtol(argv[i] + 6, nullptr, 10);
            continue;
        }
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937_64 rng(0x7740);
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> input = corpus[rng() % corpus.size()];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0: // flip a byte
                if (!input.empty()) input[rng() % input.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: // set a byte to an edge value
                if (!input.empty()) {
                    static const uint8_t edge[] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};
                    input[rng() % input.size()] = edge[rng() % sizeof edge];
                }
                break;
            case 2: // truncate
                if (!input.empty()) input.resize(rng() % input.size());
                break;
            default: // append random bytes
                for (int k = int(rng() % 16); k > 0; --k) input.push_back(uint8_t(rng()));
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("replayed %zu corpus inputs and %ld mutations\n", corpus.size(), runs);
    return 0;
}
