/*
 * Builds the Portuguese error sentence from a class, a message and an optional routine; the
 * Excecao overload supplies the class name and message.
 */
#include "platform/TextoErro.h"

QString TextoErro(const QString &classe, const QString &mensagem, const QString &rotina)
{
    QString t = QStringLiteral("Ocorreu um erro do tipo ") + classe;
    if (!rotina.isEmpty())
        t += QStringLiteral(" em ") + rotina;
    return t + QStringLiteral(" com a mensagem: ") + mensagem;
}

QString TextoErro(const Excecao &e, const QString &rotina)
{
    return TextoErro(e.className(), e.mensagem(), rotina);
}
