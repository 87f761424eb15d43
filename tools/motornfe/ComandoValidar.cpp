// motornfe validar ARQUIVO: checks a document against the NF-e schema its root element calls for.
#include "Comandos.h"
#include "SchemasEmbutidos.h"
#include "engine/model/TamanhoDocumento.h"

#include "engine/security/XmlLibXml2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Schema file (without ".xsd") for the document's root element; empty when none applies.
QString SchemaDoDocumento(xmlDoc *doc)
{
    xmlNode *raiz = xmlDocGetRootElement(doc);
    const QByteArray nome = xmllib::NomeLocal(raiz);
    // All events share the root envEvento, so the tpEvento found under the root picks the schema:
    // 110111 the cancellation schema, 110110 the correction letter schema, and any other value the
    // general event schema.
    if (nome == "envEvento") {
        const QByteArray tipo = xmllib::Texto(xmllib::BuscarElemento(raiz, "tpEvento"));
        if (tipo == "110111")
            return QStringLiteral("envEventoCancNFe_v1.00");
        if (tipo == "110110")
            return QStringLiteral("envCCe_v1.00");
        return QStringLiteral("envEvento_v1.00");
    }
    // Maps the root element's name to a schema file name. A root that is not listed gives an empty
    // string, which Validar reports as having no schema.
    static const std::map<QByteArray, const char *> tabela = {
        {"NFe", "nfe_v4.00"},
        {"nfeProc", "procNFe_v4.00"},
        {"enviNFe", "enviNFe_v4.00"},
        {"inutNFe", "inutNFe_v4.00"},
        {"procInutNFe", "procInutNFe_v4.00"},
        {"consSitNFe", "consSitNFe_v4.00"},
        {"consStatServ", "consStatServ_v4.00"},
        {"consReciNFe", "consReciNFe_v4.00"},
        {"retEnviNFe", "retEnviNFe_v4.00"},
        {"retConsReciNFe", "retConsReciNFe_v4.00"},
        {"retConsSitNFe", "retConsSitNFe_v4.00"},
        {"retConsStatServ", "retConsStatServ_v4.00"},
        {"retInutNFe", "retInutNFe_v4.00"},
    };
    const auto it = tabela.find(nome);
    return it == tabela.end() ? QString() : QString::fromLatin1(it->second);
}

int Validar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--schemas")}, &erro);
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe validar ARQUIVO [--schemas PASTA]"));
    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    if (f.size() > kTamanhoMaximoXML)
        return Falha(TextoXMLGrandeDemais(f.size()));
    const QByteArray xml = f.readAll();

    // A document that fails to parse stops here with the parser's message in erro.
    xmllib::DocPtr doc = xmllib::Interpretar(xml, &erro);
    if (!doc)
        return Falha(erro);
    const QString schema = SchemaDoDocumento(doc.get());
    if (schema.isEmpty())
        return Falha(QStringLiteral("Não há schema para o elemento <%1>")
                         .arg(QString::fromUtf8(xmllib::NomeLocal(xmlDocGetRootElement(doc.get())))));

    // Declared outside the if so that the embedded schemas stay on disk until validation ends.
    // QTemporaryDir removes the folder when the function returns.
    QTemporaryDir temporaria;
    QString pasta = a->Opcao(QStringLiteral("--schemas"));
    // With --schemas, the files are read from that folder and no embedded copies are written.
    if (pasta.isEmpty()) {
        if (!temporaria.isValid() || !GravarSchemasEmbutidos(temporaria.path()))
            return Falha(QStringLiteral("Não foi possível gravar os schemas numa pasta temporária"));
        pasta = temporaria.path();
    }
    QString mensagem;
    QStringList detalhes;
    const bool valido =
        xmllib::ValidarSchema(xml, QDir(pasta).filePath(schema + QStringLiteral(".xsd")), &mensagem, &detalhes);
    if (valido) {
        Escrever(QStringLiteral("Documento válido (%1.xsd)\n").arg(schema));
        return 0;
    }
    // Each detail line goes to stderr before the summary line, and the command exits with 1.
    for (const QString &linha : detalhes)
        Falha(linha);
    return Falha(QStringLiteral("Documento inválido (%1.xsd): %2").arg(schema, mensagem));
}

const RegistroComando registro{"validar", "validar ARQUIVO [--schemas PASTA]",
                               "Valida o documento contra o schema do seu elemento raiz (NFe, nfeProc, envEvento, "
                               "inutNFe, ...).",
                               Validar};

} // namespace
