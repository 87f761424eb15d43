/*
 * Reads the emitter data and NF-e settings into a flat TValoresConfiguracoes, checks them, writes
 * them back and shows them in a four-tab modal dialog. LeValoresConfiguracoes pulls from the
 * globals DadosEmitente and Configuracoes and from the TNFE numbering. SalvarConfiguracoes trims
 * and checks the values, copies them into DadosEmitente and consults ValidaEmitente. It then
 * writes the host INI, the TabConfig2 keys and the configuration INI, and rereads everything
 * through LerConfiguracoes. TfrmConfiguracoes loads on each program-driven show and tracks edits
 * in m_modificado. On Salvar it passes Valores() to SalvarConfiguracoes, then moves to the failing
 * field's tab and focuses it.
 */
#include "app/uConfiguracoes.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uInicializacao.h"
#include "app/uOperador.h"
#include "app/uTeclado.h"
#include "app/uTipos.h"
#include "engine/model/Conversao.h"
#include "hostdb/TabelasInicializacao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/Texto.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Tab indices in the order the constructor adds the tabs; TFalhaConfiguracoes carries one so the
// dialog can switch to the failing field's page with setCurrentIndex.
enum Aba { abaInformacoes = 0, abaNumeracoes = 1, abaDANFe = 2, abaEmissao = 3 };

// Order of the number and series controls: normal homologation, normal production, then the same in
// contingency (SVC).
struct Numeracao {
    // The taHomologacao or taProducao value passed to the TNFE numbering lookups.
    int ambiente;
    bool contingencia;
    // Suffix used as the TabConfig2 key after "NFe.", and, with "edt" or "spin" in front, as the
    // widget's object name.
    const char *doc;
    const char *serie;
};
const Numeracao kNumeracoes[4] = {
    {taHomologacao, false, "NumDocHomologacao", "NumSerieHomologacao"},
    {taProducao, false, "NumDocProducao", "NumSerieProducao"},
    {taHomologacao, true, "NumDocHomologacaoSCAN", "NumSerieHomologacaoSCAN"},
    {taProducao, true, "NumDocProducaoSCAN", "NumSerieProducaoSCAN"},
};

// Returns the number member of v for kNumeracoes entry i; i must lie in 0..3.
QString *numDoc(TValoresConfiguracoes &v, int i)
{
    QString *docs[4] = {&v.NumDocHomologacao, &v.NumDocProducao, &v.NumDocHomologacaoSCAN, &v.NumDocProducaoSCAN};
    return docs[i];
}

// Same as numDoc for the series members, in the same order.
int *numSerie(TValoresConfiguracoes &v, int i)
{
    int *series[4] = {&v.NumSerieHomologacao, &v.NumSerieProducao, &v.NumSerieHomologacaoSCAN, &v.NumSerieProducaoSCAN};
    return series[i];
}

// Adds a trailing slash, e.g. "/home/pdf" becomes "/home/pdf/"; an empty path stays empty instead
// of becoming "/".
QString comBarra(const QString &pasta)
{
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')))
        return pasta;
    return pasta + QLatin1Char('/');
}

// Writes one INI value; a failed save stops the whole block.
void grava(TIniFile &ini, const QString &secao, const QString &chave, const QString &valor)
{
    // The EInOutError reaches SalvarConfiguracoes' catch, which skips every later write and
    // reports failure.
    if (!ini.WriteString(secao, chave, valor))
        throw EInOutError(ini.ErroGravacao());
}

void trimTextos(TValoresConfiguracoes &v)
{
    // Trims in place before validation, so length checks and stored values ignore surrounding
    // spaces; UF and the numeric members are not in the list.
    for (QString *t : {&v.CNPJ,
                       &v.IE,
                       &v.RazaoSocial,
                       &v.Fantasia,
                       &v.Email,
                       &v.Telefone,
                       &v.CEP,
                       &v.Municipio,
                       &v.Logradouro,
                       &v.Numero,
                       &v.Complemento,
                       &v.Bairro,
                       &v.Site,
                       &v.NumDocHomologacao,
                       &v.NumDocProducao,
                       &v.NumDocHomologacaoSCAN,
                       &v.NumDocProducaoSCAN,
                       &v.CaminhoPDF,
                       &v.CaminhoCopia,
                       &v.CasasDecimais,
                       &v.CSTPis,
                       &v.CSTCofins})
        *t = t->trimmed();
}

QString textoCRT(int crt)
{
    // Dialog CRT index to the TabConfig2 value: 1 gives "1", 2 gives "2", and any other index, 0
    // (Regime Normal) included, gives "3".
    return crt == 1 ? QStringLiteral("1") : crt == 2 ? QStringLiteral("2") : QStringLiteral("3");
}

TCRT regimeCRT(int crt)
{
    // The same mapping into TCRT; it must stay in step with textoCRT and with the reverse mapping
    // in LeValoresConfiguracoes.
    return crt == 1 ? crtSimplesNacional : crt == 2 ? crtSimplesExcessoReceita : crtRegimeNormal;
}

} // namespace

