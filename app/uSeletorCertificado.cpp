/*
 * Lets the user pick a certificate, and supplies its password or token PIN to the security facade.
 * SelecionaCertificado takes the serial from the run configuration when the list holds it, and
 * otherwise shows TfrmSelecionaCertificado. SenhaCertificado returns a password cached in
 * g_senhas, or asks through g_pergunta or the default password box, trying each answer on the
 * store's PFX file until it opens or the user gives up. Cached passwords are keyed by the
 * normalized serial and are overwritten with OPENSSL_cleanse when forgotten.
 * InstalaSeletorCertificado hands these functions to TDFeSSL as callbacks.
 */
#include "app/uSeletorCertificado.h"

#include "app/uOperador.h"
#include "app/uSenhaCertificado.h"
#include "engine/security/ChaveiroCertificados.h"
#include "engine/security/OpenSSLUtil.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <openssl/crypto.h>

namespace
{

// This is the replacement question; while it is empty, SenhaCertificado uses perguntaPadrao.
PerguntaSenhaCertificado g_pergunta;
// Passwords accepted in this run, by serial number. Memory only.
QMap<QString, QByteArray> g_senhas;

void apaga(QByteArray &senha)
{
    // The bytes are overwritten before clear so the password does not stay in freed memory; an
    // empty array has nothing to overwrite.
    if (!senha.isEmpty())
        OPENSSL_cleanse(senha.data(), size_t(senha.size()));
    senha.clear();
}

bool perguntaPadrao(const QString &numeroSerie, QByteArray &senha, bool &guardar)
{
    if (!PodeExibirTela(QStringLiteral("Senha do certificado digital")))
        return false;
    TfrmSenhaCertificado form(numeroSerie, ChaveiroCertificados::Disponivel(), QApplication::activeWindow());
    const bool ok = form.exec() == QDialog::Accepted;
    // The password is taken even on cancel, so the box is blanked and the caller can wipe what was
    // typed. guardar holds only for an accepted box with the keyring choice ticked.
    senha = form.TomaSenha();
    guardar = ok && form.GuardarNoChaveiro();
    return ok;
}

// Keeps an accepted password in the desktop keyring, as the user asked. A failure costs only the
// question in later runs, so it is logged and the operation goes on.
void guardaNoChaveiro(const QString &serie, const QByteArray &senha)
{
    QString erro;
    if (ChaveiroCertificados::Guardar(serie, senha, &erro))
        RegistraLog(QStringLiteral("Senha do certificado digital ") + serie +
                    QStringLiteral(" guardada no chaveiro da sessão"));
    else
        RegistraLog(QStringLiteral("Não foi possível guardar a senha do certificado digital ") + serie +
                    QStringLiteral(" no chaveiro da sessão: ") + erro);
}

} // namespace

