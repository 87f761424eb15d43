#pragma once
// The engine's document set and one document of it: the model, its writer and reader, and the
// operations generate, sign, validate, verify, read and store. A document moves from created (with the
// configured defaults) to generated, signed, validated, and processed (its XML becomes the nfeProc).

#include "engine/model/TNFe.h"
#include "engine/xml/NosXml.h"
#include "engine/xml/TNFeR.h"
#include "engine/xml/TNFeW.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TMotorDFe;
class TNotasFiscais;

class NotaFiscal
{
public:
    explicit NotaFiscal(TNotasFiscais &colecao);
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    TNFe NFe;

    // The current XML text (with the UTF-8 declaration unless it brought its own).
    const QString &XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const QString &xml);
    // The signed XML; reading it while empty signs the document first.
    QString XMLAssinado();
    // The signed XML as it is now, without signing.
    const QString &XMLAssinadoAtual() const { return FXMLAssinado; }
    // Full name under which the document was last written or from which it was loaded.
    QString NomeArq;
    // The writer's alerts of the last generation, one per line (CR LF).
    QString Alertas;
    QString ErroValidacao;
    QString ErroValidacaoCompleto;

    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const { return NFe.procNFe.cStat; }
    QString Msg() const { return NFe.procNFe.xMotivo; }
    // The access key: the digits of infNFe's Id.
    QString NumID() const;

    QString GerarXML();
    void Assinar();
    void Validar();
    bool VerificarAssinatura();
    bool LerXML(const QString &xml);
    bool GravarXML(const QString &NomeArquivo = QString(), const QString &PathArquivo = QString());
    QString CalcularNomeArquivo() const;
    QString CalcularNomeArquivoCompleto(QString NomeArquivo = QString(), QString PathArquivo = QString());
    void Imprimir();
    void ImprimirPDF();

private:
    TMotorDFe &motor() const;
    void lerAssinaturaNoModelo(const QString &assinado);
    // The tree the signer built, while it stands for the signed text (null otherwise).
    xmlDoc *arvoreDoTexto() const;
    // Whether the signer's tree stands for the signed text (checked once, when it is signed).
    bool arvoreRepresentaTexto() const;

    TNotasFiscais &FColecao;
    TNFeW FNFeW;
    TNFeR FNFeR;
    QString FXMLOriginal;
    QString FXMLAssinado;
    // The signed tree of the last Assinar, kept until Validar has validated it or the text changes (and
    // only where it stands for the signed text).
    xmllib::DocPtr FArvoreAssinada;
};

class TNotasFiscais
{
public:
    // The owner must be an engine: a null owner raises "AOwner deve ser do tipo TMotorNFe".
    explicit TNotasFiscais(TMotorDFe *owner);
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TMotorDFe &Motor() const { return *FMotor; }

    NotaFiscal *Add();
    NotaFiscal *Insert(int indice);
    NotaFiscal *Items(int indice) const { return FItens.at(size_t(indice)).get(); }
    NotaFiscal &operator[](int indice) const { return *FItens.at(size_t(indice)); }
    int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }

    void GerarNFe();
    void Assinar();
    void Validar();
    // False when any document fails, with each failing document's ErroValidacao on a line of its own.
    bool VerificarAssinatura(QString &Erros);

    bool LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe = true);
    bool LoadFromStream(QIODevice *AStream, bool AGerarNFe = true);
    bool LoadFromString(const QString &AXMLString, bool AGerarNFe = true);
    bool GravarXML(const QString &PathNomeArquivo = QString());

    void Imprimir();
    void ImprimirPDF();

private:
    NotaFiscal *novaNota(int posicao);
    TMotorDFe *FMotor;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

// Text of bytes read from an XML file: UTF-8 when declared or valid, else the ANSI code page.
QString TextoDeArquivoXML(const QByteArray &bytes);
