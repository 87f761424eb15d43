#pragma once
// One reading of arbitrary bytes as a stored NF-e, shared by the fuzz target and by the test that
// replays the corpus: the bytes as text (UTF-8, invalid sequences replaced), read into a fresh model by
// TNFeR and, when something was read, written again by TNFeW. The engine's exception family is an
// expected outcome; any other exception escapes to the caller.

#include <cstddef>

namespace fuzzleitura
{

enum class Resultado {
    Lido,     // the reader found a note and filled the model; the writer ran over it
    NadaLido, // well-formed text without a readable infNFe (no Id digits, version not a number)
    Recusado  // the reader refused the text with the engine's exception (empty, malformed, DOCTYPE)
};

Resultado LerNFe(const char *dados, std::size_t tamanho);

} // namespace fuzzleitura
