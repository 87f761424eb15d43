#pragma once
// A list of options (TfrmSelOpcao, "Selecione"): the caller fills caption, width and items and reads
// the chosen index (-1 when none).

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace pos
{

class TfrmSelOpcao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelOpcao(QWidget *parent = nullptr);

    void DefineItens(const QStringList &itens);
    int Opcao() const;
    void DefineOpcao(int i);
    QPushButton *btOK() const { return m_ok; }
    // 1: Esc first selects item 2.
    int tag = 0;

    // Shows it modally; the chosen index or -1.
    static int Executa(const QString &titulo, int largura, const QStringList &itens, QWidget *pai = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QGroupBox *m_grupo;
    QVBoxLayout *m_itensLayout;
    QButtonGroup *m_opcao;
    QPushButton *m_ok;
};

} // namespace pos
