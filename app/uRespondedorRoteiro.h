#pragma once
// The message responder of unattended runs, chosen by the environment variable RAVENDO_RESPONDEDOR:
//
//   (unset) or "qt"          Qt message boxes (the interactive program)
//   "roteiro"                no window: every question gets its default button
//   "roteiro:ARQUIVO"        no window: questions are answered in turn from ARQUIVO, one answer per
//                            line (OK, CANCELAR, SIM, NAO or the button's number; blank lines and
//                            lines starting with "#" are skipped), then by their default button
//
// In the scripted forms every box is also written to standard output as one JSON object per line:
// {"tipo":1,"titulo":"ERRO !","texto":"...","estilo":16,"resposta":1} (tipo: 0 warning, 1 error,
// 2 information, 3 question, -1 none; estilo: the message-box style; resposta: the button returned).

#include "platform/Mensagens.h"

#include <QString>

#include <memory>

class RespondedorRoteiroArquivo : public RespondedorMensagens
{
public:
    // Answers from the file's lines (none for an empty name). Check erro() afterwards.
    explicit RespondedorRoteiroArquivo(const QString &arquivoRespostas = QString());

    int responde(const PedidoMensagem &pedido) override;
    // Secrets are never read from the answer file: the question is printed and cancelled.
    bool pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo) override;
    // Why the answers could not be read; empty when they could.
    QString erro() const { return m_erro; }
    const RespondedorRoteirizado &interno() const { return m_interno; }

    // The button of one answer line (0 when the text is not an answer).
    static int Resposta(const QString &linha);

private:
    RespondedorRoteirizado m_interno;
    QString m_erro;
};

// The scripted responder the environment asks for, or null for Qt's boxes. An unknown value or an
// unreadable answer file gives null with the reason in *erro.
std::unique_ptr<RespondedorRoteiroArquivo> CriaRespondedorDoAmbiente(QString *erro);
