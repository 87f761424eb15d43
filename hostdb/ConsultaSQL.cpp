/*
 * Implements the query builder. SQL lines gather in m_linhas, and every parametro overload reduces
 * its value to a QVariant plus a log text and stores both through guarda. executa runs the joined
 * text and prepares and binds only when values exist. linhas, primeira, proxima and campo then
 * read rows from the same QSqlQuery. The free functions format dates the way they are stored and
 * turn column values from either driver back into typed values, falling back to defaults on NULL
 * or unparsable text.
 */
#include "hostdb/ConsultaSQL.h"

#include "hostdb/SessaoBD.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>

namespace
{

// Both "pId" and ":pId" become the key ":pId", so the two spellings name one parameter.
QString nomeComDoisPontos(const QString &nome)
{
    return nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome;
}

// Letters, digits and underscore make up a parameter name in textoLog's scan; any other character
// ends the name.
bool caractereDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

ConsultaSQL::ConsultaSQL() : ConsultaSQL(BancoHost()) {}

ConsultaSQL::ConsultaSQL(const QSqlDatabase &db) : m_db(db), m_query(db)
{
    // Forward-only lets the driver stream rows without caching them. executa keeps this setting
    // when it has to build a new query.
    m_query.setForwardOnly(true);
}

ConsultaSQL &ConsultaSQL::linha(const QString &texto)
{
    m_linhas << texto;
    return *this;
}

ConsultaSQL &ConsultaSQL::texto(const QString &texto)
{
    m_linhas = QStringList{texto};
    return *this;
}

// A name bound twice keeps its first position in m_valores and takes the new value and log text,
// so each name is bound only once.
ConsultaSQL &ConsultaSQL::guarda(const QString &nome, const QVariant &valor, const QString &textoLog)
{
    const QString n = nomeComDoisPontos(nome);
    for (auto &par : m_valores) {
        if (par.first == n) {
            par.second = valor;
            m_textosLog.insert(n, textoLog);
            return *this;
        }
    }
    m_valores.append({n, valor});
    m_textosLog.insert(n, textoLog);
    return *this;
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, const QVariant &valor)
{
    // A null QVariant of any type becomes SQL NULL. Other values are routed by type to the typed
    // overload so they are stored and logged in the common forms; types not listed fall back to
    // their string form.
    if (valor.isNull())
        return nulo(nome);
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return parametro(nome, valor.toLongLong());
    case QMetaType::Bool:
        return parametro(nome, valor.toBool());
    case QMetaType::Double:
        return parametro(nome, valor.toDouble());
    case QMetaType::QDate:
        return parametro(nome, valor.toDate());
    case QMetaType::QDateTime:
        return parametro(nome, valor.toDateTime());
    case QMetaType::QTime:
        return parametro(nome, valor.toTime());
    default:
        return parametro(nome, valor.toString());
    }
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, const QString &valor)
{
    return guarda(nome, QVariant(valor), QLatin1Char('"') + valor + QLatin1Char('"'));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, int valor)
{
    return parametro(nome, qint64(valor));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, qint64 valor)
{
    return guarda(nome, QVariant(qlonglong(valor)), QString::number(valor));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, bool valor)
{
    return guarda(nome, QVariant(valor), valor ? QStringLiteral("true") : QStringLiteral("false"));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, double valor)
{
    // Fifteen significant digits keep the log short, so 0.1 logs as "0.1". The bound value remains
    // the double itself.
    return guarda(nome, QVariant(valor), QString::number(valor, 'g', 15));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, Currency valor)
{
    // Money is bound as text, not as a number, so both drivers store the same decimal text.
    const QString t = valor.toString(4);
    return guarda(nome, QVariant(t), t);
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, const QDate &valor)
{
    // An invalid date, including a default-constructed QDate, binds NULL rather than an empty
    // text.
    if (!valor.isValid())
        return nulo(nome);
    const QString t = TextoDataBD(valor);
    return guarda(nome, QVariant(t), QLatin1Char('"') + t + QLatin1Char('"'));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, const QDateTime &valor)
{
    if (!valor.isValid())
        return nulo(nome);
    const QString t = TextoDataHoraBD(valor);
    return guarda(nome, QVariant(t), QLatin1Char('"') + t + QLatin1Char('"'));
}

