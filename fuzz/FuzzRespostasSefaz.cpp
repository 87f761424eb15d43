// libFuzzer target: every SEFAZ answer reader (and the event and voiding documents' readers) on
// arbitrary bytes. A reader may find nothing; a crash, a sanitizer report or an exception other than
// the engine's own is a fault.
#include "fuzz/LeituraRespostas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzzleitura::LerRespostas(reinterpret_cast<const char *>(dados), tamanho);
    return 0;
}
