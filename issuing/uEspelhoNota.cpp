/*
 * The first step of the note emission: a modal dialog that shows the order's note data, recipient,
 * freight, carrier and volumes, lets the user edit them, checks them, fills the note and then
 * opens step 2. Execute builds the dialog and calls Exibe, which reads the order into a
 * TCamposEspelhoNota record and puts it on screen with MostraCampos; btContinuarClick reads the
 * screen back with LeCampos and runs the checks, the homologation confirmation, PreencheNfe, the
 * exit-time check and step 2, in that order. The m_preenchendo flag is true while values are put
 * on screen by code, so the UF and address change handlers ignore those changes. Step 2 is opened
 * through a process-wide hook set by DefineAberturaEtapa2, or by TfrmProdutosNota::Execute when no
 * hook is set; its answer etapa2Voltar keeps step 1 open, and any other answer closes step 1 with
 * that result.
 */
#include "issuing/uEspelhoNota.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uTeclado.h"
#include "app/uTipos.h"
#include "app/ufrmTermoHomologacao.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uListaProdutos.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace
{

// Function-local static holding the step-2 opener, so one hook serves every dialog in the process;
// it starts empty, which makes btContinuarClick fall back to TfrmProdutosNota::Execute.
TfrmEspelhoNota::AberturaEtapa2 &aberturaAtual()
{
    static TfrmEspelhoNota::AberturaEtapa2 a;
    return a;
}

// Enter in the IE of the tax substitute jumps to the emission date.
class EnterParaData : public QObject
{
public:
    EnterParaData(QObject *dono, QWidget *destino) : QObject(dono), m_destino(destino) {}

protected:
    // Consumes Enter and Return (returning true stops the key there) and moves the focus to the
    // destination; every other event goes on to the base filter.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                m_destino->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(alvo, evento);
    }

private:
    // Not owned; the filter's parent is the dialog passed as owner, so the filter is deleted with
    // it.
    QWidget *m_destino;
};

// The buddy lets the label's mnemonic move the focus to the field; the label is owned by pai.
QLabel *rotulo(const QString &texto, QWidget *campo, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setBuddy(campo);
    return l;
}

} // namespace

TfrmEspelhoNota::TfrmEspelhoNota(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEspelhoNota"));
    setWindowTitle(QStringLiteral("Emissão de NFe - Confirmação de dados - Etapa 1 de 2"));
    setModal(true);
    criaControles();
    montaTela();

    InstalaEnterProximo(this);
    m_iesubst->installEventFilter(new EnterParaData(this, m_dataEmit));

    connect(m_continuar, &QPushButton::clicked, this, &TfrmEspelhoNota::btContinuarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmEspelhoNota::btCancelarClick);
    connect(m_estado, &QComboBox::currentTextChanged, this, &TfrmEspelhoNota::cboxEstadoChange);
    connect(m_svc, &QCheckBox::clicked, this, &TfrmEspelhoNota::chkSVCClick);
    connect(m_comb, &QCheckBox::clicked, this, &TfrmEspelhoNota::chkCombClick);
    // textEdited fires only for typing, never for setText, so filling the screen by code does not
    // reveal the update-client box.
    for (QLineEdit *e : {m_logradouro, m_endNumero, m_endComplem, m_cep, m_municipio, m_bairro, m_telefone})
        connect(e, &QLineEdit::textEdited, this, &TfrmEspelhoNota::CampoEnderecoChange);
    // Only the user's changes count: typed, or picked from the list.
    connect(m_comboIE->lineEdit(), &QLineEdit::textEdited, this, &TfrmEspelhoNota::CampoEnderecoChange);
    connect(m_comboIE, &QComboBox::activated, this, &TfrmEspelhoNota::CampoEnderecoChange);
}

// A size of zero or less leaves the edit's default length limit, as used for the freight value.
QLineEdit *TfrmEspelhoNota::novaEdicao(const char *nome, int tamanho)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(nome));
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    return e;
}

