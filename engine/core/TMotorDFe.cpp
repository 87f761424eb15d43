/*
 * Implements the engine base. The three FazerLog forms, GerarException and Gravar form one chain
 * in which a log handler that marks a line handled suppresses both the message box and the
 * exception. Schema lookup lists the folder's .xsd files once per folder, and GerarNomeArqSchema
 * caches its last answer by name, version and folder, so validating many notes does not rescan.
 * SetDANFE keeps the engine–report link two-way.
 */
#include "engine/core/TMotorDFe.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"

#include <QDir>

#include <QFileInfo>
#include <algorithm>

// FSSL is declared before FConfiguracoes, so the facade already exists when the configuration tree
// receives its pointer; swapping the two members would hand over a pointer to an unbuilt object.
TMotorDFe::TMotorDFe()
    : FSSL(std::make_unique<TDFeSSL>()), FConfiguracoes(std::make_unique<TConfiguracoesNFe>(FSSL.get()))
{
    FSSL->NameSpaceURI = NAME_SPACE_NFE();
}

TMotorDFe::~TMotorDFe()
{
    // Unlinking clears the report's back-pointer, so a report that outlives the engine no longer
    // points at it.
    SetDANFE(nullptr);
}

void TMotorDFe::SetDANFE(TDANFEBase *danfe)
{
    if (danfe == FDANFE)
        return;
    // The old report is cut loose only if it still points here; the new one is then taken from any
    // engine it was linked to, so both sides stay matched.
    if (FDANFE && FDANFE->FMotor == this)
        FDANFE->FMotor = nullptr;
    FDANFE = danfe;
    if (danfe) {
        if (danfe->FMotor && danfe->FMotor != this)
            danfe->FMotor->FDANFE = nullptr;
        danfe->FMotor = this;
    }
}

void TMotorDFe::SetStatus(TStatusMotorNFe status)
{
    // Repeating the current status fires no hook.
    if (status == FStatus)
        return;
    FStatus = status;
    if (OnStatusChange)
        OnStatusChange(*this);
}

void TMotorDFe::FazerLog(const QString &mensagem, bool &tratado)
{
    // Reset first, so an empty message or a missing handler reads as not handled.
    tratado = false;
    if (!mensagem.isEmpty() && OnGerarLog)
        OnGerarLog(mensagem, tratado);
}

void TMotorDFe::FazerLog(const QString &mensagem, bool &tratado, bool exibir)
{
    FazerLog(mensagem, tratado);
    if (exibir && !tratado && !mensagem.isEmpty() && Configuracoes().WebServices.Visualizar)
        ExibeMensagem(2, QString(), mensagem);
}

void TMotorDFe::FazerLog(const QString &mensagem)
{
    bool tratado = false;
    FazerLog(mensagem, tratado);
}

void TMotorDFe::GerarException(const QString &mensagem, const QString &causa)
{
    QString texto = mensagem;
    if (!causa.isEmpty())
        texto += QStringLiteral("\r\n") + causa;
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    // A handler that marks the line handled stops the throw; Gravar then returns false instead of
    // raising.
    if (!tratado)
        throw EMotorDFeException(texto);
}

bool TMotorDFe::Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath,
                       bool ConteudoEhUTF8)
{
    Q_UNUSED(ConteudoEhUTF8) // text is Unicode in memory: both ways end in the same UTF-8 file
    QString causa;
    const QFileInfo info(NomeArquivo);
    if (info.fileName().trimmed().isEmpty()) {
        causa = QStringLiteral("Nome de arquivo não informado");
    } else {
        // Only a name holding '/' brings its own folder; for a bare name QFileInfo's path would be
        // ".", which is ignored.
        QString pasta = NomeArquivo.contains(QLatin1Char('/')) ? info.path() : QString();
        if (pasta.isEmpty())
            pasta = aPath.trimmed();
        if (pasta.isEmpty())
            pasta = Configuracoes().Arquivos.PathSalvar();
        pasta = IncluiBarra(pasta);
        QString texto = ConteudoXML;
        texto.remove(QStringLiteral("<-><->"));
        texto = ConverteXMLtoUTF8(texto);
        QString erro;
        if (!CriaPasta(pasta, &erro) || !GravaArquivoInteiro(pasta + info.fileName(), texto.toUtf8(), &erro))
            causa = erro;
        else
            return true;
    }
    GerarException(QStringLiteral("Erro ao salvar."), causa);
    return false;
}

