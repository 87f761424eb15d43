#pragma once
// The note search (TfrmPesquisaNota, "Pesquisa de NF-e emitida"): finds one authorised note by order,
// date, client code, client name, number or access key and returns its TabNotaEM key. The checks and
// the query live in uPesquisaNotaDados.

#include "operations/uPesquisaNotaDados.h"

#include <QDialog>
#include <QList>
#include <QSqlRecord>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmPesquisaNota : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPesquisaNota(QWidget *parent = nullptr);

    // Shows the search modally: the chosen note's key, or -1.
    static int Execute();

    QComboBox *cbPesquisarPor() const { return m_modo; }
    QLineEdit *Entrada(TModoPesquisaNota modo) const { return m_entradas[int(modo)]; }
    QLabel *lbPrompt() const { return m_prompt; }
    QPushButton *btHoje() const { return m_hoje; }
    QPushButton *btPesquisar() const { return m_pesquisar; }
    QPushButton *btSelecionar() const { return m_selecionar; }
    QPushButton *btVoltar() const { return m_voltar; }
    QTableView *Grade() const { return m_grade; }
    const QList<QSqlRecord> &Notas() const { return m_notas; }
    // The chosen key (-1 before a choice).
    int Escolhido() const { return m_escolhido; }

    void cbPesquisarPorChange(int modo);
    void btPesquisarClick();
    void btHojeClick();
    void btSelecionarClick();

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    TModoPesquisaNota modoAtual() const;

    QComboBox *m_modo;
    QLineEdit *m_entradas[kModosPesquisaNota];
    QLabel *m_prompt;
    QPushButton *m_hoje;
    QPushButton *m_pesquisar;
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
    QPushButton *m_selecionar;
    QPushButton *m_voltar;
    QList<QSqlRecord> m_notas;
    int m_escolhido = -1;
};
