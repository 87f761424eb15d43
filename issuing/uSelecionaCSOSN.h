#pragma once
// The CSOSN choice of step 2 ("Repetir CSOSN"): the ten Simples Nacional codes with their meaning.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TfrmSelecionaCSOSN : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelecionaCSOSN(QWidget *parent = nullptr);

    // Shows the dialog modally: the chosen CSOSN (101 ... 900), or -1 when none was chosen.
    static int Execute(QWidget *parent = nullptr);

    // The ten lines, "101 - Tributada pelo Simples Nacional com permissão de crédito" ... "900 - Outros".
    static const QStringList &Linhas();

    QListWidget *Lista() const { return m_lista; }
    QPushButton *btSelecionar() const { return m_selecionar; }
    QPushButton *btCancelar() const { return m_cancelar; }
    // The code chosen by "Selecionar"; -1 otherwise.
    int CSOSN() const { return m_csosn; }

    void btSelecionarClick();

private:
    QListWidget *m_lista;
    QPushButton *m_selecionar;
    QPushButton *m_cancelar;
    int m_csosn = -1;
};
