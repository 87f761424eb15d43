#pragma once
// The run-log line for a caught exception of the program's family: "Ocorreu um erro do tipo " + the
// class, " em " + the routine when one is named, " com a mensagem: " + the message.

#include "platform/Excecao.h"

#include <QString>

QString TextoErro(const QString &classe, const QString &mensagem, const QString &rotina = QString());
QString TextoErro(const Excecao &e, const QString &rotina = QString());
