#include "issuing/uDANFeEmissao.h"

#include "app/uFuncoes.h"
#include "app/uTipos.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "issuing/uMotorNFe.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

bool g_pastaEscolhida = false;

QString comBarra(const QString &pasta)
{
    return pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}

// The access key of the note's protocol, else of its identifier.
QString chaveDaNota(const NotaFiscal &nota)
{
    const QString chave = SomenteNumeros(nota.NFe.procNFe.chNFe);
    return chave.size() == 44 ? chave : nota.NumID();
}

} // namespace

bool PastaPDFEscolhidaNestaExecucao()
{
    return g_pastaEscolhida;
}
void DefinePastaPDFEscolhida(bool escolhida)
{
    g_pastaEscolhida = escolhida;
}

void ConfiguraDANFE(TMotorNFeDANFeRL &danfe, bool definePasta)
{
    danfe.Logo = !ArquivoLogotipo.isEmpty() && QFileInfo::exists(ArquivoLogotipo) ? ArquivoLogotipo : QString();
    danfe.Site = DadosEmitente.Site;
    danfe.Email = DadosEmitente.Email;
    danfe.Fonte.TamanhoFonteEndereco = 8;
    danfe.LarguraCodProd = 65;
    danfe.Sistema.clear();
    if (definePasta && Sessao.INIConfiguracoes) {
        const PastaPDF p =
            DefinePastaPDF(Configuracoes.CaminhoPDFPadrao, *Sessao.INIConfiguracoes, Sessao.PastaProgDataNFe);
        if (p.escolhidaNestaExecucao) {
            Configuracoes.CaminhoPDFPadrao = p.pasta;
            g_pastaEscolhida = true;
        }
        danfe.SetPathPDF(p.pasta);
    }
}

QString GeraDANFePDFEmissao(const QString &xmlNota)
{
    QString arquivo;
    try {
        TMotorNFe motor;
        RegistraLog(QStringLiteral("Criando XMLStream com tamanho ") + QString::number(xmlNota.size()) +
                    QStringLiteral(" linhas do XML."));
        QByteArray bytes = xmlNota.toUtf8();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        motor.NotasFiscais.LoadFromStream(&stream, false);
        if (motor.NotasFiscais.Count() == 0)
            throw EMotorNFeException(QStringLiteral("Nenhuma NF-e encontrada no XML."));

        TMotorNFeDANFeRL danfe;
        danfe.SetMotorNFe(&motor);
        ConfiguraDANFE(danfe, true);

        if (Configuracoes.PedeCaminhoPDF && !g_pastaEscolhida) {
            const QString escolhida =
                EscolhePasta(QStringLiteral("Selecione a pasta onde salvar o PDF: "), 0, danfe.PathPDF());
            if (!escolhida.isEmpty()) {
                danfe.SetPathPDF(comBarra(escolhida));
                Configuracoes.CaminhoPDFPadrao = comBarra(escolhida);
                g_pastaEscolhida = true;
            }
        }

        RegistraLog(QStringLiteral("NotasFiscais.ImprimirPDF"));
        motor.NotasFiscais.ImprimirPDF();
        const QString chave = chaveDaNota(motor.NotasFiscais[0]);
        const QString candidato = danfe.PastaPDF(&motor.NotasFiscais[0].NFe) + chave + QStringLiteral("-nfe.pdf");
        if (QFile::exists(candidato)) {
            arquivo = candidato;
            RegistraLog(QStringLiteral("Arquivo \"") + candidato + QStringLiteral("\" salvo com sucesso."));
        } else {
            RegistraLog(QStringLiteral("ERRO! O arquivo \"") + candidato + QStringLiteral("\" NÃO foi salvo!"));
            return QString();
        }

        if (Configuracoes.ExibeDanfe)
            AbrePDF(arquivo);
        const QString aux = Configuracoes.CaminhoPDFAux;
        if (Configuracoes.PDFAux && aux.size() > 3 && QFileInfo(aux).isDir()) {
            QFile origem(arquivo);
            QString erro;
            if (!origem.open(QIODevice::ReadOnly) ||
                !GravaArquivoInteiro(comBarra(aux) + chave + QStringLiteral(".pdf"), origem.readAll(), &erro))
                RegistraLog(QStringLiteral("Erro ao copiar o DANFe para \"") + aux + QStringLiteral("\": ") +
                            (erro.isEmpty() ? origem.errorString() : erro));
        }
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral("Erro ao gerar o DANFe: ") + e.mensagem() + QStringLiteral(" - Classe ") + e.className();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
    }
    return arquivo;
}
