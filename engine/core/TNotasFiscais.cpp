#include "engine/core/TNotasFiscais.h"

#include "engine/core/CodigosStatus.h"
#include "engine/core/TMotorDFe.h"
#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/model/TamanhoDocumento.h"
#include "engine/security/XmlLibXml2.h"
#include "platform/Cp1252.h"
#include "platform/Pastas.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <utility>

namespace
{

QString somenteDigitos(const QString &t)
{
    QString r;
    for (const QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

int codigoModelo(TModeloDF m)
{
    return m == moNFCe ? 65 : 55;
}

} // namespace

QString TextoDeArquivoXML(const QByteArray &bytes)
{
    QByteArray dados = bytes;
    if (dados.startsWith("\xEF\xBB\xBF"))
        dados.remove(0, 3);
    if (XmlEhUTF8(QString::fromLatin1(dados.left(50))))
        return QString::fromUtf8(dados);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(dados);
    if (!utf8.hasError())
        return texto;
    return DeCp1252(dados);
}

// ---------------------------------------------------------------- NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais &colecao) : FColecao(colecao), FNFeW(&NFe), FNFeR(&NFe)
{
    TMotorDFe &m = colecao.Motor();
    const TConfiguracoesNFe &c = m.Configuracoes();
    NFe.Ide.modelo = codigoModelo(c.Geral.ModeloDF);
    NFe.infNFe.SetVersao(VersaoDFToDbl(c.Geral.VersaoDF));
    NFe.Ide.tpNF = tnSaida;
    NFe.Ide.indPag = ipVista;
    NFe.Ide.verProc = QStringLiteral("MotorNFe");
    NFe.Ide.tpAmb = c.WebServices.Ambiente;
    NFe.Ide.tpEmis = c.Geral.FormaEmissao;
    if (m.DANFE())
        NFe.Ide.tpImp = m.DANFE()->TipoDANFE();
    NFe.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    NFe.Emit.EnderEmit.cPais = 1058;
    NFe.Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    NFe.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    NFe.Dest.EnderDest.cPais = 1058;
}

TMotorDFe &NotaFiscal::motor() const
{
    return FColecao.Motor();
}

void NotaFiscal::SetXMLOriginal(const QString &xml)
{
    FArvoreAssinada.reset();
    FXMLOriginal = ConverteXMLtoUTF8(xml);
    FXMLAssinado = XmlEstaAssinado(FXMLOriginal) ? FXMLOriginal : QString();
}

QString NotaFiscal::XMLAssinado()
{
    if (FXMLAssinado.isEmpty())
        Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const
{
    return CstatConfirmada(NFe.procNFe.cStat);
}
bool NotaFiscal::Processada() const
{
    return CstatProcessado(NFe.procNFe.cStat);
}
bool NotaFiscal::Cancelada() const
{
    return CstatCancelada(NFe.procNFe.cStat);
}

QString NotaFiscal::NumID() const
{
    return somenteDigitos(NFe.infNFe.ID);
}

QString NotaFiscal::GerarXML()
{
    const QString idAnterior = NFe.infNFe.ID;
    const TConfiguracoesNFe &c = motor().Configuracoes();
    TGeradorOpcoes &o = FNFeW.Gerador.Opcoes;
    o.FormatoAlerta = c.Geral.FormatoAlerta();
    o.RetirarAcentos = c.Geral.RetirarAcentos;
    o.RetirarEspacos = c.Geral.RetirarEspacos;
    o.IdentarXML = c.Geral.IdentarXML;
    FNFeW.Opcoes.NormatizarMunicipios = c.Arquivos.NormatizarMunicipios;
    FNFeW.Opcoes.PathArquivoMunicipios = c.Arquivos.PathArquivoMunicipios;
    FNFeW.Opcoes.CamposFatObrigatorios = c.Geral.CamposFatObrigatorios;
    FNFeW.Opcoes.ForcarGerarTagRejeicao938 = c.Geral.ForcarGerarTagRejeicao938;
    FNFeW.Opcoes.GerarTXTSimultaneamente = false;
    FNFeW.TimeZoneConf = c.WebServices.TimeZoneConf;
    FNFeW.IdCSRT = c.RespTec.IdCSRT;
    FNFeW.CSRT = c.RespTec.CSRT;
    FNFeW.Inicio = CUTF8DeclaracaoXML();

    FNFeW.GerarXml();

    // The writer's text is taken out of it: the document keeps the one copy.
    SetXMLOriginal(std::exchange(FNFeW.Gerador.ArquivoFormatoXML, QString()));
    if (!NomeArq.isEmpty() && NFe.infNFe.ID != idAnterior)
        NomeArq = CalcularNomeArquivoCompleto(QString(), QFileInfo(NomeArq).path());
    Alertas.clear();
    for (const QString &a : FNFeW.Gerador.ListaDeAlertas)
        Alertas += a + QStringLiteral("\r\n");
    return FXMLOriginal;
}

namespace
{

void lerAssinatura(xmlNode *assinatura, TSignature &s)
{
    if (xmlNode *ref = xmllib::BuscarElemento(assinatura, "Reference")) {
        xmlChar *uri = xmlGetProp(ref, reinterpret_cast<const xmlChar *>("URI"));
        s.URI = uri ? QString::fromUtf8(reinterpret_cast<const char *>(uri)) : QString();
        xmlFree(uri);
    }
    s.DigestValue = QString::fromUtf8(xmllib::Texto(xmllib::BuscarElemento(assinatura, "DigestValue")));
    s.SignatureValue = QString::fromUtf8(xmllib::Texto(xmllib::BuscarElemento(assinatura, "SignatureValue")));
    s.X509Certificate = QString::fromUtf8(xmllib::Texto(xmllib::BuscarElemento(assinatura, "X509Certificate")));
}

} // namespace

xmlDoc *NotaFiscal::arvoreDoTexto() const
{
    // Kept by Assinar only where it stands for the signed text, and let go whenever the text changes.
    return FArvoreAssinada.get();
}

bool NotaFiscal::arvoreRepresentaTexto() const
{
    // The signed tree stands for the signed text while that text is an NFe element of its own (what
    // ExtrairNFe would take whole) and within the size the parser accepts (UTF-8 needs at most three
    // bytes per UTF-16 unit).
    if (!FArvoreAssinada || FXMLAssinado.isEmpty() || FXMLAssinado.size() * 3 > kTamanhoMaximoXML)
        return false;
    // ExtrairNFe takes the text up to the first "</NFe>": that must be the end (a CDATA section could
    // hold one earlier).
    if (!FXMLAssinado.endsWith(QLatin1String("</NFe>")) ||
        FXMLAssinado.indexOf(QLatin1String("<NFe xmlns")) != ObtemDeclaracaoXML(FXMLAssinado).size() ||
        PosicaoMarca(FXMLAssinado, QLatin1String("</NFe>")) != FXMLAssinado.size() - 6)
        return false;
    return xmllib::EhElemento(xmlDocGetRootElement(FArvoreAssinada.get()), "NFe");
}

void NotaFiscal::lerAssinaturaNoModelo(const QString &assinado)
{
    // The signer hands over the tree it signed: the signature is the last element of the root.
    if (xmlDoc *arvore = arvoreDoTexto()) {
        xmlNode *raiz = xmlDocGetRootElement(arvore);
        for (xmlNode *n = raiz->last; n; n = n->prev)
            if (n->type == XML_ELEMENT_NODE) {
                if (xmllib::EhElemento(n, "Signature")) {
                    lerAssinatura(n, NFe.signature);
                    return;
                }
                break;
            }
    }
    // Otherwise only the signature element of the text is read. The element declares its own
    // namespace, so it parses on its own. When it cannot be cut out that way (a prefixed name, another
    // layout), the whole text is parsed.
    QString erro;
    xmllib::DocPtr doc;
    const qsizetype inicio = assinado.indexOf(QLatin1String("<Signature"));
    const qsizetype fim = inicio < 0 ? -1 : assinado.indexOf(QLatin1String("</Signature>"), inicio);
    if (fim > inicio)
        doc = xmllib::Interpretar(QStringView(assinado).mid(inicio, fim + 12 - inicio).toUtf8());
    if (!doc) {
        doc = xmllib::Interpretar(assinado.toUtf8(), &erro);
        if (!doc)
            throw EMotorNFeException(erro);
    }
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *assinatura = xmllib::BuscarElemento(raiz, "Signature");
    if (!assinatura)
        return;
    lerAssinatura(assinatura, NFe.signature);
}

void NotaFiscal::Assinar()
{
    TMotorDFe &m = motor();
    TConfiguracoesNFe &c = m.Configuracoes();
    if (!m.SSL().AntesDeAssinar)
        m.SSL().ValidarCNPJCertificado(NFe.Emit.CNPJCPF);
    GerarXML();
    // The unsigned text is handed to the signer, which lets it go once parsed (a large note's text is
    // not held beside its tree). When signing fails the writer gives the same text again.
    QString xml = std::exchange(FXMLOriginal, QString());
    // The signer's tree is kept for the validation that follows, which then needs no second parse.
    xmllib::DocPtr arvore;
    QString assinado;
    try {
        assinado = m.SSL().AssinarArvore(std::move(xml), QStringLiteral("NFe"), QStringLiteral("infNFe"), &arvore);
    } catch (...) {
        GerarXML();
        throw;
    }
    FXMLOriginal = ConverteXMLtoUTF8(assinado);
    FXMLAssinado = FXMLOriginal;
    FArvoreAssinada = std::move(arvore);
    if (!arvoreRepresentaTexto())
        FArvoreAssinada.reset();
    lerAssinaturaNoModelo(FXMLAssinado);
    if (c.Arquivos.Salvar && !c.Arquivos.SalvarApenasNFeProcessadas) {
        const QString nome = NomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : NomeArq;
        m.Gravar(nome, FXMLAssinado);
    }
}

void NotaFiscal::Validar()
{
    TMotorDFe &m = motor();
    // Both the batch (Recepcao) and the authorisation layouts validate the note with the "Nfe" schema.
    const auto schema = [&] { return m.GerarNomeArqSchema(QStringLiteral("Nfe"), NFe.infNFe.Versao()); };
    bool ok = false;
    QString mensagem;
    if (xmlDoc *arvore = arvoreDoTexto()) {
        // The tree just signed is the signed text: it is validated as it is (no second parse), then let go.
        ok = m.SSL().ValidarArvore(arvore, schema(), mensagem);
        FArvoreAssinada.reset();
    } else {
        const QString xml = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
        const QString nfe = ExtrairNFe(xml);
        if (nfe.isEmpty())
            mensagem = QStringLiteral("NFe não encontrada no XML");
        else
            ok = m.SSL().Validar(nfe, schema(), mensagem);
    }
    if (ok)
        return;
    ErroValidacao = QStringLiteral("Falha na validação dos dados da nota: ") + QString::number(NFe.Ide.nNF) +
                    QStringLiteral("\r\n") + Alertas;
    ErroValidacaoCompleto = ErroValidacao + QStringLiteral("\r\n") + mensagem;
    throw EMotorNFeException(m.Configuracoes().Geral.ExibirErroSchema ? ErroValidacaoCompleto : ErroValidacao);
}

bool NotaFiscal::VerificarAssinatura()
{
    const QString xml = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    const QString nfe = ExtrairNFe(xml);
    QString mensagem;
    bool ok = false;
    if (nfe.isEmpty())
        mensagem = QStringLiteral("NFe não encontrada no XML");
    else
        ok = motor().SSL().VerificarAssinatura(nfe, mensagem, QStringLiteral("infNFe"));
    if (!ok)
        ErroValidacao = QStringLiteral("Falha na validação da assinatura da nota: ") + QString::number(NFe.Ide.nNF) +
                        QStringLiteral("\r\n") + mensagem;
    return ok;
}

bool NotaFiscal::LerXML(const QString &xml)
{
    SetXMLOriginal(xml);
    // The reader is an XML parser: it decodes entities and matches elements by local name itself, so
    // the text goes to it as it is. It appends to lists, so it starts from a fresh model.
    NFe = TNFe();
    FNFeR.Arquivo = FXMLOriginal;
    return FNFeR.LerXml();
}

bool NotaFiscal::GravarXML(const QString &NomeArquivo, const QString &PathArquivo)
{
    if (FXMLOriginal.isEmpty())
        GerarXML();
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return motor().Gravar(NomeArq, FXMLOriginal);
}

QString NotaFiscal::CalcularNomeArquivo() const
{
    const QString id = NumID();
    if (id.isEmpty())
        throw EMotorNFeException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    return id + QStringLiteral("-nfe.xml");
}

QString NotaFiscal::CalcularNomeArquivoCompleto(QString NomeArquivo, QString PathArquivo)
{
    if (NomeArquivo.isEmpty())
        NomeArquivo = CalcularNomeArquivo();
    if (NomeArquivo.contains(QLatin1Char('/')))
        return NomeArquivo;
    if (PathArquivo.trimmed().isEmpty())
        PathArquivo =
            motor().Configuracoes().Arquivos.GetPathNFe(NFe.Ide.dEmi, NFe.Emit.CNPJCPF, NFe.Emit.IE, NFe.Ide.modelo);
    else
        PathArquivo = IncluiBarra(PathArquivo.trimmed());
    return PathArquivo + NomeArquivo;
}

void NotaFiscal::Imprimir()
{
    TDANFEBase *danfe = motor().DANFE();
    if (!danfe)
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    danfe->ImprimirDANFE(FColecao, this);
}

void NotaFiscal::ImprimirPDF()
{
    TDANFEBase *danfe = motor().DANFE();
    if (!danfe)
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    danfe->ImprimirDANFEPDF(FColecao, this);
}

// ---------------------------------------------------------------- TNotasFiscais

TNotasFiscais::TNotasFiscais(TMotorDFe *owner) : FMotor(owner)
{
    if (!owner)
        throw EMotorNFeException(QStringLiteral("AOwner deve ser do tipo TMotorNFe"));
}

NotaFiscal *TNotasFiscais::novaNota(int posicao)
{
    auto nota = std::make_unique<NotaFiscal>(*this);
    NotaFiscal *p = nota.get();
    posicao = std::clamp(posicao, 0, Count());
    FItens.insert(FItens.begin() + posicao, std::move(nota));
    return p;
}

NotaFiscal *TNotasFiscais::Add()
{
    return novaNota(Count());
}

NotaFiscal *TNotasFiscais::Insert(int indice)
{
    return novaNota(indice);
}

void TNotasFiscais::GerarNFe()
{
    for (auto &n : FItens)
        n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    // Each signed note keeps its tree for the validation that follows (about twelve times the size of
    // its text). Past about 1.5 million characters of signed notes in the set, a note lets its tree go
    // at once, its texts unchanged: its validation then parses the text, and a large batch does not
    // hold every tree at the same time.
    constexpr qsizetype kLimiteArvores = 1500 * 1000;
    qsizetype mantidos = 0;
    for (auto &n : FItens) {
        n->Assinar();
        mantidos += n->XMLAssinadoAtual().size();
        if (mantidos > kLimiteArvores)
            n->SetXMLOriginal(n->XMLAssinadoAtual());
    }
}

void TNotasFiscais::Validar()
{
    for (auto &n : FItens)
        n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(QString &Erros)
{
    Erros.clear();
    if (FItens.empty()) {
        Erros = QStringLiteral("Nenhuma ") + FMotor->NomeModeloDFe() + QStringLiteral(" carregada");
        return false;
    }
    bool ok = true;
    for (auto &n : FItens)
        if (!n->VerificarAssinatura()) {
            ok = false;
            Erros += n->ErroValidacao + QStringLiteral("\r\n");
        }
    return ok;
}

bool TNotasFiscais::LoadFromString(const QString &AXMLString, bool AGerarNFe)
{
    VerificarTamanhoXML(AXMLString.size());
    QString resto = ConverteXMLtoNativeString(AXMLString);
    while (resto.contains(QLatin1String("</NFe>"))) {
        QString fim = QStringLiteral("</nfeProc>");
        if (!resto.contains(fim))
            fim = resto.contains(QLatin1String("</procNFe>")) ? QStringLiteral("</procNFe>") : QStringLiteral("</NFe>");
        const int pos = resto.indexOf(fim) + fim.size();
        const QString documento = resto.left(pos);
        resto = resto.mid(pos).trimmed();
        NotaFiscal *n = Add();
        n->LerXML(documento);
        if (AGerarNFe)
            n->GerarXML();
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromStream(QIODevice *AStream, bool AGerarNFe)
{
    AStream->seek(0);
    if (!AStream->isSequential())
        VerificarTamanhoXML(AStream->size());
    const QByteArray dados = AStream->read(kTamanhoMaximoXML + 1);
    VerificarTamanhoXML(dados.size());
    return LoadFromString(TextoDeArquivoXML(dados), AGerarNFe);
}

bool TNotasFiscais::LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EMotorNFeException(QStringLiteral("Arquivo: ") + CaminhoArquivo + QStringLiteral(" não encontrado"));
    VerificarTamanhoXML(f.size());
    const QByteArray dados = f.read(kTamanhoMaximoXML + 1);
    VerificarTamanhoXML(dados.size());
    const int antes = Count();
    const bool ok = LoadFromString(TextoDeArquivoXML(dados), AGerarNFe);
    for (int i = antes; i < Count(); ++i)
        FItens[size_t(i)]->NomeArq = CaminhoArquivo;
    return ok;
}

bool TNotasFiscais::GravarXML(const QString &PathNomeArquivo)
{
    for (auto &n : FItens) {
        QString nome, pasta;
        if (!PathNomeArquivo.isEmpty()) {
            const QFileInfo info(PathNomeArquivo);
            nome = info.fileName();
            pasta = PathNomeArquivo.contains(QLatin1Char('/')) ? info.path() : QString();
        }
        if (!n->GravarXML(nome, pasta))
            return false;
    }
    return true;
}

void TNotasFiscais::Imprimir()
{
    if (!FMotor->DANFE())
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    FMotor->DANFE()->ImprimirDANFE(*this);
}

void TNotasFiscais::ImprimirPDF()
{
    if (!FMotor->DANFE())
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    FMotor->DANFE()->ImprimirDANFEPDF(*this);
}
