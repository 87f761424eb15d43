/*
 * Builds the scripted responder from an answer file and prints each question it answers as one
 * JSON line. The constructor reads the file once, turns each meaningful line into a button through
 * Resposta and queues it in m_interno. responde and pedeSegredo hand each request to m_interno and
 * then print the last of its records. CriaRespondedorDoAmbiente reads the environment value,
 * builds the responder, and gives null with the reason when the value or the file is bad.
 */
#include "app/uRespondedorRoteiro.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

RespondedorRoteiroArquivo::RespondedorRoteiroArquivo(const QString &arquivoRespostas)
{
    // An empty name means no file: nothing is queued and m_erro stays empty.
    if (arquivoRespostas.isEmpty())
        return;
    QFile f(arquivoRespostas);
    if (!f.open(QIODevice::ReadOnly)) {
        m_erro = QStringLiteral("Não foi possível ler o roteiro de respostas ") + arquivoRespostas +
                 QStringLiteral(": ") + f.errorString();
        return;
    }
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas.at(i).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const int resposta = Resposta(linha);
        // The first unknown line stops the reading and sets m_erro, but the answers before it stay
        // queued. The reported number is 1-based and counts blank and comment lines too.
        if (resposta == 0) {
            m_erro =
                QStringLiteral("Resposta desconhecida na linha %1 de %2: %3").arg(i + 1).arg(arquivoRespostas, linha);
            return;
        }
        m_interno.enfileira(resposta);
    }
}

int RespondedorRoteiroArquivo::Resposta(const QString &linha)
{
    // Case is ignored, so "sim" and "Sim" both give IDYES. A number is accepted only inside the
    // IDOK..IDNO range, and anything else gives 0.
    const QString t = linha.trimmed().toUpper();
    if (t == QLatin1String("OK"))
        return IDOK;
    if (t == QLatin1String("CANCELAR"))
        return IDCANCEL;
    if (t == QLatin1String("SIM"))
        return IDYES;
    if (t == QLatin1String("NAO") || t == QStringLiteral("NÃO"))
        return IDNO;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n >= IDOK && n <= IDNO ? n : 0;
}

namespace
{

void escreveLinha(const RespondedorRoteirizado::Registro &r)
{
    QJsonObject linha;
    linha.insert(QStringLiteral("tipo"), r.tipo);
    linha.insert(QStringLiteral("titulo"), r.titulo);
    linha.insert(QStringLiteral("texto"), r.texto);
    linha.insert(QStringLiteral("estilo"), r.estilo);
    linha.insert(QStringLiteral("resposta"), r.resposta);
    const QByteArray json = QJsonDocument(linha).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed as it is written, so a process reading the pipe sees each box when it
    // happens.
    std::fflush(stdout);
}

} // namespace

int RespondedorRoteiroArquivo::responde(const PedidoMensagem &pedido)
{
    const int resposta = m_interno.responde(pedido);
    escreveLinha(m_interno.registros().constLast());
    return resposta;
}

bool RespondedorRoteiroArquivo::pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo)
{
    const bool ok = m_interno.pedeSegredo(pedido, segredo);
    escreveLinha(m_interno.registros().constLast());
    return ok;
}

std::unique_ptr<RespondedorRoteiroArquivo> CriaRespondedorDoAmbiente(QString *erro)
{
    const QString valor = qEnvironmentVariable("RAVENDO_RESPONDEDOR");
    if (valor.isEmpty() || valor == QLatin1String("qt"))
        return nullptr;
    const QString prefixo = QStringLiteral("roteiro");
    // Only "roteiro" itself or "roteiro:" followed by a name passes; "roteiros" is refused.
    if (valor != prefixo && !valor.startsWith(prefixo + QLatin1Char(':'))) {
        if (erro)
            *erro = QStringLiteral("Valor desconhecido em RAVENDO_RESPONDEDOR: ") + valor +
                    QStringLiteral(" (use qt, roteiro ou roteiro:ARQUIVO)");
        return nullptr;
    }
    // For "roteiro", mid starts past the end and gives an empty name, so no file is read. For
    // "roteiro:r.txt" it gives "r.txt".
    auto r = std::make_unique<RespondedorRoteiroArquivo>(valor.mid(prefixo.size() + 1));
    if (!r->erro().isEmpty()) {
        if (erro)
            *erro = r->erro();
        return nullptr;
    }
    return r;
}
