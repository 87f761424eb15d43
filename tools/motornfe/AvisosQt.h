#pragma once
// Qt's own warnings about the machine the command runs on (no runtime folder for the user, the
// offscreen platform's limits) say nothing to the person who asked for a PDF: they are kept out of
// the command's output. Every other message of Qt reaches standard error as before.

#include <QString>
#include <QtGlobal>

// True for a message of Qt that motornfe does not show: a warning or lesser message whose text is
// one of the known environment notices.
bool AvisoQtSemInteresse(QtMsgType tipo, const QString &texto);

// Installs the handler that drops those messages and passes the rest to Qt's default handler.
void InstalarFiltroAvisosQt();
