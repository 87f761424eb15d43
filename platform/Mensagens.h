#pragma once
// Message boxes and questions. Every text the program shows to the user goes through ExibeMensagem
// or CaixaMensagem, which hand it to one replaceable responder: Qt dialogs in the program, a
// scripted responder in tests and unattended runs. With no responder installed, texts go to stderr
// and questions get their default button.

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

// Message-box styles, as the Windows API numbers them (buttons | icon | default button).
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_TYPEMASK = 0xF;
inline constexpr int MB_ICONMASK = 0xF0;
inline constexpr int MB_DEFMASK = 0xF00;

// Buttons a box returns.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Longest caption or text a box shows; longer ones are cut.
inline constexpr int kTamanhoMaximoMensagem = 1000;

// One box to show.
struct PedidoMensagem {
    QString titulo;
    QString texto;
    int estilo = MB_OK;
    // Restore the normal cursor, beep and bring the application to the front first.
    bool chamaAtencao = false;
};

// The buttons a style offers, in order (e.g. {IDYES, IDNO} for MB_YESNO).
QList<int> BotoesDoEstilo(int estilo);
// The button a style marks as default (Enter pressed at once).
int BotaoPadrao(int estilo);
// Icon kind of a style: 0 warning, 1 error, 2 information, 3 question, -1 none.
int TipoDoEstilo(int estilo);

// A question whose answer is a secret (a token's PIN): typed hidden, never shown, logged or recorded.
struct PedidoSegredo {
    QString titulo;
    QString texto;
};

// Shows boxes and returns the pressed button.
class RespondedorMensagens
{
public:
    virtual ~RespondedorMensagens() = default;
    virtual int responde(const PedidoMensagem &pedido) = 0;
    // Asks for a secret; false when cancelled. A responder that cannot ask (no window, no script)
    // answers false.
    virtual bool pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo)
    {
        (void)pedido;
        (void)segredo;
        return false;
    }
};

// Installs the responder (not owned); nullptr goes back to stderr with default answers.
void DefineRespondedor(RespondedorMensagens *respondedor);
RespondedorMensagens *RespondedorAtual();

// Records every box shown and answers questions from a queue; an empty queue gives the default
// button. For tests and unattended runs.
class RespondedorRoteirizado : public RespondedorMensagens
{
public:
    struct Registro {
        int tipo; // icon kind, as TipoDoEstilo
        QString titulo;
        QString texto;
        int estilo;
        int resposta;
    };

    int responde(const PedidoMensagem &pedido) override;
    // Answers with the next queued secret (IDOK recorded), or cancels (IDCANCEL) when none is queued.
    // The record holds the question, never the secret.
    bool pedeSegredo(const PedidoSegredo &pedido, QByteArray &segredo) override;

    // Queues the answer to the next box (IDYES, IDNO, IDOK...).
    void enfileira(int resposta) { m_respostas.push_back(resposta); }
    // Queues the answer to the next secret question.
    void enfileiraSegredo(const QByteArray &segredo) { m_segredos.push_back(segredo); }
    const QList<Registro> &registros() const { return m_registros; }
    // Texts shown, in order.
    QStringList textos() const;
    int respostasPendentes() const { return int(m_respostas.size()); }
    void limpa();

private:
    std::deque<int> m_respostas;
    std::deque<QByteArray> m_segredos;
    QList<Registro> m_registros;
};

// Installs a responder for the life of the object and restores the previous one after.
class RespondedorInstalado
{
public:
    explicit RespondedorInstalado(RespondedorMensagens *r) : m_anterior(RespondedorAtual()) { DefineRespondedor(r); }
    ~RespondedorInstalado() { DefineRespondedor(m_anterior); }
    RespondedorInstalado(const RespondedorInstalado &) = delete;
    RespondedorInstalado &operator=(const RespondedorInstalado &) = delete;

private:
    RespondedorMensagens *m_anterior;
};

// Box with an OK button. Kind: 0 warning ("ATENÇÃO !"), 1 error ("ERRO !"), 2 information
// ("Mensagem"), 3 question ("Confirmação"); the caption in brackets is used when none is given.
void ExibeMensagem(int tipo, const QString &titulo, const QString &texto);

// Asks the installed responder for a secret; nullopt when cancelled, left empty, or when nobody can
// answer (no responder installed). The secret is never logged.
std::optional<QByteArray> PerguntaSegredo(const QString &titulo, const QString &texto);

// General box; returns the pressed button (IDOK, IDYES, IDNO...). The style is a message-box style,
// or -1 (plain OK box), -2 (Yes/No, No the default) or below -2 (Yes/No, Yes the default). An empty
// caption is "ERRO" for style 16 and "Atenção" otherwise. With registraLog the text is also logged.
int CaixaMensagem(const QString &texto, const QString &titulo, int estilo, bool registraLog);
