/*
 * Connects this folder's screens to two hook tables that the rest of the program calls: the main
 * menu actions and the management operations. Each entry is a lambda that forwards to a screen or
 * routine. Return values are passed through only where the hook returns one. Calls made before
 * installation find the entries empty.
 */
#include "operations/uInstalaGerenciamento.h"

#include "app/uInicial.h"
#include "app/uOperador.h"
#include "issuing/uPesquisaPedido.h"
#include "operations/uCartaCorrecaoDados.h"
#include "operations/uEnviaEmail.h"
#include "operations/uEnvioLoteEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uImprimeDanfe.h"
#include "operations/uImprimeEventoPDF.h"
#include "operations/uInutilizaNumeracao.h"
#include "operations/uPesquisaNota.h"
#include "operations/uSelecao.h"
#include "operations/ufrmGerenciamento.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

void InstalaTelasGerenciamento(TAcoesMenu &acoes, TGanchosGerenciamento &ganchos)
{
    acoes.PesquisaNota = [] { return TfrmPesquisaNota::Execute(); };
    // The DANFE screen's result, if any, is not passed back to the menu.
    acoes.ImprimeDANFe = [](int nota) { MostraImprimeDanfe(nota); };
    acoes.Gerenciamento = [] { AbreGerenciamento(false); };

    ganchos.InutilizaNumeracao = [] { TfrmInutilizacao::Execute(); };
    // Both the letter's "Imprimir" and "Gerar PDF" write and open its PDF.
    ganchos.ImprimeCCe = [](int controleNotaEM, bool) { ImprimeCCe(controleNotaEM); };
    ganchos.ImprimeEventoPDF = [](const QString &xmlEvento, const QString &xmlNota) {
        // The returned file name is discarded, because ImprimeEventoPDF has already shown and
        // opened it.
        ImprimeEventoPDF(xmlEvento, xmlNota);
    };
    ganchos.EscolheOpcao = [](const QString &titulo, const QString &grupo, const QStringList &itens) {
        return EscolheOpcao(titulo, grupo, itens);
    };
    ganchos.EnviaEmailCliente = [](const QString &xml, const QString &email, const QDateTime &dataHoraEmissao) {
        return EnviaEmailCliente(xml, email, dataHoraEmissao);
    };
    // Returns nullopt when the print screen may not be shown or the dialog is not accepted.
    // ImprimeDANFeNota treats nullopt as a cancellation. Otherwise it returns the chosen printer's
    // name.
    ganchos.EscolheImpressora = []() -> std::optional<QString> {
        if (!PodeExibirTela(QStringLiteral("Imprimir")))
            return std::nullopt;
        QPrinter impressora;
        QPrintDialog dialogo(&impressora, QApplication::activeWindow());
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        return impressora.printerName();
    };
    ganchos.AbreGerenciamentoComEnvioXML = [] { AbreGerenciamento(true); };
}
