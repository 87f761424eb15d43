// libFuzzer target: the NF-e reader on arbitrary bytes. Reading may refuse the text (the engine's
// exception) or report that nothing was read; anything else (a crash, a sanitizer report, another
// exception escaping) is a fault. What the reader filled is then written again, as the program does
// when it regenerates a stored note, so the writer also meets whatever values a file may hold.
#include "fuzz/LeituraNFe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzzleitura::LerNFe(reinterpret_cast<const char *>(dados), tamanho);
    return 0;
}
