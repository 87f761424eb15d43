#pragma once
// The direct reader of the signer (xmllib::InterpretarDireto) against libxml2's parser, shared by its
// fuzz target and by the tests: on any bytes the direct reader either gives up or builds the very tree
// the parser builds from them (and then the parser must accept them).

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace fuzzleitura
{

// The first difference between two trees (node types, names, lines, namespaces and their declarations,
// attributes, texts, the document's fields), as "where: what"; empty when they are the same document.
std::string DiferencaEntreArvores(const xmlDoc *a, const xmlDoc *b);

// Reads the bytes with the direct reader (compact tree and ordinary) and, where it takes them, with the
// parser too. Empty when they agree; else what went wrong. *tomou (when given) says whether the direct
// reader took the bytes.
std::string ConferirLeituraDireta(const char *dados, std::size_t tamanho, bool *tomou = nullptr);

} // namespace fuzzleitura
