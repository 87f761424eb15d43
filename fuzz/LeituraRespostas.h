#pragma once
// One reading of arbitrary bytes as a SEFAZ answer, shared by the fuzz target and by the test that
// replays the corpus: the bytes as text (UTF-8, invalid sequences replaced) go through every answer
// reader of the engine (service status, batch receipt, receipt result, protocol query, event answer,
// voiding answer) and through the event and voiding documents' readers. The answer readers never
// raise; the document readers may raise the engine's exception. Any other exception escapes.

#include <cstddef>

namespace fuzzleitura
{

// How many readers found their document in the text.
int LerRespostas(const char *dados, std::size_t tamanho);

} // namespace fuzzleitura
