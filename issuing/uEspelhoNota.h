#pragma once
// Step 1 of an issue, "Emissão de NFe - Confirmação de dados - Etapa 1 de 2": the note's header read
// from the order (nature, CFOP, dates, number, recipient, freight, carrier, volumes), corrected by the
// user. "&Continuar" checks it (VerificaCamposEtapa1), asks for the test-environment notice in
// homologation, copies it into the step records (PreencheNfe) and opens step 2 modally.
//
// The screen binds its controls to TCamposEspelhoNota; the reading and the checks are the plain
// routines of uEspelhoNotaDados.h and uEtapasEmissao.h. Result of exec(): a TResultadoEtapa2 code of
// the step 2 that closed it (etapa2Concluida or etapa2Encerrar), or QDialog::Rejected when cancelled or
// when the order could not be read. In external-call mode the caller ends the program when this returns.

#include "issuing/uEspelhoNotaDados.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmEspelhoNota : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEspelhoNota(QWidget *parent = nullptr);

    // Shows step 1 for the order modally (Sessao.ControleEst3a for the order search). See the result
    // codes above.
    static int Execute(int controleEst3a, QWidget *parent = nullptr);

    // How step 2 is opened from "&Continuar" (default: TfrmProdutosNota::Execute): the step-2 result
    // code (TResultadoEtapa2). An empty function restores the default.
    using AberturaEtapa2 = std::function<int(QWidget *pai)>;
    static void DefineAberturaEtapa2(AberturaEtapa2 abertura);

    // Showing the screen: resets the step records, clears the controls (the contingency box keeps the
    // service check's state) and fills them from the order. False when the order could not be read
    // (the error was shown; the screen is not to be shown).
    bool Exibe(int controleEst3a);

    // The values of the controls, and the controls set from values.
    TCamposEspelhoNota LeCampos() const;
    void MostraCampos(const TCamposEspelhoNota &campos);

    // Handlers.
    void btContinuarClick();
    void btCancelarClick();
    void cboxEstadoChange();
    void chkSVCClick();
    void chkCombClick();
    void CampoEnderecoChange();

    // Controls, by their names.
    QLineEdit *edtNaturezaOP() const { return m_naturezaOP; }
    QComboBox *cboxCFOP() const { return m_cfop; }
    QLabel *lblModalidade() const { return m_modalidade; }
    QLineEdit *edtNumNFE() const { return m_numNFE; }
    QLineEdit *edtDataEmit() const { return m_dataEmit; }
    QLineEdit *edtDataSaida() const { return m_dataSaida; }
    QLineEdit *edtHoraSaida() const { return m_horaSaida; }
    QComboBox *cboxEstado() const { return m_estado; }
    QComboBox *ComboIE() const { return m_comboIE; }
    QLineEdit *edtValorFrete() const { return m_valorFrete; }
    QRadioButton *rbFrete(int escolha) const;
    QCheckBox *chkAtualizarTabCli() const { return m_atualizarCliente; }
    QCheckBox *chkSVC() const { return m_svc; }
    QCheckBox *chkComb() const { return m_comb; }
    QPushButton *btContinuar() const { return m_continuar; }
    QPushButton *btCancelar() const { return m_cancelar; }

private:
    QLineEdit *novaEdicao(const char *nome, int tamanho);
    QComboBox *novaUF(const char *nome);
    void criaControles();
    void montaTela();
    void focaCampo(const QString &nome);
    void recalculaNumero();

    QLineEdit *m_naturezaOP, *m_iesubst, *m_dataEmit, *m_dataSaida, *m_horaSaida, *m_numNFE;
    QComboBox *m_cfop;
    QLabel *m_modalidade;
    QPlainTextEdit *m_obs;
    QLineEdit *m_razaoSocial, *m_logradouro, *m_endNumero, *m_endComplem, *m_cep, *m_municipio, *m_bairro, *m_telefone,
        *m_cnpj, *m_im;
    QComboBox *m_estado, *m_comboIE;
    QLabel *m_lblIE;
    QCheckBox *m_atualizarCliente;
    QButtonGroup *m_frete;
    QRadioButton *m_opcoesFrete[4];
    QLineEdit *m_valorFrete, *m_transportadora, *m_placa, *m_antt, *m_endTrans, *m_cnpjTrans, *m_municipioTrans,
        *m_ieTrans;
    QComboBox *m_estadoVeiculo, *m_estadoTrans;
    QSpinBox *m_volumes;
    QLineEdit *m_especie, *m_marca, *m_numeroVolume, *m_pesoBruto, *m_pesoLiq;
    QCheckBox *m_svc, *m_comb;
    QPushButton *m_continuar, *m_cancelar;

    bool m_preenchendo = false;
};
