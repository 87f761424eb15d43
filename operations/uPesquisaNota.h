#pragma once
// The note search (TfrmPesquisaNota, "Pesquisa de NF-e emitida"): finds one authorised note by order,
// date, client code, client name, number or access key and returns its TabNotaEM key. The checks and
// the query live in uPesquisaNotaDados.

#include "app/uTelaPesquisa.h"
#include "operations/uPesquisaNotaDados.h"

#include <QList>
#include <QSqlRecord>

class QStandardItemModel;

class TfrmPesquisaNota : public TTelaPesquisa
{
    Q_OBJECT
public:
    explicit TfrmPesquisaNota(QWidget *parent = nullptr);

    // Shows the search modally: the chosen note's key, or -1.
    static int Execute();

    QLineEdit *Entrada(TModoPesquisaNota modo) const { return EntradaModo(int(modo)); }
    QPushButton *btVoltar() const { return btFechar(); }
    const QList<QSqlRecord> &Notas() const { return m_notas; }

    void btPesquisarClick() override;
    void btSelecionarClick() override;

protected:
    QString Prompt(int modo) const override;
    void GravaModo(int modo) override;
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QStandardItemModel *m_modelo;
    QList<QSqlRecord> m_notas;
};
