#pragma once
// A query object of the host database: the text is built one line at a time (lines joined with a
// line break, as the host suite's query objects do), every value goes in as a named parameter
// (":pNome"), and a failure throws EDatabaseError with the database's text. textoLog() renders the
// query with its values in place (numbers bare, texts between double quotes) for the run log only;
// the SQL sent to the server always carries the values as bound parameters.
//
// Values are stored in the same form on SQLite and PostgreSQL: dates as "yyyy-MM-dd", date-times as
// "yyyy-MM-dd HH:mm:ss", times as "HH:mm:ss", money as a decimal text with four decimals. The readers
// below accept what either driver gives back.

#include "platform/Currency.h"
#include "platform/Excecao.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <optional>

class ConsultaSQL
{
public:
    // A query on the session's connection (or another one, for tools and tests).
    ConsultaSQL();
    explicit ConsultaSQL(const QSqlDatabase &db);

    // Appends one line of SQL text.
    ConsultaSQL &linha(const QString &texto);
    // Replaces the whole text.
    ConsultaSQL &texto(const QString &texto);

    // Binds a value to ":nome" (the name is given with or without its colon).
    ConsultaSQL &parametro(const QString &nome, const QVariant &valor);
    ConsultaSQL &parametro(const QString &nome, const QString &valor);
    ConsultaSQL &parametro(const QString &nome, const char *valor) = delete;
    ConsultaSQL &parametro(const QString &nome, int valor);
    ConsultaSQL &parametro(const QString &nome, qint64 valor);
    ConsultaSQL &parametro(const QString &nome, bool valor);
    ConsultaSQL &parametro(const QString &nome, double valor);
    ConsultaSQL &parametro(const QString &nome, Currency valor);
    ConsultaSQL &parametro(const QString &nome, const QDate &valor);
    ConsultaSQL &parametro(const QString &nome, const QDateTime &valor);
    ConsultaSQL &parametro(const QString &nome, const QTime &valor);
    // Binds SQL NULL.
    ConsultaSQL &nulo(const QString &nome);

    // Runs the query; throws EDatabaseError on failure. On the session's PostgreSQL connection, a
    // connection lost outside a transaction is opened again once and the query run again.
    void executa();
    // Runs a SELECT and returns every row.
    QList<QSqlRecord> linhas();
    // Runs a SELECT and returns the first row, if any.
    std::optional<QSqlRecord> primeira();

    // After executa(): rows of a SELECT one by one.
    bool proxima();
    QSqlRecord registro() const;
    QVariant campo(const QString &nome) const;
    // Rows changed by an INSERT/UPDATE/DELETE.
    int linhasAfetadas() const;
    // Key given to the last inserted row (the table's Controle).
    qint64 ultimoControle() const;

    // The SQL text as written (with the parameter names).
    QString textoSQL() const { return m_linhas.join(QLatin1Char('\n')); }
    // The SQL text with every bound value in place, for the log.
    QString textoLog() const;

    QSqlQuery &query() { return m_query; }

private:
    bool roda();
    ConsultaSQL &guarda(const QString &nome, const QVariant &valor, const QString &textoLog);

    QSqlDatabase m_db;
    QSqlQuery m_query;
    QStringList m_linhas;
    QList<std::pair<QString, QVariant>> m_valores;
    QHash<QString, QString> m_textosLog;
};

// Formats a value the way it is stored.
QString TextoDataBD(const QDate &d);
QString TextoDataHoraBD(const QDateTime &dh);

// Readers of a column value as either driver returns it. An empty or NULL value gives the default.
QString CampoTexto(const QVariant &v);
int CampoInteiro(const QVariant &v, int padrao = 0);
qint64 CampoInteiro64(const QVariant &v, qint64 padrao = 0);
bool CampoLogico(const QVariant &v);
double CampoReal(const QVariant &v);
Currency CampoMoeda(const QVariant &v);
QDate CampoData(const QVariant &v);
QDateTime CampoDataHora(const QVariant &v);
QTime CampoHora(const QVariant &v);

// Turns a driver error into the message the program shows and parses: an unknown column becomes
// "Invalid field name: <column> (<database text>)", as the host suite's engine wrote it.
QString MensagemErroBD(const QString &textoBanco);
