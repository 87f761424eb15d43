// motornfe verificar ARQUIVO: checks every signature in the file.
#include "Comandos.h"

#include "engine/model/TamanhoDocumento.h"
#include "engine/security/TDFeSSLXmlSignLibXml2.h"

#include <QFile>

namespace
{

int Verificar(const QStringList &args)
{
    // There is no option parser: exactly one argument is accepted, and anything starting with "--"
    // is refused.
    if (args.size() != 1 || args.first().startsWith(QStringLiteral("--")))
        return Falha(QStringLiteral("Uso: motornfe verificar ARQUIVO"));
    QFile f(args.first());
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + args.first() + QStringLiteral(" não encontrado"));
    if (f.size() > kTamanhoMaximoXML)
        return Falha(TextoXMLGrandeDemais(f.size()));
    // The file is decoded as UTF-8, and there is one result for each signature found. A file with
    // no signature is a failure.
    const auto resultados = TDFeSSLXmlSignLibXml2::VerificarTodas(QString::fromUtf8(f.readAll()));
    if (resultados.empty())
        return Falha(QStringLiteral("Nenhuma assinatura encontrada no arquivo"));
    int falhas = 0;
    for (const TResultadoAssinatura &r : resultados) {
        // A signature with an empty Referencia is labelled "(documento)".
        const QString ref = r.Referencia.isEmpty() ? QStringLiteral("(documento)") : r.Referencia;
        if (r.Valida) {
            Escrever(QStringLiteral("OK %1\n").arg(ref));
        } else {
            ++falhas;
            Falha(QStringLiteral("Assinatura inválida %1: %2").arg(ref, r.Mensagem));
        }
    }
    // Every signature is reported. The exit code is 1 if any signature failed, even when others
    // were OK.
    return falhas == 0 ? 0 : 1;
}

const RegistroComando registro{"verificar", "verificar ARQUIVO",
                               "Confere todas as assinaturas do arquivo (digest e valor da assinatura).", Verificar};

} // namespace
