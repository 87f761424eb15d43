/*
 * Runs the engine's send and voiding flows over service objects that are all built on the same
 * engine. A step that does not succeed is turned into the engine's exception with that service's
 * message.
 */
#include "engine/sefaz/TWebServices.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/SSLTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"

TWebServices::TWebServices(TMotorNFe &motor)
    : StatusServico(motor), Enviar(motor), Retorno(motor), Recibo(motor), Consulta(motor), Inutilizacao(motor),
      EnvEvento(motor), FMotor(motor)
{
}

bool TWebServices::Envia(int ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const QString &ALote, bool ASincrono, bool AZipado)
{
    Enviar.Lote = ALote;
    Enviar.Sincrono = ASincrono;
    Enviar.Zipado = AZipado;
    if (!Enviar.Executar())
        FMotor.GerarException(Enviar.Msg);
    // A synchronous send stops here unless SEFAZ answered 103 with a receipt; for example, cStat
    // 104 returns at once. An asynchronous send always goes on to poll with the receipt it got.
    if (ASincrono && (Enviar.Recibo.isEmpty() || Enviar.cStat != 103))
        return true;
    Retorno.Recibo = Enviar.Recibo;
    if (!Retorno.Executar())
        FMotor.GerarException(Retorno.Msg);
    return true;
}

bool TWebServices::Inutiliza(const QString &CNPJ, QString AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    const QString documento = servico::Digitos(CNPJ);
    // More than 11 digits is checked as a CNPJ, fewer as a CPF. For example, "12.345.678/0001-90"
    // becomes 14 digits and goes to the CNPJ check. An invalid document throws directly rather
    // than through the engine.
    const bool valido = documento.size() > 11 ? CNPJValido(documento) : CPFValido(documento);
    if (!valido)
        throw EMotorNFeException(QStringLiteral("CNPJ: ") + documento + QStringLiteral(", inválido."));
    // The justification is trimmed before the checks, so blanks around it count neither toward the
    // 15 characters nor in what is sent.
    AJustificativa = AJustificativa.trimmed();
    if (AJustificativa.isEmpty())
        FMotor.GerarException(
            QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
    if (AJustificativa.size() < 15)
        FMotor.GerarException(QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica "
                                             "deve ter no minimo 15 caracteres"));
    Inutilizacao.CNPJ = documento;
    Inutilizacao.Modelo = Modelo;
    Inutilizacao.Serie = Serie;
    Inutilizacao.Ano = Ano;
    Inutilizacao.NumeroInicial = NumeroInicial;
    Inutilizacao.NumeroFinal = NumeroFinal;
    Inutilizacao.Justificativa = AJustificativa;
    if (!Inutilizacao.Executar())
        FMotor.GerarException(Inutilizacao.Msg);
    return true;
}
