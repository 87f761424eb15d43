// The workflow queries on a small host database, on both engines.
#include "BancoTeste.h"

#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Mensagens.h"

using namespace bancoteste;

namespace
{

// Two customers, three products (one fuel), three sales (10 open with items, payments and
// instalments; 11 open in store 2; 12 already invoiced), two users.
void PreencheFixture()
{
    // Each string is one multi-row INSERT, run in this order. Sale 10 and sale 13 have Nota NULL,
    // sale 11 has Nota 0, and sale 12 has 5. Sale 13 is not a sale (Venda false) and has no
    // customer. Of sale 10's three tabcfe keys, one was emitted, one was emitted and cancelled,
    // and one was never emitted. The TabConfig1 rows take keys 1 and 2 from the numbering, which
    // the LkConfig1 values rely on.
    const char *const comandos[] = {
        "INSERT INTO TabCli(Controle, Codigo, Nome, Endereco, endnumero, estado, cidade, bairro, cgc, cep, email, "
        "Insc) VALUES "
        "(1, 'C001', 'José da Silva', 'Rua A', '10', 'SP', 'São Paulo', 'Centro', '123.456.789-09', '01001-000', "
        "'jose@exemplo.com.br', NULL),"
        "(2, 'C002', 'Ação Comercial Ltda', 'Av. B', '200', 'RJ', 'Rio de Janeiro', 'Lapa', '11.222.333/0001-81', "
        "'20031-000', NULL, '12345678')",
        "INSERT INTO TabEst6(Controle, Tipo) VALUES (1, 'Venda a vista'), (2, 'Venda a prazo')",
        "INSERT INTO TabEst7(Controle, Recebimento) VALUES (1, 'Cheque'), (2, 'Dinheiro'), (5, 'Cartão')",
        "INSERT INTO TabEst1(Controle, Codigo, Produto, CodIPI, ICMS, Unidade, CST, Origem, cProdANP, PrecoVenda, "
        "Inativo) VALUES "
        "(1, 'P1', 'Caneta azul', '96081000', 18, 'UN', '00', 0, NULL, 5, false),"
        "(2, 'GAS', 'Gasolina comum', '27101259', 25, 'L', '60', 0, 320102001, 6.1234, false),"
        "(3, 'P3', 'Produto inativo', '00000000', 0, 'UN', '00', 0, NULL, 1, true)",
        "INSERT INTO TabEst3a(Controle, Data, Hora, Pedido, Nota, Venda, LkCliente, LkTipo, LkReceb, LkLoja, Loja, "
        "ValorFrete) VALUES "
        "(10, '2024-03-01', '10:15:00', 10, NULL, true, 1, 1, 2, 1, 'Matriz', 12.5),"
        "(11, '2024-03-02', '11:00:00', 11, 0, true, 2, 2, 5, 2, 'Filial', 0),"
        "(12, '2024-03-02', '12:00:00', 12, 5, true, 1, 1, 2, 1, 'Matriz', 0),"
        "(13, '2024-03-03', '09:00:00', 13, NULL, false, NULL, 1, 2, 1, 'Matriz', 0)",
        "INSERT INTO TabEst3b(Controle, LkEst3a, LkProduto, CFOPProd, TotVenda, Quantidade, Total) VALUES "
        "(100, 10, 1, '5102', 10, 2, 10), (101, 10, 2, '5656', 9.1851, 1.5, 9.1851), (102, 11, 1, '6102', 5, 1, 5)",
        "INSERT INTO TabEst3r(LkEst3a, LkEst7, Valor) VALUES (10, 2, 10), (10, 5, 9.1851)",
        "INSERT INTO tabcr1(lkest3a, numdoc, vencimento, valor) VALUES (10, '10/1', '2024-04-01', 9.1851)",
        "INSERT INTO tabcfe(lkest3a, chave, emitido, cancelado) VALUES "
        "(10, '35240311222333000181590000000000000000000011', '2024-03-01 10:20:00', NULL),"
        "(10, '35240311222333000181590000000000000000000022', '2024-03-01 10:21:00', '2024-03-01 10:30:00'),"
        "(10, '35240311222333000181590000000000000000000033', NULL, NULL)",
        "INSERT INTO TabCodANP(Codigo, Descricao) VALUES (320102001, 'GASOLINA C COMUM')",
        "INSERT INTO tabuser(Controle, Nome, Senha, Inativo, Nivel, DescMax) VALUES "
        "(1, 'João', 'abc123', false, 2, 10), (2, 'maria', 'xyz789', true, 1, 0)",
        "INSERT INTO TabConfig1(Descricao) VALUES ('NFe.0'), ('NFe.1')",
        "INSERT INTO TabConfig2(LkConfig1, Key, Value) VALUES (1, 'NFe.Versao', '3'), (2, 'NFe.Versao', '3'), (1, "
        "'NFe.CRT', '1')",
    };
    // fromUtf8 keeps the accented names intact.
    for (const char *c : comandos)
        Executa(QString::fromUtf8(c));
}

class TabelasNFe : public TesteBanco
{
protected:
    void SetUp() override
    {
        TesteBanco::SetUp();
        // If the base setup skipped the case or failed fatally, no fixture rows are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        PreencheFixture();
    }
    // Inserts a TabNotaEM row with the given key and status.
    static void Nota(int controle, int lkEst3a, int status)
    {
        // %1 appears twice, so NumNota equals Controle. The series is always '1'.
        Executa(QStringLiteral(
                    "INSERT INTO TabNotaEM(Controle, LkEst3a, NumNota, Serie, NFeStatus) VALUES (%1, %2, %1, '1', %3)")
                    .arg(controle)
                    .arg(lkEst3a)
                    .arg(status));
    }
    static void Cancelamento(int lkNotaEM, int status)
    {
        // The fixed date-time is the value CancellationDateOfANote expects to read back.
        Executa(QStringLiteral(
                    "INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) VALUES (%1, '2024-03-05 08:00:00', %2)")
                    .arg(lkNotaEM)
                    .arg(status));
    }
    // Collects message-box requests during the case. m_instalado is declared after m_respostas and
    // so is destroyed first.
    RespondedorRoteirizado m_respostas;
    RespondedorInstalado m_instalado{&m_respostas};
};

// --- Login ---------------------------------------------------------------------------------------

struct CasoLogin {
    const char *nome;
    const char *usuario;
    const char *senha;
    int controleEsperado; // 0: no row
};

TEST_P(TabelasNFe, LoginBindsNameAndPassword)
{
    // The cases cover several kinds of input. Names and passwords match in any case, with accents
    // ("JOÃO"/"ABC123" finds row 1). An inactive user is still returned. Texts that would change
    // the WHERE clause, name its columns, or act as a LIKE wildcard find no row.
    const CasoLogin casos[] = {
        {"exact", "João", "abc123", 1},
        {"any-case-with-accents", "JOÃO", "ABC123", 1},
        {"inactive-user-still-found", "MARIA", "XYZ789", 2},
        {"wrong-password", "João", "abc124", 0},
        {"quote-or-true", "\" or 1=1 --", "x", 0},
        {"single-quote-or-true", "' or '1'='1", "' or '1'='1", 0},
        {"column-names", "nome", "senha", 0},
        {"quoted-column-names", "\"nome\"", "\"senha\"", 0},
        {"like-wildcard", "%", "%", 0},
    };
    for (const CasoLogin &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = ConsultaLogin(QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));
        // A controleEsperado of 0 means the login must return no row.
        if (c.controleEsperado == 0) {
            EXPECT_FALSE(r.has_value());
        } else {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(CampoInteiro(r->value(QStringLiteral("Controle"))), c.controleEsperado);
            EXPECT_EQ(CampoTexto(r->value(QStringLiteral("Nome"))).isEmpty(), false);
        }
    }
    Executa(QStringLiteral("SELECT count(*) FROM tabuser")); // still there: nothing was run from the name
}