const QStringList &TMotorDFe::ListaSchemas()
{
    const QString pasta = Configuracoes().Arquivos.PathSchemas();
    // The list is rebuilt when empty or when PathSchemas changed; an empty folder therefore throws
    // on every call.
    if (FListaSchemas.isEmpty() || FPastaListaSchemas != pasta) {
        FListaSchemas =
            QDir(pasta).entryList({QStringLiteral("*.xsd"), QStringLiteral("*.XSD")}, QDir::Files, QDir::Name);
        // Keeps only names ending in ".xsd" in any case; removeDuplicates drops a name matched by
        // both patterns.
        FListaSchemas.erase(
            std::remove_if(FListaSchemas.begin(), FListaSchemas.end(),
                           [](const QString &n) { return !n.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive); }),
            FListaSchemas.end());
        FListaSchemas.removeDuplicates();
        FListaSchemas.sort();
        FPastaListaSchemas = pasta;
        if (FListaSchemas.isEmpty())
            throw EMotorDFeException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + pasta);
    }
    return FListaSchemas;
}

QString TMotorDFe::GerarNomeArqSchema(const QString &nomeSchema, double versao, double *versaoEncontrada)
{
    if (versaoEncontrada)
        *versaoEncontrada = 0;
    if (nomeSchema.isEmpty())
        return {};
    const QStringList &lista = ListaSchemas();
    UltimoSchema &u = FUltimoSchema;
    // A miss is cached too, with an empty path, so it is answered without another scan.
    if (u.versao == versao && u.nome == nomeSchema && u.pasta == FPastaListaSchemas) {
        if (versaoEncontrada && !u.caminho.isEmpty())
            *versaoEncontrada = u.versaoAchada;
        return u.caminho;
    }
    // For "Nfe" and 4.0 this looks for "Nfe_v4.00.xsd"; version 0 looks for "Nfe.xsd".
    const QString procurado =
        versao > 0 ? nomeSchema + QStringLiteral("_v") + QString::number(versao, 'f', 2) + QStringLiteral(".xsd")
                   : nomeSchema + QStringLiteral(".xsd");
    QString achado;
    double versaoAchada = 0;
    for (const QString &n : lista)
        if (n.compare(procurado, Qt::CaseInsensitive) == 0) {
            achado = n;
            versaoAchada = versao;
            break;
        }
    // Fallback: asked 4.00 with Nfe_v3.10.xsd and Nfe_v4.50.xsd present, 310 <= 400 selects 3.10
    // and 450 is skipped; comparing hundredths avoids floating-point mismatch. Here the prefix
    // test is case-sensitive.
    if (achado.isEmpty() && versao > 0) {
        const QString stem = nomeSchema + QStringLiteral("_v");
        const qint64 limite = qRound64(versao * 100);
        for (const QString &n : lista) {
            if (!n.startsWith(stem))
                continue;
            bool ok = false;
            // The length minus the prefix and the 4 characters of ".xsd" leaves the version text.
            const double v = n.mid(stem.size(), n.size() - stem.size() - 4).toDouble(&ok);
            if (ok && v > 0 && qRound64(v * 100) <= limite && v > versaoAchada) {
                versaoAchada = v;
                achado = n;
            }
        }
    }
    u = UltimoSchema{nomeSchema, versao, FPastaListaSchemas, QString(), versaoAchada};
    if (achado.isEmpty())
        return {};
    if (versaoEncontrada)
        *versaoEncontrada = versaoAchada;
    u.caminho = Configuracoes().Arquivos.PathSchemas() + achado;
    return u.caminho;
}

QString TMotorDFe::GerarNomeArqSchemaEvento(int tpEvento, double versao)
{
    if (versao <= 0)
        return {};
    // Type 110110 at 1.00 gives "e110110_v1.00.xsd"; type 110140 also gets the model name, as in
    // "e110140NFCe_v1.00.xsd". The file's existence is not checked.
    QString nome = QStringLiteral("e") + QString::number(tpEvento);
    if (tpEvento == 110140)
        nome += NomeModeloDFe();
    return Configuracoes().Arquivos.PathSchemas() + nome + QStringLiteral("_v") + QString::number(versao, 'f', 2) +
           QStringLiteral(".xsd");
}

bool TMotorDFe::EhAutorizacao(double versao, int modelo, int codigoUF)
{
    // Versions are compared as hundredths: 3.1 becomes 310, 4.0 becomes 400.
    const qint64 v = qRound64(versao * 100);
    if (modelo == 65 && v == 310)
        return codigoUF != 13;
    return v == 310 || v == 400;
}