TfrmSelecionaCertificado::TfrmSelecionaCertificado(const TListaCertificados &certificados, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelecionaCertificado"));
    setWindowTitle(QStringLiteral("Selecione um Certificado"));
    setModal(true);
    auto *rotulo = new QLabel(QStringLiteral("Selecione o Certificado que deseja utilizar:"), this);
    m_grade = new QTableWidget(int(certificados.size()), 5, this);
    m_grade->setObjectName(QStringLiteral("gradeCertificados"));
    m_grade->setHorizontalHeaderLabels({QStringLiteral("Emitido para"), QStringLiteral("CNPJ"),
                                        QStringLiteral("Validade"), QStringLiteral("Tipo"),
                                        QStringLiteral("Número de série")});
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    int linha = 0;
    for (const TDadosCertificado &c : certificados) {
        // Falls back to the subject name when the certificate has no company name; any kind other
        // than tpcA3 is shown as A1.
        const QString emitidoPara = c.RazaoSocial.isEmpty() ? c.SubjectName() : c.RazaoSocial;
        const QString tipo = c.Tipo == TSSLTipoCertificado::tpcA3 ? QStringLiteral("A3") : QStringLiteral("A1");
        // The serial must stay in column 4, because NumeroSerieSelecionado reads it from there.
        const QString celulas[5] = {emitidoPara, c.CNPJ, DateTimeToStr(c.DataVenc), tipo, c.NumeroSerie};
        for (int coluna = 0; coluna < 5; ++coluna)
            m_grade->setItem(linha, coluna, new QTableWidgetItem(celulas[coluna]));
        ++linha;
    }
    m_grade->resizeColumnsToContents();
    m_grade->horizontalHeader()->setStretchLastSection(true);
    // With an empty list no row is selected and OK stays disabled, so the dialog can only be
    // cancelled.
    if (linha > 0)
        m_grade->selectRow(0);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setEnabled(linha > 0);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grade, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    m_esquecer = new QPushButton(QStringLiteral("&Esquecer a senha guardada"), this);
    m_esquecer->setObjectName(QStringLiteral("btEsquecerSenha"));
    m_esquecer->setToolTip(QStringLiteral("Remove a senha deste certificado do chaveiro da sessão"));
    m_esquecer->setVisible(ChaveiroCertificados::Disponivel());
    connect(m_esquecer, &QPushButton::clicked, this, [this] { btEsquecerSenhaClick(); });
    // The forget button follows the current row, and is also set once here for the first row.
    connect(m_grade, &QTableWidget::currentCellChanged, this, [this] { atualizaEsquecer(); });
    atualizaEsquecer();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_esquecer);
    botoes->addStretch();
    botoes->addWidget(m_ok);
    botoes->addWidget(cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(m_grade);
    layout->addLayout(botoes);
    resize(720, 300);
}

QString TfrmSelecionaCertificado::NumeroSerieSelecionado() const
{
    const int linha = m_grade->currentRow();
    // No current row, or a row without a serial cell, gives an empty serial.
    if (linha < 0 || !m_grade->item(linha, 4))
        return QString();
    return m_grade->item(linha, 4)->text();
}

void TfrmSelecionaCertificado::atualizaEsquecer()
{
    const QString serie = NumeroSerieSelecionado();
    // A hidden button (no keyring) stays disabled; otherwise it is enabled only when the keyring
    // holds a password for the selected serial.
    m_esquecer->setEnabled(!m_esquecer->isHidden() && !serie.isEmpty() && ChaveiroCertificados::Tem(serie));
}

void TfrmSelecionaCertificado::btEsquecerSenhaClick()
{
    // The serial is normalized before it reaches the keyring, just as SenhaCertificado normalizes
    // it before storing a password there.
    const QString serie = RepositorioCertificados::NormalizarSerie(NumeroSerieSelecionado());
    if (serie.isEmpty())
        return;
    QString erro;
    if (ChaveiroCertificados::Esquecer(serie, &erro)) {
        RegistraLog(QStringLiteral("Senha do certificado digital ") + serie +
                    QStringLiteral(" removida do chaveiro da sessão"));
        ExibeMensagem(2, QString(),
                      QStringLiteral("A senha do certificado digital foi removida do chaveiro da sessão."));
    } else if (!erro.isEmpty()) {
        RegistraLog(QStringLiteral("Não foi possível remover a senha do certificado digital ") + serie +
                    QStringLiteral(" do chaveiro da sessão: ") + erro);
        ExibeMensagem(1, QString(),
                      QStringLiteral("Não foi possível remover a senha do certificado digital do chaveiro da "
                                     "sessão: ") +
                          erro);
    }
    // Refreshes the button so that it turns off once the password is gone.
    atualizaEsquecer();
}

