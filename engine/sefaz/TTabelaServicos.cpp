/*
 * Parses the service table's INI text into sections kept in text order, with an index of
 * upper-cased names, and answers URL lookups against it. TTabelaServicos loads the text once, on
 * demand, from an explicit file, from a file beside the program or from the embedded resource. A
 * lookup builds the section name and takes the exact version key or the nearest lower one. It
 * follows Usar= from section to section until a URL turns up, reading the WSDL= and SoapAction=
 * sections on the way.
 */
#include "engine/sefaz/TTabelaServicos.h"

#include "engine/model/EMotorDFeException.h"
#include "platform/Pastas.h"
#include "resources/Recursos.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

void TMemIniFile::CarregarTexto(const QString &texto)
{
    m_secoes.clear();
    m_indice.clear();
    Secao *atual = nullptr;
    // Any of the three line endings splits the text, so the table reads alike whatever ending it
    // was saved with.
    const QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString linha : linhas) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')))
            continue;
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            const QString nome = linha.mid(1, linha.size() - 2).trimmed();
            const QString k = nome.toUpper();
            auto it = m_indice.constFind(k);
            if (it == m_indice.constEnd()) {
                m_indice.insert(k, qsizetype(m_secoes.size()));
                m_secoes.push_back({nome, {}});
                // atual is taken again after each push_back, since growing the vector can move the
                // sections an older pointer pointed to.
                atual = &m_secoes.back();
            } else {
                atual = &m_secoes[size_t(*it)]; // a repeated section adds to the first one
            }
            continue;
        }
        const int igual = linha.indexOf(QLatin1Char('='));
        // Lines before the first section, lines with no '=', and lines starting with '=' are
        // dropped. Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". Repeated
        // keys are both kept, and ReadString returns the earlier one.
        if (!atual || igual <= 0)
            continue;
        atual->valores.emplace_back(linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed());
    }
}

const TMemIniFile::Secao *TMemIniFile::secao(const QString &nome) const
{
    auto it = m_indice.constFind(nome.toUpper());
    return it == m_indice.constEnd() ? nullptr : &m_secoes[size_t(*it)];
}

bool TMemIniFile::SectionExists(const QString &nome) const
{
    return secao(nome) != nullptr;
}

QString TMemIniFile::ReadString(const QString &nome, const QString &chave, const QString &padrao) const
{
    if (const Secao *s = secao(nome))
        for (const auto &[k, v] : s->valores)
            if (k.compare(chave, Qt::CaseInsensitive) == 0)
                return v;
    return padrao;
}

QStringList TMemIniFile::ReadSection(const QString &nome) const
{
    QStringList chaves;
    if (const Secao *s = secao(nome))
        for (const auto &kv : s->valores)
            chaves << kv.first;
    return chaves;
}

TTabelaServicos::TTabelaServicos(QString ResourceName, QString arquivo)
    : m_resourceName(std::move(ResourceName)), m_arquivo(std::move(arquivo))
{
}

void TTabelaServicos::Carregar()
{
    QString caminho = m_arquivo;
    if (caminho.isEmpty())
        caminho = LocalizaArquivo(PastaExecutavel(), m_resourceName + QStringLiteral(".ini"));
    QByteArray dados;
    if (!caminho.isEmpty() && (!m_arquivo.isEmpty() || QFile::exists(caminho))) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            throw EMotorDFeException(QStringLiteral("Arquivo: ") + caminho + QStringLiteral(" não encontrado"));
        dados = f.readAll();
        m_origem = caminho;
    } else {
        const auto recurso = recursos::Recurso(m_resourceName.toStdString());
        if (!recurso)
            throw EMotorDFeException(QStringLiteral("Recurso \"") + m_resourceName +
                                     QStringLiteral("\" não encontrado"));
        dados = QByteArray(recurso->data(), qsizetype(recurso->size()));
        m_origem.clear();
    }
    m_ini.CarregarTexto(QString::fromUtf8(dados));
    // m_carregada is set only after a source was read, so a throw leaves the previous table in
    // place.
    m_carregada = true;
}

QString TTabelaServicos::NomeSecao(const QString &modelo, const QString &lugar, TTipoAmbiente ambiente)
{
    // For example, ("NFe", "SP", taHomologacao) gives "NFe_SP_H"; any environment other than
    // homologation gives "P".
    return modelo + QLatin1Char('_') + lugar + QLatin1Char('_') +
           (ambiente == taHomologacao ? QLatin1Char('H') : QLatin1Char('P'));
}

