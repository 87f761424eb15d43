/*
 * Runs one text through each answer reader and both document readers, each on a fresh object, and
 * counts how many report a find. Answer readers receive the text in their Leitor.Arquivo field,
 * while documents receive it through LerXMLFromString.
 */
#include "fuzz/LeituraRespostas.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/sefaz/TRetConsReciDFe.h"
#include "engine/sefaz/TRetConsSitNFe.h"
#include "engine/sefaz/TRetConsStatServ.h"
#include "engine/sefaz/TRetEventoNFe.h"
#include "engine/sefaz/TRetInutNFe.h"
#include "engine/sefaz/TinutNFe.h"
#include "engine/sefaz/TretEnvNFe.h"

#include <QString>

namespace fuzzleitura
{

namespace
{

// Takes a pointer to the reader's method, so readers named LerXml or LerXML share one call shape.
// There is no try block here, so any exception escapes to the caller.
template <typename R> int ler(R &leitor, const QString &texto, bool (R::*metodo)())
{
    leitor.Leitor.Arquivo = texto;
    return (leitor.*metodo)() ? 1 : 0;
}

template <typename D> int lerDocumento(const QString &texto)
{
    D documento;
    try {
        return documento.LerXMLFromString(texto) ? 1 : 0;
    } catch (const EMotorDFeException &) {
        return 0;
    }
}

} // namespace

int LerRespostas(const char *dados, std::size_t tamanho)
{
    const QString texto = QString::fromUtf8(dados, qsizetype(tamanho));
    int lidos = 0;
    TRetConsStatServ status;
    lidos += ler(status, texto, &TRetConsStatServ::LerXml);
    TretEnvNFe recibo;
    lidos += ler(recibo, texto, &TretEnvNFe::LerXml);
    TRetConsReciDFe resultado;
    lidos += ler(resultado, texto, &TRetConsReciDFe::LerXML);
    TRetConsSitNFe situacao;
    lidos += ler(situacao, texto, &TRetConsSitNFe::LerXml);
    TRetEventoNFe evento;
    lidos += ler(evento, texto, &TRetEventoNFe::LerXml);
    TRetInutNFe inutilizacao;
    lidos += ler(inutilizacao, texto, &TRetInutNFe::LerXml);
    lidos += lerDocumento<TEventoNFe>(texto);
    lidos += lerDocumento<TinutNFe>(texto);
    return lidos;
}

} // namespace fuzzleitura
