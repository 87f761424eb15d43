#pragma once
// Receipt polling (consReciNFe) after an asynchronous batch: queries while the batch is in processing
// (105), then, on 104, attaches each protocol to its document (only when key, digest and status match)
// and stores the processed note (nfeProc).

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsReciDFe.h"

#include <memory>

class NotaFiscal;
class TNotasFiscais;

class TNFeRetRecepcao : public TNFeWebService {
public:
    explicit TNFeRetRecepcao(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeRetRecepcao"); }

    // Polls; true when the batch was processed and at least one document is confirmed.
    bool Executar() override;

    QString versao;
    TTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    QString Recibo;
    QString Protocolo;
    QString ChaveNFe;
    // The parsed answer of the last query.
    TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;

private:
    bool ExecutarConsulta() { return TNFeWebService::Executar(); }
    void TratarProtocolos();
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno = std::make_unique<TRetConsReciDFe>();
};

// Joins one protocol to the document of the set with the same key: the protocol's fields go into the
// document's protocol record; for an authorised or denied status the document's XML becomes the
// nfeProc (signed note + protNFe) and is stored when the files configuration asks. With validarDigest,
// a digVal that differs from the document's DigestValue raises "DigestValue do documento {key} não
// confere.". Returns the document joined, or null when no document has the key.
NotaFiscal *AnexarProtocolo(TNotasFiscais &notas, const TProtDFeCollectionItem &protocolo, const QString &versao,
                            bool validarDigest);
