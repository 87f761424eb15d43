// motornfe assinar ARQUIVO --certificado SERIE: signs an NF-e, an event or a voiding request with a
// certificate of the user's store.
#include "Comandos.h"
#include "SenhaTerminal.h"
#include "engine/model/TamanhoDocumento.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/XmlLibXml2.h"

#include <QFile>

namespace
{

// Pairs the element that gets signed with the element that encloses it; Assinar receives them in
// that order, enclosing element first and signed element second.
struct TipoDocumento {
    const char *infElement;
    const char *docElement;
};

// Order matters: the loop below takes the first kind whose element it finds, so infNFe is tried
// before infEvento and infInut.
const TipoDocumento kTipos[] = {{"infNFe", "NFe"}, {"infEvento", "evento"}, {"infInut", "inutNFe"}};

// Every problem found here (arguments, file, size, XML, element count) returns through Falha
// before any certificate is touched; on success the signed XML is written and 0 is returned.
int Assinar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args,
                                   {QStringLiteral("--certificado"), QStringLiteral("--senha-arquivo"),
                                    QStringLiteral("--saida"), QStringLiteral("--modulo-pkcs11")},
                                   &erro);
    if (!a)
        return Falha(erro);
    // Exactly one positional argument (the file) and a non-empty --certificado are required;
    // anything else prints the usage line.
    if (a->Posicionais().size() != 1 || a->Opcao(QStringLiteral("--certificado")).isEmpty())
        return Falha(QStringLiteral("Uso: motornfe assinar ARQUIVO --certificado SERIE [--senha-arquivo F] [--saida F] "
                                    "[--modulo-pkcs11 MODULO.so]"));
    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    // The size is checked before readAll, so a file above kTamanhoMaximoXML is refused without
    // being read into memory.
    if (f.size() > kTamanhoMaximoXML)
        return Falha(TextoXMLGrandeDemais(f.size()));
    const QByteArray bytes = f.readAll();

    // The element to sign: the first of infNFe, infEvento and infInut the document holds, and only one.
    xmllib::DocPtr doc = xmllib::Interpretar(bytes, &erro);
    if (!doc)
        return Falha(erro);
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    const TipoDocumento *tipo = nullptr;
    for (const TipoDocumento &t : kTipos) {
        if (xmlNode *inf = xmllib::BuscarElemento(raiz, t.infElement)) {
            tipo = &t;
            // The search for a second element starts at the sibling after the first one's parent.
            // For example, with two <evento> elements that each hold an infEvento, the search
            // begins at the second <evento>, finds its infEvento and refuses the file.
            xmlNode *pai = inf->parent;
            if (xmllib::BuscarElemento(pai->next, t.infElement))
                return Falha(QStringLiteral("O arquivo tem mais de um <%1>: assine um documento por vez")
                                 .arg(QLatin1String(t.infElement)));
            break;
        }
    }
    if (!tipo)
        return Falha(QStringLiteral("Nenhum elemento a assinar (infNFe, infEvento ou infInut) no arquivo"));
    // Only an NF-e has its emitter's emit/CNPJ read; for events and voiding requests the string
    // stays empty, and the certificate's CNPJ is then not compared.
    const QString cnpjEmitente =
        qstrcmp(tipo->infElement, "infNFe") == 0
            ? QString::fromUtf8(xmllib::Texto(xmllib::Filho(xmllib::BuscarElemento(raiz, "emit"), "CNPJ")))
            : QString();

    TDFeSSL ssl;
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    ssl.SetNumeroSerie(a->Opcao(QStringLiteral("--certificado")));
    ssl.ArquivoSenha = a->Opcao(QStringLiteral("--senha-arquivo"));
    if (a->Tem(QStringLiteral("--modulo-pkcs11")))
        ssl.ModuloPKCS11 = a->Opcao(QStringLiteral("--modulo-pkcs11"));
    // Without a password file the password has to come from the terminal, so the prompts are
    // registered before CarregarCertificado loads the certificate.
    if (ssl.ArquivoSenha.isEmpty())
        RegistrarPerguntasTerminal();
    ssl.CarregarCertificado();
    ssl.VerificarValidadeCertificado();
    if (!cnpjEmitente.isEmpty())
        ssl.ValidarCNPJCertificado(cnpjEmitente);

    const QString assinado =
        ssl.Assinar(QString::fromUtf8(bytes), QLatin1String(tipo->docElement), QLatin1String(tipo->infElement));
    const QString saida = a->Opcao(QStringLiteral("--saida"));
    // Without --saida the signed XML goes to standard output; with it the file gets mode 0644
    // (owner read and write, group and others read only).
    if (saida.isEmpty())
        Escrever(assinado);
    else
        GravarArquivoInteiro(saida, assinado.toUtf8(),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
    return 0;
}

// Holds the command's name, usage line, help text and handler for the command table.
const RegistroComando registro{
    "assinar", "assinar ARQUIVO --certificado SERIE [--senha-arquivo F] [--saida F] [--modulo-pkcs11 MODULO.so]",
    "Assina uma NF-e (infNFe), um evento (infEvento) ou uma inutilização (infInut) com um certificado do "
    "repositório; sem --saida o documento assinado vai para a saída padrão.",
    Assinar};

} // namespace
