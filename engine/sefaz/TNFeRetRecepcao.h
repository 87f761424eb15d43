#pragma once
// Receipt polling (consReciNFe) after an asynchronous batch: queries while the batch is in processing
// (105), then, on 104, attaches each protocol to its document (only when key, digest and status match)
// and stores the processed note (nfeProc).

#include "engine/sefaz/TNFeConsReciNFe.h"

class NotaFiscal;
class TNotasFiscais;

class TNFeRetRecepcao : public TNFeConsReciNFe
{
public:
    explicit TNFeRetRecepcao(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeRetRecepcao"); }

    // Polls; true when the batch was processed and at least one document is confirmed.
    bool Executar() override;

    QString Protocolo;
    QString ChaveNFe;

protected:
    void Clear() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;

private:
    bool ExecutarConsulta() { return TNFeWebService::Executar(); }
    void TratarProtocolos();
};

// Joins one protocol to the document of the set with the same key: the protocol's fields go into the
// document's protocol record; for an authorised or denied status the document's XML becomes the
// nfeProc (signed note + protNFe) and is stored when the files configuration asks. With validarDigest,
// a digVal that differs from the document's DigestValue raises "DigestValue do documento {key} não
// confere.". Returns the document joined, or null when no document has the key.
NotaFiscal *AnexarProtocolo(TNotasFiscais &notas, const TProtDFeCollectionItem &protocolo, const QString &versao,
                            bool validarDigest);