TValoresConfiguracoes LeValoresConfiguracoes()
{
    // Only reads the globals; nothing is written here.
    TValoresConfiguracoes v;
    const TDadosEmitente &d = DadosEmitente;
    // The edits take digits only; the host INI may keep them punctuated.
    v.CNPJ = SomenteNumeros(d.CNPJ);
    v.IE = SomenteNumeros(d.IE);
    v.RazaoSocial = d.RazaoSocial;
    v.Fantasia = d.Fantasia;
    v.Email = d.Email;
    v.Telefone = d.Telefone;
    // A CEP of 0 leaves the edit empty; otherwise it is padded to 8 digits, e.g. 1310100 becomes
    // "01310100".
    if (d.CEP > 0)
        v.CEP = CompletaZeros(d.CEP, 8);
    v.UF = d.UF;
    v.Municipio = d.Municipio;
    v.Logradouro = d.Logradouro;
    v.Numero = d.Numero;
    v.Complemento = d.Complemento;
    v.Bairro = d.Bairro;
    v.Site = d.Site;
    // Reverse of regimeCRT: 1 is Simples Nacional, 2 the excess case, and every other regime maps
    // to 0.
    v.CRT = d.CRT == crtSimplesNacional ? 1 : d.CRT == crtSimplesExcessoReceita ? 2 : 0;
    // Index 1 is production and 0 homologation, matching the radio button ids.
    v.Ambiente = Configuracoes.AmbienteEmissao == taProducao ? 1 : 0;
    // Versao 0 is the 3.10 layout; any other stored version shows as 1.
    v.Versao = Configuracoes.VersaoNFe == ve310 ? 0 : 1;
    for (int i = 0; i < 4; ++i) {
        const int ultimo = TNFE::UltimoNumeroNota(kNumeracoes[i].ambiente, kNumeracoes[i].contingencia);
        // A last number of 0 leaves the edit empty; a series of 0 leaves the member as
        // TValoresConfiguracoes initialises it.
        if (ultimo > 0)
            *numDoc(v, i) = QString::number(ultimo);
        const int serie = TNFE::NumeroSerieNota(kNumeracoes[i].ambiente, kNumeracoes[i].contingencia);
        if (serie > 0)
            *numSerie(v, i) = serie;
    }
    v.ImpressoraIndex = Configuracoes.IMpressoraIndex;
    v.Impressora = Configuracoes.Impressora;
    v.NumCopias = Configuracoes.NumCopiasImpressao;
    v.CaminhoPDF = Configuracoes.CaminhoPDFPadrao;
    v.CriarCopia = Configuracoes.PDFAux;
    v.CaminhoCopia = Configuracoes.CaminhoPDFAux;
    v.ExibirDanfe = Configuracoes.ExibeDanfe;
    v.PerguntaCaminho = Configuracoes.PedeCaminhoPDF;
    v.CasasDecimais = QString::number(Configuracoes.nCasasDecimais);
    bool ok = false;
    // A CST that parses is shown in its canonical form; one that does not is shown as stored.
    const TCstPis pis = StrToCSTPIS(ok, Configuracoes.CSTPis);
    v.CSTPis = ok ? CSTPISToStr(pis) : Configuracoes.CSTPis;
    const TCstCofins cofins = StrToCSTCOFINS(ok, Configuracoes.CSTCofins);
    v.CSTCofins = ok ? CSTCOFINSToStr(cofins) : Configuracoes.CSTCofins;
    return v;
}

