#pragma once
// Files carried inside the program: schemas "NFe01".."NFe28" (in the order the start-up writes them),
// the service table "MotorNFeServicos" and the ICP-Brasil roots "cas/<file>".

#include <optional>
#include <string_view>
#include <vector>

namespace recursos
{

namespace detail
{
struct Entrada {
    const char *nome;
    const unsigned char *dados;
    unsigned long tamanho;
};
extern const Entrada tabela[];
} // namespace detail

// Bytes of the resource with this name, or nothing when there is none.
std::optional<std::string_view> Recurso(std::string_view nome);

// Names of every resource, in table order.
std::vector<std::string_view> Nomes();

// Base file names (without ".xsd") of the 28 schemas, in the order of "NFe01".."NFe28".
const std::vector<std::string_view> &NomesSchemas();

} // namespace recursos
