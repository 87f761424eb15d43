/*
 * Default bodies for the four optional printouts: each passes its own name to one helper that
 * always throws, so an operation works only where a report subclass overrides it.
 */
#include "engine/core/TDANFEBase.h"

#include "engine/model/EMotorDFeException.h"

namespace
{

[[noreturn]] void naoImplementado(const char *operacao)
{
    throw EMotorNFeException(QLatin1String(operacao) + QStringLiteral(" não implementado em: TDANFEBase"));
}

} // namespace

void TDANFEBase::ImprimirEVENTO(NotaFiscal *)
{
    naoImplementado("ImprimirEVENTO");
}

void TDANFEBase::ImprimirEVENTOPDF(NotaFiscal *)
{
    naoImplementado("ImprimirEVENTOPDF");
}

void TDANFEBase::ImprimirINUTILIZACAO(NotaFiscal *)
{
    naoImplementado("ImprimirINUTILIZACAO");
}

void TDANFEBase::ImprimirINUTILIZACAOPDF(NotaFiscal *)
{
    naoImplementado("ImprimirINUTILIZACAOPDF");
}
