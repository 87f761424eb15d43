#pragma once
// What the engine needs of a DANFE report (the report itself lives with the printouts): its print
// type, and printing or exporting the documents of the set.

#include "engine/model/Conversao.h"

#include <QString>

class TMotorDFe;
class NotaFiscal;
class TNotasFiscais;

class TDANFEBase
{
public:
    virtual ~TDANFEBase() = default;

    // The print type new documents take (tpImp).
    virtual TTipoImpressao TipoDANFE() const = 0;
    // Prints the set's documents, or only `nota` when given.
    virtual void ImprimirDANFE(TNotasFiscais &notas, NotaFiscal *nota = nullptr) = 0;
    virtual void ImprimirDANFEPDF(TNotasFiscais &notas, NotaFiscal *nota = nullptr) = 0;

    // The printouts of the linked engine's events and voiding request, printed or as PDF files, each
    // with an optional note. A report that does not provide them fails with the operation's name +
    // " não implementado em: " + the class.
    virtual void ImprimirEVENTO(NotaFiscal *nota = nullptr);
    virtual void ImprimirEVENTOPDF(NotaFiscal *nota = nullptr);
    virtual void ImprimirINUTILIZACAO(NotaFiscal *nota = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(NotaFiscal *nota = nullptr);

    // The engine this report is linked to (set by TMotorDFe::SetDANFE).
    TMotorDFe *Motor() const { return FMotor; }

private:
    friend class TMotorDFe;
    TMotorDFe *FMotor = nullptr;
};
