/*
 * Helpers for screens that need the window system. HabilitaControles walks every descendant widget
 * of a form and clears, enables or disables only the input controls. The folder chooser, the
 * printer source and the file opener each keep one process-wide hook, held in a function-local
 * static or a raw pointer. The public functions use that hook and otherwise fall back to
 * QFileDialog, QPrinterInfo or the desktop opener. AbrePDF and DefinePastaPDF combine these with
 * message boxes, the run log and the configuration INI.
 */
#include "app/uFuncoes.h"

#include "platform/ConfiguracaoExecucao.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace
{

// Line edits that belong to a spin or combo box are handled through their owner.
bool ehParteDeOutroControle(const QWidget *w)
{
    // The parent test catches the QLineEdit that a spin box or combo box builds inside itself;
    // ehControle skips it, so that editor is reached only through its owner.
    const QWidget *pai = w->parentWidget();
    return qobject_cast<const QAbstractSpinBox *>(pai) || qobject_cast<const QComboBox *>(pai);
}

// Resets one control by its most specific type. Push buttons, item views and any other widget
// matching no branch are not cleared, though HabilitaControles still enables or disables them.
void limpa(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->clear();
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        s->setValue(0);
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) {
        d->setValue(0);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Index -1 leaves the combo with no current item; an editable combo still shows its typed
        // text, hence the extra clear.
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->clearEditText();
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->clear();
    } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
        t->clear();
    } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
        // A radio group with no choice: exclusivity would keep one ticked.
        QButtonGroup *grupo = r->group();
        // Both a QButtonGroup's exclusivity and the button's auto-exclusivity refuse to untick a
        // checked radio, so each is switched off, the button is unticked, and each is then put
        // back to its earlier setting.
        const bool exclusivoGrupo = grupo && grupo->exclusive();
        if (grupo)
            grupo->setExclusive(false);
        const bool auto_ = r->autoExclusive();
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(auto_);
        if (grupo)
            grupo->setExclusive(exclusivoGrupo);
    } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
        k->setChecked(false);
    }
}

// Selects the widgets HabilitaControles touches: every button, spin box, combo box, text editor
// and item view, plus line edits that stand alone.
bool ehControle(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w))
        return !ehParteDeOutroControle(w);
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

EscolhedorPasta &escolhedorAtual()
{
    // Built on first use, so the hook exists before any caller reads or replaces it.
    static EscolhedorPasta e;
    return e;
}

FonteImpressoras &fonteAtual()
{
    static FonteImpressoras f;
    return f;
}

class AbridorDesktop : public AbridorArquivos
{
public:
    // Asks xdg-mime for the default application of application/pdf; a normal exit with code 0 and
    // non-blank output counts as a reader. After 2 s without an answer the process is killed,
    // given 500 ms to end, and the result is no reader.
    bool temLeitorPDF() override
    {
        QProcess p;
        p.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
        if (!p.waitForFinished(2000)) {
            p.kill();
            p.waitForFinished(500);
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
               !p.readAllStandardOutput().trimmed().isEmpty();
    }
    bool abre(const QUrl &url, QString *erro) override
    {
        if (QDesktopServices::openUrl(url))
            return true;
        if (erro)
            *erro = QStringLiteral("xdg-open falhou ao abrir %1").arg(url.toDisplayString());
        return false;
    }
};

// Not owned; set by DefineAbridorArquivos. While it is null, abridor() uses the desktop opener.
AbridorArquivos *g_abridor = nullptr;

AbridorArquivos &abridor()
{
    static AbridorDesktop desktop;
    return g_abridor ? *g_abridor : desktop;
}

bool pastaValida(const QString &pasta)
{
    // Needs more than three characters and an existing directory, so a three-character path such
    // as "C:/" is refused even when it exists.
    return pasta.size() > 3 && QFileInfo(pasta).isDir();
}

} // namespace

void HabilitaControles(int modo, QWidget *form)
{
    if (!form)
        return;
    // Events are processed between the controls: an item editor closed by its view's disabling is
    // deleted on the way, so the list holds guarded pointers.
    QList<QPointer<QWidget>> filhos;
    for (QWidget *w : form->findChildren<QWidget *>())
        filhos << w;
    for (const QPointer<QWidget> &w : filhos) {
        if (!w || !ehControle(w))
            continue;
        // Mode 0 clears and then enables, since modo != 2 holds; mode 1 only enables; mode 2 only
        // disables; any other number enables without clearing.
        if (modo == 0)
            limpa(w);
        w->setEnabled(modo != 2);
        QCoreApplication::processEvents();
    }
}

void DefineEscolhedorPasta(EscolhedorPasta escolhedor)
{
    escolhedorAtual() = std::move(escolhedor);
}

