#pragma once
// The SEFAZ service table: an INI text whose sections are model + "_" + place + "_" + P|H and whose keys
// are service + "_" + version (the endpoint URL). A section may delegate to another with "Usar=", and may
// name auxiliary sections for the namespace ("WSDL=") and the SOAP action ("SoapAction="). Section and
// key names match without regard to case.

#include "engine/model/Conversao.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// An INI text held in memory.
class TMemIniFile
{
public:
    void CarregarTexto(const QString &texto);
    bool SectionExists(const QString &secao) const;
    QString ReadString(const QString &secao, const QString &chave, const QString &padrao = QString()) const;
    // Key names of a section, in text order.
    QStringList ReadSection(const QString &secao) const;
    bool Vazio() const { return m_secoes.empty(); }

private:
    struct Secao {
        QString nome;
        std::vector<std::pair<QString, QString>> valores;
    };
    const Secao *secao(const QString &nome) const;
    std::vector<Secao> m_secoes;
    QHash<QString, qsizetype> m_indice; // upper-cased name -> position
};

// What a lookup found.
struct TServicoTabela {
    QString URL;
    double Versao = 0;  // the version of the key that gave the URL (0 for a bare service key)
    QString Servico;    // namespace from the section named by WSDL=, when there is one
    QString SoapAction; // action from the section named by SoapAction=, when there is one
    QString Secao;      // the section the URL came from
};

class TTabelaServicos
{
public:
    // ResourceName: the embedded resource's name, also the file name (+ ".ini") that replaces it when
    // found in the program's folder. arquivo: an explicit table file that takes precedence over both.
    explicit TTabelaServicos(QString ResourceName = QStringLiteral("MotorNFeServicos"), QString arquivo = QString());

    const QString &ResourceName() const { return m_resourceName; }
    // Loads (again) the table text from its source. Fails with EMotorDFeException when an explicit file
    // cannot be read or no source exists.
    void Carregar();
    bool Carregada() const { return m_carregada; }
    // Path of the file the table came from; empty when it is the embedded one.
    const QString &Origem() const { return m_origem; }
    const TMemIniFile &Ini() const { return m_ini; }

    // Section name: model + "_" + place + "_" + ("H" for homologation, "P" otherwise).
    static QString NomeSecao(const QString &modelo, const QString &lugar, TTipoAmbiente ambiente);
    // The place of the lookup: "SVC-AN" or "SVC-RS" in those emission modes, else the state.
    static QString Lugar(TTipoEmissao tpEmis, const QString &uf);

    // Finds the URL of servico (the table's key stem) for the version asked, following Usar=. Loads the
    // table on first use. Fails with the table's texts ("ModeloDFe não pode ser vazio", "UF não pode ser
    // vazia", circular redirection, section not found, URL not found).
    TServicoTabela LerURL(const QString &modelo, const QString &lugar, TTipoAmbiente ambiente, const QString &servico,
                          double versao);

private:
    struct Chave {
        QString valor;
        double versao = 0;
    };
    Chave lerChave(const QString &secao, const QString &servico, double versao) const;
    void lerSecao(const QString &secao, const QString &servico, double versao, TServicoTabela &r) const;

    QString m_resourceName;
    QString m_arquivo;
    QString m_origem;
    bool m_carregada = false;
    TMemIniFile m_ini;
};