// Every refusal happens before any global is touched, so a refused form leaves DadosEmitente
// unchanged. Returns true only when all writes succeeded; the outcome is also shown in a message
// box.
bool SalvarConfiguracoes(TValoresConfiguracoes &v, TFalhaConfiguracoes *falha,
                         const std::function<void(const TFalhaConfiguracoes &)> &mostraCampo)
{
    trimTextos(v);
    // Records the failing widget's object name and tab, shows the error and returns false, so each
    // check can return it directly.
    const auto recusa = [&](const char *campo, int aba, const QString &texto) {
        const TFalhaConfiguracoes f{QLatin1String(campo), aba};
        if (falha)
            *falha = f;
        // The user sees the field's tab behind the box that names the fault.
        if (mostraCampo)
            mostraCampo(f);
        ExibeMensagem(1, QString(), texto);
        return false;
    };
    // Non-empty paths shorter than 5 characters are refused, e.g. "C:/x" fails while "" passes.
    if (!v.CaminhoPDF.isEmpty() && v.CaminhoPDF.size() < 5)
        return recusa("edtCaminhoPadrao", abaDANFe, QStringLiteral("Caminho padrão inválido!"));
    // The copy path is checked only while copying is on.
    if (v.CriarCopia && !v.CaminhoCopia.isEmpty() && v.CaminhoCopia.size() < 5)
        return recusa("edtCaminhoCopia", abaDANFe, QStringLiteral("Caminho da cópia inválido!"));
    // casas also supplies the value written to the host INI later, so the text is parsed once.
    const std::optional<int> casas = TryStrToInt(v.CasasDecimais);
    if (!casas)
        return recusa("edtCasasDecimais", abaEmissao, QStringLiteral("O número de casas decimais está inválido!"));
    // The range is 2..4, e.g. "5" parses but is refused.
    if (*casas < 2 || *casas > 4)
        return recusa("edtCasasDecimais", abaEmissao,
                      QStringLiteral("O número de casas decimais deve estar entre 2 e 4."));
    bool ok = false;
    // Only the ok flag is used here; the text itself is what gets stored.
    StrToCSTPIS(ok, v.CSTPis);
    if (!ok)
        return recusa("edtCSTPis", abaEmissao, QStringLiteral("O CST do PIS está com um valor incorreto."));
    StrToCSTCOFINS(ok, v.CSTCofins);
    if (!ok)
        return recusa("edtCSTCofins", abaEmissao, QStringLiteral("O CST do Cofins está com um valor incorreto."));

    TDadosEmitente &d = DadosEmitente;
    d.CNPJ = v.CNPJ;
    d.IE = SomenteNumeros(v.IE);
    d.RazaoSocial = v.RazaoSocial;
    d.Fantasia = v.Fantasia;
    d.Email = v.Email;
    d.Telefone = v.Telefone;
    // An empty CEP keeps the previous DadosEmitente.CEP; text that yields no number stores 0.
    if (!v.CEP.isEmpty())
        d.CEP = StrToIntDef(SomenteNumeros(v.CEP), 0);
    d.UF = v.UF.toUpper();
    d.Municipio = v.Municipio;
    d.Logradouro = v.Logradouro;
    d.Numero = v.Numero;
    d.Complemento = v.Complemento;
    d.Bairro = v.Bairro;
    d.Site = v.Site;

    // Sessao.ConfigsValidas is read right after ValidaEmitente. When it is false, LerConfiguracoes
    // runs again and nothing is written to any file.
    ValidaEmitente(true);
    if (!Sessao.ConfigsValidas) {
        LerConfiguracoes();
        return false;
    }

    bool salvo = false;
    try {
        // Each grava throws on failure, so the first failed host write jumps to the catch with
        // salvo still false.
        TIniFile *host = IniHost();
        if (!host)
            throw EInOutError(QStringLiteral("O arquivo INI do Orvo não está aberto."));
        const QString geral = QStringLiteral("Geral");
        grava(*host, geral, QStringLiteral("Cnpj"), d.CNPJ);
        grava(*host, geral, QStringLiteral("InscEst"), d.IE);
        grava(*host, geral, QStringLiteral("RazaoSocial"), d.RazaoSocial);
        grava(*host, geral, QStringLiteral("NomeFantasia"), d.Fantasia);
        grava(*host, geral, QStringLiteral("Telefone"), d.Telefone);
        grava(*host, geral, QStringLiteral("CEP"), CompletaZeros(d.CEP, 8));
        grava(*host, geral, QStringLiteral("Logradouro"), d.Logradouro);
        grava(*host, geral, QStringLiteral("Numero"), d.Numero);
        grava(*host, geral, QStringLiteral("Complemento"), d.Complemento);
        grava(*host, geral, QStringLiteral("Bairro"), d.Bairro);
        grava(*host, geral, QStringLiteral("Cidade"), d.Municipio);
        grava(*host, geral, QStringLiteral("Estado"), d.UF);
        grava(*host, geral, QStringLiteral("Email"), d.Email);
        grava(*host, geral, QStringLiteral("Site"), d.Site);
        grava(*host, geral, QStringLiteral("CodCidade"),
              QString::number(ConverteCidadeEmCodigo(d.Municipio, d.UF, CodigosCidadeIBGE)));

        // TabConfig2: each write only after every earlier one succeeded.
        salvo = GravaConfig2(QStringLiteral("NFe.CRT"), textoCRT(v.CRT));
        if (salvo)
            d.CRT = regimeCRT(v.CRT);
        // Stored as "2" for production and "1" for homologation, the opposite of the dialog's
        // indices 1 and 0.
        salvo = salvo && GravaConfig2(QStringLiteral("NFe.Ambiente"),
                                      v.Ambiente == 1 ? QStringLiteral("2") : QStringLiteral("1"));
        if (salvo)
            Configuracoes.AmbienteEmissao = v.Ambiente == 1 ? taProducao : taHomologacao;
        // True when the chosen layout differs from the current one, e.g. current ve310 with Versao
        // 1; only then is NFe.Versao written and are the schemas redone.
        const bool versaoMudou = (v.Versao == 0) != (Configuracoes.VersaoNFe == ve310);
        if (versaoMudou)
            salvo = salvo && GravaConfig2(QStringLiteral("NFe.Versao"),
                                          v.Versao == 0 ? QStringLiteral("3") : QStringLiteral("4"));
        const int ordemGravacao[4] = {0, 2, 1, 3}; // homologation, its SVC, production, its SVC
        for (const int i : ordemGravacao) {
            // Keys look like "NFe.NumDocProducao". Once salvo is false, && skips every later
            // GravaConfig2.
            salvo = salvo && GravaConfig2(QStringLiteral("NFe.") + QLatin1String(kNumeracoes[i].doc), *numDoc(v, i));
            salvo = salvo && GravaConfig2(QStringLiteral("NFe.") + QLatin1String(kNumeracoes[i].serie),
                                          QString::number(*numSerie(v, i)));
        }
        if (versaoMudou && salvo) {
            // The schemas of the other layout replace the folder's.
            ApagaPasta(Sessao.PastaSchemas);
            VerificaSchemas();
            // Moving to layout 1 also deletes the orvo.nfe marker found in the data folder.
            if (v.Versao == 1) {
                const QString marcador = LocalizaArquivo(Sessao.PastaDeDados, QStringLiteral("orvo.nfe"));
                if (QFile::exists(marcador))
                    QFile::remove(marcador);
            }
        }

        // Written only after TabConfig2. A missing file throws before any DANFE key, and the catch
        // marks the save as failed, but the TabConfig2 writes already made stay.
        TIniFile *cfg = Sessao.INIConfiguracoes.get();
        if (!cfg)
            throw EInOutError(QStringLiteral("O arquivo de configurações não está aberto."));
        RegistraLog(QStringLiteral("Gravando configurações no arquivo INI ") + cfg->FileName());
        const QString danfe = QStringLiteral("DANFE");
        grava(*cfg, danfe, QStringLiteral("Impressora"), v.Impressora);
        grava(*cfg, danfe, QStringLiteral("ImpressoraIndex"), QString::number(v.ImpressoraIndex));
        grava(*cfg, danfe, QStringLiteral("NumCopiasImpressao"), QString::number(v.NumCopias));
        // Folders are stored with a trailing slash through comBarra.
        grava(*cfg, danfe, QStringLiteral("CaminhoPDF"), comBarra(v.CaminhoPDF));
        grava(*cfg, danfe, QStringLiteral("PDFAux"), v.CriarCopia ? QStringLiteral("1") : QStringLiteral("0"));
        grava(*cfg, danfe, QStringLiteral("CaminhoAuxPDF"), comBarra(v.CaminhoCopia));
        grava(*cfg, danfe, QStringLiteral("MostraDanfe"), v.ExibirDanfe ? QStringLiteral("1") : QStringLiteral("0"));
        grava(*cfg, danfe, QStringLiteral("PedeCaminhoPDF"),
              v.PerguntaCaminho ? QStringLiteral("1") : QStringLiteral("0"));

        RegistraLog(QStringLiteral("Gravando configurações no arquivo INI ") + host->FileName());
        // The host section named after the executable holds the rounding digits and default CSTs;
        // the digits come from the parsed casas.
        const QString secao = QLatin1String(kNomeExecutavel);
        grava(*host, secao, QStringLiteral("CasasDecimais"), QString::number(*casas));
        grava(*host, secao, QStringLiteral("CSTPIS"), v.CSTPis);
        grava(*host, secao, QStringLiteral("CSTCOFINS"), v.CSTCofins);
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("Ocorreu um erro na função SalvarConfiguracoes: ") + e.mensagem());
        salvo = false;
    }

    if (salvo) {
        RegistraLog(QStringLiteral("Configurações gravadas. Emitente: CNPJ ") + d.CNPJ + QStringLiteral(" - IE: ") +
                    d.IE + QStringLiteral(" - UF: ") + d.UF + QStringLiteral(" - Email: ") + d.Email);
        // After a full save the settings are read again through LerConfiguracoes.
        LerConfiguracoes();
        ExibeMensagem(2, QString(), QStringLiteral("Configurações gravadas com sucesso!"));
    } else {
        ExibeMensagem(1, QString(), QStringLiteral("ERRO! As configurações NÃO foram gravadas."));
    }
    return salvo;
}

