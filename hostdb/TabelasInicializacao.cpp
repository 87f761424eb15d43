/*
 * Start-up checks and copies on the host database. TabelasBancoHost opens and closes a session of
 * its own, while TabelaComDados, CopiaTabelaSemente and CodigosCidadeIBGE work on the session's
 * database. CopiaTabelaSemente reads a seed SQLite file over a separate, uniquely named
 * connection, then replaces the host table's rows inside one transaction. When the table is
 * missing, it first creates it from the schema statements picked out by comandosDaTabela. Table
 * and column names are checked against a plain identifier pattern before being spliced into SQL
 * text, since they cannot be bound as parameters.
 */
#include "hostdb/TabelasInicializacao.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/EsquemaBD.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

std::optional<QStringList> TabelasBancoHost(const ConfigBD &config, QString *erro)
{
    QString mensagem;
    // The reason goes to *erro only when erro is given; the result is empty either way.
    if (!AbreConexaoBD(config, &mensagem)) {
        if (erro)
            *erro = mensagem;
        return std::nullopt;
    }
    // The list is copied out before FechaSessaoBD closes the connection, so it stays valid
    // afterwards; QSql::Tables asks for user tables, not views or system tables.
    const QStringList tabelas = BancoHost().tables(QSql::Tables);
    FechaSessaoBD();
    return tabelas;
}

bool TabelaComDados(const QString &tabela)
{
    if (!TabelaExiste(tabela))
        return false;
    // The name is concatenated into the statement, so only letters, digits and underscores not
    // starting with a digit pass: "TabIBGE" is accepted, while "Tab IBGE" or "1Tab" gives false.
    static const QRegularExpression nomeValido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nomeValido.match(tabela).hasMatch())
        return false;
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT count(*) FROM ") + tabela);
        const auto r = q.primeira();
        // No row and a count of 0 both give false, so a table that exists but is empty reads as
        // missing.
        return r && CampoInteiro(r->value(0)) > 0;
    } catch (const EDatabaseError &) {
        // A table that cannot be read is as good as missing here; the caller reports it as such.
        return false;
    }
}

