#pragma once
// What the engine needs of a DANFE report (the report itself lives with the printouts): its print
// type, and printing or exporting the documents of the set.

#include "engine/model/Conversao.h"

#include <QString>

class TMotorDFe;
class NotaFiscal;
class TNotasFiscais;

class TDANFEBase {
public:
    virtual ~TDANFEBase() = default;

    // The print type new documents take (tpImp).
    virtual TTipoImpressao TipoDANFE() const = 0;
    // Prints the set's documents, or only `nota` when given.
    virtual void ImprimirDANFE(TNotasFiscais &notas, NotaFiscal *nota = nullptr) = 0;
    virtual void ImprimirDANFEPDF(TNotasFiscais &notas, NotaFiscal *nota = nullptr) = 0;

    // The engine this report is linked to (set by TMotorDFe::SetDANFE).
    TMotorDFe *Motor() const { return FMotor; }

private:
    friend class TMotorDFe;
    TMotorDFe *FMotor = nullptr;
};