// --- The window ---------------------------------------------------------------------------------------

QLineEdit *TfrmConfiguracoes::edit(const char *nome, int tamanhoMaximo, bool soNumeros)
{
    // Parented to the dialog and named, so findChild can focus it from TFalhaConfiguracoes.campo
    // and btSalvarClick's "edt" prefix trims it. A maximum of 0 or less means no limit. soNumeros
    // accepts digits only, empty included. textEdited fires only for typing, so setText during
    // loading does not mark the form modified.
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(nome));
    if (tamanhoMaximo > 0)
        e->setMaxLength(tamanhoMaximo);
    if (soNumeros)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    connect(e, &QLineEdit::textEdited, this, [this] { marcaModificado(); });
    return e;
}

TfrmConfiguracoes::TfrmConfiguracoes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfiguracoes"));
    setWindowTitle(QStringLiteral("NFe - Configurações"));
    setModal(true);
    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("PageControl"));

    // "Informações"
    auto *informacoes = new QWidget;
    auto *layInfo = new QVBoxLayout(informacoes);
    auto *grupoEmpresa = new QGroupBox(QStringLiteral(" Dados da empresa emitente "), informacoes);
    auto *formEmpresa = new QGridLayout(grupoEmpresa);
    m_cnpj = edit("edtCNPJ", 14, true);
    m_ie = edit("edtIE", 0, true);
    m_razao = edit("edtRazaoSocial", 60);
    m_fantasia = edit("edtFantasia", 60);
    m_email = edit("edtEmail", 60);
    // Lowercases as the user types and puts the cursor back, since setText would otherwise move it
    // to the end.
    connect(m_email, &QLineEdit::textEdited, m_email, [this](const QString &t) {
        if (t != t.toLower()) {
            const int pos = m_email->cursorPosition();
            m_email->setText(t.toLower());
            m_email->setCursorPosition(pos);
        }
    });
    m_telefone = edit("edtTelefone", 14);
    m_cep = edit("edtCEP", 8, true);
    m_uf = new QComboBox(this);
    m_uf->setObjectName(QStringLiteral("cboxUF"));
    m_uf->addItems({QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                    QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                    QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                    QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                    QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                    QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                    QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")});
    // Editable with NoInsert, so DefineValores can show an unlisted UF without adding it to the
    // list; typing is limited to two letters and uppercased.
    m_uf->setEditable(true);
    m_uf->setInsertPolicy(QComboBox::NoInsert);
    m_uf->lineEdit()->setMaxLength(2);
    // Unlike textEdited, this fires on changes made by code too; Carrega resets m_modificado after
    // DefineValores, so loading does not count as an edit. The same holds for the spin boxes,
    // radio groups, printer combo and checkboxes below.
    connect(m_uf, &QComboBox::currentTextChanged, this, [this] { marcaModificado(); });
    connect(m_uf->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            m_uf->lineEdit()->setText(t.toUpper());
    });
    m_municipio = edit("edtMunicipio", 60);
    m_logradouro = edit("edtLogradouro", 60);
    m_numero = edit("edtNumero", 60);
    m_complemento = edit("edtComplemento", 60);
    m_bairro = edit("edtBairro", 60);
    m_site = edit("edtSite");
    connect(m_site, &QLineEdit::textEdited, m_site, [this](const QString &t) {
        if (t != t.toLower()) {
            const int pos = m_site->cursorPosition();
            m_site->setText(t.toLower());
            m_site->setCursorPosition(pos);
        }
    });
    const std::pair<const char *, QWidget *> camposEmpresa[] = {{"CNPJ", m_cnpj},
                                                                {"Inscrição Estadual", m_ie},
                                                                {"Razão Social", m_razao},
                                                                {"Nome Fantasia", m_fantasia},
                                                                {"Email", m_email},
                                                                {"Telefone", m_telefone},
                                                                {"CEP", m_cep},
                                                                {"Estado", m_uf},
                                                                {"Município", m_municipio},
                                                                {"Logradouro", m_logradouro},
                                                                {"Numero", m_numero},
                                                                {"Complemento", m_complemento},
                                                                {"Bairro", m_bairro},
                                                                {"Site na internet", m_site}};
    int linha = 0;
    // Two pairs per row: item n goes to row n/2, label in column (n%2)*2 and field beside it, e.g.
    // item 7 (Estado) lands in row 3, columns 2 and 3.
    for (const auto &[rotulo, w] : camposEmpresa) {
        auto *l = new QLabel(QString::fromUtf8(rotulo), grupoEmpresa);
        l->setBuddy(w);
        const int coluna = (linha % 2) * 2;
        formEmpresa->addWidget(l, linha / 2, coluna);
        formEmpresa->addWidget(w, linha / 2, coluna + 1);
        ++linha;
    }
    layInfo->addWidget(grupoEmpresa);
    auto *grupoCRT = new QGroupBox(QStringLiteral(" Regime Tributário "), informacoes);
    grupoCRT->setObjectName(QStringLiteral("rgCRT"));
    auto *layCRT = new QVBoxLayout(grupoCRT);
    const QString textosCRT[3] = {QStringLiteral("Regime Normal"), QStringLiteral("Simples Nacional"),
                                  QStringLiteral("Simples Nacional - Excesso de sublimite de receita bruta")};
    auto *botoesCRT = new QButtonGroup(this);
    // Button ids 0..2 are the CRT index of TValoresConfiguracoes: 0 Regime Normal, 1 Simples
    // Nacional, 2 the excess case.
    for (int i = 0; i < 3; ++i) {
        m_crt[i] = new QRadioButton(textosCRT[i], grupoCRT);
        m_crt[i]->setObjectName(QStringLiteral("rgCRT%1").arg(i));
        botoesCRT->addButton(m_crt[i], i);
        layCRT->addWidget(m_crt[i]);
    }
    connect(botoesCRT, &QButtonGroup::idToggled, this, [this] { marcaModificado(); });
    layInfo->addWidget(grupoCRT);
    layInfo->addStretch();
    m_abas->addTab(informacoes, QStringLiteral("Informações"));

    // "Numerações"
    auto *numeracoes = new QWidget;
    auto *layNum = new QGridLayout(numeracoes);
    const QString titulosNum[4] = {
        QStringLiteral("Ambiente de Homologação (testes) "), QStringLiteral(" Ambiente de Produção "),
        QStringLiteral(" Ambiente de Homologação SVC "), QStringLiteral(" Ambiente de Produção SVC ")};
    for (int i = 0; i < 4; ++i) {
        auto *grupo = new QGroupBox(titulosNum[i], numeracoes);
        auto *form = new QFormLayout(grupo);
        // Named "edt" plus the kNumeracoes doc name, e.g. "edtNumDocProducao"; up to 9 digits.
        m_numDoc[i] = edit(("edt" + std::string(kNumeracoes[i].doc)).c_str(), 9, true);
        m_serie[i] = new QSpinBox(grupo);
        m_serie[i]->setObjectName(QStringLiteral("spin") + QLatin1String(kNumeracoes[i].serie));
        // The contingency series may lie above the normal range (SCAN used 900 to 999); the hidden boxes
        // must keep what is stored rather than clamp it.
        m_serie[i]->setRange(1, kNumeracoes[i].contingencia ? 999 : 889);
        // Starting values, which Carrega replaces when the dialog is shown.
        m_serie[i]->setValue(kNumeracoes[i].contingencia ? 10 : 1);
        connect(m_serie[i], &QSpinBox::valueChanged, this, [this] { marcaModificado(); });
        form->addRow(QStringLiteral("Numero da nota"), m_numDoc[i]);
        form->addRow(QStringLiteral("Série"), m_serie[i]);
        // The contingency numbering is kept but not shown.
        grupo->setVisible(!kNumeracoes[i].contingencia);
        // Position i/2, i%2 puts the two normal groups in row 0 and the hidden contingency groups
        // in row 1.
        layNum->addWidget(grupo, i / 2, i % 2);
    }
    // Row 2 takes the spare height, so the groups stay at the top.
    layNum->setRowStretch(2, 1);
    m_abas->addTab(numeracoes, QStringLiteral("Numerações"));

    // "DANFe"
    auto *danfe = new QWidget;
    auto *layDanfe = new QVBoxLayout(danfe);
    auto *grupoImpressao = new QGroupBox(QStringLiteral(" Preferências de impressão "), danfe);
    auto *formImpressao = new QFormLayout(grupoImpressao);
    m_impressora = new QComboBox(grupoImpressao);
    m_impressora->setObjectName(QStringLiteral("comboImpressora"));
    connect(m_impressora, &QComboBox::currentIndexChanged, this, [this] { marcaModificado(); });
    m_copias = new QSpinBox(grupoImpressao);
    m_copias->setObjectName(QStringLiteral("NumCopias"));
    m_copias->setRange(1, 999);
    connect(m_copias, &QSpinBox::valueChanged, this, [this] { marcaModificado(); });
    formImpressao->addRow(QStringLiteral("Impressora"), m_impressora);
    formImpressao->addRow(QStringLiteral("Nº de cópias"), m_copias);
    layDanfe->addWidget(grupoImpressao);
    auto *grupoPDF = new QGroupBox(QStringLiteral(" Salvar em PDF "), danfe);
    auto *layPDF = new QGridLayout(grupoPDF);
    m_caminhoPDF = edit("edtCaminhoPadrao");
    m_botaoCaminhoPDF = new QPushButton(QStringLiteral("..."), grupoPDF);
    m_botaoCaminhoPDF->setObjectName(QStringLiteral("btCaminhoPadrao"));
    m_criarCopia = new QCheckBox(QStringLiteral("Criar cópia de todo DANFe salvo como PDF"), grupoPDF);
    m_criarCopia->setObjectName(QStringLiteral("checkCriarCopiaDANFe"));
    m_caminhoCopia = edit("edtCaminhoCopia");
    m_botaoCaminhoCopia = new QPushButton(QStringLiteral("..."), grupoPDF);
    m_botaoCaminhoCopia->setObjectName(QStringLiteral("btCaminhoCopia"));
    m_exibirDanfe = new QCheckBox(QStringLiteral("Exibir PDF do DANFe após emissão"), grupoPDF);
    m_exibirDanfe->setObjectName(QStringLiteral("chkExibirDanfe"));
    m_perguntaCaminho = new QCheckBox(QStringLiteral("Perguntar o caminho após cada emissão de NFe"), grupoPDF);
    m_perguntaCaminho->setObjectName(QStringLiteral("checkPerguntaPathDANFe"));
    for (QPushButton *b : {m_botaoCaminhoPDF, m_botaoCaminhoCopia}) {
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    layPDF->addWidget(new QLabel(QStringLiteral("Caminho padrão: "), grupoPDF), 0, 0);
    layPDF->addWidget(m_caminhoPDF, 0, 1);
    layPDF->addWidget(m_botaoCaminhoPDF, 0, 2);
    layPDF->addWidget(m_criarCopia, 1, 0, 1, 3);
    layPDF->addWidget(new QLabel(QStringLiteral("Caminho da cópia"), grupoPDF), 2, 0);
    layPDF->addWidget(m_caminhoCopia, 2, 1);
    layPDF->addWidget(m_botaoCaminhoCopia, 2, 2);
    layPDF->addWidget(m_exibirDanfe, 3, 0, 1, 3);
    layPDF->addWidget(m_perguntaCaminho, 4, 0, 1, 3);
    // Any of the three checkboxes refreshes the enabled state, although only m_criarCopia affects
    // it.
    for (QCheckBox *c : {m_criarCopia, m_exibirDanfe, m_perguntaCaminho})
        connect(c, &QCheckBox::toggled, this, [this] {
            marcaModificado();
            AtualizaControlesTela();
        });
    connect(m_botaoCaminhoPDF, &QPushButton::clicked, this, [this] { escolhePasta(m_caminhoPDF); });
    connect(m_botaoCaminhoCopia, &QPushButton::clicked, this, [this] { escolhePasta(m_caminhoCopia); });
    layDanfe->addWidget(grupoPDF);
    layDanfe->addStretch();
    m_abas->addTab(danfe, QStringLiteral("DANFe"));

    // "Emissão"
    auto *emissao = new QWidget;
    auto *layEmissao = new QVBoxLayout(emissao);
    auto *grupoAmbiente = new QGroupBox(QStringLiteral(" Ambiente de emissão  "), emissao);
    grupoAmbiente->setObjectName(QStringLiteral("rgAmbiente"));
    auto *layAmbiente = new QVBoxLayout(grupoAmbiente);
    auto *botoesAmbiente = new QButtonGroup(this);
    const QString textosAmbiente[2] = {QStringLiteral("Homologação (Testes)"), QStringLiteral("Produção")};
    // Ids 0 homologation and 1 production, matching v.Ambiente.
    for (int i = 0; i < 2; ++i) {
        m_ambiente[i] = new QRadioButton(textosAmbiente[i], grupoAmbiente);
        m_ambiente[i]->setObjectName(QStringLiteral("rgAmbiente%1").arg(i));
        botoesAmbiente->addButton(m_ambiente[i], i);
        layAmbiente->addWidget(m_ambiente[i]);
    }
    connect(botoesAmbiente, &QButtonGroup::idToggled, this, [this] { marcaModificado(); });
    layEmissao->addWidget(grupoAmbiente);
    auto *formEmissao = new QFormLayout;
    // One digit, so the 2..4 check in SalvarConfiguracoes covers every value that can be typed.
    m_casas = edit("edtCasasDecimais", 1, true);
    m_cstPis = edit("edtCSTPis", 2, true);
    m_cstCofins = edit("edtCSTCofins", 2, true);
    formEmissao->addRow(QStringLiteral("Nº de casas decimais para arredondar valores"), m_casas);
    formEmissao->addRow(QStringLiteral("CST do PIS padrão"), m_cstPis);
    formEmissao->addRow(QStringLiteral("CST do COFINS padrão"), m_cstCofins);
    layEmissao->addLayout(formEmissao);
    m_grupoVersao = new QGroupBox(QStringLiteral(" Versão do webservice "), emissao);
    m_grupoVersao->setObjectName(QStringLiteral("rgVersaoNFe"));
    auto *layVersao = new QHBoxLayout(m_grupoVersao);
    auto *botoesVersao = new QButtonGroup(this);
    const QString textosVersao[2] = {QStringLiteral("3.10"), QStringLiteral("4.00")};
    // Index 0 is 3.10 and 1 is 4.00, matching Versao and the "3" or "4" stored in NFe.Versao.
    for (int i = 0; i < 2; ++i) {
        m_versao[i] = new QRadioButton(textosVersao[i], m_grupoVersao);
        m_versao[i]->setObjectName(QStringLiteral("rgVersaoNFe%1").arg(i));
        botoesVersao->addButton(m_versao[i], i);
        layVersao->addWidget(m_versao[i]);
    }
    connect(botoesVersao, &QButtonGroup::idToggled, this, [this] { marcaModificado(); });
    layEmissao->addWidget(m_grupoVersao);
    layEmissao->addStretch();
    m_abas->addTab(emissao, QStringLiteral("Emissão"));

    m_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    m_salvar->setObjectName(QStringLiteral("btSalvar"));
    m_sair = new QPushButton(QStringLiteral("Sair"), this);
    m_sair->setObjectName(QStringLiteral("btSair"));
    m_salvar->setAutoDefault(false);
    m_sair->setAutoDefault(false);
    connect(m_salvar, &QPushButton::clicked, this, &TfrmConfiguracoes::btSalvarClick);
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject); // Esc does the same
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_salvar);
    botoes->addWidget(m_sair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_abas);
    layout->addLayout(botoes);

    // Ctrl+Shift+W reveals the version group, which Carrega hides unless the current layout is
    // 3.10.
    auto *versao = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), this);
    connect(versao, &QShortcut::activated, this, &TfrmConfiguracoes::ExibeVersao);
    InstalaEnterProximo(this);
    resize(860, 520);
}

