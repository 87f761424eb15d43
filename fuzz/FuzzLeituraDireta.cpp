// libFuzzer target: the signer's direct reader against libxml2's parser. On any bytes the direct
// reader either gives up (and the parser reads them) or builds the very tree the parser builds; a
// difference, or a text it takes that the parser refuses, is a fault.
#include "fuzz/LeituraDireta.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const std::string falha = fuzzleitura::ConferirLeituraDireta(reinterpret_cast<const char *>(dados), tamanho);
    if (!falha.empty()) {
        std::fprintf(stderr, "leitura direta: %s\n", falha.c_str());
        std::abort();
    }
    return 0;
}
