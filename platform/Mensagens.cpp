/*
 * Routes every box and secret question through one global responder pointer. mostra cuts caption
 * and text to kTamanhoMaximoMensagem, then hands the request to the responder or prints it to
 * stderr with the style's default button as the answer. Styles are decoded by masks: the low
 * nibble picks the buttons, the next the icon, the third the default-button index.
 * RespondedorRoteirizado plays queued answers back and records each request, secret questions
 * included.
 */
#include "platform/Mensagens.h"

#include "platform/RunLog.h"

#include <cstdio>

namespace
{
RespondedorMensagens *g_respondedor = nullptr;

QString corta(const QString &texto)
{
    return texto.left(kTamanhoMaximoMensagem);
}

int mostra(PedidoMensagem pedido)
{
    pedido.titulo = corta(pedido.titulo);
    pedido.texto = corta(pedido.texto);
    if (g_respondedor)
        return g_respondedor->responde(pedido);
    // With no responder, nobody is asked. The answer is printed after "->" only when the style
    // offers a choice, e.g. MB_YESNO|MB_DEFBUTTON2 prints "-> 7".
    const int resposta = BotaoPadrao(pedido.estilo);
    QString linha = QStringLiteral("[%1] %2").arg(pedido.titulo, pedido.texto);
    if (BotoesDoEstilo(pedido.estilo).size() > 1)
        linha += QStringLiteral(" -> %1").arg(resposta);
    std::fprintf(stderr, "%s\n", linha.toUtf8().constData());
    std::fflush(stderr);
    return resposta;
}
} // namespace

QList<int> BotoesDoEstilo(int estilo)
{
    // Any other button code, MB_OK included, falls back to a lone OK button.
    switch (estilo & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int BotaoPadrao(int estilo)
{
    const QList<int> botoes = BotoesDoEstilo(estilo);
    // The default nibble is an index into the buttons: MB_DEFBUTTON2 (0x100) gives 1, so
    // MB_YESNO|MB_DEFBUTTON2 yields IDNO. An index past the list, such as MB_DEFBUTTON3 with
    // MB_YESNO (index 2 of two buttons), falls back to the first button.
    const int indice = (estilo & MB_DEFMASK) >> 8;
    return indice < botoes.size() ? botoes.at(indice) : botoes.first();
}

int TipoDoEstilo(int estilo)
{
    switch (estilo & MB_ICONMASK) {
    case MB_ICONWARNING:
        return 0;
    case MB_ICONERROR:
        return 1;
    case MB_ICONINFORMATION:
        return 2;
    case MB_ICONQUESTION:
        return 3;
    default:
        return -1;
    }
}

void DefineRespondedor(RespondedorMensagens *respondedor)
{
    g_respondedor = respondedor;
}

RespondedorMensagens *RespondedorAtual()
{
    return g_respondedor;
}

int RespondedorRoteirizado::responde(const PedidoMensagem &pedido)
{
    // An empty queue gives the default button, so an unscripted question still gets an answer.
    int resposta = BotaoPadrao(pedido.estilo);
    if (!m_respostas.empty()) {
        resposta = m_respostas.front();
        m_respostas.pop_front();
    }
    m_registros.append({TipoDoEstilo(pedido.estilo), pedido.titulo, pedido.texto, pedido.estilo, resposta});
    return resposta;
}

bool RespondedorRoteirizado::pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo)
{
    const bool ok = !m_segredos.empty();
    if (ok) {
        segredo = m_segredos.front();
        m_segredos.pop_front();
    }
    // A secret question is recorded as an OK/Cancel box of kind -1 with the answer it got; the
    // secret bytes never enter m_registros.
    m_registros.append({-1, pedido.titulo, pedido.texto, MB_OKCANCEL, ok ? IDOK : IDCANCEL});
    return ok;
}

std::optional<QByteArray> PerguntaSegredo(const QString &titulo, const QString &texto)
{
    RespondedorMensagens *r = RespondedorAtual();
    QByteArray segredo;
    // An empty secret counts as cancelled even when the responder returned true.
    if (!r || !r->pedeSegredo({titulo, texto}, segredo) || segredo.isEmpty())
        return std::nullopt;
    return segredo;
}

QStringList RespondedorRoteirizado::textos() const
{
    QStringList lista;
    for (const Registro &r : m_registros)
        lista << r.texto;
    return lista;
}

void RespondedorRoteirizado::limpa()
{
    m_respostas.clear();
    m_registros.clear();
    m_segredos.clear();
}

void ExibeMensagem(int tipo, const QString &titulo, const QString &texto)
{
    int icone = MB_ICONINFORMATION;
    QString padrao;
    switch (tipo) {
    case 0:
        icone = MB_ICONWARNING;
        padrao = QStringLiteral("ATENÇÃO !");
        break;
    case 1:
        icone = MB_ICONERROR;
        padrao = QStringLiteral("ERRO !");
        break;
    case 2:
        icone = MB_ICONINFORMATION;
        padrao = QStringLiteral("Mensagem");
        break;
    case 3:
        icone = MB_ICONQUESTION;
        padrao = QStringLiteral("Confirmação");
        break;
    default:
        // Other kinds get no icon and no default caption, so an empty caption stays empty.
        icone = 0;
        break;
    }
    PedidoMensagem pedido;
    pedido.titulo = titulo.isEmpty() ? padrao : titulo;
    pedido.texto = texto;
    pedido.estilo = MB_OK | icone;
    mostra(pedido);
}

int CaixaMensagem(const QString &texto, const QString &titulo, int estilo, bool registraLog)
{
    int efetivo = estilo;
    // Only the buttons are mapped here. The caption choice below tests the style exactly as
    // passed, so -1 still gets "Atenção".
    if (estilo == -1)
        efetivo = MB_OK;
    else if (estilo == -2)
        efetivo = MB_YESNO | MB_DEFBUTTON2;
    else if (estilo < -2)
        efetivo = MB_YESNO;
    PedidoMensagem pedido;
    pedido.titulo =
        !titulo.isEmpty() ? titulo : (estilo == MB_ICONERROR ? QStringLiteral("ERRO") : QStringLiteral("Atenção"));
    pedido.texto = texto;
    pedido.estilo = efetivo;
    pedido.chamaAtencao = true;
    // The text is logged before the box is shown, so it reaches the log even while the box waits
    // for an answer.
    if (registraLog)
        RegistraLog(texto);
    return mostra(pedido);
}