void TfrmConfiguracoes::escolhePasta(QLineEdit *destino)
{
    // Only a non-empty choice replaces the text; cancelling the picker leaves the edit and the
    // modified flag as they were.
    const QString pasta = EscolhePasta(QStringLiteral("Selecione a pasta onde salvar o PDF: "), 0, destino->text());
    if (!pasta.isEmpty()) {
        destino->setText(pasta);
        marcaModificado();
    }
}

TValoresConfiguracoes TfrmConfiguracoes::Valores() const
{
    // Reverse of DefineValores, e.g. CRT is 0 when neither m_crt[1] nor m_crt[2] is checked, and
    // Versao is 1 unless 3.10 is checked.
    TValoresConfiguracoes v;
    v.CNPJ = m_cnpj->text();
    v.IE = m_ie->text();
    v.RazaoSocial = m_razao->text();
    v.Fantasia = m_fantasia->text();
    v.Email = m_email->text();
    v.Telefone = m_telefone->text();
    v.CEP = m_cep->text();
    v.UF = m_uf->currentText().toUpper();
    v.Municipio = m_municipio->text();
    v.Logradouro = m_logradouro->text();
    v.Numero = m_numero->text();
    v.Complemento = m_complemento->text();
    v.Bairro = m_bairro->text();
    v.Site = m_site->text();
    v.CRT = m_crt[1]->isChecked() ? 1 : m_crt[2]->isChecked() ? 2 : 0;
    v.NumDocHomologacao = m_numDoc[0]->text();
    v.NumDocProducao = m_numDoc[1]->text();
    v.NumDocHomologacaoSCAN = m_numDoc[2]->text();
    v.NumDocProducaoSCAN = m_numDoc[3]->text();
    v.NumSerieHomologacao = m_serie[0]->value();
    v.NumSerieProducao = m_serie[1]->value();
    v.NumSerieHomologacaoSCAN = m_serie[2]->value();
    v.NumSerieProducaoSCAN = m_serie[3]->value();
    v.ImpressoraIndex = m_impressora->currentIndex();
    v.Impressora = m_impressora->currentText();
    v.NumCopias = m_copias->value();
    v.CaminhoPDF = m_caminhoPDF->text();
    v.CriarCopia = m_criarCopia->isChecked();
    v.CaminhoCopia = m_caminhoCopia->text();
    v.ExibirDanfe = m_exibirDanfe->isChecked();
    v.PerguntaCaminho = m_perguntaCaminho->isChecked();
    v.Ambiente = m_ambiente[1]->isChecked() ? 1 : 0;
    v.CasasDecimais = m_casas->text();
    v.CSTPis = m_cstPis->text();
    v.CSTCofins = m_cstCofins->text();
    v.Versao = m_versao[0]->isChecked() ? 0 : 1;
    return v;
}