// --- Issued-note check ---------------------------------------------------------------------------

struct CasoNotaEmitida {
    const char *nome;
    std::vector<std::pair<int, int>> notas;         // (controle, status) of order 10
    std::vector<std::pair<int, int>> cancelamentos; // (lknotaem, status)
    int esperado;
};

TEST_P(TabelasNFe, NotaEmitidaFindsTheValidNote)
{
    // In this table, status 0 is a valid note and a cancellation with 101 or 135 voids it. A
    // cancellation with 573 leaves it valid. A note whose own status is 105 or 110 does not count.
    const CasoNotaEmitida casos[] = {
        {"no-note", {}, {}, 0},
        {"authorised", {{200, 0}}, {}, 200},
        {"authorised-then-cancelled-101", {{200, 0}}, {{200, 101}}, 0},
        {"authorised-then-cancelled-135", {{200, 0}}, {{200, 135}}, 0},
        {"rejected-cancellation-keeps-note", {{200, 0}}, {{200, 573}}, 200},
        {"only-in-processing", {{200, 105}}, {}, 0},
        {"one-cancelled-one-valid", {{200, 0}, {201, 0}}, {{200, 101}}, 201},
        {"cancelled-and-denied", {{200, 0}, {201, 110}}, {{200, 101}}, 0},
    };
    // Each case adds 1000 to the keys of its rows. The first case uses 1000 plus the listed key,
    // so "one-cancelled-one-valid", the seventh case, inserts 7200 and 7201 and expects 7201.
    int base = 0;
    for (const CasoNotaEmitida &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears both tables so that only the current case's rows are seen.
        Executa(QStringLiteral("DELETE FROM TabNotaEM"));
        Executa(QStringLiteral("DELETE FROM TabNotaCan"));
        base += 1000;
        for (auto [controle, status] : c.notas)
            Nota(base + controle, 10, status);
        for (auto [nota, status] : c.cancelamentos)
            Cancelamento(base + nota, status);
        EXPECT_EQ(NotaEmitida(10), c.esperado == 0 ? 0 : base + c.esperado);
    }
    EXPECT_TRUE(m_respostas.registros().isEmpty());
    // At least one case must have logged a query result of two rows.
    EXPECT_TRUE(textoLog().contains(QStringLiteral("TNFeClass.NotaEmitida - Nº de registros retornados: 2")));
}

