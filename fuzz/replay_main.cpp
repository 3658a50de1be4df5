// Replays saved inputs through one reader without libFuzzer: every file in the folders given runs
// once, so the seed corpus and the regression inputs stay checked in the sanitizer test build.
//
//   kavro_fuzz_replay <reader> <folder>...

#include "fuzz_readers.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::cerr << "usage: kavro_fuzz_replay <reader> <folder>...\n";
        return 2;
    }
    const std::string reader = argv[1];
    std::set<fs::path> files; // sorted, so runs are repeatable
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error))
            if (entry.is_regular_file()) files.insert(entry.path());
    }
    if (files.empty()) {
        std::cerr << "no inputs for " << reader << "\n";
        return 1;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::cout << reader << ": " << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
        if (!kavro_engine::fuzz::runReader(reader, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            std::cerr << "unknown reader " << reader << "\n";
            return 2;
        }
    }
    std::cout << reader << ": " << files.size() << " inputs replayed" << std::endl;
    return 0;
}
