/*
 * Answers message and secret requests with Qt dialogs parented to the active window. responde
 * builds a QMessageBox from the request's style (icon, buttons and default button) and turns the
 * clicked Qt button back into its numeric id. pedeSegredo reads a hidden input line and hands it
 * back as UTF-8 bytes. Both pass their text through textoParaExibir before showing it.
 */
#include "app/RespondedorQt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace
{

// Ids with no Qt counterpart become NoButton, so addButton adds nothing for them and
// setDefaultButton sets no default.
QMessageBox::StandardButton botaoQt(int id)
{
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon iconeQt(int estilo)
{
    switch (TipoDoEstilo(estilo)) {
    case 0:
        return QMessageBox::Warning;
    case 1:
        return QMessageBox::Critical;
    case 2:
        return QMessageBox::Information;
    case 3:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QString RespondedorQt::textoParaExibir(const QString &texto)
{
    QString t = texto;
    // "\r\n" must be replaced before the bare "\r" step, or "a\r\nb" would become "a\n\nb" instead
    // of "a\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int RespondedorQt::responde(const PedidoMensagem &pedido)
{
    if (pedido.chamaAtencao) {
        // Override cursors stack, so one restore would only pop one level; the loop clears them
        // all so the box gets the normal pointer.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        QApplication::beep();
        if (QWidget *janela = QApplication::activeWindow()) {
            janela->raise();
            janela->activateWindow();
        }
    }
    QMessageBox caixa(iconeQt(pedido.estilo), pedido.titulo, textoParaExibir(pedido.texto), QMessageBox::NoButton,
                      QApplication::activeWindow());
    const QList<int> botoes = BotoesDoEstilo(pedido.estilo);
    for (const int id : botoes)
        caixa.addButton(botaoQt(id));
    caixa.setDefaultButton(botaoQt(BotaoPadrao(pedido.estilo)));
    caixa.exec();
    const QAbstractButton *clicado = caixa.clickedButton();
    // A button matches only when the clicked pointer is the very button the box created for that
    // id.
    for (const int id : botoes)
        if (clicado && clicado == caixa.button(botaoQt(id)))
            return id;
    // Closed without a button (Esc or the window's close box): Cancel or No when offered, else the
    // only button.
    if (botoes.contains(IDCANCEL))
        return IDCANCEL;
    if (botoes.contains(IDNO))
        return IDNO;
    return botoes.first();
}

bool RespondedorQt::pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo)
{
    bool ok = false;
    QString texto = QInputDialog::getText(QApplication::activeWindow(), pedido.titulo, textoParaExibir(pedido.texto),
                                          QLineEdit::Password, QString(), &ok);
    segredo = texto.toUtf8();
    // After the bytes are copied, the dialog's QString is overwritten with spaces.
    texto.fill(QLatin1Char(' '));
    return ok;
}
