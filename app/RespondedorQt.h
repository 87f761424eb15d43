#pragma once
// The message responder of the running program: Qt message boxes owned by the active window.

#include "platform/Mensagens.h"

class RespondedorQt : public RespondedorMensagens
{
public:
    int responde(const PedidoMensagem &pedido) override;
    // A box with a hidden input line.
    bool pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo) override;
    // Line breaks as a message box shows them: "\r\n", "\n\r" and a bare "\r" become "\n".
    static QString textoParaExibir(const QString &texto);
};