// Editable UF box: NoInsert keeps typed text out of the list, and the two-character limit matches
// a state code.
QComboBox *TfrmEspelhoNota::novaUF(const char *nome)
{
    auto *c = new QComboBox(this);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(ListaUFs());
    c->lineEdit()->setMaxLength(2);
    c->setMaximumWidth(70);
    return c;
}

void TfrmEspelhoNota::criaControles()
{
    // The pattern allows an empty text, so a blank field still passes the validator; the validator
    // belongs to the edit.
    const auto digitos = [this](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    };

    m_naturezaOP = novaEdicao("edtNaturezaOP", 60);
    m_cfop = new QComboBox(this);
    m_cfop->setObjectName(QStringLiteral("cboxCFOP"));
    m_cfop->addItems(ListaCFOP());
    m_cfop->setMaxVisibleItems(20);
    m_modalidade = new QLabel(this);
    m_modalidade->setObjectName(QStringLiteral("lblModalidade"));
    m_iesubst = novaEdicao("edtIESubst", 15);
    m_obs = new QPlainTextEdit(this);
    m_obs->setObjectName(QStringLiteral("MemoOBS"));
    m_obs->setTabChangesFocus(true);
    m_obs->setMaximumHeight(54);
    connect(m_obs, &QPlainTextEdit::textChanged, this, [this] {
        // The additional data hold at most 5000 characters.
        if (m_obs->toPlainText().size() > 5000) {
            // Without the blocker, setPlainText would fire textChanged again and re-enter this
            // handler; e.g. pasting 5200 characters keeps the first 5000 and leaves the cursor at
            // the end.
            const QSignalBlocker bloqueio(m_obs);
            m_obs->setPlainText(m_obs->toPlainText().left(5000));
            m_obs->moveCursor(QTextCursor::End);
        }
    });
    m_dataEmit = novaEdicao("edtDataEmit", 10);
    m_dataSaida = novaEdicao("edtDataSaida", 10);
    m_horaSaida = novaEdicao("edtHoraSaida", 8);
    m_numNFE = novaEdicao("edtNumNFE", 9);
    digitos(m_numNFE);

    m_razaoSocial = novaEdicao("edtRazaoSocial", 60);
    m_logradouro = novaEdicao("edtLogradouro", 60);
    m_endNumero = novaEdicao("edtEndNumero", 20);
    m_endComplem = novaEdicao("edtEndComplem", 60);
    m_cep = novaEdicao("edtCEP", 8);
    digitos(m_cep);
    m_estado = novaUF("cboxEstado");
    m_municipio = novaEdicao("edtMunicipio", 60);
    m_bairro = novaEdicao("edtBairro", 60);
    m_telefone = novaEdicao("edtTelefone", kTamanhoTelefoneCliente);
    m_comboIE = new QComboBox(this);
    m_comboIE->setObjectName(QStringLiteral("ComboIE"));
    m_comboIE->setEditable(true);
    // The two fixed entries are only choices: NoInsert keeps typed IEs from being added to the
    // list.
    m_comboIE->setInsertPolicy(QComboBox::NoInsert);
    m_comboIE->addItems({QStringLiteral("Isento"), QStringLiteral("Não contribuinte")});
    const QString dicaIE =
        QStringLiteral("Digite a inscrição estadual,\ncaso seja ISENTO ou NÃO CONTRIBUINTE\nclique na setinha.");
    m_comboIE->setToolTip(dicaIE);
    m_lblIE = rotulo(QStringLiteral("Inscrição estadual"), m_comboIE, this);
    m_lblIE->setObjectName(QStringLiteral("lblIE"));
    m_lblIE->setToolTip(dicaIE);
    m_cnpj = novaEdicao("edtCNPJ", 14);
    digitos(m_cnpj);
    m_im = novaEdicao("edtIM", 15);
    m_atualizarCliente = new QCheckBox(QStringLiteral("Atualizar dados do cliente"), this);
    m_atualizarCliente->setObjectName(QStringLiteral("chkAtualizarTabCli"));
    m_atualizarCliente->setToolTip(
        QStringLiteral("Atualiza o cadastro deste cliente com as\nmudanças efetuadas nesta tela "
                       "nos campos:\nLogradouro, Número, Complemento, CEP,\nMunicípio, Bairro, "
                       "Telefone e Inscrição estadual."));
    // Hidden until the user changes an address field of a registered client (CampoEnderecoChange)
    // or the values shown ask for it (MostraCampos).
    m_atualizarCliente->setVisible(false);

    m_frete = new QButtonGroup(this);
    const char *nomesFrete[4] = {"rbFreteEmitente", "rbFreteDestinatario", "rbFreteTerceiros", "rbSemFrete"};
    const QString textosFrete[4] = {QStringLiteral("Emitente"), QStringLiteral("Destinatário"),
                                    QStringLiteral("Terceiros"), QStringLiteral("Sem frete")};
    for (int i = 0; i < 4; ++i) {
        m_opcoesFrete[i] = new QRadioButton(textosFrete[i], this);
        m_opcoesFrete[i]->setObjectName(QLatin1String(nomesFrete[i]));
        // The group id equals the array index, so checkedId, rbFrete and the Frete value in the
        // record all use 0 to 3.
        m_frete->addButton(m_opcoesFrete[i], i);
    }
    m_valorFrete = novaEdicao("edtValorFrete", 0);
    m_transportadora = novaEdicao("edtTransportadora", 60);
    m_placa = novaEdicao("edtPlacaVeiculo", 10);
    m_estadoVeiculo = novaUF("cboxEstadoVeiculo");
    m_antt = novaEdicao("edtANTT", 20);
    m_endTrans = novaEdicao("edtEndTrans", 60);
    m_cnpjTrans = novaEdicao("edtCNPJTrans", 18);
    m_municipioTrans = novaEdicao("edtMunicipioTrans", 60);
    m_estadoTrans = novaUF("cboxEstadoTrans");
    m_ieTrans = novaEdicao("edtIETrans", 14);

    m_volumes = new QSpinBox(this);
    m_volumes->setObjectName(QStringLiteral("QuantVolumes"));
    m_volumes->setRange(0, 9999);
    m_especie = novaEdicao("edtEspecie", 60);
    m_marca = novaEdicao("edtMarca", 60);
    m_numeroVolume = novaEdicao("edtnumerovolume", 60);
    m_pesoBruto = novaEdicao("edtPesoBruto", 16);
    m_pesoLiq = novaEdicao("edtPesoLiq", 16);

    m_svc = new QCheckBox(QStringLiteral("Emitir em ambiente de contingência (SVC)"), this);
    m_svc->setObjectName(QStringLiteral("chkSVC"));
    // Hidden at start; only its checked state is set, by Exibe and MostraCampos.
    m_svc->setVisible(false);
    m_comb = new QCheckBox(QStringLiteral("NFe com combustíveis"), this);
    m_comb->setObjectName(QStringLiteral("chkComb"));

    m_continuar = new QPushButton(QStringLiteral("&Continuar"), this);
    m_continuar->setObjectName(QStringLiteral("btContinuar"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    for (QPushButton *b : {m_continuar, m_cancelar})
        b->setAutoDefault(false);
}

void TfrmEspelhoNota::montaTela()
{
    auto *nota = new QGroupBox(QStringLiteral("Dados da NF-e"), this);
    auto *gn = new QGridLayout(nota);
    gn->addWidget(rotulo(QStringLiteral("Natureza da operação"), m_naturezaOP, nota), 0, 0);
    gn->addWidget(m_naturezaOP, 1, 0, 1, 3);
    gn->addWidget(rotulo(QStringLiteral("CFOP"), m_cfop, nota), 0, 3);
    gn->addWidget(m_cfop, 1, 3);
    gn->addWidget(m_modalidade, 1, 4, 1, 2);
    gn->addWidget(rotulo(QStringLiteral("Data de emissão"), m_dataEmit, nota), 2, 0);
    gn->addWidget(m_dataEmit, 3, 0);
    gn->addWidget(rotulo(QStringLiteral("Data da saída"), m_dataSaida, nota), 2, 1);
    gn->addWidget(m_dataSaida, 3, 1);
    gn->addWidget(rotulo(QStringLiteral("Hora da saída"), m_horaSaida, nota), 2, 2);
    gn->addWidget(m_horaSaida, 3, 2);
    gn->addWidget(rotulo(QStringLiteral("Número da NF-e"), m_numNFE, nota), 2, 3);
    gn->addWidget(m_numNFE, 3, 3);
    gn->addWidget(rotulo(QStringLiteral("IE do substituto tributário"), m_iesubst, nota), 2, 4);
    gn->addWidget(m_iesubst, 3, 4, 1, 2);
    gn->addWidget(rotulo(QStringLiteral("Dados adicionais"), m_obs, nota), 4, 0);
    gn->addWidget(m_obs, 5, 0, 1, 6);

    auto *dest = new QGroupBox(QStringLiteral("Destinatário"), this);
    auto *gd = new QGridLayout(dest);
    gd->addWidget(rotulo(QStringLiteral("Razão social / Nome"), m_razaoSocial, dest), 0, 0);
    gd->addWidget(m_razaoSocial, 1, 0, 1, 4);
    gd->addWidget(rotulo(QStringLiteral("CNPJ / CPF"), m_cnpj, dest), 0, 4);
    gd->addWidget(m_cnpj, 1, 4, 1, 2);
    gd->addWidget(rotulo(QStringLiteral("Logradouro"), m_logradouro, dest), 2, 0);
    gd->addWidget(m_logradouro, 3, 0, 1, 3);
    gd->addWidget(rotulo(QStringLiteral("Número"), m_endNumero, dest), 2, 3);
    gd->addWidget(m_endNumero, 3, 3);
    gd->addWidget(rotulo(QStringLiteral("Complemento"), m_endComplem, dest), 2, 4);
    gd->addWidget(m_endComplem, 3, 4, 1, 2);
    gd->addWidget(rotulo(QStringLiteral("Bairro"), m_bairro, dest), 4, 0);
    gd->addWidget(m_bairro, 5, 0, 1, 2);
    gd->addWidget(rotulo(QStringLiteral("Município"), m_municipio, dest), 4, 2);
    gd->addWidget(m_municipio, 5, 2, 1, 2);
    gd->addWidget(rotulo(QStringLiteral("UF"), m_estado, dest), 4, 4);
    gd->addWidget(m_estado, 5, 4);
    gd->addWidget(rotulo(QStringLiteral("CEP"), m_cep, dest), 4, 5);
    gd->addWidget(m_cep, 5, 5);
    gd->addWidget(rotulo(QStringLiteral("Telefone"), m_telefone, dest), 6, 0);
    gd->addWidget(m_telefone, 7, 0);
    gd->addWidget(m_lblIE, 6, 1);
    gd->addWidget(m_comboIE, 7, 1, 1, 2);
    gd->addWidget(rotulo(QStringLiteral("Inscrição municipal"), m_im, dest), 6, 3);
    gd->addWidget(m_im, 7, 3);
    gd->addWidget(m_atualizarCliente, 7, 4, 1, 2);
    // Equal stretch on the six columns keeps the recipient fields' spans in proportion when the
    // dialog is resized.
    for (int coluna = 0; coluna < 6; ++coluna)
        gd->setColumnStretch(coluna, 1);

    auto *frete = new QGroupBox(QStringLiteral("Frete"), this);
    auto *gf = new QGridLayout(frete);
    auto *porConta = new QGroupBox(QStringLiteral(" Por conta do "), frete);
    porConta->setObjectName(QStringLiteral("rgFrete"));
    auto *lp = new QVBoxLayout(porConta);
    for (QRadioButton *r : m_opcoesFrete)
        lp->addWidget(r);
    // The freight choice spans four rows; the stretch on row 3 keeps the value field at the top.
    gf->addWidget(porConta, 0, 0, 4, 1);
    gf->addWidget(rotulo(QStringLiteral("Valor do frete"), m_valorFrete, frete), 0, 1);
    gf->addWidget(m_valorFrete, 1, 1);
    gf->setRowStretch(3, 1);

    auto *trans = new QGroupBox(QStringLiteral("Transportadora"), this);
    auto *gt = new QGridLayout(trans);
    gt->addWidget(rotulo(QStringLiteral("Nome / Razão social"), m_transportadora, trans), 0, 0);
    gt->addWidget(m_transportadora, 1, 0, 1, 3);
    gt->addWidget(rotulo(QStringLiteral("CNPJ / CPF"), m_cnpjTrans, trans), 0, 3);
    gt->addWidget(m_cnpjTrans, 1, 3);
    gt->addWidget(rotulo(QStringLiteral("Inscrição estadual"), m_ieTrans, trans), 0, 4);
    gt->addWidget(m_ieTrans, 1, 4);
    gt->addWidget(rotulo(QStringLiteral("Endereço"), m_endTrans, trans), 2, 0);
    gt->addWidget(m_endTrans, 3, 0, 1, 2);
    gt->addWidget(rotulo(QStringLiteral("Município"), m_municipioTrans, trans), 2, 2);
    gt->addWidget(m_municipioTrans, 3, 2, 1, 2);
    gt->addWidget(rotulo(QStringLiteral("UF"), m_estadoTrans, trans), 2, 4);
    gt->addWidget(m_estadoTrans, 3, 4);
    gt->addWidget(rotulo(QStringLiteral("Placa do veículo"), m_placa, trans), 4, 0);
    gt->addWidget(m_placa, 5, 0);
    gt->addWidget(rotulo(QStringLiteral("UF do veículo"), m_estadoVeiculo, trans), 4, 1);
    gt->addWidget(m_estadoVeiculo, 5, 1);
    gt->addWidget(rotulo(QStringLiteral("Código ANTT"), m_antt, trans), 4, 2);
    gt->addWidget(m_antt, 5, 2, 1, 2);

    auto *vol = new QGroupBox(QStringLiteral("Volumes"), this);
    auto *gv = new QGridLayout(vol);
    gv->addWidget(rotulo(QStringLiteral("Quantidade"), m_volumes, vol), 0, 0);
    gv->addWidget(m_volumes, 1, 0);
    gv->addWidget(rotulo(QStringLiteral("Espécie"), m_especie, vol), 0, 1);
    gv->addWidget(m_especie, 1, 1);
    gv->addWidget(rotulo(QStringLiteral("Marca"), m_marca, vol), 0, 2);
    gv->addWidget(m_marca, 1, 2);
    gv->addWidget(rotulo(QStringLiteral("Numeração"), m_numeroVolume, vol), 0, 3);
    gv->addWidget(m_numeroVolume, 1, 3);
    gv->addWidget(rotulo(QStringLiteral("Peso bruto"), m_pesoBruto, vol), 0, 4);
    gv->addWidget(m_pesoBruto, 1, 4);
    gv->addWidget(rotulo(QStringLiteral("Peso líquido"), m_pesoLiq, vol), 0, 5);
    gv->addWidget(m_pesoLiq, 1, 5);

    auto *meio = new QHBoxLayout;
    meio->addWidget(frete);
    meio->addWidget(trans, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_comb);
    botoes->addWidget(m_svc);
    botoes->addStretch(1);
    botoes->addWidget(m_continuar);
    botoes->addWidget(m_cancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nota);
    layout->addWidget(dest);
    layout->addLayout(meio);
    layout->addWidget(vol);
    layout->addLayout(botoes);
    resize(920, 700);
}

void TfrmEspelhoNota::DefineAberturaEtapa2(AberturaEtapa2 abertura)
{
    // Replaces the opener for every later Continuar, in this dialog and any other.
    aberturaAtual() = std::move(abertura);
}

int TfrmEspelhoNota::Execute(int controleEst3a, QWidget *parent)
{
    TfrmEspelhoNota tela(parent);
    // When the order cannot be read the dialog is never shown and Rejected is returned; otherwise
    // the result is whatever done or reject ends exec with.
    if (!tela.Exibe(controleEst3a))
        return QDialog::Rejected;
    return tela.exec();
}

bool TfrmEspelhoNota::Exibe(int controleEst3a)
{
    const bool contingencia = EmissaoAtual.DadosEtapa1.Contingencia;
    // Raised for the whole fill so the UF and address handlers ignore the values being set; only a
    // successful read is normalised and shown.
    m_preenchendo = true;
    HabilitaControles(0, this);
    m_svc->setChecked(contingencia);
    TCamposEspelhoNota campos;
    // Set before the read so the record starts with the contingency state of step 1's data.
    campos.Contingencia = contingencia;
    const bool lido = ExibeEtapa1(controleEst3a, campos);
    if (lido) {
        NormalizaCamposEtapa1(campos);
        MostraCampos(campos);
    }
    m_preenchendo = false;
    return lido;
}

// Any index outside 0 to 3, such as the -1 of no choice, gives null so callers leave the buttons
// as they are.
QRadioButton *TfrmEspelhoNota::rbFrete(int escolha) const
{
    return escolha >= 0 && escolha < 4 ? m_opcoesFrete[escolha] : nullptr;
}

TCamposEspelhoNota TfrmEspelhoNota::LeCampos() const
{
    TCamposEspelhoNota c;
    c.NaturezaOP = m_naturezaOP->text();
    c.IndiceCFOP = m_cfop->currentIndex();
    c.IESubst = m_iesubst->text();
    c.MemoOBS = m_obs->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty line; clearing makes an empty memo an empty list,
    // while "a\nb" gives two lines.
    if (m_obs->toPlainText().isEmpty())
        c.MemoOBS.clear();
    c.DataEmissao = m_dataEmit->text();
    c.DataSaida = m_dataSaida->text();
    c.HoraSaida = m_horaSaida->text();
    c.NumeroNF = m_numNFE->text();
    c.TipoMovimento = m_modalidade->text();
    c.RazaoSocial = m_razaoSocial->text();
    c.Logradouro = m_logradouro->text();
    c.EndNumero = m_endNumero->text();
    c.EndComplemento = m_endComplem->text();
    c.CEP = m_cep->text();
    c.UF = m_estado->currentText();
    c.Municipio = m_municipio->text();
    c.Bairro = m_bairro->text();
    c.Telefone = m_telefone->text();
    c.IE = m_comboIE->currentText();
    c.CNPJ = m_cnpj->text();
    c.IM = m_im->text();
    // isHidden reflects the box's own setVisible even when the dialog itself is not on screen,
    // where isVisible would be false.
    c.AtualizarClienteVisivel = !m_atualizarCliente->isHidden();
    c.AtualizarCliente = m_atualizarCliente->isChecked();
    // No button checked (checkedId -1) is stored as freteNenhum.
    c.Frete = m_frete->checkedId() >= 0 ? m_frete->checkedId() : freteNenhum;
    c.ValorFrete = m_valorFrete->text();
    c.Transportadora = m_transportadora->text();
    c.PlacaVeiculo = m_placa->text();
    c.UFVeiculo = m_estadoVeiculo->currentText();
    c.ANTT = m_antt->text();
    c.EndTransportadora = m_endTrans->text();
    c.CNPJTransportadora = m_cnpjTrans->text();
    c.MunicipioTransportadora = m_municipioTrans->text();
    c.UFTransportadora = m_estadoTrans->currentText();
    c.IETransportadora = m_ieTrans->text();
    c.QuantVolumes = m_volumes->value();
    c.Especie = m_especie->text();
    c.Marca = m_marca->text();
    c.NumeroVolume = m_numeroVolume->text();
    c.PesoBruto = m_pesoBruto->text();
    c.PesoLiq = m_pesoLiq->text();
    c.Contingencia = m_svc->isChecked();
    c.Combustivel = m_comb->isChecked();
    return c;
}

void TfrmEspelhoNota::MostraCampos(const TCamposEspelhoNota &c)
{
    // The previous flag is restored rather than cleared, so a call from Exibe leaves it raised
    // until Exibe ends.
    const bool antes = m_preenchendo;
    m_preenchendo = true;
    m_naturezaOP->setText(c.NaturezaOP);
    m_iesubst->setText(c.IESubst);
    // Inverse of the split in LeCampos: the list is shown one entry per line.
    m_obs->setPlainText(c.MemoOBS.join(QLatin1Char('\n')));
    m_dataEmit->setText(c.DataEmissao);
    m_dataSaida->setText(c.DataSaida);
    m_horaSaida->setText(c.HoraSaida);
    m_numNFE->setText(c.NumeroNF);
    m_razaoSocial->setText(c.RazaoSocial);
    m_logradouro->setText(c.Logradouro);
    m_endNumero->setText(c.EndNumero);
    m_endComplem->setText(c.EndComplemento);
    m_cep->setText(c.CEP);
    m_estado->setEditText(c.UF);
    // The UF box's change chose the CFOP by destination; the values' choice is the one shown.
    m_cfop->setCurrentIndex(c.IndiceCFOP);
    m_modalidade->setText(c.TipoMovimento);
    m_municipio->setText(c.Municipio);
    m_bairro->setText(c.Bairro);
    m_telefone->setText(c.Telefone);
    m_comboIE->setEditText(c.IE);
    m_cnpj->setText(c.CNPJ);
    m_im->setText(c.IM);
    m_atualizarCliente->setVisible(c.AtualizarClienteVisivel);
    m_atualizarCliente->setChecked(c.AtualizarCliente);
    // Checking a radio button in the exclusive group unchecks the others; an index outside the
    // range keeps the current choice.
    if (QRadioButton *r = rbFrete(c.Frete))
        r->setChecked(true);
    m_valorFrete->setText(c.ValorFrete);
    m_transportadora->setText(c.Transportadora);
    m_placa->setText(c.PlacaVeiculo);
    m_estadoVeiculo->setEditText(c.UFVeiculo);
    m_antt->setText(c.ANTT);
    m_endTrans->setText(c.EndTransportadora);
    m_cnpjTrans->setText(c.CNPJTransportadora);
    m_municipioTrans->setText(c.MunicipioTransportadora);
    m_estadoTrans->setEditText(c.UFTransportadora);
    m_ieTrans->setText(c.IETransportadora);
    m_volumes->setValue(c.QuantVolumes);
    m_especie->setText(c.Especie);
    m_marca->setText(c.Marca);
    m_numeroVolume->setText(c.NumeroVolume);
    m_pesoBruto->setText(c.PesoBruto);
    m_pesoLiq->setText(c.PesoLiq);
    m_svc->setChecked(c.Contingencia);
    m_comb->setChecked(c.Combustivel);
    m_preenchendo = antes;
}

void TfrmEspelhoNota::focaCampo(const QString &nome)
{
    if (nome.isEmpty())
        return;
    // The name comes from the check, e.g. "edtCEP"; an unknown name does nothing, and a line edit
    // gets its text selected so typing replaces it.
    if (auto *w = findChild<QWidget *>(nome)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

void TfrmEspelhoNota::btContinuarClick()
{
    // Held in an optional so the wait cursor can end with reset before the confirmation dialogs;
    // on the earlier returns it ends when the method leaves.
    std::optional<TCursorTemporario> cursor(std::in_place, Qt::WaitCursor);
    HabilitaControles(2, this);
    // Blanks around the edits' and the "Combo" boxes' texts are not part of the data.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QLatin1String("edt")))
            e->setText(e->text().trimmed());
    // Only editable boxes named "Combo" are trimmed, which leaves the cbox UF boxes untouched;
    // setText and setEditText do not fire textEdited.
    for (QComboBox *c : findChildren<QComboBox *>())
        if (c->objectName().startsWith(QLatin1String("Combo")) && c->isEditable())
            c->setEditText(c->currentText().trimmed());

    TCamposEspelhoNota campos = LeCampos();
    QString foco;
    const bool valido = VerificaCamposEtapa1(campos, &foco);
    // The check's values for the IE and the freight choice go back on screen whether or not it
    // passed.
    m_comboIE->setEditText(campos.IE);
    if (QRadioButton *r = rbFrete(campos.Frete))
        r->setChecked(true);
    // Each path that stays on this screen calls HabilitaControles with 1 before returning.
    if (!valido) {
        HabilitaControles(1, this);
        focaCampo(foco);
        return;
    }

    cursor.reset();
    bool confirmado = true;
    // Only the homologation environment asks: the quick confirmation when one is installed,
    // otherwise the term dialog, which must be accepted.
    if (Configuracoes.AmbienteEmissao == taHomologacao) {
        confirmado = ConfirmacaoHomologacaoInstalada() ? ConfirmaAmbienteHomologacao()
                                                       : TfrmTermoHomologacao(this).exec() == QDialog::Accepted;
    }
    if (!confirmado) {
        HabilitaControles(1, this);
        return;
    }

    // The note is filled before the exit-time check; a failure in filling shows its message and
    // keeps the screen open.
    try {
        PreencheNfe(campos);
    } catch (const Excecao &e) {
        ExibeMensagem(1, QString(), e.mensagem());
        HabilitaControles(1, this);
        return;
    }
    QString horaAtual;
    // When the exit date and time do not pass, the hour field receives the time returned by the
    // check and the user stays on step 1.
    if (!VerificaDataHoraSaida(&horaAtual)) {
        m_horaSaida->setText(horaAtual);
        HabilitaControles(1, this);
        return;
    }

    // A set hook replaces TfrmProdutosNota::Execute; step 1 stays open beneath step 2 while it
    // runs.
    const int resultado = aberturaAtual() ? aberturaAtual()(this) : TfrmProdutosNota::Execute(this);
    if (resultado == etapa2Voltar) {
        HabilitaControles(1, this);
        return;
    }
    // Any other answer ends this dialog's exec with that value, which Execute returns.
    done(resultado);
}

void TfrmEspelhoNota::btCancelarClick()
{
    reject();
}

void TfrmEspelhoNota::cboxEstadoChange()
{
    // Ignores the changes made while the screen is filled; currentTextChanged also fires per typed
    // character, so "S" and then "SP" each recompute.
    if (m_preenchendo)
        return;
    // A fresh record carrying only the UF; AtualizaTipoMovimento supplies the CFOP index and
    // movement type that are shown.
    TCamposEspelhoNota campos;
    campos.UF = m_estado->currentText();
    AtualizaTipoMovimento(campos);
    m_cfop->setCurrentIndex(campos.IndiceCFOP);
    m_modalidade->setText(campos.TipoMovimento);
}

void TfrmEspelhoNota::recalculaNumero()
{
    // Next number after the last one for the emission environment and the SVC state, e.g. last
    // 1234 gives 1235; it overwrites any number the user typed.
    m_numNFE->setText(QString::number(TNFE::UltimoNumeroNota(Configuracoes.AmbienteEmissao, m_svc->isChecked()) + 1));
}

void TfrmEspelhoNota::chkSVCClick()
{
    recalculaNumero();
}

void TfrmEspelhoNota::chkCombClick()
{
    // Also recomputes the number, though the query's arguments do not depend on this box.
    recalculaNumero();
}

void TfrmEspelhoNota::CampoEnderecoChange()
{
    // Only a registered recipient (positive LkCli) gets the option; once shown, the box stays
    // visible.
    if (m_preenchendo || EmissaoAtual.DadosDestinatario.LkCli <= 0)
        return;
    m_atualizarCliente->setVisible(true);
}