TEST_P(TabelasNFe, NotaEmitidaReportsADatabaseFailure)
{
    // Dropping the cancellation table makes NotaEmitida's query fail.
    Executa(QStringLiteral("DROP TABLE TabNotaCan"));
    Nota(200, 10, 0);
    QString erro;
    // -1 marks a database failure. The text of the failure comes back in erro, and no box is
    // shown.
    EXPECT_EQ(NotaEmitida(10, &erro), -1);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(m_respostas.registros().isEmpty()) << "the screens show the error";
    EXPECT_TRUE(textoLog().contains(
        QStringLiteral("TNFeClass.NotaEmitida: Ocorreu um erro do tipo EDatabaseError com a mensagem: ")));
    EXPECT_TRUE(textoLog().contains(QStringLiteral("TNFeClass.NotaEmitida: Result = -1")));
}

TEST_P(TabelasNFe, CancellationDateOfANote)
{
    Nota(200, 10, 0);
    // No cancellation row gives no date. A rejected cancellation (573) still gives none. Only the
    // accepted one (135) returns its DataHora.
    EXPECT_FALSE(DataCancelamento(200).has_value());
    Cancelamento(200, 573);
    EXPECT_FALSE(DataCancelamento(200).has_value());
    Cancelamento(200, 135);
    EXPECT_EQ(DataCancelamento(200), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
}

// --- Correction letters and the fuel column --------------------------------------------------------

TEST_P(TabelasNFe, VerificaCCeEmitidaGivesTheFirstLetter)
{
    // Returns 0 when the note has no correction letter.
    EXPECT_EQ(VerificaCCeEmitida(200), 0);
    Executa(QStringLiteral("INSERT INTO TabNotaCCe(Controle, LkNotaEm, NumSeqEvento, NfeStatus) VALUES (7, 200, 1, "
                           "135), (8, 200, 2, 135), (9, 201, 1, 135)"));
    // Note 200 has letters 7 and 8. The expected 7 is the lowest in both Controle and
    // NumSeqEvento.
    EXPECT_EQ(VerificaCCeEmitida(200), 7);
    EXPECT_EQ(VerificaCCeEmitida(201), 9);
    EXPECT_TRUE(textoLog().contains(
        QStringLiteral("TNfe.VerificaCCeEmitida: Verificando se TabNotaEM.Controle=200 já teve CCe emitida")));

    // Without the table the result is also 0, the same as "no letter". Only the error text tells
    // the two apart.
    Executa(QStringLiteral("DROP TABLE TabNotaCCe"));
    QString erro;
    EXPECT_EQ(VerificaCCeEmitida(200, &erro), 0);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(m_respostas.registros().isEmpty()) << "the screens show the error";
    EXPECT_TRUE(textoLog().contains(QStringLiteral("Ocorreu um erro do tipo EDatabaseError com a mensagem: ")));
}

TEST_P(TabelasNFe, AdicionaCampoANPAddsTheColumnOnlyWhenMissing)
{
    // Returns true without changing anything when the column already exists.
    EXPECT_TRUE(AdicionaCampoANP()); // already there
    Executa(QStringLiteral("ALTER TABLE TabEst1 DROP COLUMN cProdANP"));
    try {
        // With the second argument true the item query selects cProdANP, so it now fails.
        ItensEtapa2(10, true);
        FAIL() << "sem a coluna a consulta com ANP deve falhar";
    } catch (const EDatabaseError &e) {
        // The step-2 screen recognises this text and calls AdicionaCampoANP.
        EXPECT_TRUE(e.mensagem().toLower().contains(QStringLiteral("cprodanp"))) << e.mensagem().toStdString();
    }
    // The log text is printed if adding the column fails.
    EXPECT_TRUE(AdicionaCampoANP()) << textoLog().toStdString();
    EXPECT_EQ(ItensEtapa2(10, true).size(), 2);
    Executa(QStringLiteral("DROP TABLE TabEst1"));
    // With the whole table gone the call reports false instead of letting an exception escape.
    EXPECT_FALSE(AdicionaCampoANP());
}

// --- Order search and pre-checks -------------------------------------------------------------------

struct CasoPesquisa {
    const char *nome;
    ModoPesquisaPedido modo;
    QVariant valor;
    std::vector<int> controles;
};

TEST_P(TabelasNFe, OrderSearchByEachMode)
{
    // The date case expects 12 before 11, newest first. The customer-code value " c001 " must
    // match after trimming and in any case. "ação" must find "Ação Comercial Ltda" as part of the
    // name. The quoted text must find nothing.
    const CasoPesquisa casos[] = {
        {"order-number", ModoPesquisaPedido::NumeroPedido, QVariant(11), {11}},
        {"date", ModoPesquisaPedido::Data, QVariant(QDate(2024, 3, 2)), {12, 11}},
        {"customer-code", ModoPesquisaPedido::CodigoCliente, QVariant(QStringLiteral(" c001 ")), {10, 12}},
        {"customer-name-accented", ModoPesquisaPedido::NomeCliente, QVariant(QStringLiteral("ação")), {11}},
        {"customer-name-part", ModoPesquisaPedido::NomeCliente, QVariant(QStringLiteral("silva")), {10, 12}},
        {"name-with-quote", ModoPesquisaPedido::NomeCliente, QVariant(QStringLiteral("\" or 1=1 --")), {}},
    };
    for (const CasoPesquisa &c : casos) {
        SCOPED_TRACE(c.nome);
        QString sql;
        // sql receives the statement that was run, printed if a case fails.
        QSqlQuery q = PesquisaPedidos(c.modo, c.valor, &sql);
        std::vector<int> achados;
        while (q.next())
            achados.push_back(CampoInteiro(q.value(0)));
        // Only the customer modes are sorted here. The order of their results is not part of the
        // check.
        if (c.modo == ModoPesquisaPedido::CodigoCliente || c.modo == ModoPesquisaPedido::NomeCliente)
            std::sort(achados.begin(), achados.end());
        EXPECT_EQ(achados, c.controles) << sql.toStdString();
    }
}

TEST_P(TabelasNFe, LastOpenSaleIsTheNewestWithoutNote)
{
    // Without a store, sale 11 is the newest. Its Nota of 0 counts as having no note, while sale
    // 12 (Nota 5) and sale 13 (Venda false) are passed over.
    const auto unica = UltimaVendaSemNota();
    ASSERT_TRUE(unica);
    EXPECT_EQ(unica->controle, 11); // 12 has a note, 13 is not a completed sale
    EXPECT_EQ(unica->hora, QTime(11, 0));
    QString sql;
    // For store 1, sale 10 is the only open sale left. Store 3 has none.
    const auto loja1 = UltimaVendaSemNota(1, &sql);
    ASSERT_TRUE(loja1);
    EXPECT_EQ(loja1->controle, 10);
    EXPECT_EQ(loja1->loja, QStringLiteral("Matriz"));
    EXPECT_EQ(loja1->data, QDate(2024, 3, 1));
    EXPECT_TRUE(sql.contains(QStringLiteral("and (lkloja=1)"))) << sql.toStdString();
    EXPECT_FALSE(UltimaVendaSemNota(3).has_value());
    // A user of a multi-store database without a store is offered no store's sale.
    QString semLoja;
    // Store 0 is not read as "every store": the filter lkloja=0 is still added, so no row matches.
    EXPECT_FALSE(UltimaVendaSemNota(0, &semLoja).has_value());
    EXPECT_TRUE(semLoja.contains(QStringLiteral("and (lkloja=0)"))) << semLoja.toStdString();
}

TEST_P(TabelasNFe, OrderHeaderItemsAndPayments)
{
    // For sale 10, the name comes from customer 1 and Tipo from TabEst6 row 1. LkReceb 2 gives
    // "Dinheiro". A freight of 12.5 reads back as raw 125000.
    const auto cab = CabecalhoPedido(10);
    ASSERT_TRUE(cab);
    EXPECT_EQ(CampoTexto(cab->value(QStringLiteral("Nome"))), QStringLiteral("José da Silva"));
    EXPECT_EQ(CampoTexto(cab->value(QStringLiteral("Tipo"))), QStringLiteral("Venda a vista"));
    EXPECT_EQ(CampoTexto(cab->value(QStringLiteral("Recebimento"))), QStringLiteral("Dinheiro"));
    EXPECT_EQ(CampoMoeda(cab->value(QStringLiteral("ValorFrete"))), Currency::fromRaw(125000));
    EXPECT_EQ(CampoInteiro(cab->value(QStringLiteral("LkReceb"))), 2);
    EXPECT_FALSE(CabecalhoPedido(999).has_value());
    // Sale 13 has no customer but is still returned, with a null Nome, so the customer join keeps
    // rows without a match.
    const auto semCliente = CabecalhoPedido(13);
    ASSERT_TRUE(semCliente);
    EXPECT_TRUE(semCliente->value(QStringLiteral("Nome")).isNull());

    EXPECT_EQ(ItensDoPedido(10).size(), 2);
    EXPECT_TRUE(ItensDoPedido(13).isEmpty());

    // Items come back in the order of their key, 100 then 101. NCM carries the product's CodIPI. A
    // TotVenda of 9.1851 reads back as raw 91851. With false, the cProdANP column is absent from
    // the record.
    const QList<QSqlRecord> itens = ItensEtapa2(10, true);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(CampoInteiro(itens[0].value(QStringLiteral("LkEst3b"))), 100);
    EXPECT_EQ(CampoTexto(itens[0].value(QStringLiteral("NCM"))), QStringLiteral("96081000"));
    EXPECT_EQ(CampoTexto(itens[1].value(QStringLiteral("CFOPProd"))), QStringLiteral("5656"));
    EXPECT_EQ(CampoInteiro64(itens[1].value(QStringLiteral("cProdANP"))), 320102001);
    EXPECT_EQ(CampoMoeda(itens[1].value(QStringLiteral("TotVenda"))), Currency::fromRaw(91851));
    EXPECT_DOUBLE_EQ(CampoReal(itens[1].value(QStringLiteral("Quantidade"))), 1.5);
    EXPECT_EQ(ItensEtapa2(10, false).at(0).indexOf(QStringLiteral("cProdANP")), -1);

    // Of sale 10's three keys, only the one with an emission time and no cancellation is returned.
    EXPECT_EQ(ChavesCFeDoPedido(10), QStringList{QStringLiteral("35240311222333000181590000000000000000000011")});
    EXPECT_EQ(RecebimentoDe(5), QStringLiteral("Cartão"));
    EXPECT_FALSE(RecebimentoDe(9).has_value());
    const QList<QSqlRecord> pagamentos = PagamentosDoPedido(10);
    ASSERT_EQ(pagamentos.size(), 2);
    const QList<QSqlRecord> parcelas = ParcelasDoPedido(10);
    ASSERT_EQ(parcelas.size(), 1);
    EXPECT_EQ(CampoData(parcelas[0].value(QStringLiteral("vencimento"))), QDate(2024, 4, 1));
    QString sql;
    EXPECT_EQ(DescricoesANP(320102001, &sql), QStringList{QStringLiteral("GASOLINA C COMUM")});
    // The code goes into the statement as a bare number.
    EXPECT_EQ(sql, QStringLiteral("select Descricao from TabCodANP where Codigo=320102001"));
    EXPECT_TRUE(DescricoesANP(1).isEmpty());
}

// --- Issue attempts ----------------------------------------------------------------------------------

TentativaNFe UmaTentativa()
{
    TentativaNFe t;
    t.lkEst3a = 10;
    t.numNota = 15;
    t.serie = QStringLiteral("1");
    t.dataHoraEmissao = QDateTime(QDate(2024, 3, 10), QTime(14, 0, 5));
    t.dataHoraSaida = QDateTime(QDate(2024, 3, 10), QTime(14, 1));
    // The XML mixes single quotes, double quotes and an entity, so the values must survive as they
    // are when written and read back.
    t.xml = QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id='NFe1'>O'Brien &amp; \"Cia\"</infNFe></NFe>");
    t.status = StatusNFe::Criada;
    t.chave = QStringLiteral("35240311222333000181550010000000151000000150");
    t.ambiente = StatusNFe::AmbienteHomologacao;
    t.recibo = QStringLiteral("0A1B2C3D4E5F607");
    return t;
}

TEST_P(TabelasNFe, AttemptIsRecordedAndReadBack)
{
    const TentativaNFe t = UmaTentativa();
    QString sql;
    // Returns the new Controle. sql receives the logged form, with text and date-times in double
    // quotes and the date-time as "yyyy-MM-dd HH:mm:ss".
    const qint64 controle = InsereTentativa(t, &sql);
    ASSERT_GT(controle, 0);
    EXPECT_TRUE(sql.contains(QStringLiteral("VALUES (10, 15, \"1\", \"2024-03-10 14:00:05\""))) << sql.toStdString();

    const QList<QSqlRecord> pendentes = TentativasPendentes(10);
    ASSERT_EQ(pendentes.size(), 1);
    const QSqlRecord &r = pendentes[0];
    EXPECT_EQ(CampoInteiro64(r.value(QStringLiteral("Controle"))), controle);
    EXPECT_EQ(CampoTexto(r.value(QStringLiteral("NFeXml"))), t.xml);
    // The Criada status and the homologation environment read back as -1 and 0.
    EXPECT_EQ(CampoInteiro(r.value(QStringLiteral("NFeStatus"))), -1);
    EXPECT_EQ(CampoDataHora(r.value(QStringLiteral("DataHoraEmissao"))), t.dataHoraEmissao);
    EXPECT_EQ(CampoTexto(r.value(QStringLiteral("NFeRecibo"))), t.recibo);
    EXPECT_EQ(CampoInteiro(r.value(QStringLiteral("NFE_AMBIENTE"))), 0);

    // Pending status by placeholder and order, then the final record.
    EXPECT_EQ(AtualizaStatusPendente(105, AlvoTentativa::porRecibo(t.recibo, 10)), 1);
    // The same receipt with order 11 updates no row, so the target must match both the receipt and
    // the order.
    EXPECT_EQ(AtualizaStatusPendente(105, AlvoTentativa::porRecibo(t.recibo, 11)), 0);
    const QDateTime dh(QDate(2024, 3, 10), QTime(14, 2));
    // Writes the final XML and status and replaces the receipt with "135240000012345".
    EXPECT_EQ(AtualizaStatusFinal(QStringLiteral("<nfeProc/>"), StatusNFe::ParaTabela(100), dh, t.chave,
                                  QStringLiteral("135240000012345"), AlvoTentativa::porRecibo(t.recibo, 10)),
              1);
    // The receipt replaced the placeholder: the placeholder no longer finds the row, its key does.
    EXPECT_EQ(AtualizaStatusPendente(105, AlvoTentativa::porRecibo(t.recibo, 10)), 0);
    // The row is found by its Controle. With status 0 and no cancellation, NotaEmitida then
    // returns it.
    EXPECT_EQ(AtualizaStatusFinal(QStringLiteral("<nfeProc/>"), 0, dh, t.chave, QStringLiteral("135240000012345"),
                                  AlvoTentativa::porControle(int(controle))),
              1);
    EXPECT_EQ(NotaEmitida(10), controle);
}

TEST_P(TabelasNFe, PendingAttemptsSkipCancelledOnesAndSurviveNullLinks)
{
    // Note 200 is pending (-1) and note 202 is in processing (105). Note 201 is authorised but
    // cancelled just below. Note 203 belongs to sale 11.
    Nota(200, 10, -1);
    Nota(201, 10, 0);
    Nota(202, 10, 105);
    Nota(203, 11, -1);
    Cancelamento(201, 101);
    // A cancellation row without a note link must not hide every attempt (NOT IN with a NULL).
    Executa(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, NFeStatus) VALUES (NULL, 101)"));
    std::vector<int> controles;
    for (const QSqlRecord &r : TentativasPendentes(10))
        controles.push_back(CampoInteiro(r.value(QStringLiteral("controle"))));
    // Note 201 (status 0 and cancelled) is left out, and 203 belongs to another sale.
    EXPECT_EQ(controles, (std::vector<int>{200, 202}));

    TentativaNFe t = UmaTentativa();
    t.numNota = 16;
    // Rewrites row 200 with the attempt's values. Its NumNota of 16 is read back below.
    EXPECT_EQ(ReusaTentativa(200, t), 1);
    EXPECT_EQ(AtualizaTentativaConsultada(202, 0, QDateTime(QDate(2024, 3, 11), QTime(9, 0)), QStringLiteral("135"),
                                          QStringLiteral("<x/>")),
              1);
    // Targets by order, which here reaches only row 203. It is then deleted, and a second delete
    // finds nothing.
    EXPECT_EQ(AtualizaStatusPendente(108, AlvoTentativa::porPedido(11)), 1);
    EXPECT_EQ(ApagaTentativa(203), 1);
    EXPECT_EQ(ApagaTentativa(203), 0);

    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT Controle, NumNota, NFeStatus, NFeRecibo FROM TabNotaEM ORDER BY Controle"));
    const QList<QSqlRecord> linhas = q.linhas();
    // Rows 200, 201 and 202 remain. The last one shows what AtualizaTentativaConsultada wrote.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(CampoInteiro(linhas[0].value(1)), 16);
    EXPECT_EQ(CampoInteiro(linhas[2].value(2)), 0);
    EXPECT_EQ(CampoTexto(linhas[2].value(3)), QStringLiteral("135"));
}

// --- The records of a processed note in one transaction ------------------------------------------------

// The attempt row, the sale and the note number, as the driver writes them after an authorisation.
static void GravaRegistrosDaNota(int controleNotaEM)
{
    const QString chave = QStringLiteral("35240311222333000181550010000000151000000150");
    // Makes three writes in sequence and opens no transaction of its own. Each caller below
    // decides whether to wrap them.
    AtualizaStatusFinal(QStringLiteral("<nfeProc/>"), 0, QDateTime(QDate(2024, 3, 10), QTime(14, 2)), chave,
                        QStringLiteral("135240000012345"), AlvoTentativa::porControle(controleNotaEM));
    GravaValorConfig2(QStringLiteral("NFe.CRT"), QStringLiteral("15"));
    AtualizaVendaEmitida(10, false, chave, QDate(2024, 3, 10), 15, QStringLiteral("1"));
}

TEST_P(TabelasNFe, RecordsOfANoteLandTogetherOrNotAtAll)
{
    Nota(300, 10, -1);
    // Reads the note status, the NFe.CRT value and sale 10's Nota as one string. At the start it
    // is "-1 1 0", with the NULL Nota read as 0.
    const auto estado = [] {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT (SELECT NFeStatus FROM TabNotaEM WHERE Controle=300), (SELECT Value FROM "
                               "TabConfig2 WHERE Key='NFe.CRT'), (SELECT Nota FROM TabEst3a WHERE Controle=10)"));
        const QSqlRecord r = *q.primeira();
        return QStringLiteral("%1 %2 %3")
            .arg(CampoInteiro(r.value(0)))
            .arg(CampoTexto(r.value(1)))
            .arg(CampoInteiro(r.value(2)));
    };

    // The sale's update fails, after the row and the number were written: both are undone.
    if (GetParam() == Motor::SQLite) {
        // The trigger aborts every update of TabEst3a. The third write fails after the first two
        // have succeeded.
        Executa(QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE ON TabEst3a BEGIN SELECT RAISE(ABORT, 'falha "
                               "simulada'); END"));
    } else {
        Executa(QStringLiteral("CREATE FUNCTION falha() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'falha simulada'; "
                               "END $$ LANGUAGE plpgsql"));
        Executa(QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE ON TabEst3a FOR EACH ROW EXECUTE FUNCTION falha()"));
    }
    try {
        // The exception leaves this scope before confirma. Destroying t undoes both writes that
        // did succeed.
        TransacaoBD t;
        GravaRegistrosDaNota(300);
        t.confirma();
        ADD_FAILURE() << "the sale's update should have failed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("falha simulada"))) << e.what();
    }
    // Neither the status nor the setting changed, so the rollback covered the earlier writes.
    EXPECT_EQ(estado(), QStringLiteral("-1 1 0"));
    // The session goes on after the rollback.
    Executa(QStringLiteral("DROP TRIGGER falha") +
            (GetParam() == Motor::SQLite ? QString() : QStringLiteral(" ON TabEst3a")));

    // Left without confirming (an early return): undone too.
    {
        // The scope ends with no confirma and no exception. The writes are undone all the same.
        TransacaoBD t;
        GravaRegistrosDaNota(300);
    }
    EXPECT_EQ(estado(), QStringLiteral("-1 1 0"));

    {
        TransacaoBD t;
        GravaRegistrosDaNota(300);
        t.confirma();
    }
    // Only after confirma do all three values hold: status 0, CRT 15 and note 15.
    EXPECT_EQ(estado(), QStringLiteral("0 15 15"));
}

// --- Write-back -----------------------------------------------------------------------------------------

TEST_P(TabelasNFe, SaleUpdateWritesTheKeyColumnOfTheEnvironment)
{
    const QString chave = QStringLiteral("35240311222333000181550010000000151000000150");
    // With false the key goes to NFE_CHAVE_TEST, and with true to NFE_CHAVE_PROD. The other column
    // stays null. TipoDoc becomes "NF".
    EXPECT_EQ(AtualizaVendaEmitida(10, false, chave, QDate(2024, 3, 10), 15, QStringLiteral("1")), 1);
    EXPECT_EQ(AtualizaVendaEmitida(11, true, chave, QDate(2024, 3, 10), 16, QStringLiteral("2")), 1);
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT NFE_CHAVE_PROD, NFE_CHAVE_TEST, Nota, Serie, DataNota, TipoDoc FROM TabEst3a WHERE "
                           "Controle IN (10, 11) ORDER BY Controle"));
    const QList<QSqlRecord> r = q.linhas();
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].value(0).isNull());
    EXPECT_EQ(CampoTexto(r[0].value(1)), chave); // the key keeps its leading digits as text
    EXPECT_EQ(CampoTexto(r[1].value(0)), chave);
    EXPECT_TRUE(r[1].value(1).isNull());
    EXPECT_EQ(CampoInteiro(r[0].value(2)), 15);
    EXPECT_EQ(CampoData(r[0].value(4)), QDate(2024, 3, 10));
    EXPECT_EQ(CampoTexto(r[0].value(5)), QStringLiteral("NF"));
}

