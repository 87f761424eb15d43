#pragma once
// The hook table of the operations: the screens and routines that the management screen, the notes
// browser, the DANFE screen and the XML files menu hand work to but that live elsewhere (the voiding,
// correction-letter and event printouts, the choice dialog, the client e-mail, the print dialog, the
// management screen itself). The program installs it in one place (app/main/main.cpp); a missing
// printout, e-mail or voiding hook makes its button say that the option is not available, never
// pretend that the work was done. Cancellation
// and the correction-letter screen are the main menu's (AcoesMenu().CancelaNFe / CartaCorrecao).

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct TGanchosGerenciamento {
    // The voiding screen (TfrmInutilizacao), modal.
    std::function<void()> InutilizaNumeracao;
    // Prints the accepted correction letter of a note (TabNotaEM key), on paper or as a PDF.
    std::function<void(int controleNotaEM, bool pdf)> ImprimeCCe;
    // Writes and opens the PDF of a cancellation event with its note.
    std::function<void(const QString &xmlEvento, const QString &xmlNota)> ImprimeEventoPDF;
    // The choice dialog (caption, group title, items): the chosen index, or -1 for "&Voltar".
    std::function<int(const QString &titulo, const QString &grupo, const QStringList &itens)> EscolheOpcao;
    // The DANFE and XML of one note e-mailed to its client; true when sent.
    std::function<bool(const QString &xml, const QString &email, const QDateTime &dataHoraEmissao)> EnviaEmailCliente;
    // The print dialog shown when no DANFE printer is configured: the printer chosen, nothing for
    // Cancel.
    std::function<std::optional<QString>()> EscolheImpressora;
    // The management screen opened with the batch e-mail already requested (menu 7's first item).
    // Empty: the batch runs on its own.
    std::function<void()> AbreGerenciamentoComEnvioXML;
    // The notes browser shown from the management screen, handed the notes to show. Empty: the
    // browser window (TfrmGerenciaEventos), modal.
    std::function<void(const QList<QSqlRecord> &notas)> TelaOperacoesEfetuadas;
};

void DefineGanchosGerenciamento(TGanchosGerenciamento ganchos);
TGanchosGerenciamento &GanchosGerenciamento();

// True when the hook is installed; otherwise logs it and shows "Esta opção não está disponível nesta
// versão do programa.".
bool OpcaoDisponivel(bool instalada, const QString &nome);