void TfrmConfiguracoes::DefineValores(const TValoresConfiguracoes &v)
{
    m_cnpj->setText(v.CNPJ);
    m_ie->setText(v.IE);
    m_razao->setText(v.RazaoSocial);
    m_fantasia->setText(v.Fantasia);
    m_email->setText(v.Email);
    m_telefone->setText(v.Telefone);
    m_cep->setText(v.CEP);
    // A UF missing from the list clears the selection but is still shown as edit text; the combo
    // is editable, so Valores reads it back unchanged.
    const int uf = m_uf->findText(v.UF.toUpper());
    m_uf->setCurrentIndex(uf);
    if (uf < 0)
        m_uf->setEditText(v.UF.toUpper());
    m_municipio->setText(v.Municipio);
    m_logradouro->setText(v.Logradouro);
    m_numero->setText(v.Numero);
    m_complemento->setText(v.Complemento);
    m_bairro->setText(v.Bairro);
    m_site->setText(v.Site);
    // A CRT outside 0..2 is clamped, so the index into m_crt stays in range.
    m_crt[std::clamp(v.CRT, 0, 2)]->setChecked(true);
    m_numDoc[0]->setText(v.NumDocHomologacao);
    m_numDoc[1]->setText(v.NumDocProducao);
    m_numDoc[2]->setText(v.NumDocHomologacaoSCAN);
    m_numDoc[3]->setText(v.NumDocProducaoSCAN);
    // QSpinBox clamps to its range, so a series outside 1..889 (normal) or 1..999 (contingency) is
    // shown, and later saved, as the nearest bound.
    m_serie[0]->setValue(v.NumSerieHomologacao);
    m_serie[1]->setValue(v.NumSerieProducao);
    m_serie[2]->setValue(v.NumSerieHomologacaoSCAN);
    m_serie[3]->setValue(v.NumSerieProducaoSCAN);
    // A stored index past the end of the printer list selects nothing.
    m_impressora->setCurrentIndex(v.ImpressoraIndex < m_impressora->count() ? v.ImpressoraIndex : -1);
    m_copias->setValue(v.NumCopias);
    m_caminhoPDF->setText(v.CaminhoPDF);
    m_criarCopia->setChecked(v.CriarCopia);
    m_caminhoCopia->setText(v.CaminhoCopia);
    m_exibirDanfe->setChecked(v.ExibirDanfe);
    m_perguntaCaminho->setChecked(v.PerguntaCaminho);
    m_ambiente[v.Ambiente == 1 ? 1 : 0]->setChecked(true);
    m_casas->setText(v.CasasDecimais);
    m_cstPis->setText(v.CSTPis);
    m_cstCofins->setText(v.CSTCofins);
    m_versao[v.Versao == 0 ? 0 : 1]->setChecked(true);
    // Long texts are shown from their start.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->setCursorPosition(0);
    // Called directly because setChecked emits toggled only when the state changes.
    AtualizaControlesTela();
}

