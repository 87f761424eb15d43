/*
 * Looks up files compiled into the program by scanning detail::tabela, an array that ends with an
 * entry whose nome is null, and hands back their bytes as views onto the table's own data rather
 * than copies. Nomes lists every entry's name in table order. NomesSchemas is a separate fixed
 * list of 28 schema base names whose positions follow the "NFe01".."NFe28" numbering, so index 0
 * ("consReciNFe_v4.00") is "NFe01" and index 27 is "NFe28".
 */
#include "resources/Recursos.h"

namespace recursos
{

// Linear search from the table's start, so when a name appears twice the first entry wins and the
// later one is never reached; an unknown or empty name falls through to nullopt.
std::optional<std::string_view> Recurso(std::string_view nome)
{
    // The loop stops only at the entry whose nome is null, so the table must end with one or the
    // scan runs past the array.
    for (const detail::Entrada *e = detail::tabela; e->nome; ++e) {
        // The view is built from dados and tamanho, so zero bytes inside the data are kept and no
        // terminator is needed.
        if (nome == e->nome)
            return std::string_view(reinterpret_cast<const char *>(e->dados), e->tamanho);
    }
    return std::nullopt;
}

// Builds a new vector on every call; the views point at the table's names.
std::vector<std::string_view> Nomes()
{
    std::vector<std::string_view> nomes;
    for (const detail::Entrada *e = detail::tabela; e->nome; ++e)
        nomes.emplace_back(e->nome);
    return nomes;
}

const std::vector<std::string_view> &NomesSchemas()
{
    // Built once, on the first call, and shared by later calls; the order is the contract with
    // "NFe01".."NFe28", so inserting a name shifts every later number.
    static const std::vector<std::string_view> nomes = {"consReciNFe_v4.00",
                                                        "consSitNFe_v4.00",
                                                        "consStatServ_v4.00",
                                                        "enviNFe_v4.00",
                                                        "inutNFe_v4.00",
                                                        "leiauteConsSitNFe_v4.00",
                                                        "leiauteConsStatServ_v4.00",
                                                        "leiauteInutNFe_v4.00",
                                                        "leiauteNFe_v4.00",
                                                        "nfe_v4.00",
                                                        "procInutNFe_v4.00",
                                                        "procNFe_v4.00",
                                                        "retConsReciNFe_v4.00",
                                                        "retConsSitNFe_v4.00",
                                                        "retConsStatServ_v4.00",
                                                        "retEnviNFe_v4.00",
                                                        "retInutNFe_v4.00",
                                                        "tiposBasico_v4.00",
                                                        "xmldsig-core-schema_v1.01",
                                                        "envEventoCancNFe_v1.00",
                                                        "leiauteEventoCancNFe_v1.00",
                                                        "tiposBasico_v1.03",
                                                        "envCCe_v1.00",
                                                        "leiauteCCe_v1.00",
                                                        "envEvento_v1.00",
                                                        "e110111_v1.00",
                                                        "e110110_v1.00",
                                                        "leiauteEvento_v1.00"};
    return nomes;
}

} // namespace recursos
