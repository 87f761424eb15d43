/*
 * Reads the options shared by the SEFAZ commands and runs one call through a configured engine.
 * Executar calls Preparar, which makes --pasta absolute and creates it, writes the embedded
 * schemas to a temporary folder kept in Privado, installs an extra CA, configures the engine and
 * loads the certificate. Executar then snapshots the files under --pasta, runs chamada, reads the
 * answer through resposta even when chamada threw, and prints the cStat line followed by every
 * file that is new or changed. ExecutarEvento builds one event on top of this flow and judges the
 * event's own status.
 */
#include "ServicoSefaz.h"

#include "SchemasEmbutidos.h"
#include "SenhaTerminal.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <sys/stat.h>

namespace
{

// The sub-folders of --pasta that hold the stored documents; requests and answers stay in --pasta.
const char *const kPastasDocumentos[] = {"nfe", "eventos", "inu"};

// What identifies one version of a file: every write of the engine renames a new file into place,
// so a rewritten file has a new inode even when its time and size look the same.
struct Marca {
    // All four fields are compared together by the defaulted ==, so a change in any one of them
    // marks the file as rewritten.
    ino_t inode = 0;
    qint64 segundos = 0;
    long nanos = 0;
    qint64 tamanho = 0;
    bool operator==(const Marca &) const = default;
};

using Retrato = std::map<QString, Marca>;

// Files that cannot be stat'ed or that are not regular files are skipped. The key is an absolute
// path, so it matches the prefixes Gravados builds from an absolute pasta.
void Registrar(Retrato &r, const QString &arquivo)
{
    struct stat s {
    };
    if (::stat(QFile::encodeName(arquivo).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        return;
    // Keeps the modification time to the nanosecond, so that two writes within the same second
    // still differ.
    r[QFileInfo(arquivo).absoluteFilePath()] = Marca{s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec, s.st_size};
}

// The files of the folder itself and, at any depth, of its document sub-folders.
Retrato Fotografar(const QString &pasta)
{
    Retrato r;
    const QDir base(pasta);
    // Only files directly in pasta are taken here; other sub-folders are not walked.
    for (const QString &nome : base.entryList(QDir::Files | QDir::Hidden))
        Registrar(r, base.filePath(nome));
    for (const char *sub : kPastasDocumentos) {
        // A sub-folder that does not exist yet simply yields no entries.
        QDirIterator it(base.filePath(QLatin1String(sub)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            Registrar(r, it.next());
    }
    return r;
}

// The files new or changed since antes: documents first, then the rest, each group in name order.
QStringList Gravados(const Retrato &antes, const Retrato &depois, const QString &pasta)
{
    QStringList documentos, outros;
    // The trailing slash keeps "nfe" from matching a path such as "<pasta>/nfe2/x.xml".
    const QString base = QDir(pasta).absolutePath() + QLatin1Char('/');
    for (const auto &[arquivo, marca] : depois) {
        const auto it = antes.find(arquivo);
        // Unchanged files are skipped. Files removed since antes are never listed, because only
        // depois is walked.
        if (it != antes.end() && it->second == marca)
            continue;
        bool documento = false;
        for (const char *sub : kPastasDocumentos)
            documento = documento || arquivo.startsWith(base + QLatin1String(sub) + QLatin1Char('/'));
        (documento ? documentos : outros).append(arquivo);
    }
    // std::map keys are ordered, so each group comes out in QString order without a separate sort.
    return documentos + outros;
}

} // namespace

// Example: "Rejeicao\r\nx\r\n" becomes "Rejeicao\nx". A lone CR becomes LF, and trailing newlines
// are dropped.
QString TextoTerminal(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    return texto;
}

// These are the option names LerOpcoesServico reads with values, so both lists must stay in step.
QStringList OpcoesComValorServico()
{
    return {QStringLiteral("--uf"),           QStringLiteral("--ambiente"),
            QStringLiteral("--certificado"),  QStringLiteral("--senha-arquivo"),
            QStringLiteral("--servicos"),     QStringLiteral("--ca"),
            QStringLiteral("--pasta"),        QStringLiteral("--schemas"),
            QStringLiteral("--modulo-pkcs11")};
}

QString UsoOpcoesServico()
{
    return QStringLiteral(" --uf UF --certificado SERIE [--ambiente 1|2] [--senha-arquivo F] [--servicos ARQUIVO.ini] "
                          "[--ca ARQUIVO.pem] [--pasta PASTA] [--schemas PASTA] [--modulo-pkcs11 MODULO.so]");
}

std::optional<OpcoesServico> LerOpcoesServico(const Argumentos &a, QString *erro)
{
    OpcoesServico o;
    // The UF is normalised before it is checked: " sp" becomes "SP".
    o.uf = a.Opcao(QStringLiteral("--uf")).trimmed().toUpper();
    if (o.uf.isEmpty()) {
        *erro = QStringLiteral("Informe a UF do emitente com --uf");
        return std::nullopt;
    }
    if (!dfe::ValidarUF(o.uf)) {
        *erro = QStringLiteral("UF inválida: ") + o.uf;
        return std::nullopt;
    }
    const QString ambiente = a.Opcao(QStringLiteral("--ambiente"));
    // Tem tells an absent option from an empty one. An absent --ambiente keeps the struct's
    // homologation default, while a given but empty value is rejected.
    if (a.Tem(QStringLiteral("--ambiente"))) {
        if (ambiente == QLatin1String("1"))
            o.ambiente = taProducao;
        else if (ambiente == QLatin1String("2"))
            o.ambiente = taHomologacao;
        else {
            *erro = QStringLiteral("Ambiente inválido: %1 (1 = produção, 2 = homologação)").arg(ambiente);
            return std::nullopt;
        }
    }
    o.certificado = a.Opcao(QStringLiteral("--certificado")).trimmed();
    if (o.certificado.isEmpty()) {
        *erro = QStringLiteral("Informe o número de série do certificado com --certificado");
        return std::nullopt;
    }
    o.senhaArquivo = a.Opcao(QStringLiteral("--senha-arquivo"));
    o.servicos = a.Opcao(QStringLiteral("--servicos"));
    o.ca = a.Opcao(QStringLiteral("--ca"));
    o.moduloPKCS11 = a.Opcao(QStringLiteral("--modulo-pkcs11"));
    // Each path that was given must name an existing regular file; an empty string means the
    // option was not given.
    for (const QString &arquivo : {o.servicos, o.ca, o.senhaArquivo}) {
        if (!arquivo.isEmpty() && !QFileInfo(arquivo).isFile()) {
            *erro = QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado");
            return std::nullopt;
        }
    }
    // Without --pasta the current folder at read time is used. Preparar makes the path absolute
    // later.
    o.pasta = a.Tem(QStringLiteral("--pasta")) ? a.Opcao(QStringLiteral("--pasta")) : QDir::currentPath();
    o.schemas = a.Opcao(QStringLiteral("--schemas"));
    if (!o.schemas.isEmpty() && !QFileInfo(o.schemas).isDir()) {
        *erro = QStringLiteral("Pasta de schemas não encontrada: ") + o.schemas;
        return std::nullopt;
    }
    return o;
}

int LotePadrao()
{
    // Example: 31 Dec at 23:59:59 gives "1231235959", which still fits in an int. The year is not
    // included, so the numbers repeat from one year to the next.
    return Agora().toString(QStringLiteral("MMddHHmmss")).toInt();
}

struct ServicoSefaz::Privado {
    // QTemporaryDir deletes its folder when destroyed, so the written schemas live exactly as long
    // as the ServicoSefaz.
    QTemporaryDir schemas;
};

ServicoSefaz::ServicoSefaz(OpcoesServico opcoes)
    : FOpcoes(std::move(opcoes)), FMotor(std::make_unique<TMotorNFe>()), d(std::make_unique<Privado>())
{
}

ServicoSefaz::~ServicoSefaz() = default;

void ServicoSefaz::Preparar()
{
    // The absolute path is written back into FOpcoes, so the snapshots and the prefixes in
    // Gravados all use the same form as the engine's paths.
    const QString pasta = QDir(FOpcoes.pasta).absolutePath();
    if (!QDir().mkpath(pasta))
        throw EMotorDFeException(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    FOpcoes.pasta = pasta;

    QString schemas = FOpcoes.schemas;
    if (schemas.isEmpty()) {
        // The embedded schemas are written only when --schemas was not given. A failure to create
        // the folder or to write any file stops the command before anything is sent.
        if (!d->schemas.isValid() || !GravarSchemasEmbutidos(d->schemas.path()))
            throw EMotorDFeException(QStringLiteral("Não foi possível gravar os schemas numa pasta temporária"));
        schemas = d->schemas.path();
    }

    if (!FOpcoes.ca.isEmpty()) {
        // Adds the CA file to a copy of the current default TLS options and installs that copy as
        // the new default.
        TOpcoesTLS tls = TOpcoesTLS::Padrao();
        tls.ArquivosCA << QFileInfo(FOpcoes.ca).absoluteFilePath();
        TOpcoesTLS::DefinirPadrao(tls);
    }

    TMotorNFe &m = *FMotor;
    TConfiguracoesNFe &c = m.Configuracoes();
    c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
    c.WebServices.SetUF(FOpcoes.uf);
    c.WebServices.Ambiente = FOpcoes.ambiente;
    c.WebServices.SetSSLType(TSSLType::LT_TLSv1_2);
    c.WebServices.SetTimeOut(15000);
    c.Arquivos.SetPathSalvar(pasta);
    // These sub-folders match kPastasDocumentos, which is how Gravados lists their files as
    // documents.
    c.Arquivos.SetPathNFe(pasta + QStringLiteral("/nfe"));
    c.Arquivos.SetPathEvento(pasta + QStringLiteral("/eventos"));
    c.Arquivos.SetPathInu(pasta + QStringLiteral("/inu"));
    c.Arquivos.SetPathSchemas(schemas);
    if (!FOpcoes.servicos.isEmpty())
        c.Arquivos.SetIniServicos(QFileInfo(FOpcoes.servicos).absoluteFilePath());

    c.Certificados.SetNumeroSerie(FOpcoes.certificado);
    m.SSL().ArquivoSenha = FOpcoes.senhaArquivo;
    if (!FOpcoes.moduloPKCS11.isEmpty())
        m.SSL().ModuloPKCS11 = FOpcoes.moduloPKCS11;
    // The terminal prompts are registered only when no password file was given.
    if (FOpcoes.senhaArquivo.isEmpty())
        RegistrarPerguntasTerminal();
    // Loaded before anything is sent, so that a wrong serial, password or an expired certificate is
    // reported on its own.
    m.SSL().CarregarCertificado();
    m.SSL().VerificarValidadeCertificado();
}

int ServicoSefaz::Executar(const std::function<void(TMotorNFe &)> &chamada,
                           const std::function<RespostaServico(TMotorNFe &)> &resposta)
{
    // Preparar runs inside the try block, so a certificate or folder error becomes falha. When
    // preparado stays false, no answer is read and no files are listed.
    Retrato antes;
    QString falha;
    bool preparado = false;
    try {
        Preparar();
        preparado = true;
        antes = Fotografar(FOpcoes.pasta);
        chamada(*FMotor);
    } catch (const Excecao &e) {
        // Falls back to the exception's class name when its message is empty, so the user never
        // sees a blank error.
        falha = e.mensagem().isEmpty() ? e.className() : e.mensagem();
    }
    if (!preparado)
        return Falha(TextoTerminal(falha));

    // Runs even after chamada threw, so a refusal still prints its cStat and xMotivo.
    const RespostaServico r = resposta(*FMotor);
    QString saida;
    // A cStat of zero means no answer was read, so the status line is omitted.
    if (r.cStat != 0)
        saida += QString::number(r.cStat) + QLatin1Char(' ') + TextoTerminal(r.xMotivo) + QLatin1Char('\n');
    for (const QString &arquivo : Gravados(antes, Fotografar(FOpcoes.pasta), FOpcoes.pasta))
        saida += arquivo + QLatin1Char('\n');
    Escrever(saida);
    // A refusal raises with the answer's own text, already on the first line.
    if (!falha.isEmpty() && (r.cStat == 0 || TextoTerminal(falha) != TextoTerminal(r.xMotivo).trimmed()))
        Falha(TextoTerminal(falha));
    // Returns 0 only when nothing threw and resposta judged the answer a success.
    return falha.isEmpty() && r.sucesso ? 0 : 1;
}

std::optional<QString> LerChave(const QString &texto, QString *erro)
{
    // Non-digits are stripped before validation, so a key written with spaces or dots is accepted
    // when its digits form a valid key.
    const QString chave = dfe::SomenteDigitos(texto);
    if (!dfe::ValidarChave(chave)) {
        *erro = QStringLiteral("Chave \"") + texto + QStringLiteral("\" inválida.");
        return std::nullopt;
    }
    return chave;
}

int ExecutarEvento(ServicoSefaz &servico, const QString &chave, const std::function<void(TInfEvento &)> &preencher,
                   const QList<int> &sucessos)
{
    return servico.Executar(
        [&](TMotorNFe &m) {
            // The answer below reads Evento[0], so this new event must be the only one in the
            // list.
            TInfEvento &e = m.EventoNFe.Evento.New()->InfEvento;
            e.chNFe = chave;
            // The emitter is the author of its cancellation and correction letters: the key's CNPJ.
            e.CNPJ = chave.mid(6, 14);
            // dhEvento is left to the engine: the clock's instant in the zone of the emitter's state.
            preencher(e);
            m.EnviarEvento(LotePadrao());
        },
        [&](TMotorNFe &m) {
            RespostaServico r;
            const TNFeEnvEvento &lote = m.WebServices.EnvEvento;
            // The event's own status is preferred when one came back. Otherwise the batch status
            // is used, for example when the whole batch was refused.
            if (m.EventoNFe.Evento.Count() > 0 && m.EventoNFe.Evento[0].RetInfEvento.cStat != 0) {
                const TRetInfEvento &ret = m.EventoNFe.Evento[0].RetInfEvento;
                r.cStat = ret.cStat;
                r.xMotivo = ret.xMotivo;
            } else {
                r.cStat = lote.cStat;
                r.xMotivo = lote.xMotivo;
            }
            // Success requires the batch status to be exactly 128 and the chosen status to be in
            // sucessos. Any other batch status fails, even if the event code is listed.
            r.sucesso = lote.cStat == 128 && sucessos.contains(r.cStat);
            return r;
        });
}