void TfrmConfiguracoes::AtualizaControlesTela()
{
    const bool copia = m_criarCopia->isChecked();
    // The copy path and its button can be used only while copying is on.
    m_caminhoCopia->setEnabled(copia);
    m_botaoCaminhoCopia->setEnabled(copia);
}

void TfrmConfiguracoes::Carrega()
{
    // The printer list is refilled before DefineValores so the stored ImpressoraIndex can select
    // an entry.
    m_impressora->clear();
    m_impressora->addItems(ListaImpressoras());
    RegistraLog(QStringLiteral("frmConfiguracoes: Carregando configurações na tela"));
    try {
        DefineValores(LeValoresConfiguracoes());
    } catch (const Excecao &e) {
        // A load error is only logged; the form still opens with whatever was set before the
        // error.
        RegistraLog(QStringLiteral("Ocorreu um erro em frmConfiguracoes.formShow: ") + e.mensagem());
    }
    // The version choice is hidden for layout 4.00; ExibeVersao can still reveal it.
    m_grupoVersao->setVisible(Configuracoes.VersaoNFe == ve310);
    // An invalid stored configuration must be saved again.
    m_modificado = !Sessao.ConfigsValidas;
    // Cleared on every load, so only a save made in this showing can let an edited form close.
    m_salvo = false;
    m_abas->setCurrentIndex(abaInformacoes);
}

