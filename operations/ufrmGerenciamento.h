#pragma once
// The management screen (TfrmGerenciamento, "Gerenciamento"): number voiding, the notes browser
// ("Operações efetuadas"), the batch e-mail of XML files, the service status and the consultation of
// one NF-e with the repair of the local records. The work lives in uGerenciamentoDados.

#include <QDialog>
#include <QList>
#include <QSqlRecord>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmGerenciamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGerenciamento(QWidget *parent = nullptr);

    // Set before showing: the batch e-mail starts as soon as the screen is shown (the XML menu).
    void PedeEnvioXML() { m_pedidoEnvioXML = true; }

    QPushButton *btInutilizar() const { return m_inutilizar; }
    QPushButton *btOperacoes() const { return m_operacoes; }
    QPushButton *btEnviarXML() const { return m_enviarXML; }
    QPushButton *btStatus() const { return m_status; }
    QPushButton *btConsultar() const { return m_consultar; }
    QPushButton *btVoltar() const { return m_voltar; }
    QLabel *lbProgresso() const { return m_rotulo; }
    QProgressBar *pbProgresso() const { return m_barra; }

    void btInutilizarClick();
    void btOperacoesClick();
    void btEnviarXMLClick();
    void btStatusClick();
    void btConsultarClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    QPushButton *m_inutilizar;
    QPushButton *m_operacoes;
    QPushButton *m_enviarXML;
    QPushButton *m_status;
    QPushButton *m_consultar;
    QPushButton *m_voltar;
    QLabel *m_rotulo;
    QProgressBar *m_barra;
    bool m_pedidoEnvioXML = false;
};

// Opens the management screen modally; with enviarXML the batch e-mail starts at once.
void AbreGerenciamento(bool enviarXML = false);
