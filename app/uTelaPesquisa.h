#pragma once
// The layout and the common handling of the search screens (the order search of the issue, the note
// search of the operations): a "search by" list, one input per mode with its prompt, "&Hoje" beside
// the date, "&Pesquisar", the result grid, a choice button and a close button. What each screen
// searches, shows and returns stays in its own class.

#include <QDate>
#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Names, texts and size of one search screen.
struct TDescricaoTelaPesquisa {
    QString nome;              // object name of the dialog
    QString titulo;            // window title
    QString rotuloModos;       // label before the mode list
    QStringList modos;         // items of cbPesquisarPor, in mode order
    QStringList nomesEntradas; // object names of the inputs, one per mode
    int modoData = 1;          // the mode whose input is a date ("&Hoje" shown beside it)
    QString nomeGrade;         // object name of the grid
    QString textoSelecionar;   // text of btSelecionar
    QString textoFechar;       // text and object name of the button that closes without a choice
    QString nomeFechar;
    QSize tamanho;
    // Today's date for "&Hoje": the date the searched records are written with (the emitter's).
    std::function<QDate()> hoje;
};

class TTelaPesquisa : public QDialog
{
    Q_OBJECT
public:
    QComboBox *cbPesquisarPor() const { return m_modo; }
    QLabel *lbPrompt() const { return m_prompt; }
    QPushButton *btHoje() const { return m_hoje; }
    QPushButton *btPesquisar() const { return m_pesquisar; }
    QPushButton *btSelecionar() const { return m_selecionar; }
    QTableView *Grade() const { return m_grade; }
    // Key of the chosen row (-1 before a choice).
    int Escolhido() const { return m_escolhido; }

    // Shows the input of the mode (the others cleared and hidden), its prompt, "&Hoje" for the date,
    // and stores the mode.
    void cbPesquisarPorChange(int modo);
    // The date input gets today's date and the search runs.
    void btHojeClick();
    virtual void btPesquisarClick() = 0;
    virtual void btSelecionarClick() = 0;

protected:
    TTelaPesquisa(const TDescricaoTelaPesquisa &descricao, QWidget *parent);

    // The prompt of a mode, and where the chosen mode is stored.
    virtual QString Prompt(int modo) const = 0;
    virtual void GravaModo(int modo) = 0;

    QLineEdit *EntradaModo(int modo) const { return m_entradas[static_cast<size_t>(modo)]; }
    QPushButton *btFechar() const { return m_fechar; }
    // The mode of the list, within range.
    int ModoAtual() const;
    void DefineEscolhido(int chave) { m_escolhido = chave; }

    // A date input that holds only its separators and blanks.
    static bool DataVazia(const QString &texto);

private:
    QComboBox *m_modo;
    std::vector<QLineEdit *> m_entradas;
    QLabel *m_prompt;
    QPushButton *m_hoje;
    QPushButton *m_pesquisar;
    QTableView *m_grade;
    QPushButton *m_selecionar;
    QPushButton *m_fechar;
    int m_modoData;
    std::function<QDate()> m_dataDeHoje;
    int m_escolhido = -1;
};
