/*
 * Installs a QInputDialog answerer parented to the active window and pre-filled with valor, which
 * changes only when the user presses OK.
 */
#include "issuing/uPerguntaQt.h"

#include "issuing/uPergunta.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

void InstalaPerguntaTextoQt()
{
    DefinePerguntaTexto([](const QString &titulo, const QString &pergunta, QString &valor) {
        bool ok = false;
        const QString resposta =
            QInputDialog::getText(QApplication::activeWindow(), titulo, pergunta, QLineEdit::Normal, valor, &ok);
        if (ok)
            valor = resposta;
        return ok;
    });
}
