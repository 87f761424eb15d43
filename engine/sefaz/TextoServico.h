#pragma once
// Small texts shared by the services' summaries and requests.

#include "engine/model/Conversao.h"

#include <QString>

class TGerador;

namespace servico
{

// "1 - Produção" style texts are not used by the summaries: they show "Produção" or "Homologação".
QString TextoAmbiente(TTipoAmbiente a);
// "dd/MM/yyyy HH:mm:ss"; empty for a zero date.
QString TextoDataHora(double dataHora);
// Start tag text of a request's root: name + xmlns (NF-e namespace) + versao.
QString RaizRequisicao(const QString &nome, const QString &versao);
// The digits of a text.
QString Digitos(const QString &t);

} // namespace servico