ConsultaSQL &ConsultaSQL::parametro(const QString &nome, const QTime &valor)
{
    if (!valor.isValid())
        return nulo(nome);
    const QString t = valor.toString(QStringLiteral("HH:mm:ss"));
    return guarda(nome, QVariant(t), QLatin1Char('"') + t + QLatin1Char('"'));
}

ConsultaSQL &ConsultaSQL::nulo(const QString &nome)
{
    return guarda(nome, QVariant(), QStringLiteral("NULL"));
}

void ConsultaSQL::executa()
{
    if (!m_db.isOpen())
        throw EDatabaseError(QStringLiteral("A sessão do banco de dados não está aberta."));
    if (roda())
        return;
    // A PostgreSQL server restarted since the last statement: once connected again, the statement
    // runs once more (never inside a transaction, which died with the old connection).
    const QString erro = m_query.lastError().text();
    // Only the session's host connection is reconnected. A connection given to the other
    // constructor fails straight away with the first error.
    if (m_db.connectionName() == kConexaoHost && ReconectaSessaoBD()) {
        // The old QSqlQuery belongs to the lost connection, so a new one is built on m_db, keeping
        // the forward-only choice.
        const bool avancaSo = m_query.isForwardOnly();
        m_query = QSqlQuery(m_db);
        m_query.setForwardOnly(avancaSo);
        if (roda())
            return;
        throw EDatabaseError(MensagemErroBD(m_query.lastError().text()));
    }
    // Uses the error text saved before the reconnection attempt, because a rebuilt m_query no
    // longer holds it.
    throw EDatabaseError(MensagemErroBD(erro));
}

bool ConsultaSQL::roda()
{
    // finish() releases any earlier result set, so the same object can run again after its rows
    // were read.
    m_query.finish();
    // Without parameters the text runs as it is: PostgreSQL cannot prepare DDL (ALTER TABLE).
    if (m_valores.isEmpty())
        return m_query.exec(textoSQL());
    if (!m_query.prepare(textoSQL()))
        return false;
    // Every stored name is bound in insertion order, whether or not the text still uses it.
    for (const auto &[nome, valor] : std::as_const(m_valores))
        m_query.bindValue(nome, valor);
    return m_query.exec();
}

QList<QSqlRecord> ConsultaSQL::linhas()
{
    executa();
    QList<QSqlRecord> r;
    while (m_query.next())
        r.append(m_query.record());
    return r;
}

std::optional<QSqlRecord> ConsultaSQL::primeira()
{
    executa();
    // Only the first row is fetched; the remaining rows stay on the query for proxima.
    if (m_query.next())
        return m_query.record();
    return std::nullopt;
}

bool ConsultaSQL::proxima()
{
    return m_query.next();
}

QSqlRecord ConsultaSQL::registro() const
{
    return m_query.record();
}

QVariant ConsultaSQL::campo(const QString &nome) const
{
    return m_query.record().value(nome);
}

int ConsultaSQL::linhasAfetadas() const
{
    return m_query.numRowsAffected();
}

qint64 ConsultaSQL::ultimoControle() const
{
    // When the driver gives no id, the invalid QVariant converts to 0.
    return m_query.lastInsertId().toLongLong();
}

