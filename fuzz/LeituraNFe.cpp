#include "fuzz/LeituraNFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/model/TNFe.h"
#include "engine/xml/TNFeR.h"
#include "engine/xml/TNFeW.h"

#include <QString>

namespace fuzzleitura
{

Resultado LerNFe(const char *dados, std::size_t tamanho)
{
    TNFe nfe;
    TNFeR leitor(&nfe);
    leitor.Arquivo = QString::fromUtf8(dados, qsizetype(tamanho));
    bool lido = false;
    try {
        lido = leitor.LerXml();
    } catch (const EMotorDFeException &) {
        return Resultado::Recusado;
    }
    if (!lido)
        return Resultado::NadaLido;
    // The writer never refuses a document (defects become alerts); its exceptions are still the
    // engine's own when a value cannot be written at all.
    TNFeW escritor(&nfe);
    try {
        escritor.GerarXml();
    } catch (const EMotorDFeException &) {
    }
    return Resultado::Lido;
}

} // namespace fuzzleitura
