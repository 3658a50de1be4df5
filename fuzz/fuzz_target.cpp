// One libFuzzer target: the reader is chosen when the target is built (KAVRO_FUZZ_READER).

#include "fuzz_readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    kavro_engine::fuzz::runReader(KAVRO_FUZZ_READER, data, size);
    return 0;
}