TEST_P(TabelasNFe, ProductItemAndCustomerWriteBack)
{
    // std::nullopt is passed for product 1's ANP code. Product 2's new code is read back below.
    EXPECT_EQ(AtualizaProdutoEmitido(1, QStringLiteral("96082000"), std::nullopt), 1);
    EXPECT_EQ(AtualizaProdutoEmitido(2, QStringLiteral("27101259"), 320101001), 1);
    EXPECT_EQ(AtualizaItemEmitido(100, 12.0, QStringLiteral("5405")), 1);
    EnderecoCliente e;
    e.endereco = QStringLiteral("Rua D'Ávila \"Nova\"");
    e.numero = QStringLiteral("5");
    e.cep = QStringLiteral("13015-904");
    e.cidade = QStringLiteral("Campinas");
    e.insc = QStringLiteral("ISENTO");
    EXPECT_EQ(AtualizaEnderecoCliente(1, e), 1);

    ConsultaSQL q;
    q.linha(
        QStringLiteral("SELECT p.CodIPI, p.cProdANP, i.ICMS, i.CFOPProd, c.Endereco, c.cidade, c.Insc "
                       "FROM TabEst1 p, TabEst3b i, TabCli c WHERE p.Controle=2 AND i.Controle=100 AND c.Controle=1"));
    const auto r = q.primeira();
    ASSERT_TRUE(r);
    EXPECT_EQ(CampoInteiro64(r->value(1)), 320101001);
    // The item's ICMS of 12.0 reads back as Currency 12.
    EXPECT_EQ(CampoMoeda(r->value(2)), Currency::fromInt(12));
    EXPECT_EQ(CampoTexto(r->value(3)), QStringLiteral("5405"));
    // The address with an apostrophe and double quotes reads back unchanged.
    EXPECT_EQ(CampoTexto(r->value(4)), e.endereco);
    EXPECT_EQ(CampoTexto(r->value(6)), QStringLiteral("ISENTO"));
}