void TfrmConfiguracoes::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, e.g. restoring a minimised window; only
    // program-driven shows reload, so such a restore keeps unsaved edits.
    if (!evento->spontaneous())
        Carrega();
}

void TfrmConfiguracoes::ExibeVersao()
{
    RegistraLog(QStringLiteral("Usuário tornou visível configuração da versão do webservice (Ctr+Shift+W)"));
    m_grupoVersao->setVisible(true);
}

void TfrmConfiguracoes::btSalvarClick()
{
    // With nothing modified the button just closes. Otherwise it saves, closing only on success
    // and staying open on failure.
    if (m_modificado) {
        // Disabled during the save so a second click cannot start another.
        m_salvar->setEnabled(false);
        TFalhaConfiguracoes falha;
        {
            // The wait cursor is restored when this block ends, before focus moves to a failing
            // field.
            TCursorTemporario cursor(Qt::WaitCursor);
            for (QLineEdit *e : findChildren<QLineEdit *>()) {
                // Only edits whose names start with "edt" are trimmed on screen; the UF combo's
                // unnamed line edit is left alone.
                if (e->objectName().startsWith(QLatin1String("edt")))
                    e->setText(e->text().trimmed());
            }
            TValoresConfiguracoes v = Valores();
            // The callback switches tabs before the error box appears, so the field's page is
            // visible behind it.
            m_salvo = SalvarConfiguracoes(v, &falha,
                                          [this](const TFalhaConfiguracoes &f) { m_abas->setCurrentIndex(f.aba); });
        }
        m_salvar->setEnabled(true);
        // An empty campo means the failure was not a field refusal but the emitter check or a
        // write, so focus stays where it is.
        if (!falha.campo.isEmpty()) {
            if (auto *w = findChild<QWidget *>(falha.campo))
                w->setFocus();
        }
    }
    if (!m_modificado || m_salvo)
        accept();
}

bool AbreTelaConfiguracoes(QWidget *parent)
{
    // When PodeExibirTela refuses, no window opens and the result is false.
    if (!PodeExibirTela(QStringLiteral("NFe - Configurações")))
        return false;
    TfrmConfiguracoes form(parent);
    // True only when the dialog was accepted: Salvar with nothing modified or after a successful
    // save; Sair and Esc give false.
    return form.exec() == QDialog::Accepted;
}

void InstalaTelaConfiguracoes()
{
    // Registers the opener, which calls AbreTelaConfiguracoes without a parent argument.
    DefineTelaConfiguracoes([] { return AbreTelaConfiguracoes(); });
}
