#pragma once
// The choice dialog (TfrmSelecao, "Selecione a opção desejada"): a radio list with "&Continuar"
// (default) and "&Voltar" (Esc). The callers go through EscolheOpcao, which tests and unattended runs
// answer without a window.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGroupBox;

class TfrmSelecao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelecao(QWidget *parent = nullptr);

    // Caption (empty: "Selecione a opção desejada"), group title and items; no item chosen.
    void Prepara(const QString &titulo, const QString &grupo, const QStringList &itens);
    // Whether "&Continuar" closed the dialog, and the chosen item (-1 for none).
    bool Continuar() const { return m_continuar; }
    int ItemEscolhido() const;

    void btContinuarClick();
    void btVoltarClick();

private:
    QGroupBox *m_grupo;
    QButtonGroup *m_opcoes;
    bool m_continuar = false;
};

// (caption, group title, items) -> the chosen index, or -1 when the user went back.
using EscolhaOpcao = std::function<int(const QString &titulo, const QString &grupo, const QStringList &itens)>;
int EscolheOpcao(const QString &titulo, const QString &grupo, const QStringList &itens);