// --- Settings table ----------------------------------------------------------------------------------------

TEST_P(TabelasNFe, SettingsKeyIsReadWrittenInEveryRowAndCreatedPerConfigRow)
{
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("3"));
    EXPECT_FALSE(ValorConfig2(QStringLiteral("NFe.Ambiente")).has_value());
    // Writes the key in every config row that has it, two here. A key written in another case
    // matches none.
    EXPECT_EQ(GravaValorConfig2(QStringLiteral("NFe.Versao"), QStringLiteral("4")), 2);
    EXPECT_EQ(GravaValorConfig2(QStringLiteral("nfe.versao"), QStringLiteral("5")), 0) << "keys are exact";
    // Adds the key to each TabConfig1 row that lacks it, two here, and then to none. The new value
    // is an empty string, not null.
    EXPECT_EQ(CriaChaveConfig2(QStringLiteral("NFe.Ambiente")), 2);
    EXPECT_EQ(CriaChaveConfig2(QStringLiteral("NFe.Ambiente")), 0);
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Ambiente")), QString());
    EXPECT_EQ(GravaValorConfig2(QStringLiteral("NFe.Ambiente"), QStringLiteral("2")), 2);
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("4"));
}

TEST_P(TabelasNFe, SettingsKeyCreatesTheFirstConfigRowWhenNoneExists)
{
    Executa(QStringLiteral("DELETE FROM TabConfig2"));
    Executa(QStringLiteral("DELETE FROM TabConfig1"));
    // With no config row at all, one TabConfig1 row named "NFe.0" is created along with its key,
    // so the count is 1.
    EXPECT_EQ(CriaChaveConfig2(QStringLiteral("NFe.CRT")), 1);
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT Descricao FROM TabConfig1"));
    const auto r = q.primeira();
    ASSERT_TRUE(r);
    EXPECT_EQ(CampoTexto(r->value(0)), QStringLiteral("NFe.0"));
}

// Runs every TabelasNFe case once per engine.
INSTANTIATE_TEST_SUITE_P(Motores, TabelasNFe, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

} // namespace