QString ConsultaSQL::textoLog() const
{
    const QString sql = textoSQL();
    QString r;
    r.reserve(sql.size() + 32);
    // Single quotes toggle emAspas, so a colon inside an SQL literal such as 'a:b' is left alone.
    // A doubled quote '' toggles twice and so stays inside the literal.
    bool emAspas = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            emAspas = !emAspas;
            r += c;
            continue;
        }
        // A colon followed by a name character starts a parameter. For example, in "WHERE Id =
        // :pId" the scan takes ":pId" and puts pId's log text, such as 42, in its place. A name
        // that was never bound is copied as written.
        if (!emAspas && c == QLatin1Char(':') && i + 1 < sql.size() && caractereDeNome(sql.at(i + 1))) {
            qsizetype fim = i + 1;
            while (fim < sql.size() && caractereDeNome(sql.at(fim)))
                ++fim;
            const QString nome = sql.mid(i, fim - i);
            const auto it = m_textosLog.constFind(nome);
            r += it != m_textosLog.cend() ? *it : nome;
            // Sets i to the name's last character because the loop's ++i then moves past it.
            i = fim - 1;
            continue;
        }
        r += c;
    }
    return r;
}

QString TextoDataBD(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TextoDataHoraBD(const QDateTime &dh)
{
    return dh.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CampoTexto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

int CampoInteiro(const QVariant &v, int padrao)
{
    return int(CampoInteiro64(v, padrao));
}

qint64 CampoInteiro64(const QVariant &v, qint64 padrao)
{
    if (v.isNull())
        return padrao;
    bool ok = false;
    // Integer values and digit-only texts convert directly. A text like "12.7" fails here and is
    // read as a double, then truncated to 12. Text that is not a number gives padrao.
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? qint64(d) : padrao;
}

bool CampoLogico(const QVariant &v)
{
    if (v.isNull())
        return false;
    // Text accepts "1", "t" or "true" in any case, with surrounding spaces ignored; any other text
    // is false. Other types use QVariant's own conversion to bool.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("t") || s == QLatin1String("true");
    }
    return v.toBool();
}

double CampoReal(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

Currency CampoMoeda(const QVariant &v)
{
    if (v.isNull())
        return Currency();
    // Integers and doubles convert directly. Text is tried with Currency::tryParse first, and only
    // when that fails is it read as a double through CampoReal, which gives 0 when the text is not
    // a number.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Currency::fromInt(v.toLongLong());
    case QMetaType::Double:
        return Currency::fromDouble(v.toDouble());
    default: {
        Currency c;
        if (Currency::tryParse(v.toString().trimmed(), &c))
            return c;
        return Currency::fromDouble(CampoReal(v));
    }
    }
}

QDate CampoData(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Keeps only the first ten characters, so a stored date-time text yields its date part. Any
    // other form gives an invalid date.
    return QDate::fromString(v.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime CampoDataHora(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    // Replacing T lets ISO text parse with the space pattern. A ten-character text is a date alone
    // and gives the start of that day; longer text is cut to 19 characters, which drops fractions
    // of a second and any zone.
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (s.size() == 10)
        return QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
    return QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QTime CampoHora(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString s = v.toString().trimmed();
    // Tries hours, minutes and seconds first, then hours and minutes, so both "08:30:15" and
    // "08:30" can be read.
    QTime t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(s.left(5), QStringLiteral("HH:mm"));
    return t;
}

QString MensagemErroBD(const QString &textoBanco)
{
    static const QRegularExpression sqlite(QStringLiteral("no such column: ([A-Za-z0-9_.]+)"));
    static const QRegularExpression postgres(QStringLiteral("column \"?([A-Za-z0-9_.]+)\"? does not exist"));
    const QString texto = textoBanco.trimmed();
    // SQLite and PostgreSQL word an unknown column differently. A table qualifier in the capture
    // is cut at the last dot, so "column t.Nome does not exist" gives Nome. Text matching neither
    // pattern is returned trimmed.
    for (const QRegularExpression *re : {&sqlite, &postgres}) {
        const QRegularExpressionMatch m = re->match(texto);
        if (m.hasMatch()) {
            QString coluna = m.captured(1);
            const qsizetype ponto = coluna.lastIndexOf(QLatin1Char('.'));
            if (ponto >= 0)
                coluna = coluna.mid(ponto + 1);
            return QStringLiteral("Invalid field name: ") + coluna + QStringLiteral(" (") + texto + QLatin1Char(')');
        }
    }
    return texto;
}