QString EscolhePasta(const QString &titulo, int flags, const QString &pastaInicial)
{
    Q_UNUSED(flags);
    // An installed chooser replaces the dialog entirely; an empty std::function tests false, so
    // the dialog is used again.
    if (escolhedorAtual())
        return escolhedorAtual()(titulo, pastaInicial);
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), titulo, pastaInicial);
}

void DefineFonteImpressoras(FonteImpressoras fonte)
{
    fonteAtual() = std::move(fonte);
}

QStringList ListaImpressoras()
{
    const FonteImpressoras &f = fonteAtual();
    // Each function of the source falls back on its own, so the list can be replaced while the
    // system default is kept.
    return f.lista ? f.lista() : QPrinterInfo::availablePrinterNames();
}

QString ImpressoraPadrao()
{
    const FonteImpressoras &f = fonteAtual();
    // An empty default name maps to index -1 below and gives an empty result.
    const QString padrao = f.padrao ? f.padrao() : QPrinterInfo::defaultPrinterName();
    const QStringList lista = ListaImpressoras();
    const qsizetype indice = padrao.isEmpty() ? -1 : lista.indexOf(padrao);
    return indice > 0 ? lista.at(indice) : QString();
}

void DefineAbridorArquivos(AbridorArquivos *a)
{
    g_abridor = a;
}

bool AbreURL(const QUrl &url, QString *erro)
{
    QString motivo;
    // The reason goes to a local first, so *erro is written only on failure and a caller's string
    // is left alone on success.
    const bool ok = abridor().abre(url, &motivo);
    if (!ok && erro)
        *erro = motivo;
    return ok;
}

void AbrePDF(const QString &arquivo)
{
    AbridorArquivos &a = abridor();
    // With a reader, the file is opened, and a failure is both logged and shown as an error box
    // (type 1); the return skips the install offer.
    if (a.temLeitorPDF()) {
        QString erro;
        if (!a.abre(QUrl::fromLocalFile(arquivo), &erro)) {
            RegistraLog(QStringLiteral("Não foi possível abrir o arquivo ") + arquivo + QStringLiteral(": ") + erro);
            ExibeMensagem(1, QString(),
                          QStringLiteral("Não foi possível abrir o arquivo ") + arquivo + QStringLiteral("\r\r") +
                              QStringLiteral("Mensagem de erro: ") + erro);
        }
        return;
    }
    // Without a reader, the user may open the download page, whose address comes from
    // configuration "PDF"/"PaginaLeitorPDF" with a default; a failure here is only logged.
    if (CaixaMensagem(
            QStringLiteral("Para visualizar o DANFe, é necessário instalar um leitor de PDF. Deseja instalar agora?"),
            QString(), MB_YESNO | MB_ICONQUESTION, false) == IDYES) {
        const QString pagina = ValorConfiguracao(QStringLiteral("PDF"), QStringLiteral("PaginaLeitorPDF"),
                                                 QStringLiteral("https://get.adobe.com/br/reader/"));
        QString erro;
        if (!a.abre(QUrl(pagina), &erro))
            RegistraLog(QStringLiteral("Não foi possível abrir a página ") + pagina + QStringLiteral(": ") + erro);
    }
}

PastaPDF DefinePastaPDF(const QString &caminhoPDF, TIniFile &iniConfiguracoes, const QString &pastaProgData)
{
    PastaPDF resultado;
    if (pastaValida(caminhoPDF)) {
        resultado.pasta = IncluiBarra(caminhoPDF);
        return resultado;
    }
    // An empty setting skips the warning and the question and goes straight to the program-data
    // folder. A non-empty invalid one asks once, and a cancelled or invalid choice also falls
    // through to that folder.
    if (!caminhoPDF.isEmpty()) {
        ExibeMensagem(
            0, QString(),
            QStringLiteral("A pasta \"") + caminhoPDF +
                QStringLiteral("\" configurada para salvar o arquivo PDF do DANFe é inválida ou não existe."));
        const QString escolhida =
            EscolhePasta(QStringLiteral("Configure a pasta onde salvar o arquivo PDF do DANFe: "));
        if (escolhida.size() >= 4 && QFileInfo(escolhida).isDir()) {
            resultado.pasta = IncluiBarra(escolhida);
            resultado.escolhidaNestaExecucao = true;
            // A failed save is only logged; the chosen folder is still returned and used for this
            // run.
            if (!iniConfiguracoes.WriteString(QStringLiteral("DANFE"), QStringLiteral("CaminhoPDF"), resultado.pasta))
                RegistraLog(QStringLiteral("Não foi possível gravar \"CaminhoPDF\" em ") + iniConfiguracoes.FileName() +
                            QStringLiteral(": ") + iniConfiguracoes.ErroGravacao());
            return resultado;
        }
    }
    resultado.pasta = IncluiBarra(pastaProgData) + QStringLiteral("PDF/");
    // mkpath also creates missing parents; its result is not checked, so the returned folder may
    // not exist.
    QDir().mkpath(resultado.pasta);
    return resultado;
}
