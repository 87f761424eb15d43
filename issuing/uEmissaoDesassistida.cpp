#include "issuing/uEmissaoDesassistida.h"

#include "app/uFuncoes.h"
#include "issuing/uEtapasDesassistidas.h"
#include "issuing/uEtapasEmissao.h"
#include "platform/RunLog.h"

#include <QUrl>

namespace
{

// Opens nothing: the DANFE of an unattended run is only written, and the log says so.
class AbridorSilencioso : public AbridorArquivos
{
public:
    bool temLeitorPDF() override { return true; }
    bool abre(const QUrl &url, QString *) override
    {
        RegistraLog(QStringLiteral("Execução sem operador: não foi aberto ") + url.toDisplayString());
        return true;
    }
};

} // namespace

TResultadoEmissao EmiteNFeDesassistida(int controleEst3a)
{
    TItensEtapa2 itens;
    if (!ConfirmaEtapasDesassistido(controleEst3a, itens))
        return TResultadoEmissao();
    const TResultadoEmissao r = EmiteNFe(itens);
    FinalizaEtapa2();
    return r;
}

void InstalaEmissorNFe()
{
    DefineEmissorNFe([](TItensEtapa2 &itens) {
        return EmiteNFe(itens).fim == TResultadoEmissao::FechaEtapas ? TFimEmissao::FechaEtapas
                                                                     : TFimEmissao::Permanece;
    });
}

void InstalaServicosDesassistidos()
{
    static AbridorSilencioso abridor;
    DefineAbridorArquivos(&abridor);
    DefineEscolhedorPasta([](const QString &, const QString &inicial) { return inicial; });
}
