#pragma once
// A demo machine with the program started in this process (tests/e2e's EmissaoE2E: the test PKI's
// emitter, the SEFAZ simulator), scripted input boxes, and the sale's settings reset around each test.

#include "tests/e2e/AmbienteE2E.h"

#include "app/uLogin.h"
#include "app/uTipos.h"
#include "issuing/uPergunta.h"
#include "pos/uVendaDados.h"

#include <deque>
#include <optional>

namespace vendatest
{

// Answers input boxes from a queue (an empty optional is Cancel); records the questions.
class Perguntas
{
public:
    Perguntas()
    {
        DefinePerguntaTexto([this](const QString &titulo, const QString &pergunta, QString &valor) {
            feitas << titulo + QStringLiteral(" | ") + pergunta;
            if (respostas.empty())
                return false;
            const std::optional<QString> r = respostas.front();
            respostas.pop_front();
            if (!r)
                return false;
            valor = *r;
            return true;
        });
    }
    ~Perguntas() { DefinePerguntaTexto({}); }
    std::deque<std::optional<QString>> respostas;
    QStringList feitas;
};

class AmbienteVenda : public e2e::EmissaoE2E
{
protected:
    void SetUp() override
    {
        e2e::EmissaoE2E::SetUp();
        if (HasFatalFailure())
            return;
        inicio->respondedor().limpa();
        perguntas = std::make_unique<Perguntas>();
    }
    void TearDown() override
    {
        perguntas.reset();
        e2e::EmissaoE2E::TearDown();
    }

    // A sale with the demo's settings and an operator of the given rights.
    void inicia(pos::TVendaDados &v, pos::TConfigPV config = {}, int nivel = 1, bool alteraPreco = false,
                double descMax = 0)
    {
        pos::TOperadorVenda o;
        o.Nivel = nivel;
        o.PVAltPreco = alteraPreco;
        o.DescMax = descMax;
        v.Inicializar(config, o);
        v.NovaLinha();
    }

    double estoque(int produto) const
    {
        return maquina->valor(QStringLiteral("SELECT Quantidade FROM TabEst1 WHERE Controle=%1").arg(produto))
            .toDouble();
    }
    int contagem(const QString &sql) const { return maquina->valor(sql).toInt(); }

    std::unique_ptr<Perguntas> perguntas;
};

} // namespace vendatest