QString SelecionaCertificado(const TListaCertificados &certificados)
{
    // A workstation may fix its certificate in the run configuration; the list is then not shown.
    const QString configurado = RepositorioCertificados::NormalizarSerie(
        ValorConfiguracao(QStringLiteral("Certificado"), QStringLiteral("NumeroSerie"), QString()));
    if (!configurado.isEmpty()) {
        for (const TDadosCertificado &c : certificados) {
            // Both sides go through NormalizarSerie before they are compared, and the serial is
            // returned as the list writes it.
            if (RepositorioCertificados::NormalizarSerie(c.NumeroSerie) == configurado) {
                RegistraLog(QStringLiteral("Certificado digital definido na configuração: ") + c.NumeroSerie);
                return c.NumeroSerie;
            }
        }
        // A configured serial that is not installed is only logged, and the user then chooses from
        // the dialog.
        RegistraLog(QStringLiteral("O certificado digital definido na configuração não está instalado: ") +
                    configurado);
    }
    // When no screen may be shown, no certificate is chosen.
    if (!PodeExibirTela(QStringLiteral("Selecione um Certificado")))
        return QString();
    TfrmSelecionaCertificado form(certificados, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return QString();
    return form.NumeroSerieSelecionado();
}

void DefinePerguntaSenhaCertificado(PerguntaSenhaCertificado pergunta)
{
    g_pergunta = std::move(pergunta);
}

QByteArray SenhaCertificado(const QString &numeroSerie)
{
    const QString serie = RepositorioCertificados::NormalizarSerie(numeroSerie);
    // The cache key is the normalized serial, so a later call finds the password for any spelling
    // of the serial that normalizes the same.
    if (g_senhas.contains(serie))
        return g_senhas.value(serie);

    // The password is tried on the store's file before it is kept, so a typing error is asked again
    // instead of failing the operation.
    const RepositorioCertificados store(RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QString()));
    const std::optional<QString> arquivo = store.ArquivoPFX(serie);
    QByteArray dados;
    // If there is no PFX file for the serial, or it cannot be read, dados stays empty. The typed
    // password is then returned unchecked and is not cached.
    if (arquivo) {
        QFile f(*arquivo);
        if (f.open(QIODevice::ReadOnly))
            dados = f.readAll();
    }
    for (;;) {
        QByteArray senha;
        bool guardar = false;
        // A replacement question cannot ask to keep the password, so guardar stays false and only
        // the default box can store it in the keyring.
        const bool ok = g_pergunta ? g_pergunta(serie, senha) : perguntaPadrao(serie, senha, guardar);
        // An empty password counts as a cancel; either way the loop ends with an empty result.
        if (!ok || senha.isEmpty()) {
            apaga(senha);
            return QByteArray();
        }
        if (dados.isEmpty()) // nothing to try it on: the facade reports what goes wrong
            return senha;
        ossl::ConteudoPFX conteudo;
        const ossl::ResultadoPFX r = ossl::AbrirPFX(dados, senha, &conteudo);
        // Any result other than SenhaErrada ends the loop and caches the password, but the
        // password goes to the keyring only when the file opened (Ok).
        if (r != ossl::ResultadoPFX::SenhaErrada) {
            g_senhas.insert(serie, senha);
            if (guardar && r == ossl::ResultadoPFX::Ok)
                guardaNoChaveiro(serie, senha);
            return senha;
        }
        // A wrong password is wiped, logged and reported, and the loop asks again.
        apaga(senha);
        RegistraLog(QStringLiteral("Senha incorreta para o certificado digital ") + serie);
        ExibeMensagem(1, QString(), QStringLiteral("A senha informada para o certificado digital está incorreta."));
    }
}

void EsqueceSenhasCertificados()
{
    // Each cached value is wiped in place before the map is emptied.
    for (QByteArray &s : g_senhas)
        apaga(s);
    g_senhas.clear();
}

QByteArray PinCertificadoToken(const QString &numeroSerie, const QString &token)
{
    const std::optional<QByteArray> pin =
        PerguntaSegredo(QStringLiteral("Certificado digital A3"),
                        QStringLiteral("PIN do token \"%1\" (certificado %2):").arg(token, numeroSerie));
    // A cancelled question gives an empty PIN, and nothing is cached here.
    return pin.value_or(QByteArray());
}

void InstalaSeletorCertificado()
{
    TDFeSSL::RegistrarSeletorCertificado([](const TListaCertificados &lista) { return SelecionaCertificado(lista); });
    TDFeSSL::RegistrarProvedorSenha([](const QString &serie) { return SenhaCertificado(serie); });
    TDFeSSL::RegistrarProvedorPin(
        [](const QString &serie, const QString &token) { return PinCertificadoToken(serie, token); });
    // The module path comes from the run configuration and is empty when the key is absent.
    TDFeSSL::DefinirModuloPKCS11Padrao(
        ValorConfiguracao(QStringLiteral("Certificado"), QStringLiteral("ModuloPKCS11"), QString()));
}
