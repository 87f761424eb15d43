/*
 * Base crypt back-end. CarregarCertificado sets the loading order: unload, clear the data, load
 * from the first source set on the facade, read the certificate's data, then mark it loaded. The
 * URL path keeps a local copy in ArquivoPFX, reusing it while it is still good and refreshing it
 * by download otherwise. Every crypto step (hashing, PKCS#12 parsing, store access) throws here
 * through NaoSuportado or NaoImplementado, so each subclass overrides the steps it supports.
 */
#include "engine/security/TDFeSSLCryptClass.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/OpenSSLUtil.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TDFeSSLHttpClass.h"
#include "platform/Relogio.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL &AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

void TDFeSSLCryptClass::NaoSuportado(const char *operacao) const
{
    // className is virtual, so a subclass's message carries its own name, e.g. "\"CalcHash\" não
    // suportado em: " followed by that name.
    throw EMotorDFeException(QLatin1Char('"') + QLatin1String(operacao) + QStringLiteral("\" não suportado em: ") +
                             className());
}

void TDFeSSLCryptClass::NaoImplementado(const char *operacao) const
{
    throw EMotorDFeException(QLatin1Char('"') + QLatin1String(operacao) + QStringLiteral("\" não implementado em: ") +
                             className());
}

void TDFeSSLCryptClass::Clear()
{
    // Unloading first clears FpCertificadoLido before the data it describes is cleared.
    DescarregarCertificado();
    FpDadosCertificado.Clear();
    FpListaCertificados.clear();
}

QString TDFeSSLCryptClass::Versao() const
{
    return QString();
}

QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray &, TSSLDgst, bool)
{
    NaoSuportado("CalcHash");
}

bool TDFeSSLCryptClass::ValidarHash(const QByteArray &, TSSLDgst, const QByteArray &, bool)
{
    NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::CarregarCertificado()
{
    // Clearing before loading means a failure below leaves no old certificate marked as read;
    // FpCertificadoLido becomes true only after every step succeeds.
    DescarregarCertificado();
    FpDadosCertificado.Clear();
    // Precedence when several sources are set: URLPFX, then DadosPFX, then ArquivoPFX, then
    // NumeroSerie.
    if (!FpDFeSSL.URLPFX().isEmpty())
        CarregarCertificadoDeURLPFX();
    else if (!FpDFeSSL.DadosPFX().isEmpty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().isEmpty())
        CarregarCertificadoDeArquivoPFX();
    else if (!FpDFeSSL.NumeroSerie().isEmpty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EMotorDFeException(QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    LerInfoCertificadoCarregado();
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    FpCertificadoLido = false;
}

QString TDFeSSLCryptClass::SelecionarCertificado()
{
    NaoSuportado("SelecionarCertificado");
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    NaoSuportado("LerCertificadosStore");
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QString &)
{
    NaoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX()
{
    const QString arquivo = FpDFeSSL.ArquivoPFX();
    QFile f(arquivo);
    // A missing file and an unreadable file get the same "não encontrado" message.
    if (!QFileInfo(arquivo).isFile() || !f.open(QIODevice::ReadOnly))
        throw EMotorDFeException(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    FpDFeSSL.SetDadosPFX(f.readAll()); // clears ArquivoPFX: the data is now the source
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX()
{
    const QString url = FpDFeSSL.URLPFX();
    const QString arquivo = FpDFeSSL.ArquivoPFX();
    QString cnpjAnterior;
    // A local copy that is still good for more than 15 days, or that was written today, is used as is.
    if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile()) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray dados = f.readAll();
            try {
                CarregarDePFX(dados);
                LerInfoCertificadoCarregado();
                cnpjAnterior = FpDadosCertificado.CNPJ;
                // Example: an expiry 20 days ahead counts as valid; one 10 days ahead is used only
                // if the file was written today; otherwise the file is downloaded again.
                const bool valido = FpDadosCertificado.DataVenc > Agora().addDays(15);
                const bool deHoje = QFileInfo(arquivo).lastModified().date() == Agora().date();
                // Returning leaves this copy loaded; CarregarCertificado then reads its data again
                // and marks it read.
                if (valido || deHoje)
                    return;
            } catch (const EMotorDFeException &) {
                // A damaged local copy is replaced by the download below.
            }
            // The stale copy is unloaded so that a failed download cannot leave it loaded.
            DescarregarCertificado();
            FpDadosCertificado.Clear();
        }
    }

    const QByteArray baixado = FpDFeSSL.BaixarSemCertificado(url);
    const int http = FpDFeSSL.HTTPResultCode();
    // Only 200 to 202 pass; a 404 gives "Http erro 404, baixando Certificado de " plus the URL.
    if (http < 200 || http > 202)
        throw EMotorDFeException(QStringLiteral("Http erro %1, baixando Certificado de %2").arg(http).arg(url));
    if (baixado.isEmpty())
        throw EMotorDFeException(QStringLiteral("Certificado obtido de %1 é inválido").arg(url));
    try {
        CarregarDePFX(baixado);
        LerInfoCertificadoCarregado();
    } catch (const EMotorDFeException &) {
        // The inner message is dropped; the error names only the URL.
        throw EMotorDFeException(QStringLiteral("Certificado obtido de %1 é inválido").arg(url));
    }
    // cnpjAnterior is set only when a local copy loaded, so a first download is never compared.
    if (!cnpjAnterior.isEmpty() && FpDadosCertificado.CNPJ != cnpjAnterior)
        throw EMotorDFeException(QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(url));
    // The copy is written only after every check passes, with owner-only permissions.
    if (!arquivo.isEmpty())
        GravarArquivoInteiro(arquivo, baixado, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    CarregarDePFX(FpDFeSSL.DadosPFX());
}

void TDFeSSLCryptClass::CarregarDePFX(const QByteArray &)
{
    // The message names the public step CarregarCertificadoDeDadosPFX, not this method.
    NaoImplementado("CarregarCertificadoDeDadosPFX");
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    NaoImplementado("CarregarCertificadoDeNumeroSerie");
}

// Empty here, so the base leaves FpDadosCertificado cleared.
void TDFeSSLCryptClass::LerInfoCertificadoCarregado() {}