QString TTabelaServicos::Lugar(TTipoEmissao tpEmis, const QString &uf)
{
    if (tpEmis == teSVCAN)
        return QStringLiteral("SVC-AN");
    if (tpEmis == teSVCRS)
        return QStringLiteral("SVC-RS");
    return uf;
}

namespace
{
QString formatoVersao(double v)
{
    return QString::number(v, 'f', 2);
}
} // namespace

TTabelaServicos::Chave TTabelaServicos::lerChave(const QString &secao, const QString &servico, double versao) const
{
    Chave r;
    // The exact key comes first: version 4 is written "4.00", so the key read is service +
    // "_4.00", matched regardless of case.
    r.valor = m_ini.ReadString(secao, servico + QLatin1Char('_') + formatoVersao(versao));
    if (!r.valor.isEmpty()) {
        r.versao = versao;
        return r;
    }
    // The greatest version not above the one asked, among the keys of this service.
    const QString stem = servico.toUpper() + QLatin1Char('_');
    double melhor = 0;
    QString valorMelhor;
    // Versions are compared in hundredths, so float error cannot place a key above the version
    // asked. Example: asking 4.10 with keys _3.10 and _4.00 picks _4.00. Suffixes that are not
    // numbers, and keys with empty values, are skipped.
    const qint64 limite = qRound64(versao * 100);
    for (const QString &chave : m_ini.ReadSection(secao)) {
        if (!chave.toUpper().startsWith(stem))
            continue;
        bool ok = false;
        const double n = chave.mid(stem.size()).toDouble(&ok);
        const QString valor = m_ini.ReadString(secao, chave);
        if (ok && n > 0 && qRound64(n * 100) <= limite && n > melhor && !valor.isEmpty()) {
            melhor = n;
            valorMelhor = valor;
        }
    }
    if (melhor > 0) {
        r.valor = valorMelhor;
        r.versao = melhor;
        return r;
    }
    // With no versioned key at or below the one asked, the bare service key is the last resort,
    // reported with version 0.
    r.valor = m_ini.ReadString(secao, servico);
    r.versao = 0;
    return r;
}

void TTabelaServicos::lerSecao(const QString &secao, const QString &servico, double versao, TServicoTabela &r) const
{
    // A missing section leaves r untouched, and LerURL's loop then reports it. When WSDL= or
    // SoapAction= is absent, any value set from an earlier section in the chain stays.
    if (!m_ini.SectionExists(secao))
        return;
    const Chave url = lerChave(secao, servico, versao);
    r.URL = url.valor;
    r.Versao = url.versao;
    r.Secao = secao;
    const QString wsdl = m_ini.ReadString(secao, QStringLiteral("WSDL"));
    if (!wsdl.isEmpty())
        r.Servico = lerChave(wsdl, servico, versao).valor;
    const QString acao = m_ini.ReadString(secao, QStringLiteral("SoapAction"));
    if (!acao.isEmpty())
        r.SoapAction = lerChave(acao, servico, versao).valor;
}

TServicoTabela TTabelaServicos::LerURL(const QString &modelo, const QString &lugar, TTipoAmbiente ambiente,
                                       const QString &servico, double versao)
{
    if (modelo.isEmpty())
        throw EMotorDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (lugar.isEmpty())
        throw EMotorDFeException(QStringLiteral("UF não pode ser vazia"));
    if (!m_carregada)
        Carregar();

    QString secao = NomeSecao(modelo, lugar, ambiente);
    TServicoTabela r;
    lerSecao(secao, servico, versao, r);
    QSet<QString> visitadas;
    // Example: NFe_SP_H has no key for the service and holds Usar=NFe_XX_H, so that section is
    // read next. The visited check comes before the existence check, so a chain from A to B and
    // back to A is reported as circular.
    while (r.URL.isEmpty()) {
        if (visitadas.contains(secao.toUpper()))
            throw EMotorDFeException(
                QStringLiteral("Redirecionamento circular detectado: Sessão \"%1\" no arquivo \"%2\"")
                    .arg(secao, m_resourceName));
        visitadas.insert(secao.toUpper());
        if (!m_ini.SectionExists(secao))
            throw EMotorDFeException(
                QStringLiteral("Sessão \"%1\", não encontrada no arquivo \"%2\"").arg(secao, m_resourceName));
        const QString usar = m_ini.ReadString(secao, QStringLiteral("Usar"));
        if (usar.isEmpty())
            throw EMotorDFeException(
                QStringLiteral("URL para o serviço \"%1\" não encontrada na sessão \"%2\" no arquivo \"%3\"")
                    .arg(servico, secao, m_resourceName));
        secao = usar;
        lerSecao(secao, servico, versao, r);
    }
    return r;
}