namespace
{

// The statements of the host schema that create this table and its indexes.
QStringList comandosDaTabela(const QString &tabela)
{
    // Matches the name right after TABLE IF NOT EXISTS or ON, as a whole word and in any case. For
    // TabIBGE it picks a statement with "ON tabibge" but not one on TabIBGE2, since the trailing
    // \b needs a non-word character there. The name enters the pattern unescaped; the only caller
    // has already checked it against the identifier pattern.
    const QRegularExpression daTabela(QStringLiteral("\\b(TABLE IF NOT EXISTS|ON)\\s+") + tabela +
                                          QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    // Statements keep the order ComandosEsquemaBD gives them for the session's driver.
    for (const QString &c : ComandosEsquemaBD(BancoHost().driverName()))
        if (daTabela.match(c).hasMatch())
            r << c;
    return r;
}

// Returns false so a caller can store the reason and leave in a single return.
bool falha(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

bool CopiaTabelaSemente(const QString &arquivoSemente, const QString &tabela, const QStringList &colunas, QString *erro)
{
    static const QRegularExpression nomeValido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nomeValido.match(tabela).hasMatch())
        return falha(erro, QStringLiteral("Nome de tabela inválido: ") + tabela);
    for (const QString &c : colunas)
        if (!nomeValido.match(c).hasMatch())
            return falha(erro, QStringLiteral("Nome de coluna inválido: ") + c);
    if (!QFileInfo(arquivoSemente).isFile())
        return falha(erro, QStringLiteral("Arquivo não encontrado: ") + arquivoSemente);

    // Read the seed whole first (it is small), read-only so that a bad file is never changed.
    QList<QVariantList> linhas;
    QString mensagem;
    // A fresh UUID in the connection name keeps the seed connection apart from the session's and
    // from any other seed copy.
    const QString conexao = QStringLiteral("semente-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The QSqlDatabase and QSqlQuery live only in this block because Qt's removeDatabase
        // expects no object still using the connection, so they must be destroyed first.
        QSqlDatabase semente = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
        semente.setDatabaseName(arquivoSemente);
        semente.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!semente.open()) {
            mensagem = semente.lastError().text();
        } else {
            QSqlQuery q(semente);
            q.setForwardOnly(true);
            // Columns are selected in the given order, so value i of each row matches colunas[i]
            // and, later, parameter p(i+1).
            if (!q.exec(QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        tabela)) {
                mensagem = q.lastError().text();
            } else {
                while (q.next()) {
                    QVariantList valores;
                    for (int i = 0; i < colunas.size(); ++i)
                        valores << q.value(i);
                    linhas << valores;
                }
            }
            semente.close();
        }
    }
    QSqlDatabase::removeDatabase(conexao);
    // An empty mensagem means the read succeeded. A seed with zero rows still goes on and leaves
    // the host table empty.
    if (!mensagem.isEmpty())
        return falha(erro, mensagem);

    QSqlDatabase db = BancoHost();
    if (!db.isOpen())
        return falha(erro, QStringLiteral("A sessão do banco de dados não está aberta."));
    // The create, delete and insert statements below all run inside this transaction; any
    // EDatabaseError rolls it back before returning.
    if (!db.transaction())
        return falha(erro, db.lastError().text());
    try {
        if (!TabelaExiste(tabela, db)) {
            for (const QString &comando : comandosDaTabela(tabela))
                ConsultaSQL(db).texto(comando).executa();
        }
        // Every host row is removed before the copy, so the seed replaces the table's content
        // rather than merging into it.
        ConsultaSQL(db).texto(QStringLiteral("DELETE FROM ") + tabela).executa();
        QStringList parametros;
        // For colunas {CODIGO, MUNICIPIO} this builds INSERT INTO TabIBGE(CODIGO, MUNICIPIO)
        // VALUES (:p1, :p2), which runs once per seed row with p1 and p2 bound.
        for (int i = 0; i < colunas.size(); ++i)
            parametros << QStringLiteral(":p%1").arg(i + 1);
        const QString insere = QStringLiteral("INSERT INTO ") + tabela + QStringLiteral("(") +
                               colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                               parametros.join(QStringLiteral(", ")) + QStringLiteral(")");
        for (const QVariantList &valores : std::as_const(linhas)) {
            ConsultaSQL q(db);
            q.texto(insere);
            for (int i = 0; i < valores.size(); ++i)
                q.parametro(QStringLiteral("p%1").arg(i + 1), valores.at(i));
            q.executa();
        }
    } catch (const EDatabaseError &e) {
        db.rollback();
        return falha(erro, e.mensagem());
    }
    // The commit's error text is taken before rollback runs, since rollback may set a new
    // lastError.
    if (!db.commit()) {
        const QString texto = db.lastError().text();
        db.rollback();
        return falha(erro, texto);
    }
    return true;
}

std::optional<QStringList> CodigosCidadeIBGE(const QString &municipio, const QString &unidadeFe, QString *erro)
{
    try {
        ConsultaSQL q;
        // MUNICIPIO is upper-cased in SQL but the argument is not, so it must arrive in upper case
        // already; the state name is upper-cased on both sides.
        q.linha(QStringLiteral("select CODIGO from TabIBGE where (UPPER(MUNICIPIO)=:pMunicipio) and "
                               "(UPPER(UNIDADE_FE)=UPPER(:pUnidadeFe))"))
            .parametro(QStringLiteral("pMunicipio"), municipio)
            .parametro(QStringLiteral("pUnidadeFe"), unidadeFe);
        QStringList codigos;
        for (const QSqlRecord &r : q.linhas())
            codigos << CampoTexto(r.value(0));
        // An empty list means no city matched; this is kept apart from an empty optional, which
        // means the query failed.
        return codigos;
    } catch (const EDatabaseError &e) {
        if (erro)
            *erro = e.mensagem();
        return std::nullopt;
    }
}
