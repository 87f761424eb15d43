/*
 * Cuts a QPlainTextEdit's text to maximo characters on every change, keeping the cursor within the
 * kept text.
 */
#include "operations/uMemoLimitado.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

void LimitaMemo(QPlainTextEdit *memo, int maximo)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maximo] {
        const QString texto = memo->toPlainText();
        if (texto.size() <= maximo)
            return;
        // Setting the shortened text fires textChanged again, and that second call returns at the
        // size check. If 10 characters are pasted at position 250 with maximo 255, the cursor
        // moves from 260 to 255.
        const int posicao = std::min(memo->textCursor().position(), maximo);
        memo->setPlainText(texto.left(maximo));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(posicao);
        memo->setTextCursor(cursor);
    });
}
